// Conversions between narrow text (in a code page; by default the ATL conversion code
// page, the process's ANSI code page) and wide text.
//
//   CW2A narrow(wide);          CA2W wide(narrow, CP_UTF8);     null stays null
//   USES_CONVERSION; const char* a = W2A(wide);   the text lives until the scope ends
#pragma once

#include <deque>
#include <string>

#include "atl/atldef.h"
#include "win32/text.h"

namespace ATL {

inline UINT _AtlGetConversionACP() {
    return CP_ACP;
}

namespace detail {

// The converted text; false when the code page cannot convert it.
inline bool narrowFromWide(LPCWSTR wide, UINT codePage, std::string& out) {
    int needed = ::WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return false;
    out.assign(static_cast<std::size_t>(needed), '\0');
    if (::WideCharToMultiByte(codePage, 0, wide, -1, out.data(), needed, nullptr, nullptr) <= 0)
        return false;
    out.resize(static_cast<std::size_t>(needed) - 1);
    return true;
}

inline bool wideFromNarrow(LPCSTR narrow, UINT codePage, std::u16string& out) {
    int needed = ::MultiByteToWideChar(codePage, 0, narrow, -1, nullptr, 0);
    if (needed <= 0) return false;
    out.assign(static_cast<std::size_t>(needed), u'\0');
    if (::MultiByteToWideChar(codePage, 0, narrow, -1, out.data(), needed) <= 0) return false;
    out.resize(static_cast<std::size_t>(needed) - 1);
    return true;
}

[[noreturn]] inline void throwConversionFailure() {
    DWORD error = ::GetLastError();
    AtlThrow(error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error));
}

}  // namespace detail

// Wide text to narrow; throws CAtlException when the text cannot be converted or memory runs
// out.
class CW2A {
public:
    explicit CW2A(LPCWSTR psz, UINT nCodePage = _AtlGetConversionACP()) {
        if (psz == nullptr) return;
        m_null = false;
        try {
            if (!detail::narrowFromWide(psz, nCodePage, m_text)) detail::throwConversionFailure();
        } catch (const std::bad_alloc&) {
            AtlThrow(E_OUTOFMEMORY);
        }
    }
    CW2A(const CW2A&) = delete;
    CW2A& operator=(const CW2A&) = delete;
    operator LPSTR() { return m_null ? nullptr : m_text.data(); }

private:
    std::string m_text;
    bool m_null = true;
};

class CA2W {
public:
    explicit CA2W(LPCSTR psz, UINT nCodePage = _AtlGetConversionACP()) {
        if (psz == nullptr) return;
        m_null = false;
        try {
            if (!detail::wideFromNarrow(psz, nCodePage, m_text)) detail::throwConversionFailure();
        } catch (const std::bad_alloc&) {
            AtlThrow(E_OUTOFMEMORY);
        }
    }
    CA2W(const CA2W&) = delete;
    CA2W& operator=(const CA2W&) = delete;
    operator LPWSTR() { return m_null ? nullptr : m_text.data(); }

private:
    std::u16string m_text;
    bool m_null = true;
};

typedef CW2A CW2AEX;
typedef CA2W CA2WEX;
typedef CA2W CA2OLE;
typedef CW2A COLE2A;

namespace detail {

// The texts converted by the conversion macros of one scope; they live as long as it does.
class ConversionArena {
public:
    LPSTR narrow(LPCWSTR wide, UINT codePage) {
        if (wide == nullptr) return nullptr;
        std::string text;
        if (!narrowFromWide(wide, codePage, text)) return nullptr;
        return m_narrow.emplace_back(std::move(text)).data();
    }
    LPWSTR wide(LPCSTR narrow, UINT codePage) {
        if (narrow == nullptr) return nullptr;
        std::u16string text;
        if (!wideFromNarrow(narrow, codePage, text)) return nullptr;
        return m_wide.emplace_back(std::move(text)).data();
    }

private:
    std::deque<std::string> m_narrow;
    std::deque<std::u16string> m_wide;
};

}  // namespace detail
}  // namespace ATL

// The macros give null when the text cannot be converted.
#define USES_CONVERSION ATL::detail::ConversionArena _atlConversionArena
#define USES_CONVERSION_EX USES_CONVERSION
#define W2A(w) (_atlConversionArena.narrow((w), ATL::_AtlGetConversionACP()))
#define A2W(a) (_atlConversionArena.wide((a), ATL::_AtlGetConversionACP()))
#define W2CA(w) (static_cast<LPCSTR>(W2A(w)))
#define A2CW(a) (static_cast<LPCWSTR>(A2W(a)))
#define OLE2A(w) W2A(w)
#define A2OLE(a) A2W(a)
#define OLE2CA(w) W2CA(w)
#define A2COLE(a) A2CW(a)
#define W2A_CP(w, cp) (_atlConversionArena.narrow((w), (cp)))
#define A2W_CP(a, cp) (_atlConversionArena.wide((a), (cp)))
