/*
 * Keeps prompt groups and ordered sets of groups as COM objects that can be saved to XML and
 * filled from it. A set holds its groups in a list behind the object lock; a group holds two
 * texts, a prompt list and a variant. XML persistence reaches both through callbacks that take a
 * position in the member tables, and the callbacks that store a value go through the public
 * methods, so loading meets the same checks as a client. copyGroup builds a deep copy from
 * interface calls, and CopyTo uses it when a deep copy is asked for.
 */
#include "group.h"

#include "prompt.h"

namespace prompt {

namespace {

constexpr persist::Member kGroupsMembers[] = {
    {u"Group", persist::MemberKind::ObjectItems, &IID_IPromptGroup},
};

// Position of the "prompts" row in kGroupMembers; getObjects and setObject take any other index as
// LOVInfo.
constexpr std::size_t kPromptsIndex = 2;

// The row order is a contract: getString and setString count on Name being 0 and Description being
// the other text, so moving a row means changing them and kPromptsIndex too.
constexpr persist::Member kGroupMembers[] = {
    {u"Name", persist::MemberKind::String, nullptr},
    {u"Description", persist::MemberKind::String, nullptr},
    {u"prompts", persist::MemberKind::Object, &IID_IPrompts},
    {u"LOVInfo", persist::MemberKind::Object, &IID_IUnknown},
};

}  // namespace

// ---- CPromptGroups --------------------------------------------------------------------------

HRESULT CPromptGroups::get_Count(LONG* count) {
    ObjectLock lock(this);
    return m_groups.count(count);
}

HRESULT CPromptGroups::get_Item(LONG index, IPromptGroup** group) {
    ObjectLock lock(this);
    return m_groups.item(index, group, IID_IPromptGroups);
}

HRESULT CPromptGroups::Add(IPromptGroup* group) {
    ObjectLock lock(this);
    return m_groups.add(group, IID_IPromptGroups);
}

HRESULT CPromptGroups::Remove(LONG index) {
    // Fetching the item first both tests the index and keeps the group alive while the list drops
    // its own reference.
    ATL::CComPtr<IPromptGroup> removed;
    ObjectLock lock(this);
    // Released after the lock: the group's release may call back.
    if (SUCCEEDED(m_groups.item(index, &removed, IID_IPromptGroups)))
        return m_groups.remove(index, IID_IPromptGroups);
    // Any failure of item ends here, so its own result code is replaced by this one.
    return DISP_E_BADINDEX;
}

HRESULT CPromptGroups::CopyTo(IPromptGroups* target, VARIANT_BOOL deepCopy) {
    return guardedPassing(IID_IPromptGroups, [&]() -> HRESULT {
        if (target == nullptr) fail(E_POINTER, u"CopyTo needs a target set.");
        std::vector<ATL::CComPtr<IPromptGroup>> groups;
        {
            // The snapshot lets the loops below run without the lock, and fixes what is copied: a
            // set of 2 groups copied into itself gains 2 and ends with 4, where a loop over the
            // live list would keep meeting its own additions.
            ObjectLock lock(this);
            groups = m_groups.snapshot();
        }
        // The groups and their copies are other objects: asked outside the lock.
        if (deepCopy != VARIANT_FALSE)
            for (ATL::CComPtr<IPromptGroup>& group : groups) group = copyGroup(group);
        for (const ATL::CComPtr<IPromptGroup>& group : groups) check(target->Add(group));
        return S_OK;
    });
}

std::span<const persist::Member> CPromptGroups::members() const {
    return kGroupsMembers;
}

// The index goes unused in these three callbacks because kGroupsMembers has a single row.
std::vector<ATL::CComPtr<IUnknown>> CPromptGroups::getObjects(std::size_t) {
    ObjectLock lock(this);
    return m_groups.unknowns();
}

void CPromptGroups::setObject(std::size_t, IUnknown* value) {
    // The cast holds only if the caller obtained the pointer for the interface named in the member
    // table, IID_IPromptGroup.
    check(Add(static_cast<IPromptGroup*>(value)));
}

void CPromptGroups::clearItems(std::size_t) {
    // Declared before the lock and so destroyed after it: the old groups are released once the
    // lock is free.
    std::vector<ATL::CComPtr<IPromptGroup>> previous;
    ObjectLock lock(this);
    previous = m_groups.take();
}

// ---- CPromptGroup ---------------------------------------------------------------------------

HRESULT CPromptGroup::get_Name(BSTR* name) {
    return getText(this, m_name, name, IID_IPromptGroup);
}
HRESULT CPromptGroup::put_Name(BSTR name) {
    return putText(this, m_name, name, IID_IPromptGroup);
}
HRESULT CPromptGroup::get_Description(BSTR* description) {
    return getText(this, m_description, description, IID_IPromptGroup);
}
HRESULT CPromptGroup::put_Description(BSTR description) {
    return putText(this, m_description, description, IID_IPromptGroup);
}
HRESULT CPromptGroup::get_prompts(IPrompts** prompts) {
    return getObject(this, m_prompts, prompts);
}
HRESULT CPromptGroup::put_prompts(IPrompts* prompts) {
    return putObject(this, m_prompts, prompts);
}

HRESULT CPromptGroup::get_LOVInfo(VARIANT* info) {
    return guarded(IID_IPromptGroup, [&]() -> HRESULT {
        if (info == nullptr) return E_POINTER;
        // Makes the result a valid VT_EMPTY before anything can fail. VariantInit does not clear,
        // so an old value in the caller's variant is not freed.
        VariantInit(info);
        ObjectLock lock(this);
        // For an object the copy adds a reference, which the caller then owns.
        return VariantCopy(info, &m_lovInfo);
    });
}

HRESULT CPromptGroup::put_LOVInfo(VARIANT info) {
    return guarded(IID_IPromptGroup, [&]() -> HRESULT {
        ATL::CComVariant value;
        // VariantCopyInd follows VT_BYREF, so an argument passed by reference is judged by the
        // value it points to.
        const HRESULT hr = VariantCopyInd(&value, &info);
        if (FAILED(hr)) return setError(hr, IID_IPromptGroup, u"The value cannot be copied.");
        if (value.vt != VT_EMPTY && value.vt != VT_NULL && value.vt != VT_UNKNOWN &&
            value.vt != VT_DISPATCH)
            fail(E_INVALIDARG, u"LOVInfo holds an object, or nothing.");
        ATL::CComVariant previous;
        ObjectLock lock(this);
        // Attach moves the old value out and leaves m_lovInfo empty, then the new one moves in. As
        // previous was declared before the lock, the old object is released after unlocking.
        previous.Attach(&m_lovInfo);
        return m_lovInfo.Attach(&value);
    });
}

std::span<const persist::Member> CPromptGroup::members() const {
    return kGroupMembers;
}

ATL::CComBSTR CPromptGroup::getString(std::size_t index) {
    ATL::CComBSTR copy;
    check(index == 0 ? get_Name(&copy) : get_Description(&copy));
    return copy;
}

void CPromptGroup::setString(std::size_t index, BSTR value) {
    check(index == 0 ? put_Name(value) : put_Description(value));
}

std::vector<ATL::CComPtr<IUnknown>> CPromptGroup::getObjects(std::size_t index) {
    ObjectLock lock(this);
    if (index == kPromptsIndex) return {ATL::CComPtr<IUnknown>(m_prompts)};
    // punkVal has a meaning only for these two types, so an empty or null LOVInfo gives a null
    // entry. VT_DISPATCH can be read through it because IDispatch derives from IUnknown.
    const bool object = m_lovInfo.vt == VT_UNKNOWN || m_lovInfo.vt == VT_DISPATCH;
    return {ATL::CComPtr<IUnknown>(object ? m_lovInfo.punkVal : nullptr)};
}

void CPromptGroup::setObject(std::size_t index, IUnknown* value) {
    if (index == kPromptsIndex) {
        check(put_prompts(static_cast<IPrompts*>(value)));
        return;
    }
    // An object that offers IDispatch is stored as VT_DISPATCH, any other as VT_UNKNOWN. A null
    // value leaves info at VT_EMPTY, which clears LOVInfo.
    ATL::CComVariant info;
    ATL::CComPtr<IDispatch> dispatch;
    if (value != nullptr &&
        SUCCEEDED(value->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        info = dispatch.p;
    else if (value != nullptr)
        info = value;
    check(put_LOVInfo(info));
}

// ---- Copies ---------------------------------------------------------------------------------

ATL::CComPtr<IPromptGroup> copyGroup(IPromptGroup* source) {
    ATL::CComBSTR name, description;
    ATL::CComPtr<IPrompts> prompts;
    ATL::CComVariant info;
    check(source->get_Name(&name));
    check(source->get_Description(&description));
    check(source->get_prompts(&prompts));
    check(source->get_LOVInfo(&info));
    // A null list comes back as null, so a group without prompts can be copied too.
    ATL::CComPtr<IPrompts> promptsCopy = copyPrompts(prompts);
    ATL::CComPtr<IPromptGroup> copy;
    check(makeObject<CPromptGroup>(&copy.p));
    check(copy->put_Name(name));
    check(copy->put_Description(description));
    check(copy->put_prompts(promptsCopy));
    check(copy->put_LOVInfo(info));
    return copy;
}

}  // namespace prompt
