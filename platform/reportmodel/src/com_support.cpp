#include "com_support.h"

namespace comserver {

const char16_t* const kErrorSource = u"Tolvane.ReportModel";

}  // namespace comserver

namespace reportmodel {

ATL::CComVariant variantCopy(const VARIANT& value) {
    ATL::CComVariant copy;
    const HRESULT hr = VariantCopyInd(&copy, &value);
    if (FAILED(hr)) throw ATL::CAtlException(hr);
    return copy;
}

}  // namespace reportmodel
