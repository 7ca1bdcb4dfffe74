// The object creator: a persistable object from a document's type name. The document
// chooses the class, so only in-process classes that offer the XML persistence interfaces
// are made; anything else is refused with an error object.
#pragma once

#include <string>
#include <unordered_map>

#include "atl/atlcom.h"
#include "xmlserial/xmlserial.h"

namespace xmlserial {

// The class objects of the types met while one document is read: each type's ProgID is
// resolved, and its class object asked for, once per load. A load is one operation; a class
// registered again meanwhile is found by the next one.
class ClassObjects {
public:
    // The class object of progId, looked up on its first use.
    HRESULT find(const std::u16string& progId, ATL::CComPtr<IClassFactory>& factory);

private:
    std::unordered_map<std::u16string, ATL::CComPtr<IClassFactory>> m_factories;
};

// The ProgID is the type name, or the type name, a full stop and the version when there is
// one. Refusals: a null, empty or malformed name, or a ProgID above 39 characters:
// CO_E_CLASSSTRING; an unregistered ProgID: the code of CLSIDFromProgID; a class without
// ISPersistXml and IOVXmlSerialize: E_NOINTERFACE (the object is released at once).
// classes, when given, remembers the class objects found for the length of one load.
HRESULT createPersistentObject(BSTR typeName, BSTR version, REFIID riid, void** object,
                               ClassObjects* classes = nullptr);

class ATL_NO_VTABLE CXmlObjectCreator
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CXmlObjectCreator, &CLSID_XmlObjectCreator>,
      public IXmlObjectCreator {
public:
    DECLARE_NOT_AGGREGATABLE(CXmlObjectCreator)
    static HRESULT UpdateRegistry(BOOL bRegister);

    BEGIN_COM_MAP(CXmlObjectCreator)
    COM_INTERFACE_ENTRY(IXmlObjectCreator)
    END_COM_MAP()

    HRESULT CreateObject(BSTR typeName, BSTR version, REFIID riid, void** object) override {
        return createPersistentObject(typeName, version, riid, object);
    }
};

}  // namespace xmlserial
