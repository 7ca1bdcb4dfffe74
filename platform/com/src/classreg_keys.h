// Internal: small owning helpers over the registry for the COM layer's keys.
#pragma once

#include <string>

#include "win32/registry.h"

namespace com {

// An open registry key, closed with its object.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() { reset(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    HKEY get() const { return m_key; }
    HKEY* put() {
        reset();
        return &m_key;
    }
    void reset() {
        if (m_key) RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

// A string value (REG_SZ or REG_EXPAND_SZ, taken as stored; type tells which); name null:
// the default value. ERROR_FILE_NOT_FOUND when missing, ERROR_INVALID_DATA for another type.
LSTATUS readString(HKEY key, const char16_t* name, std::u16string& out, DWORD* type = nullptr);
// The default value of root\path.
LSTATUS readKeyDefault(HKEY root, const std::u16string& path, std::u16string& out,
                       DWORD* type = nullptr);
LSTATUS writeString(HKEY key, const char16_t* name, const std::u16string& value);
// Creates root\path (with its parents) and sets its default value.
LSTATUS writeKeyDefault(HKEY root, const std::u16string& path, const std::u16string& value,
                        DWORD* disposition = nullptr);
bool keyExists(HKEY root, const std::u16string& path);
bool hasSubkeys(HKEY root, const std::u16string& path);

}  // namespace com
