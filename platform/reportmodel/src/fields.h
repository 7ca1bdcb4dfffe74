// Report fields: the field collection (class TOVFields, 0-based, with Find by display name)
// and the field of a database table (class TOVDatabaseField).
#pragma once

#include <vector>

#include "atl/atlcom.h"
#include "com_support.h"
#include "field_impl.h"
#include "persist_xml.h"
#include "typelib/ovlovlib.h"

namespace reportmodel {

class ATL_NO_VTABLE CTOVFields
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVFields, &CLSID_TOVFields>,
      public ATL::IDispatchImpl<ITOVFields, &IID_ITOVFields, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVFields>,
      public persist::CXmlPersistImpl<CTOVFields> {
public:
    BEGIN_COM_MAP(CTOVFields)
    COM_INTERFACE_ENTRY(ITOVFields)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVFields, "TOVFields")

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(LONG index, ITOVField** field) override;
    HRESULT Add(ITOVField* field) override;
    // Kind ovFieldDisplayNameFormula compares each field's FormulaForm with the text,
    // ignoring case, under the locale (oxLocaleUserDefault: the user's). Fields whose formula
    // form cannot be read are passed over.
    HRESULT Find(BSTR displayName, OvFieldDisplayNameTypeEnum kind, LONG locale,
                 LONG* index) override;

    // XML persistence: one "Field" element for each field, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVFields; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t index) override;
    void setObject(std::size_t index, IUnknown* value) override;
    void clearItems(std::size_t index) override;

private:
    std::vector<ATL::CComPtr<ITOVField>> m_fields;
};

// FormulaForm is "{alias.name}", or "{name}" without a table alias. A new field's type is
// ovFieldValueTypeUnknownField and its length 0.
class ATL_NO_VTABLE CTOVDatabaseField
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVDatabaseField, &CLSID_TOVDatabaseField>,
      public CFieldImpl<CTOVDatabaseField, ITOVDatabaseField, &IID_ITOVDatabaseField>,
      public ISupportErrorInfo,
      public persist::CXmlPersistImpl<CTOVDatabaseField> {
public:
    BEGIN_COM_MAP(CTOVDatabaseField)
    COM_INTERFACE_ENTRY(ITOVDatabaseField)
    COM_INTERFACE_ENTRY(ITOVField)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVDatabaseField, "TOVDatabaseField")

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return CFieldImpl::InterfaceSupportsErrorInfo(riid);
    }

    HRESULT get_FormulaForm(BSTR* formula) override;
    HRESULT get_TableAlias(BSTR* alias) override;
    HRESULT put_TableAlias(BSTR alias) override;
    HRESULT get_DatabaseFieldName(BSTR* name) override;
    HRESULT put_DatabaseFieldName(BSTR name) override;

    // XML persistence: Name, Description, HeadingText, TableAlias, DatabaseFieldName, Type,
    // Length.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVDatabaseField; }
    ATL::CComBSTR getString(std::size_t index) override;
    void setString(std::size_t index, BSTR value) override;
    LONG getLong(std::size_t index) override;
    void setLong(std::size_t index, LONG value) override;

private:
    ATL::CComBSTR* textMember(std::size_t index);

    ATL::CComBSTR m_tableAlias;
    ATL::CComBSTR m_databaseFieldName;
};

}  // namespace reportmodel
