#include "lov_field.h"

#include <map>
#include <vector>

namespace reportmodel {

namespace {

// The object's identity: its IUnknown.
IUnknown* identity(ILOVField* node) {
    ATL::CComPtr<IUnknown> unknown;
    if (FAILED(node->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) return node;
    return unknown;  // still held by node
}

void check(HRESULT hr) {
    if (FAILED(hr)) throw ATL::CAtlException(hr);
}

// A new node with the name, field and sort order of source.
ATL::CComPtr<ILOVField> copyNode(ILOVField* source) {
    ATL::CComPtr<ILOVField> copy;
    check(makeObject<CLOVField>(&copy));
    ATL::CComBSTR name;
    check(source->get_Name(&name));
    check(copy->put_Name(name));
    ATL::CComPtr<ITOVField> field;
    check(source->get_Field(&field));
    check(copy->put_Field(field));
    LOVDSSortOrderEnum order = LOVDSSortOrderNoSort;
    check(source->get_SortOrder(&order));
    check(copy->put_SortOrder(order));
    return copy;
}

// Copies the tree below root without recursion, so that neither a long chain nor a loop
// can run away.
ATL::CComPtr<ILOVField> deepCopy(ILOVField* root) {
    std::map<IUnknown*, ATL::CComPtr<ILOVField>> copies;
    struct Work {
        ATL::CComPtr<ILOVField> source;
        ATL::CComPtr<ILOVField> copy;
    };
    std::vector<Work> work;
    ATL::CComPtr<ILOVField> rootCopy = copyNode(root);
    copies[identity(root)] = rootCopy;
    work.push_back({root, rootCopy});
    while (!work.empty()) {
        Work w = std::move(work.back());
        work.pop_back();
        for (int link = 0; link < 2; ++link) {
            ATL::CComPtr<ILOVField> next;
            check(link == 0 ? w.source->get_Sibling(&next) : w.source->get_Child(&next));
            if (!next) continue;
            ATL::CComPtr<ILOVField>& known = copies[identity(next)];
            const bool fresh = !known;
            if (fresh) known = copyNode(next);
            ATL::CComPtr<ILOVField> target = known;
            check(link == 0 ? w.copy->put_Sibling(target) : w.copy->put_Child(target));
            if (fresh) work.push_back({next, target});
        }
    }
    return rootCopy;
}

}  // namespace

HRESULT CLOVField::get_Name(BSTR* name) {
    return guarded(IID_ILOVField, [&]() -> HRESULT {
        if (name == nullptr) return E_POINTER;
        ObjectLock lock(this);
        *name = copyBstr(m_name);
        return S_OK;
    });
}

HRESULT CLOVField::put_Name(BSTR name) {
    return guarded(IID_ILOVField, [&]() -> HRESULT {
        ObjectLock lock(this);
        assignBstr(m_name, name);
        return S_OK;
    });
}

HRESULT CLOVField::get_Field(ITOVField** field) {
    if (field == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return m_field.CopyTo(field);
}

HRESULT CLOVField::put_Field(ITOVField* field) {
    ObjectLock lock(this);
    m_field = field;
    return S_OK;
}

HRESULT CLOVField::get_Sibling(ILOVField** sibling) {
    if (sibling == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return m_sibling.CopyTo(sibling);
}

HRESULT CLOVField::put_Sibling(ILOVField* sibling) {
    return putLink(m_sibling, sibling);
}

HRESULT CLOVField::get_Child(ILOVField** child) {
    if (child == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return m_child.CopyTo(child);
}

HRESULT CLOVField::put_Child(ILOVField* child) {
    return putLink(m_child, child);
}

HRESULT CLOVField::putLink(ATL::CComPtr<ILOVField>& link, ILOVField* node) {
    return guarded(IID_ILOVField, [&]() -> HRESULT {
        // A node that points at itself would keep itself alive for ever.
        ATL::CComPtr<IUnknown> self;
        QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self));
        if (node != nullptr && identity(node) == self)
            fail(E_INVALIDARG, u"A schema node cannot be its own sibling or child.");
        ATL::CComPtr<ILOVField> previous;
        {
            ObjectLock lock(this);
            previous = link;
            link = node;
        }
        return S_OK;  // the previous node is released outside the lock
    });
}

HRESULT CLOVField::get_SortOrder(LOVDSSortOrderEnum* order) {
    if (order == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *order = m_sortOrder;
    return S_OK;
}

HRESULT CLOVField::put_SortOrder(LOVDSSortOrderEnum order) {
    if (order != LOVDSSortOrderNoSort && order != LOVDSSortOrderAscending &&
        order != LOVDSSortOrderDescending)
        return setError(E_INVALIDARG, IID_ILOVField, u"A sort order is 0, 1 or 2.");
    ObjectLock lock(this);
    m_sortOrder = order;
    return S_OK;
}

HRESULT CLOVField::Clone(VARIANT_BOOL deepClone, ILOVField** clone) {
    return guarded(IID_ILOVField, [&]() -> HRESULT {
        if (clone == nullptr) return E_POINTER;
        *clone = nullptr;
        if (deepClone != VARIANT_FALSE) {
            *clone = deepCopy(this).Detach();
            return S_OK;
        }
        ATL::CComPtr<ILOVField> copy = copyNode(this);
        ATL::CComPtr<ILOVField> sibling;
        ATL::CComPtr<ILOVField> child;
        {
            ObjectLock lock(this);
            sibling = m_sibling;
            child = m_child;
        }
        check(copy->put_Sibling(sibling));
        check(copy->put_Child(child));
        *clone = copy.Detach();
        return S_OK;
    });
}

namespace {

constexpr persist::Member kLOVFieldMembers[] = {
    {u"Name", persist::MemberKind::String, nullptr},
    {u"Field", persist::MemberKind::Object, &IID_ITOVField},
    {u"Sibling", persist::MemberKind::Object, &IID_ILOVField},
    {u"Child", persist::MemberKind::Object, &IID_ILOVField},
    {u"SortOrder", persist::MemberKind::Long, nullptr},
};

}  // namespace

std::span<const persist::Member> CLOVField::members() const {
    return kLOVFieldMembers;
}

ATL::CComBSTR CLOVField::getString(std::size_t) {
    ATL::CComBSTR copy;
    persist::check(get_Name(&copy));
    return copy;
}

void CLOVField::setString(std::size_t, BSTR value) {
    persist::check(put_Name(value));
}

LONG CLOVField::getLong(std::size_t) {
    ObjectLock lock(this);
    return static_cast<LONG>(m_sortOrder);
}

void CLOVField::setLong(std::size_t, LONG value) {
    // Checked before the cast: a number outside the enumeration is no value of it.
    if (value < LONG{LOVDSSortOrderNoSort} || value > LONG{LOVDSSortOrderDescending})
        fail(E_INVALIDARG, u"A sort order is 0, 1 or 2.");
    persist::check(put_SortOrder(static_cast<LOVDSSortOrderEnum>(value)));
}

std::vector<ATL::CComPtr<IUnknown>> CLOVField::getObjects(std::size_t index) {
    std::vector<ATL::CComPtr<IUnknown>> result(1);
    ObjectLock lock(this);
    if (index == 1)
        result[0] = m_field;
    else if (index == 2)
        result[0] = m_sibling;
    else
        result[0] = m_child;
    return result;
}

void CLOVField::setObject(std::size_t index, IUnknown* value) {
    if (index == 1) {
        persist::check(put_Field(static_cast<ITOVField*>(value)));
    } else {
        ILOVField* node = static_cast<ILOVField*>(value);
        persist::check(index == 2 ? put_Sibling(node) : put_Child(node));
    }
}

}  // namespace reportmodel
