#include "connection.h"

#include <cstring>

#include "collections.h"

namespace reportmodel {

namespace {

constexpr persist::Member kConnectionInfoMembers[] = {
    {u"UserName", persist::MemberKind::String, nullptr},
    {u"Password", persist::MemberKind::EncryptedString, nullptr},
    {u"Kind", persist::MemberKind::Long, nullptr},
    {u"Attributes", persist::MemberKind::Object, &IID_ITOVPropertyBag},
};

constexpr persist::Member kConnectionInfosMembers[] = {
    {u"ConnectionInfo", persist::MemberKind::ObjectItems, &IID_ITOVConnectionInfo},
};

// The texts that name a connection's database, as the logon prompts read them.
std::vector<ATL::CComBSTR> identity(ITOVConnectionInfo* info, LONG& kind) {
    throwIfFailed(info->get_Kind(&kind));
    ATL::CComPtr<ITOVPropertyBag> bag;
    throwIfFailed(info->get_Attributes(&bag));
    const char16_t* keys[] = {u"Database DLL", kind == 5 ? u"QE_ServerDescription" : u"Server Name",
                              kind == 5 ? u"QE_DatabaseName" : u"Database Name"};
    std::vector<ATL::CComBSTR> texts(3);
    for (std::size_t i = 0; i < 3; ++i) {
        if (!bag) continue;
        ATL::CComBSTR key(keys[i]);
        throwIfFailed(bag->get_StringValue(key, &texts[i]));
    }
    return texts;
}

}  // namespace

// ---- CTOVConnectionInfo -------------------------------------------------------------------

HRESULT CTOVConnectionInfo::FinalConstruct() {
    return guarded(IID_ITOVConnectionInfo,
                   [&]() { return makeObject<CTOVPropertyBag>(&m_attributes); });
}

namespace {

void wipe(ATL::CComBSTR& text) {
    if (text) explicit_bzero(text.m_str, SysStringByteLen(text));
}

}  // namespace

void CTOVConnectionInfo::FinalRelease() {
    wipe(m_password);
}

HRESULT CTOVConnectionInfo::get_UserName(BSTR* name) {
    return readText(this, IID_ITOVConnectionInfo, m_userName, name);
}

HRESULT CTOVConnectionInfo::put_UserName(BSTR name) {
    return writeText(this, IID_ITOVConnectionInfo, m_userName, name);
}

HRESULT CTOVConnectionInfo::get_Password(BSTR* password) {
    return readText(this, IID_ITOVConnectionInfo, m_password, password);
}

HRESULT CTOVConnectionInfo::put_Password(BSTR password) {
    return guarded(IID_ITOVConnectionInfo, [&]() -> HRESULT {
        ATL::CComBSTR copy;
        copy.Attach(copyBstr(password));
        ATL::CComBSTR previous;
        {
            ObjectLock lock(this);
            previous.Attach(m_password.Detach());
            m_password.Attach(copy.Detach());
        }
        wipe(previous);
        return S_OK;
    });
}

HRESULT CTOVConnectionInfo::get_Attributes(ITOVPropertyBag** attributes) {
    if (attributes == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return m_attributes.CopyTo(attributes);
}

HRESULT CTOVConnectionInfo::put_Attributes(ITOVPropertyBag* attributes) {
    if (attributes == nullptr)
        return setError(E_INVALIDARG, IID_ITOVConnectionInfo,
                        u"A connection's attributes cannot be null.");
    ATL::CComPtr<ITOVPropertyBag> previous;
    ObjectLock lock(this);
    previous = m_attributes;
    m_attributes = attributes;
    return S_OK;
}

HRESULT CTOVConnectionInfo::get_Kind(LONG* kind) {
    if (kind == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *kind = m_kind;
    return S_OK;
}

HRESULT CTOVConnectionInfo::put_Kind(LONG kind) {
    ObjectLock lock(this);
    m_kind = kind;
    return S_OK;
}

HRESULT CTOVConnectionInfo::IsEqual(ITOVConnectionInfo* other, VARIANT_BOOL* equal) {
    return guarded(IID_ITOVConnectionInfo, [&]() -> HRESULT {
        if (equal == nullptr) return E_POINTER;
        *equal = VARIANT_FALSE;
        if (other == nullptr) return S_OK;
        LONG kind = 0;
        LONG otherKind = 0;
        const auto mine = identity(this, kind);
        const auto theirs = identity(other, otherKind);
        bool same = kind == otherKind;
        for (std::size_t i = 0; same && i < mine.size(); ++i)
            same = bstrView(mine[i]) == bstrView(theirs[i]);
        *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

std::span<const persist::Member> CTOVConnectionInfo::members() const {
    return kConnectionInfoMembers;
}

ATL::CComBSTR CTOVConnectionInfo::getString(std::size_t index) {
    ATL::CComBSTR copy;
    persist::check(index == 0 ? get_UserName(&copy) : get_Password(&copy));
    return copy;
}

void CTOVConnectionInfo::setString(std::size_t index, BSTR value) {
    persist::check(index == 0 ? put_UserName(value) : put_Password(value));
}

LONG CTOVConnectionInfo::getLong(std::size_t) {
    LONG kind = 0;
    persist::check(get_Kind(&kind));
    return kind;
}

void CTOVConnectionInfo::setLong(std::size_t, LONG value) {
    persist::check(put_Kind(value));
}

std::vector<ATL::CComPtr<IUnknown>> CTOVConnectionInfo::getObjects(std::size_t) {
    ObjectLock lock(this);
    return {ATL::CComPtr<IUnknown>(m_attributes)};
}

void CTOVConnectionInfo::setObject(std::size_t, IUnknown* value) {
    // A document without attributes leaves the connection with an empty bag.
    ATL::CComPtr<ITOVPropertyBag> bag(static_cast<ITOVPropertyBag*>(value));
    if (!bag) persist::check(makeObject<CTOVPropertyBag>(&bag));
    persist::check(put_Attributes(bag));
}

// ---- CTOVConnectionInfos ------------------------------------------------------------------

std::span<const persist::Member> CTOVConnectionInfos::members() const {
    return kConnectionInfosMembers;
}

}  // namespace reportmodel
