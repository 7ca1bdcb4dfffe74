// The C locale that number reading and writing use whatever setlocale says.
#pragma once

#include <locale.h>

namespace win32::detail {

locale_t cLocale();

}  // namespace win32::detail
