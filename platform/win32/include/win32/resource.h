// Resources of a module. Each module (shared library or executable) states its resources in
// tables compiled into itself and declared with OVLOV_MODULE_RESOURCES; the tables register
// under the module's handle when the module is loaded and go when it is unloaded, so a lookup
// by handle sees exactly that module's resources and never those of another.
//
//   static const win32::StringResource kStrings[] = {
//       {100, 1033, u"Data source"},
//       {100, 1031, u"Datenquelle"},
//   };
//   static const char kScript[] = "HKCR { ... }";
//   static const win32::BinaryResource kData[] = {
//       {u"REGISTRY", 101, 1033, kScript, sizeof kScript - 1},
//   };
//   static const win32::VersionInfo kVersion = {{1, 5, 0, 0}, {1, 5, 0, 0}, 1033, kVersionStrings};
//   OVLOV_MODULE_RESOURCES(kData, kStrings, &kVersion);
//
// Any number of sources of one module may declare tables; they add up. A file is embedded
// as a resource with the CMake function ovlov_add_resource (cmake/Resources.cmake).
//
// Strings are served as Windows serves them: FindResource(RT_STRING, (id / 16) + 1) gives a
// block of 16 strings, each a length followed by its UTF-16 text without terminator.
//
// Language choice, for every lookup: the language asked for, then its primary language with
// the neutral sub-language, then LANG_NEUTRAL (0), then the first the module lists.
// FindResourceW and LoadStringW ask for LANG_NEUTRAL.
#pragma once

#include <cstddef>
#include <span>

#include "win32/errors.h"

#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

using ENUMRESLANGPROCW = BOOL(CALLBACK*)(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language,
                                         LONG_PTR param);

// Names and types are integers (MAKEINTRESOURCEW, or "#123") or texts compared without
// regard to case. A null module stands for the executable.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
// bufferMax 0: buffer receives a read-only pointer to the text (not terminated) and the
// result is its length.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
BOOL EnumResourceLanguagesW(HMODULE module, LPCWSTR type, LPCWSTR name, ENUMRESLANGPROCW proc,
                            LONG_PTR param);

namespace win32 {

// A resource type or name in a table: an integer (RT_VERSION is 16, RT_RCDATA 10) or a text.
struct ResourceName {
    constexpr ResourceName(int value) : id(static_cast<WORD>(value)) {}
    constexpr ResourceName(const char16_t* value) : text(value) {}
    WORD id = 0;
    const char16_t* text = nullptr;
};

struct BinaryResource {
    ResourceName type;
    ResourceName name;
    LANGID language;
    const void* data;
    DWORD size;
};

struct StringResource {
    UINT id;  // 0 to 65535
    LANGID language;
    const char16_t* text;
};

// The module's version record, kept in this simple form rather than as a binary
// VS_VERSIONINFO. Its texts are the StringFileInfo pairs ("CompanyName", "FileDescription",
// "FileVersion", "ProductName", ...).
struct VersionString {
    const char16_t* key;
    const char16_t* value;
};

struct VersionInfo {
    WORD fileVersion[4];
    WORD productVersion[4];
    LANGID language;
    std::span<const VersionString> strings;
};

// Any part may be left out: {kData}, {kData, kStrings}, {{}, kStrings, &kVersion}.
struct ResourceTable {
    constexpr ResourceTable(std::span<const BinaryResource> resources = {},
                            std::span<const StringResource> strings = {},
                            const VersionInfo* version = nullptr)
        : resources(resources), strings(strings), version(version) {}
    std::span<const BinaryResource> resources;
    std::span<const StringResource> strings;
    const VersionInfo* version;
};

// The version record of a module (null for the executable), or null when it states none.
const VersionInfo* findVersionInfo(HMODULE module);

namespace detail {
// Called by OVLOV_MODULE_RESOURCES as the module is loaded and unloaded; the table must lie
// in the module it describes.
void registerResourceTable(const ResourceTable* table);
void unregisterResourceTable(const ResourceTable* table);
}  // namespace detail

}  // namespace win32

#define OVLOV_RESOURCES_JOIN2(a, b) a##b
#define OVLOV_RESOURCES_JOIN(a, b) OVLOV_RESOURCES_JOIN2(a, b)

// Declares a resource table of the module this source is compiled into; the arguments
// initialise a win32::ResourceTable and must be constant. The table registers before the
// module's ordinary static constructors run and leaves after its ordinary destructors.
#define OVLOV_MODULE_RESOURCES(...)                                                        \
    namespace {                                                                            \
    constexpr ::win32::ResourceTable OVLOV_RESOURCES_JOIN(ovlovResourceTable,              \
                                                          __LINE__){__VA_ARGS__};          \
    [[gnu::constructor(101)]] void OVLOV_RESOURCES_JOIN(ovlovAddResources, __LINE__)() {   \
        ::win32::detail::registerResourceTable(                                            \
            &OVLOV_RESOURCES_JOIN(ovlovResourceTable, __LINE__));                          \
    }                                                                                      \
    [[gnu::destructor(101)]] void OVLOV_RESOURCES_JOIN(ovlovRemoveResources, __LINE__)() { \
        ::win32::detail::unregisterResourceTable(                                          \
            &OVLOV_RESOURCES_JOIN(ovlovResourceTable, __LINE__));                          \
    }                                                                                      \
    }                                                                                      \
    static_assert(true)
