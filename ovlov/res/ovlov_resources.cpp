// The module's string table and version record. Compiled into the module itself (never into
// a static library), so that its resources register under the module's handle.
#include "win32/resource.h"

namespace {

constexpr LANGID kUsEnglish = 1033;

const win32::StringResource kStrings[] = {
    {100, kUsEnglish, u"ovlov"},
    {200, kUsEnglish,
     u"The List of Values did not schedule successfully and must be re-scheduled."},
    {300, kUsEnglish, u"Server Name"},
    {301, kUsEnglish, u"User Name"},
    {302, kUsEnglish, u"Password"},
    {303, kUsEnglish, u"Database Name"},
    {304, kUsEnglish, u"Logon:"},
    {305, kUsEnglish, u"Parameter:"},
    {306, kUsEnglish, u"Driver Name"},
};

const win32::VersionString kVersionStrings[] = {
    {u"CompanyName", u"Tolvane"},
    {u"FileDescription", u"ovlov List of Values data sources"},
    {u"FileVersion", u"12.0.0.0"},
    {u"InternalName", u"ovlov"},
    {u"OriginalFilename", u"libovlov.so"},
    {u"ProductName", u"Orvane Reports"},
    {u"ProductVersion", u"12.0.0.0"},
};

constexpr win32::VersionInfo kVersion = {{12, 0, 0, 0}, {12, 0, 0, 0}, kUsEnglish, kVersionStrings};

}  // namespace

OVLOV_MODULE_RESOURCES({}, kStrings, &kVersion);
