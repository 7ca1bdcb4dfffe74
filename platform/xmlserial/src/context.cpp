#include "context.h"

#include "errors.h"
#include "registration.h"

namespace xmlserial {

namespace {

ATL::CComPtr<IUnknown> identityOf(IUnknown* object) {
    ATL::CComPtr<IUnknown> identity;
    if (object != nullptr)
        object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    return identity;
}

}  // namespace

HRESULT CXmlSerializationContext::UpdateRegistry(BOOL bRegister) {
    return updateClassRegistry(CLSID_OVXmlSerializationContext, kProgIdSerializationContext,
                               u"XML Serialization Context", bRegister);
}

HRESULT CXmlSerializationContext::GetObjectId(IUnknown* object, LONG* id) {
    if (id == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *id = 0;
    if (object == nullptr || (m_flags & XmlSerialization_ContentReferences) == 0) return S_OK;
    *id = m_nextId++;
    return S_OK;
}

HRESULT CXmlSerializationContext::find(const std::map<LONG, ATL::CComPtr<IUnknown>>& table, LONG id,
                                       IUnknown** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    const auto it = table.find(id);
    if (it == table.end()) return S_FALSE;
    return it->second.CopyTo(object);
}

HRESULT CXmlSerializationContext::FindObjectById(LONG id, IUnknown** object) {
    ObjectLock lock(this);
    return find(m_byId, id, object);
}

HRESULT CXmlSerializationContext::FindObjectByContentId(LONG contentId, IUnknown** object) {
    ObjectLock lock(this);
    return find(m_byContentId, contentId, object);
}

HRESULT CXmlSerializationContext::RegisterObjectId(LONG id, IUnknown* object) {
    if (id == 0 || object == nullptr) return S_OK;
    try {
        ObjectLock lock(this);
        m_byId[id] = object;
        return S_OK;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSerializationContext::RegisterContent(LONG id, IUnknown* object) {
    if (id == 0 || object == nullptr) return S_OK;
    try {
        ObjectLock lock(this);
        m_byContentId[id] = object;
        ATL::CComPtr<IUnknown> identity = identityOf(object);
        if (identity && m_contentOf.find(identity) == m_contentOf.end()) {
            m_written.push_back(identity);
            m_contentOf[identity] = id;
        }
        return S_OK;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSerializationContext::GetContentId(IUnknown* object, LONG* contentId) {
    if (contentId == nullptr) return E_POINTER;
    *contentId = 0;
    ATL::CComPtr<IUnknown> identity = identityOf(object);
    if (!identity) return S_OK;
    ObjectLock lock(this);
    const auto it = m_contentOf.find(identity);
    if (it != m_contentOf.end()) *contentId = it->second;
    return S_OK;
}

HRESULT CXmlSerializationContext::GetFlags(LONG* flags) {
    if (flags == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *flags = m_flags;
    return S_OK;
}

HRESULT CXmlSerializationContext::SetFlags(LONG flags) {
    ObjectLock lock(this);
    m_flags = flags;
    return S_OK;
}

HRESULT CXmlSerializationContext::SetObjectCreator(IXmlObjectCreator* creator) {
    ObjectLock lock(this);
    m_creator = creator;
    return S_OK;
}

HRESULT CXmlSerializationContext::GetObjectCreator(IXmlObjectCreator** creator) {
    if (creator == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *creator = nullptr;
    if (!m_creator) return S_FALSE;
    return m_creator.CopyTo(creator);
}

HRESULT CXmlSerializationContext::GetVersion(BSTR* version) {
    if (version == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *version = nullptr;
    if (m_version.Length() == 0) return S_FALSE;
    return m_version.CopyTo(version);
}

HRESULT CXmlSerializationContext::SetVersion(BSTR version) {
    ObjectLock lock(this);
    m_version = version;
    if (version != nullptr && !m_version) return E_OUTOFMEMORY;
    return S_OK;
}

}  // namespace xmlserial
