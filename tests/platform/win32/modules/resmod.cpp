// A library with resources, loaded by the resource test. Its build adds two embedded files
// (REGISTRY 101 and TYPELIB 1) to the tables below.
#include "win32/module.h"
#include "win32/resource.h"

namespace {

const win32::BinaryResource kData[] = {
    {u"GREETING", 1, 0x0409, "hello", 5},   {u"GREETING", 1, 0x0007, "hallo", 5},
    {u"GREETING", 1, 0x0000, "neutral", 7}, {u"GREETING", 2, 0x040C, "bonjour", 7},
    {u"Config", u"Main", 0, "config", 6},   {10, 7, 0, "rcdata", 6},
};

const win32::StringResource kStrings[] = {
    {300, 1033, u"User name"},
    {301, 1033, u"Password"},
    {300, 1031, u"Benutzername"},
    {15, 0, u"last of the first block"},
    {16, 0, u"first of the second block"},
};

const win32::VersionString kVersionStrings[] = {
    {u"CompanyName", u"Example Company"},
    {u"FileVersion", u"1.5.0.0"},
};

const win32::VersionInfo kVersion = {{1, 5, 0, 0}, {1, 5, 0, 7}, 1033, kVersionStrings};

}  // namespace

OVLOV_MODULE_RESOURCES(kData, kStrings, &kVersion);

extern "C" int resmod_marker() {
    return 7;
}

extern "C" HMODULE resmod_thisModule() {
    return win32_thisModule();
}
