#include "creator.h"

#include "com/objbase.h"
#include "errors.h"
#include "registration.h"
#include "xml_text.h"

namespace xmlserial {

namespace {

constexpr const char16_t* kSource = u"OVXml.ObjectCreator";
constexpr std::size_t kMaxProgIdLength = 39;

// Letters, digits, '_' and '.', starting with a letter: what a ProgID may hold.
bool isProgId(std::u16string_view text) {
    if (text.empty() || text.size() > kMaxProgIdLength) return false;
    const auto isLetter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    if (!isLetter(text[0])) return false;
    for (char16_t c : text)
        if (!isLetter(c) && !(c >= u'0' && c <= u'9') && c != u'_' && c != u'.') return false;
    return true;
}

HRESULT noClass(HRESULT hr, const std::u16string& progId) {
    return reportError(hr, kSource, u"No class is registered for the type \"" + progId + u"\".");
}

HRESULT notCreated(HRESULT hr, const std::u16string& progId) {
    return reportError(hr, kSource,
                       u"The class of the type \"" + progId + u"\" could not be created.");
}

}  // namespace

HRESULT CXmlObjectCreator::UpdateRegistry(BOOL bRegister) {
    return updateClassRegistry(CLSID_XmlObjectCreator, kProgIdObjectCreator, u"XML Object Creator",
                               bRegister);
}

HRESULT ClassObjects::find(const std::u16string& progId, ATL::CComPtr<IClassFactory>& factory) {
    factory.Release();
    if (auto it = m_factories.find(progId); it != m_factories.end()) {
        factory = it->second;
        return S_OK;
    }
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (FAILED(hr)) return noClass(hr, progId);
    hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                          reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr) && !factory) hr = E_NOINTERFACE;
    if (FAILED(hr)) {
        factory.Release();
        return notCreated(hr, progId);
    }
    m_factories.emplace(progId, factory);
    return S_OK;
}

HRESULT createPersistentObject(BSTR typeName, BSTR version, REFIID riid, void** object,
                               ClassObjects* classes) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    try {
        std::u16string progId(msxml::detail::bstrView(typeName));
        if (SysStringLen(version) > 0)
            progId += u'.' + std::u16string(msxml::detail::bstrView(version));
        if (SysStringLen(typeName) == 0 || !isProgId(progId))
            return reportError(CO_E_CLASSSTRING, kSource,
                               u"The type name is not a valid class name: \"" + progId + u"\".");
        ATL::CComPtr<IUnknown> created;
        HRESULT hr = S_OK;
        if (classes != nullptr) {
            ATL::CComPtr<IClassFactory> factory;
            hr = classes->find(progId, factory);
            if (FAILED(hr)) return hr;
            hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&created));
            if (FAILED(hr)) return notCreated(hr, progId);
        } else {
            CLSID clsid{};
            hr = CLSIDFromProgID(progId.c_str(), &clsid);
            if (FAILED(hr)) return noClass(hr, progId);
            hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&created));
            if (FAILED(hr)) return notCreated(hr, progId);
        }
        ATL::CComPtr<ISPersistXml> persist;
        ATL::CComPtr<IOVXmlSerialize> serialize;
        if (FAILED(created->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&persist))) ||
            FAILED(
                created->QueryInterface(IID_IOVXmlSerialize, reinterpret_cast<void**>(&serialize))))
            return reportError(
                E_NOINTERFACE, kSource,
                u"The class of the type \"" + progId + u"\" is not an XML-persistable object.");
        hr = created->QueryInterface(riid, object);
        if (FAILED(hr))
            return reportError(hr, kSource,
                               u"The object of the type \"" + progId +
                                   u"\" does not offer the interface asked for.");
        return S_OK;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

}  // namespace xmlserial
