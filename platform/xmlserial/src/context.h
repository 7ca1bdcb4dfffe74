// The serialization context of one document (see xmlserial/xmlserial.h).
#pragma once

#include <map>
#include <vector>

#include "atl/atlcom.h"
#include "xmlserial/xmlserial.h"

namespace xmlserial {

class ATL_NO_VTABLE CXmlSerializationContext
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CXmlSerializationContext, &CLSID_OVXmlSerializationContext>,
      public IXmlSerializationContext {
public:
    DECLARE_NOT_AGGREGATABLE(CXmlSerializationContext)
    static HRESULT UpdateRegistry(BOOL bRegister);

    BEGIN_COM_MAP(CXmlSerializationContext)
    COM_INTERFACE_ENTRY(IXmlSerializationContext)
    END_COM_MAP()

    HRESULT reserve1() override { return E_NOTIMPL; }
    HRESULT GetObjectId(IUnknown* object, LONG* id) override;
    HRESULT FindObjectById(LONG id, IUnknown** object) override;
    HRESULT RegisterObjectId(LONG id, IUnknown* object) override;
    HRESULT reserve2() override { return E_NOTIMPL; }
    HRESULT reserve3() override { return E_NOTIMPL; }
    HRESULT reserve4() override { return E_NOTIMPL; }
    HRESULT reserve5() override { return E_NOTIMPL; }
    HRESULT reserve6() override { return E_NOTIMPL; }
    HRESULT reserve7() override { return E_NOTIMPL; }
    HRESULT reserve8() override { return E_NOTIMPL; }
    HRESULT reserve9() override { return E_NOTIMPL; }
    HRESULT reserve10() override { return E_NOTIMPL; }
    HRESULT reserve11() override { return E_NOTIMPL; }
    HRESULT reserve12() override { return E_NOTIMPL; }
    HRESULT reserve13() override { return E_NOTIMPL; }
    HRESULT GetFlags(LONG* flags) override;
    HRESULT SetFlags(LONG flags) override;
    HRESULT SetObjectCreator(IXmlObjectCreator* creator) override;
    HRESULT GetObjectCreator(IXmlObjectCreator** creator) override;
    HRESULT GetContentId(IUnknown* object, LONG* contentId) override;
    HRESULT FindObjectByContentId(LONG contentId, IUnknown** object) override;
    HRESULT RegisterContent(LONG id, IUnknown* object) override;
    HRESULT GetVersion(BSTR* version) override;
    HRESULT SetVersion(BSTR version) override;

private:
    static HRESULT find(const std::map<LONG, ATL::CComPtr<IUnknown>>& table, LONG id,
                        IUnknown** object);

    LONG m_flags = 0;
    LONG m_nextId = 1;
    ATL::CComPtr<IXmlObjectCreator> m_creator;
    ATL::CComBSTR m_version;
    std::map<LONG, ATL::CComPtr<IUnknown>> m_byId;
    std::map<LONG, ATL::CComPtr<IUnknown>> m_byContentId;
    // The content id of each object whose body is written, by COM identity (the holders keep
    // the identities valid).
    std::map<IUnknown*, LONG> m_contentOf;
    std::vector<ATL::CComPtr<IUnknown>> m_written;
};

}  // namespace xmlserial
