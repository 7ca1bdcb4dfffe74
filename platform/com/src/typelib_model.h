// Internal: a type library as read from its text form (the format is described in
// com/typelib.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/typelib.h"

namespace com::typelib {

// Reference handles: a type of the same library by its index, or one of the built-in
// standard types (IUnknown, IDispatch) with this bit set.
inline constexpr HREFTYPE kNoParent = 0xFFFFFFFFu;
inline constexpr HREFTYPE kBuiltinRef = 0x80000000u;
inline constexpr HREFTYPE kBuiltinIUnknown = 0;
inline constexpr HREFTYPE kBuiltinIDispatch = 1;

struct TypeData {
    std::u16string name;
    GUID guid = GUID_NULL;
    TYPEKIND kind = TKIND_INTERFACE;
    WORD flags = 0;
    std::optional<std::u16string> helpString;
    DWORD helpContext = 0;
    HREFTYPE parent = kNoParent;
};

struct LibraryData {
    std::u16string name;
    GUID guid = GUID_NULL;
    WORD major = 0;
    WORD minor = 0;
    LCID lcid = 0;
    WORD flags = 0;
    std::optional<std::u16string> helpString;
    std::optional<std::u16string> helpFile;
    DWORD helpContext = 0;
    std::vector<TypeData> types;
};

// Reads the text form. builtinParents: whether "IUnknown" and "IDispatch" name the built-in
// standard types when the library has no type of that name. S_OK, TYPE_E_UNSUPFORMAT (not
// this format) or TYPE_E_INVDATAREAD (malformed).
HRESULT parseLibrary(std::string_view text, bool builtinParents, LibraryData& out);

}  // namespace com::typelib
