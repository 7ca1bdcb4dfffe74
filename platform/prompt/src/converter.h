// The value converter (class ValueConverter): typed values and the texts that prompts hold,
// over every ParameterValueType, in the forms of a locale.
//
// ValueToText writes in the locale it is given (LOCALE_USER_DEFAULT, 0x400, for the user's);
// TextToValue reads in the user's locale, so it reads back what ValueToText writes for 0x400:
//   Number    the shortest digits that read back as the same double, the locale's decimal
//             separator, no grouping; an exponent ("1.5E+20") outside 1E-5 to 1E+15
//   Currency  up to four decimals, the locale's decimal separator
//   Boolean   "True" or "False" (read also in any case, as a number, or in the locale's words)
//   Date      the locale's short date
//   DateTime  the locale's short date and time format (only the date at midnight, only the
//             time on 30 December 1899)
//   Time      the locale's time format
//   String    the text as it stands (other values as the locale writes them)
// An empty or null value is the empty text, and the empty text is null (VT_NULL) for every
// type but String. Results: VT_R8, VT_CY, VT_BOOL, VT_DATE (day only, time only on 30 December
// 1899, or both) and VT_BSTR.
#pragma once

#include "support.h"

namespace prompt {

class ATL_NO_VTABLE CValueConverter
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CValueConverter, &CLSID_ValueConverter>,
      public ATL::IDispatchImpl<IValueConverter, &IID_IValueConverter, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_IValueConverter>,
      public CPersist<CValueConverter> {
public:
    BEGIN_COM_MAP(CValueConverter)
    COM_INTERFACE_ENTRY(IValueConverter)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    PROMPT_PERSIST_ENTRIES
    END_COM_MAP()

    PROMPT_REGISTRY(CLSID_ValueConverter, "ValueConverter")

    HRESULT ValueToText(ParameterValueType type, LONG locale, VARIANT value, BSTR* text) override;
    HRESULT TextToValue(ParameterValueType type, BSTR text, VARIANT* value) override;

    // XML persistence: the converter keeps nothing.
    std::span<const persist::Member> members() const override { return {}; }
    const char16_t* typeName() const override { return kTypeValueConverter; }
};

}  // namespace prompt
