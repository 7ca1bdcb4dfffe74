// CComBSTR: an owned BSTR. It throws CAtlException(E_OUTOFMEMORY) where it cannot report a
// failed allocation through a result (constructors, assignments, +=).
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "atl/atlconv.h"
#include "atl/moduleroot.h"
#include "com/objbase.h"
#include "com/oleauto.h"
#include "win32/resource.h"

namespace ATL {

class CComBSTR {
public:
    BSTR m_str;

    CComBSTR() noexcept : m_str(nullptr) {}
    CComBSTR(std::nullptr_t) noexcept : m_str(nullptr) {}
    // nSize characters, zero-filled (null for 0).
    explicit CComBSTR(int nSize) : m_str(nullptr) {
        if (nSize < 0) AtlThrow(E_INVALIDARG);
        if (nSize > 0) m_str = allocOrThrow(nullptr, static_cast<UINT>(nSize));
    }
    // The first nSize characters of sz (zeros when sz is null; null for 0).
    CComBSTR(int nSize, LPCOLESTR sz) : m_str(nullptr) {
        if (nSize < 0) AtlThrow(E_INVALIDARG);
        if (nSize > 0) m_str = allocOrThrow(sz, static_cast<UINT>(nSize));
    }
    CComBSTR(LPCOLESTR pSrc) : m_str(nullptr) {
        if (pSrc != nullptr) {
            m_str = ::SysAllocString(pSrc);
            if (m_str == nullptr) AtlThrow(E_OUTOFMEMORY);
        }
    }
    // Narrow text in the ATL conversion code page.
    CComBSTR(LPCSTR pSrc) : m_str(nullptr) {
        if (pSrc != nullptr) m_str = fromNarrow(pSrc);
    }
    CComBSTR(const CComBSTR& src) : m_str(src.Copy()) {
        if (m_str == nullptr && src.m_str != nullptr) AtlThrow(E_OUTOFMEMORY);
    }
    CComBSTR(CComBSTR&& src) noexcept : m_str(src.m_str) { src.m_str = nullptr; }
    // The braced text form of a GUID.
    CComBSTR(REFGUID guid) : m_str(nullptr) {
        OLECHAR text[64];
        ::StringFromGUID2(guid, text, 64);
        m_str = ::SysAllocString(text);
        if (m_str == nullptr) AtlThrow(E_OUTOFMEMORY);
    }
    ~CComBSTR() { ::SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& src) {
        if (m_str != src.m_str) {
            BSTR copy = src.Copy();
            if (copy == nullptr && src.m_str != nullptr) AtlThrow(E_OUTOFMEMORY);
            ::SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& src) noexcept {
        if (this != std::addressof(src)) {
            ::SysFreeString(m_str);
            m_str = src.m_str;
            src.m_str = nullptr;
        }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR pSrc) {
        if (pSrc != m_str) {
            BSTR copy = nullptr;
            if (pSrc != nullptr) {
                copy = ::SysAllocString(pSrc);
                if (copy == nullptr) AtlThrow(E_OUTOFMEMORY);
            }
            ::SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }
    CComBSTR& operator=(LPCSTR pSrc) {
        BSTR copy = pSrc != nullptr ? fromNarrow(pSrc) : nullptr;
        ::SysFreeString(m_str);
        m_str = copy;
        return *this;
    }
    CComBSTR& operator=(std::nullptr_t) noexcept {
        Empty();
        return *this;
    }

    unsigned int Length() const noexcept { return ::SysStringLen(m_str); }
    unsigned int ByteLength() const noexcept { return ::SysStringByteLen(m_str); }
    operator BSTR() const noexcept { return m_str; }
    // For out arguments; a text held is lost to the caller, so it should be empty.
    BSTR* operator&() noexcept { return &m_str; }

    // A new copy, byte for byte (embedded nulls included); null for null.
    BSTR Copy() const noexcept {
        if (m_str == nullptr) return nullptr;
        return ::SysAllocStringByteLen(reinterpret_cast<LPCSTR>(m_str), ::SysStringByteLen(m_str));
    }
    HRESULT CopyTo(BSTR* pbstr) const noexcept {
        if (pbstr == nullptr) return E_POINTER;
        *pbstr = Copy();
        return (*pbstr == nullptr && m_str != nullptr) ? E_OUTOFMEMORY : S_OK;
    }
    // The destination is overwritten, not cleared.
    HRESULT CopyTo(VARIANT* pvarDest) const noexcept {
        if (pvarDest == nullptr) return E_POINTER;
        pvarDest->vt = VT_BSTR;
        pvarDest->bstrVal = Copy();
        return (pvarDest->bstrVal == nullptr && m_str != nullptr) ? E_OUTOFMEMORY : S_OK;
    }
    void Attach(BSTR src) noexcept {
        if (m_str != src) {
            ::SysFreeString(m_str);
            m_str = src;
        }
    }
    BSTR Detach() noexcept {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
    void Empty() noexcept {
        ::SysFreeString(m_str);
        m_str = nullptr;
    }
    bool operator!() const noexcept { return m_str == nullptr; }

    HRESULT Append(LPCOLESTR lpsz, int nLen) noexcept {
        if (lpsz == nullptr || nLen <= 0) {
            if (m_str == nullptr && lpsz != nullptr) return emptyText();
            return S_OK;
        }
        const UINT n1 = Length();
        const UINT total = n1 + static_cast<UINT>(nLen);
        if (total < n1) return E_OUTOFMEMORY;
        BSTR b = ::SysAllocStringLen(nullptr, total);
        if (b == nullptr) return E_OUTOFMEMORY;
        if (n1 != 0) std::memcpy(b, m_str, n1 * sizeof(OLECHAR));
        std::memcpy(b + n1, lpsz, static_cast<std::size_t>(nLen) * sizeof(OLECHAR));
        ::SysFreeString(m_str);
        m_str = b;
        return S_OK;
    }
    HRESULT Append(const CComBSTR& bstrSrc) noexcept { return AppendBSTR(bstrSrc.m_str); }
    HRESULT Append(LPCOLESTR lpsz) noexcept {
        return Append(
            lpsz, lpsz != nullptr ? static_cast<int>(std::char_traits<OLECHAR>::length(lpsz)) : 0);
    }
    HRESULT Append(LPCSTR lpsz) noexcept {
        if (lpsz == nullptr) return S_OK;
        try {
            CA2W wide(lpsz);
            return Append(static_cast<LPCOLESTR>(static_cast<LPWSTR>(wide)));
        } catch (const CAtlException& e) {
            return e.m_hr;
        }
    }
    HRESULT Append(OLECHAR ch) noexcept { return Append(&ch, 1); }
    HRESULT Append(char ch) noexcept {
        const char text[2] = {ch, 0};
        return Append(text);
    }
    // Appends all of p, embedded nulls included.
    HRESULT AppendBSTR(BSTR p) noexcept { return Append(p, static_cast<int>(::SysStringLen(p))); }
    HRESULT AppendBytes(const char* lpsz, int nLen) noexcept {
        if (lpsz == nullptr || nLen <= 0) return S_OK;
        const UINT n1 = ByteLength();
        BSTR b = ::SysAllocStringByteLen(nullptr, n1 + static_cast<UINT>(nLen));
        if (b == nullptr) return E_OUTOFMEMORY;
        if (n1 != 0) std::memcpy(b, m_str, n1);
        std::memcpy(reinterpret_cast<char*>(b) + n1, lpsz, static_cast<std::size_t>(nLen));
        ::SysFreeString(m_str);
        m_str = b;
        return S_OK;
    }

    // String resource nID of hInst (of the module's resource instance); false when it has
    // none or memory runs out, the text held being kept then.
    bool LoadString(HINSTANCE hInst, UINT nID) noexcept {
        LPWSTR text = nullptr;
        const int length = ::LoadStringW(hInst, nID, reinterpret_cast<LPWSTR>(&text), 0);
        if (length <= 0 || text == nullptr) return false;
        BSTR b = ::SysAllocStringLen(text, static_cast<UINT>(length));
        if (b == nullptr) return false;
        ::SysFreeString(m_str);
        m_str = b;
        return true;
    }
    bool LoadString(UINT nID) noexcept {
        return LoadString(_pAtlModule != nullptr ? _pAtlModule->GetResourceInstance() : nullptr,
                          nID);
    }

    HRESULT ToLower() noexcept {
        if (m_str != nullptr) ::CharLowerBuffW(m_str, Length());
        return S_OK;
    }
    HRESULT ToUpper() noexcept {
        if (m_str != nullptr) ::CharUpperBuffW(m_str, Length());
        return S_OK;
    }

    CComBSTR& operator+=(const CComBSTR& bstrSrc) {
        HRESULT hr = AppendBSTR(bstrSrc.m_str);
        if (FAILED(hr)) AtlThrow(hr);
        return *this;
    }
    CComBSTR& operator+=(LPCOLESTR pszSrc) {
        HRESULT hr = Append(pszSrc);
        if (FAILED(hr)) AtlThrow(hr);
        return *this;
    }

    // Ordinal comparisons over the whole text; null equals the empty text.
    bool operator==(const CComBSTR& other) const noexcept {
        return compare(other.m_str, other.Length()) == 0;
    }
    bool operator!=(const CComBSTR& other) const noexcept { return !(*this == other); }
    bool operator<(const CComBSTR& other) const noexcept {
        return compare(other.m_str, other.Length()) < 0;
    }
    bool operator==(LPCOLESTR psz) const noexcept { return compare(psz, textLength(psz)) == 0; }
    bool operator!=(LPCOLESTR psz) const noexcept { return !(*this == psz); }
    bool operator<(LPCOLESTR psz) const noexcept { return compare(psz, textLength(psz)) < 0; }
    bool operator==(std::nullptr_t) const noexcept { return m_str == nullptr; }
    bool operator!=(std::nullptr_t) const noexcept { return m_str != nullptr; }

private:
    static BSTR allocOrThrow(LPCOLESTR sz, UINT n) {
        BSTR b = ::SysAllocStringLen(sz, n);
        if (b == nullptr) AtlThrow(E_OUTOFMEMORY);
        return b;
    }
    static BSTR fromNarrow(LPCSTR pSrc) {
        CA2W wide(pSrc);
        BSTR b = ::SysAllocString(static_cast<LPWSTR>(wide));
        if (b == nullptr) AtlThrow(E_OUTOFMEMORY);
        return b;
    }
    static UINT textLength(LPCOLESTR psz) noexcept {
        return psz != nullptr ? static_cast<UINT>(std::char_traits<OLECHAR>::length(psz)) : 0;
    }
    int compare(const OLECHAR* other, UINT otherLength) const noexcept {
        const UINT length = Length();
        const UINT n = length < otherLength ? length : otherLength;
        for (UINT i = 0; i < n; ++i)
            if (m_str[i] != other[i]) return m_str[i] < other[i] ? -1 : 1;
        return length == otherLength ? 0 : (length < otherLength ? -1 : 1);
    }
    HRESULT emptyText() noexcept {
        m_str = ::SysAllocStringLen(nullptr, 0);
        return m_str != nullptr ? S_OK : E_OUTOFMEMORY;
    }
};

}  // namespace ATL
