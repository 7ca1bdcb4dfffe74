#include "classreg_keys.h"

#include <vector>

namespace com {

LSTATUS readString(HKEY key, const char16_t* name, std::u16string& out, DWORD* valueType) {
    // One query for the usual short value; a longer one is asked again with the size it
    // gave, and again while it grows between the calls.
    char16_t local[264];
    std::vector<char16_t> heap;
    char16_t* buffer = local;
    DWORD capacity = sizeof local;
    for (int attempt = 0; attempt < 5; ++attempt) {
        DWORD type = 0;
        DWORD size = capacity - sizeof(char16_t);  // room for a terminator of our own
        LSTATUS status =
            RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        if (status == ERROR_MORE_DATA) {
            heap.assign(size / sizeof(char16_t) + 2, u'\0');
            buffer = heap.data();
            capacity = static_cast<DWORD>(heap.size() * sizeof(char16_t));
            continue;
        }
        if (status != ERROR_SUCCESS) return status;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
        size_t units = size / sizeof(char16_t);
        while (units > 0 && buffer[units - 1] == u'\0') --units;
        out.assign(buffer, units);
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
