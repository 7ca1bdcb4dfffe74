// A report parameter (class TOVParameterField): a field with its prompt settings, its
// default values, its limits and its current values.
#pragma once

#include "atl/atlcom.h"
#include "com_support.h"
#include "field_impl.h"
#include "persist_xml.h"
#include "typelib/tov.h"

namespace reportmodel {

// FormulaForm is "{?name}". A new parameter: type ovFieldValueTypeUnknownField, length 0,
// all flags false, no edit mask, discrete values only (kind 1), its values displayed
// (option 1), no sort (0), empty default and current value lists, no minimum and no
// maximum. The value lists are kept as given (not copied) and cannot be null; a limit may
// be null (none).
class ATL_NO_VTABLE CTOVParameterField
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVParameterField, &CLSID_TOVParameterField>,
      public CFieldImpl<CTOVParameterField, ITOVParameterField, &IID_ITOVParameterField>,
      public ISupportErrorInfo,
      public persist::CXmlPersistImpl<CTOVParameterField> {
public:
    BEGIN_COM_MAP(CTOVParameterField)
    COM_INTERFACE_ENTRY(ITOVParameterField)
    COM_INTERFACE_ENTRY(ITOVField)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVParameterField, "TOVParameterField")

    HRESULT FinalConstruct();
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return CFieldImpl::InterfaceSupportsErrorInfo(riid);
    }

    HRESULT get_FormulaForm(BSTR* formula) override;
    HRESULT get_AllowMultipleValues(VARIANT_BOOL* allow) override;
    HRESULT put_AllowMultipleValues(VARIANT_BOOL allow) override;
    HRESULT get_AllowNullValue(VARIANT_BOOL* allow) override;
    HRESULT put_AllowNullValue(VARIANT_BOOL allow) override;
    HRESULT get_EditMask(BSTR* mask) override;
    HRESULT put_EditMask(BSTR mask) override;
    HRESULT get_AllowCustomValues(VARIANT_BOOL* allow) override;
    HRESULT put_AllowCustomValues(VARIANT_BOOL allow) override;
    // 0, 1 or 2.
    HRESULT get_DiscreteOrRangeKind(LONG* kind) override;
    HRESULT put_DiscreteOrRangeKind(LONG kind) override;
    HRESULT get_ValueDisplayOption(LONG* option) override;
    HRESULT put_ValueDisplayOption(LONG option) override;
    HRESULT get_SortKind(LONG* kind) override;
    HRESULT put_SortKind(LONG kind) override;
    HRESULT get_SortByDescription(VARIANT_BOOL* byDescription) override;
    HRESULT put_SortByDescription(VARIANT_BOOL byDescription) override;
    HRESULT get_DefaultValues(ITOVValues** values) override;
    HRESULT put_DefaultValues(ITOVValues* values) override;
    HRESULT get_MinimumValue(ITOVValue** value) override;
    HRESULT put_MinimumValue(ITOVValue* value) override;
    HRESULT get_MaximumValue(ITOVValue** value) override;
    HRESULT put_MaximumValue(ITOVValue* value) override;
    HRESULT get_CurrentValues(ITOVValues** values) override;
    HRESULT put_CurrentValues(ITOVValues* values) override;

    // XML persistence: Name, Description, HeadingText, EditMask, Type, Length,
    // DiscreteOrRangeKind, ValueDisplayOption, SortKind, AllowMultipleValues,
    // AllowNullValue, AllowCustomValues, SortByDescription, DefaultValues, MinimumValue,
    // MaximumValue, CurrentValues.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVParameterField; }
    ATL::CComBSTR getString(std::size_t index) override;
    void setString(std::size_t index, BSTR value) override;
    LONG getLong(std::size_t index) override;
    void setLong(std::size_t index, LONG value) override;
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t index) override;
    void setObject(std::size_t index, IUnknown* value) override;

private:
    HRESULT getFlag(const VARIANT_BOOL& member, VARIANT_BOOL* out);
    HRESULT putFlag(VARIANT_BOOL& member, VARIANT_BOOL value);
    HRESULT getNumber(const LONG& member, LONG* out);
    HRESULT putNumber(LONG& member, LONG value);
    template <class I>
    HRESULT getObject(const ATL::CComPtr<I>& member, I** out);
    template <class I>
    HRESULT putObject(ATL::CComPtr<I>& member, I* value, bool mayBeNull);
    ATL::CComBSTR* textMember(std::size_t index);
    LONG* numberMember(std::size_t index);
    VARIANT_BOOL* flagMember(std::size_t index);

    ATL::CComBSTR m_editMask;
    LONG m_discreteOrRangeKind = 1;
    LONG m_valueDisplayOption = 1;
    LONG m_sortKind = 0;
    VARIANT_BOOL m_allowMultipleValues = VARIANT_FALSE;
    VARIANT_BOOL m_allowNullValue = VARIANT_FALSE;
    VARIANT_BOOL m_allowCustomValues = VARIANT_FALSE;
    VARIANT_BOOL m_sortByDescription = VARIANT_FALSE;
    ATL::CComPtr<ITOVValues> m_defaultValues;
    ATL::CComPtr<ITOVValue> m_minimumValue;
    ATL::CComPtr<ITOVValue> m_maximumValue;
    ATL::CComPtr<ITOVValues> m_currentValues;
};

}  // namespace reportmodel
