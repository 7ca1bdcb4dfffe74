#include "xmllib/xmlerror.h"

#include <string>

#include "com/errorinfo.h"
#include "win32/text.h"

void ThrowXmlError(HRESULT hr, const OLECHAR* description) {
    setComErrorInfo(hr, GUID_NULL, kXmlErrorSource, description);
    raiseIfFailed(FAILED(hr) ? hr : E_FAIL);
    __builtin_unreachable();  // a failed code is always raised
}

HRESULT XmlArgumentError(HRESULT hr, const OLECHAR* method, const OLECHAR* reason) {
    return rejectArgument(hr, GUID_NULL, kXmlErrorSource, method, reason);
}

void ThrowIfNotAnsiText(BSTR text) {
    if (text == nullptr) return;
    const int length = static_cast<int>(SysStringLen(text));
    if (length == 0) return;
    bool representable = std::u16string_view(text, length).find(u'\0') == std::u16string_view::npos;
    if (representable) {
        BOOL usedDefault = FALSE;
        const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, nullptr, 0,
                                             nullptr, &usedDefault);
        representable = size > 0 && !usedDefault;
        if (representable) {
            std::string narrow(static_cast<std::size_t>(size), '\0');
            std::u16string back(static_cast<std::size_t>(length), u'\0');
            representable =
                WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, narrow.data(), size,
                                    nullptr, &usedDefault) == size &&
                !usedDefault &&
                MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, back.data(), length) ==
                    length &&
                back == std::u16string_view(text, length);
            std::fill(narrow.begin(), narrow.end(), '\0');
            std::fill(back.begin(), back.end(), u'\0');
        }
    }
    if (!representable)
        ThrowXmlError(HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION),
                      u"A secret text holds characters that its scrambled form cannot carry "
                      u"(outside the ANSI code page); it was not stored");
}
