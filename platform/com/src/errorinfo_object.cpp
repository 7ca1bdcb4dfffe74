// The error object that CreateErrorInfo makes: it is written through ICreateErrorInfo and
// read through IErrorInfo.
#include <atomic>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "com/errorinfo.h"
#include "com/oleauto.h"

namespace {

class ErrorObject final : public IErrorInfo, public ICreateErrorInfo {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
            *ppv = static_cast<IErrorInfo*>(this);
        } else if (riid == IID_ICreateErrorInfo) {
            *ppv = static_cast<ICreateErrorInfo*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG refs = --m_refs;
        if (refs == 0) delete this;
        return refs;
    }

    HRESULT GetGUID(GUID* pGUID) override {
        if (!pGUID) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_mutex);
        *pGUID = m_guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* pBstrSource) override { return get(m_source, pBstrSource); }
    HRESULT GetDescription(BSTR* pBstrDescription) override {
        return get(m_description, pBstrDescription);
    }
    HRESULT GetHelpFile(BSTR* pBstrHelpFile) override { return get(m_helpFile, pBstrHelpFile); }
    HRESULT GetHelpContext(DWORD* pdwHelpContext) override {
        if (!pdwHelpContext) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_mutex);
        *pdwHelpContext = m_helpContext;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID rguid) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_guid = rguid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR szSource) override { return set(m_source, szSource); }
    HRESULT SetDescription(LPOLESTR szDescription) override {
        return set(m_description, szDescription);
    }
    HRESULT SetHelpFile(LPOLESTR szHelpFile) override { return set(m_helpFile, szHelpFile); }
    HRESULT SetHelpContext(DWORD dwHelpContext) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_helpContext = dwHelpContext;
        return S_OK;
    }

private:
    ~ErrorObject() = default;

    using Text = std::optional<std::u16string>;

    HRESULT get(const Text& text, BSTR* out) {
        if (!out) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_mutex);
        *out = nullptr;
        if (!text) return S_OK;
        *out = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // A null text clears the field.
    HRESULT set(Text& text, LPCOLESTR value) {
        try {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (value)
                text.emplace(value);
            else
                text.reset();
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    std::atomic<ULONG> m_refs{1};
    std::mutex m_mutex;
    GUID m_guid = GUID_NULL;
    Text m_source;
    Text m_description;
    Text m_helpFile;
    DWORD m_helpContext = 0;
};

}  // namespace

STDAPI CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    auto* object = new (std::nothrow) ErrorObject;
    *pperrinfo = object ? static_cast<ICreateErrorInfo*>(object) : nullptr;
    return object ? S_OK : E_OUTOFMEMORY;
}
