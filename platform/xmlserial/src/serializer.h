// The XML serializer component: an object to XML bytes in a stream and back.
#pragma once

#include "atl/atlcom.h"
#include "xmlserial/xmlserial.h"

namespace xmlserial {

class ATL_NO_VTABLE CXmlSerializer
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CXmlSerializer, &CLSID_OVXmlSerializer>,
      public IOVXmlSerializer {
public:
    DECLARE_NOT_AGGREGATABLE(CXmlSerializer)
    static HRESULT UpdateRegistry(BOOL bRegister);

    BEGIN_COM_MAP(CXmlSerializer)
    COM_INTERFACE_ENTRY(IOVXmlSerializer)
    END_COM_MAP()

    HRESULT SetObjectCreator(IXmlObjectCreator* creator) override;
    // options: the context's flags (XmlSerializationFlags); other bits are refused.
    HRESULT Serialize(IOVXmlSerialize* object, IStream* stream, LONG options) override;
    HRESULT Deserialize(IStream* stream, IUnknown** object) override;

private:
    CComPtr<IXmlObjectCreator> m_creator;
};

}  // namespace xmlserial
