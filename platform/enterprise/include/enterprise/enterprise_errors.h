// Result codes of the enterprise platform's services.
#pragma once

#include "win32/errors.h"

namespace enterprise {

// The logon token is not one that the repository knows.
inline constexpr HRESULT ENT_E_LOGON_FAILED = static_cast<HRESULT>(0x80047E01);
// The query text is not one of the forms that the query service answers.
inline constexpr HRESULT ENT_E_QUERY_REFUSED = static_cast<HRESULT>(0x80047E02);
// A property bag has no property of that name or index.
inline constexpr HRESULT ENT_E_NO_SUCH_PROPERTY = static_cast<HRESULT>(0x80047E03);
// The property holds a value, not a nested bag.
inline constexpr HRESULT ENT_E_NOT_A_BAG = static_cast<HRESULT>(0x80047E04);
// No repository database is configured, or it cannot be opened or read.
inline constexpr HRESULT ENT_E_REPOSITORY = static_cast<HRESULT>(0x80047E05);
// The session offers no service of that name.
inline constexpr HRESULT ENT_E_NO_SUCH_SERVICE = static_cast<HRESULT>(0x80047E06);

// The page server finds no object of the CUID that a document address names.
inline constexpr HRESULT ENT_E_NO_SUCH_DOCUMENT = static_cast<HRESULT>(0x80047E07);

}  // namespace enterprise
