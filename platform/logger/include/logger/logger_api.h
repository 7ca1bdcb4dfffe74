// The logger library's entry points, as a module that loads it calls them. All use the C
// calling convention and are looked up by name.
#pragma once

#include <cstdarg>
#include <cstddef>

extern "C" {
// assertsEnabled receives whether assertions are to be reported. A level of 0 or more sets
// the logging level; a negative one takes the level from the settings. option is reserved.
using PFN_InitializeLogger = void (*)(bool* assertsEnabled, int level, int option);
using PFN_AssertToLogfile = void (*)(const char* file, int line, const char* expression);
using PFN_RuntimeInfoToLogfile = void (*)(const char* file, int line, const char16_t* message,
                                          int level);
using PFN_RuntimeInfoToLogfileA = void (*)(const char* file, int line, const char* message,
                                           int level);
using PFN_RuntimeInfoToLogfileBinary = void (*)(const char* file, int line, const void* data,
                                                std::size_t size, int level);
// format is narrow printf text.
using PFN_RuntimeInfoToLogfileArglist = void (*)(const char* file, int line, const char* format,
                                                 int level, va_list args);
using PFN_GetLoggingLevel = int (*)();
using PFN_SetLoggingLevel = void (*)(int level);
}

namespace logger {
// Where the library keeps its settings, under HKEY_CURRENT_USER first, then
// HKEY_LOCAL_MACHINE: "LogFile" (REG_SZ, the log file's path), "LoggingLevel" and
// "AssertsEnabled" (REG_DWORD). Without "LogFile" the log is
// $XDG_STATE_HOME/ovlov/logger.log (else ~/.local/state/ovlov/logger.log); without
// "LoggingLevel" the level is 0.
inline constexpr const char16_t* kSettingsKey = u"Software\\Tolvane\\Suite 12.0\\Logger";
}  // namespace logger
