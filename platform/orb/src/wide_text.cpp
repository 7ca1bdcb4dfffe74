#include "orb/wide_text.h"

namespace orb {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

CORBA::WChar* wstringDup(std::u16string_view text) {
    CORBA::WChar* result = CORBA::wstring_alloc(static_cast<CORBA::ULong>(text.size()));
    if (!result) throw CORBA::NO_MEMORY(0, CORBA::COMPLETED_NO);
    size_t i = 0;
    for (char16_t unit : text) result[i++] = static_cast<CORBA::WChar>(unit);
    result[i] = 0;
    return result;
}

CORBA::WChar* wstringDup(const char16_t* text) {
    return wstringDup(text ? std::u16string_view(text) : std::u16string_view());
}

CORBA::WString_var toWString(std::u16string_view text) {
    return CORBA::WString_var(wstringDup(text));
}

CORBA::WString_var toWString(const char16_t* text) {
    return CORBA::WString_var(wstringDup(text));
}

std::u16string fromWString(const CORBA::WChar* text) {
    std::u16string result;
    if (!text) return result;
    for (const CORBA::WChar* p = text; *p; ++p) {
        // wchar_t is signed here; negative values are no characters.
        const long value = static_cast<long>(*p);
        if (value < 0 || value > 0x10FFFF) {
            result.push_back(kReplacement);
        } else if (value > 0xFFFF) {
            const unsigned long v = static_cast<unsigned long>(value) - 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(value));
        }
    }
    return result;
}

vevid::SWCharString toSWCharString(const CORBA::WChar* text) {
    return vevid::SWCharString(fromWString(text));
}

}  // namespace orb
