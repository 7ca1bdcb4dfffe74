// Making documents, for the module's class objects.
#pragma once

#include "com/unknwn.h"

namespace msxml {

// A new, empty document queried for riid; aggregation is refused (CLASS_E_NOAGGREGATION).
HRESULT createDocument(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace msxml
