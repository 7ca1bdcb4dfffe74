// What the host program's parts share: text conversions, the description of the thread's
// error object, wiping secrets, and the exit statuses.
#pragma once

#include <string>
#include <string_view>

#include "atl/combstr.h"
#include "atl/comptr.h"
#include "com/errorinfo.h"
#include "com/oleauto.h"
#include "win32/text.h"

namespace host {

// What GetValues answers when the data source misses information: the host calls
// GetMissingInfo, answers the groups, hands them back with SetMissingInfo and asks again.
inline constexpr HRESULT kMissingInfo = static_cast<HRESULT>(0x80044001u);

// The exit statuses of ovlovhost, one for each failure a user acts on differently.
enum Status : int {
    kDone = 0,
    kFailed = 1,         // any other failure
    kUsage = 2,          // bad options, or a level the list does not have
    kUnknownList = 3,    // the repository has no list of values with that CUID
    kTokenRefused = 4,   // the repository does not know the logon token
    kNoAnswer = 5,       // information is missing and nothing answers a prompt
    kAnswerRefused = 6,  // the answers given still leave the information missing
};

inline std::string utf8(BSTR text) {
    return text == nullptr ? std::string()
                           : win32::toUtf8(std::u16string(text, SysStringLen(text)));
}

inline ATL::CComBSTR bstr(std::string_view text) {
    const std::u16string wide = win32::fromUtf8(std::string(text));
    return ATL::CComBSTR(static_cast<int>(wide.size()), wide.data());
}

// The description of the thread's error object, or "".
inline std::string errorDescription() {
    ATL::CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    ATL::CComBSTR description;
    info->GetDescription(&description);
    return utf8(description);
}

inline void wipe(std::string& text) {
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
    text.clear();
}

inline void wipe(std::u16string& text) {
    volatile char16_t* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = u'\0';
    text.clear();
}

inline void wipe(ATL::CComBSTR& text) {
    volatile OLECHAR* p = text.m_str;
    for (UINT i = 0; i < text.Length(); ++i) p[i] = u'\0';
    text.Empty();
}

}  // namespace host
