// What the two data-source classes share: the late-bound members of ILOVDataSource and the XML
// interfaces they present until their persistence is written. Their COM methods end at the
// comBoundary of the error convention.
#pragma once

#include "atl/atlcom.h"
#include "ovlov/com_error.h"
#include "typelib/ovlovlib.h"
#include "typelib/xmlpersist.h"

// The reserved slots have no late-bound members.
BEGIN_DISPATCH_MAP(ILOVDataSource)
DISP_PROPGET("Name", DISPID_LOVDS_Name, get_Name)
DISP_PROPPUT("Name", DISPID_LOVDS_Name, put_Name)
DISP_PROPGET("Description", DISPID_LOVDS_Description, get_Description)
DISP_PROPPUT("Description", DISPID_LOVDS_Description, put_Description)
DISP_PROPGET("Schema", DISPID_LOVDS_Schema, get_Schema)
DISP_PROPPUT("Schema", DISPID_LOVDS_Schema, put_Schema)
DISP_PROPPUTREF("Schema", DISPID_LOVDS_Schema, put_Schema)
DISP_PROPGET("Definition", DISPID_LOVDS_Definition, get_Definition)
DISP_PROPPUT("Definition", DISPID_LOVDS_Definition, put_Definition)
DISP_PROPPUTREF("Definition", DISPID_LOVDS_Definition, put_Definition)
DISP_PROPPUT("EnterpriseToken", DISPID_LOVDS_EnterpriseToken, put_EnterpriseToken)
DISP_PROPPUT("Session", DISPID_LOVDS_Session, put_Session)
DISP_PROPPUTREF("Session", DISPID_LOVDS_Session, put_Session)
DISP_METHOD("GetValues", DISPID_LOVDS_GetValues, GetValues)
DISP_METHOD("GetMissingInfo", DISPID_LOVDS_GetMissingInfo, GetMissingInfo)
DISP_METHOD("SetMissingInfo", DISPID_LOVDS_SetMissingInfo, SetMissingInfo)
DISP_PROPPUT("LocaleID", DISPID_LOVDS_LocaleID, put_LocaleID)
DISP_METHOD("Clone", DISPID_LOVDS_Clone, Clone)
DISP_METHOD("CopyTo", DISPID_LOVDS_CopyTo, CopyTo)
DISP_METHOD_VT("Equals", DISPID_LOVDS_Equals, Equals, VT_BOOL)
DISP_PROPGET("ClassName", DISPID_LOVDS_ClassName, get_ClassName)
END_DISPATCH_MAP()

namespace lovds {

// A copy of text up to its first null character; null stays null.
HRESULT copyUpToNull(BSTR text, ATL::CComBSTR& target);
// A copy of text, byte for byte (embedded nulls included), into *out; null for null.
HRESULT copyWhole(BSTR text, BSTR* out);

// The XML interfaces of a data source, present in its interface map while their persistence
// is not yet written: every method answers E_NOTIMPL.
class ATL_NO_VTABLE CXmlPersistencePending : public IOVSAXEventHandler,
                                             public IOVXmlSerialize,
                                             public ISPersistXml {
public:
    // IOVSAXEventHandler
    HRESULT StartElement(LPCOLESTR, LONG, SaxValueKind*) override { return E_NOTIMPL; }
    HRESULT EndElement(LPCOLESTR) override { return E_NOTIMPL; }
    // reserve1 (LONG) of IOVSAXEventHandler and of IOVXmlSerialize.
    HRESULT reserve1(LONG) override { return E_NOTIMPL; }
    HRESULT OnObjectValue(LPCOLESTR, IUnknown*) override { return E_NOTIMPL; }
    HRESULT OnStringValue(LPCOLESTR, BSTR) override { return E_NOTIMPL; }
    HRESULT OnLongValue(LPCOLESTR, LONG) override { return E_NOTIMPL; }
    HRESULT OnULongValue(LPCOLESTR, ULONG) override { return E_NOTIMPL; }
    HRESULT OnDoubleValue(LPCOLESTR, double) override { return E_NOTIMPL; }
    HRESULT OnVariantValue(LPCOLESTR, VARIANT) override { return E_NOTIMPL; }
    HRESULT OnBoolValue(LPCOLESTR, VARIANT_BOOL) override { return E_NOTIMPL; }
    // IOVXmlSerialize; GetTypeName also serves ISPersistXml.
    HRESULT GetTypeName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetVersion(BSTR*) override { return E_NOTIMPL; }
    HRESULT Serialize(IXmlSaxWriter*, IXmlSerializationContext*) override { return E_NOTIMPL; }
    // ISPersistXml
    HRESULT GetSupportedInterfaces(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT Save(IUnknown*, LONG, IUnknown*) override { return E_NOTIMPL; }
    HRESULT Load(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT reserve1(LONG*) override { return E_NOTIMPL; }
};

// The registration of a data-source class: the registrar script REGISTRY 101 with the
// class's replacements.
HRESULT updateClassRegistry(BOOL bRegister, REFCLSID clsid, const OLECHAR* helpString,
                            const OLECHAR* progId, const OLECHAR* versionIndependentProgId);

}  // namespace lovds
