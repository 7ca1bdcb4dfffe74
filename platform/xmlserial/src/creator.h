// The object creator: a persistable object from a document's type name. The document
// chooses the class, so only in-process classes that offer the XML persistence interfaces
// are made; anything else is refused with an error object.
#pragma once

#include "atl/atlcom.h"
#include "xmlserial/xmlserial.h"

namespace xmlserial {

// The ProgID is the type name, or the type name, a full stop and the version when there is
// one. Refusals: a null, empty or malformed name, or a ProgID above 39 characters:
// CO_E_CLASSSTRING; an unregistered ProgID: the code of CLSIDFromProgID; a class without
// ISPersistXml and IOVXmlSerialize: E_NOINTERFACE (the object is released at once).
HRESULT createPersistentObject(BSTR typeName, BSTR version, REFIID riid, void** object);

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
