// ISPersistXml for a class with an element map: the host hands the object a DOM element to
// save itself into or load itself from, and the class's own SerializeXml does the work with
// the DOM utilities of xmllib/xmlutil.h:
//
//   virtual void SerializeXml(IXMLDOMElement* element, bool load, IUnknown* context);
//
// SerializeXml throws _com_error on failure; the members written or read before stay so.
#pragma once

#include "atl/intmap.h"
#include "msxml/msxml.h"
#include "xmllib/saxpersist.h"
#include "xmllib/xmlerror.h"

template <class T>
class ATL_NO_VTABLE ISXmlSerializableImpl : public ISPersistXml {
public:
    HRESULT GetSupportedInterfaces(ULONG* count, IID** iids) override {
        if (count == nullptr || iids == nullptr)
            return XmlArgumentError(E_POINTER, u"ISPersistXml::GetSupportedInterfaces",
                                    u"an out pointer is null");
        return GetInterfaceMapIids(T::_GetEntries(), count, iids);
    }
    HRESULT GetTypeName(BSTR* typeName) override {
        if (typeName == nullptr)
            return XmlArgumentError(E_POINTER, u"ISPersistXml::GetTypeName",
                                    u"the out pointer is null");
        *typeName = SysAllocString(T::GetXmlTypeName());
        return *typeName != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    // A missing or non-DOM element is E_INVALIDARG.
    HRESULT Save(IUnknown* element, LONG, IUnknown* context) override {
        return run(u"ISPersistXml::Save", element, false, context, E_INVALIDARG);
    }
    // A missing element is E_POINTER, a non-DOM one E_INVALIDARG: nothing is read then.
    HRESULT Load(IUnknown* element, IUnknown* context) override {
        return run(u"ISPersistXml::Load", element, true, context, E_POINTER);
    }
    HRESULT reserve1(LONG* value) override {
        if (value != nullptr) *value = 1;
        return S_OK;
    }

private:
    HRESULT run(const OLECHAR* method, IUnknown* element, bool load, IUnknown* context,
                HRESULT missing) {
        if (element == nullptr) return XmlArgumentError(missing, method, u"the element is null");
        return comBoundary(
            [&]() -> HRESULT {
                ATL::CComPtr<IXMLDOMElement> domElement;
                const HRESULT hr = element->QueryInterface(IID_IXMLDOMElement,
                                                           reinterpret_cast<void**>(&domElement));
                if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && domElement == nullptr))
                    return XmlArgumentError(E_INVALIDARG, method, u"the element is no DOM element");
                if (FAILED(hr)) return hr;
                static_cast<T*>(this)->SerializeXml(domElement, load, context);
                return S_OK;
            },
            ErrorObjectAtBoundary::Keep);
    }
};
