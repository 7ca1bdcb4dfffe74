#include "classreg_keys.h"

#include <vector>

namespace com {

LSTATUS readString(HKEY key, const char16_t* name, std::u16string& out, DWORD* valueType) {
    DWORD type = 0;
    DWORD bytes = 0;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes);
    if (status != ERROR_SUCCESS) return status;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // The value may change between the two calls; try again while it grows.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<char16_t> buffer(bytes / sizeof(char16_t) + 1, u'\0');
        DWORD size = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
        status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                  &size);
        if (status == ERROR_MORE_DATA) {
            bytes = size;
            continue;
        }
        if (status != ERROR_SUCCESS) return status;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
        size_t units = size / sizeof(char16_t);
        while (units > 0 && buffer[units - 1] == u'\0') --units;
        out.assign(buffer.data(), units);
        if (valueType) *valueType = type;
        return ERROR_SUCCESS;
    }
    return ERROR_MORE_DATA;
}

LSTATUS readKeyDefault(HKEY root, const std::u16string& path, std::u16string& out, DWORD* type) {
    RegKey key;
    LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.put());
    if (status != ERROR_SUCCESS) return status;
    return readString(key.get(), nullptr, out, type);
}

LSTATUS writeString(HKEY key, const char16_t* name, const std::u16string& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}

LSTATUS writeKeyDefault(HKEY root, const std::u16string& path, const std::u16string& value,
                        DWORD* disposition) {
    RegKey key;
    LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_WRITE, nullptr, key.put(), disposition);
    if (status != ERROR_SUCCESS) return status;
    return writeString(key.get(), nullptr, value);
}

bool keyExists(HKEY root, const std::u16string& path) {
    RegKey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

bool hasSubkeys(HKEY root, const std::u16string& path) {
    RegKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    DWORD subkeys = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    return subkeys > 0;
}

}  // namespace com
