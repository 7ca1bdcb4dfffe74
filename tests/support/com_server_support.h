// Test helpers for a COM server library: registering it as a host would, reading what it
// wrote into the registry, and the thread's error object.
#pragma once

#include <climits>
#include <cstdlib>
#include <string>

#include "atl/atlbase.h"
#include "com/errorinfo.h"
#include "com/objbase.h"
#include "guid_text.h"
#include "server_registration.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace servertest {

inline std::string realPath(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

using testsupport::runRegistration;

// A string value of a key under HKEY_CLASSES_ROOT ("" for the default), or "<none>".
inline std::string classesValue(const std::u16string& key, const char16_t* name = u"") {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return "<none>";
    char16_t buffer[1024] = {};
    DWORD size = sizeof(buffer) - sizeof(char16_t);
    DWORD type = 0;
    const LSTATUS status =
        RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS ? win32::toUtf8(buffer) : "<none>";
}

inline std::string clsidText(REFCLSID clsid) {
    return win32::toUtf8(testsupport::guidText(clsid));
}

// The description of the thread's error object (taking it off the thread), or "<none>".
inline std::string takeErrorDescription() {
    ATL::CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return "<none>";
    ATL::CComBSTR description;
    info->GetDescription(&description);
    return win32::toUtf8(description.m_str);
}

// A hand-made outer object that aggregates one inner object.
class Outer : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner != nullptr ? inner->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }  // lives on the stack

    int refs = 1;
    IUnknown* inner = nullptr;
};

}  // namespace servertest
