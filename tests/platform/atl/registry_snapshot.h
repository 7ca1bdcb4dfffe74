// Test helper: the whole content of a registry root as sorted lines, so that tests can
// compare the registry before and after an operation.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "win32/registry.h"

namespace atltest {

inline std::string narrow(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

inline void collect(HKEY key, const std::string& path, std::vector<std::string>& lines) {
    lines.push_back(path);
    for (DWORD i = 0;; ++i) {
        char16_t name[16384];
        DWORD nameLength = 16384;
        BYTE data[4096];
        DWORD dataLength = sizeof(data);
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataLength) !=
            ERROR_SUCCESS)
            break;
        std::string text;
        if (type == REG_SZ) {
            text = narrow(std::u16string(reinterpret_cast<const char16_t*>(data),
                                         dataLength / 2 > 0 ? dataLength / 2 - 1 : 0));
        } else {
            for (DWORD b = 0; b < dataLength; ++b) {
                static const char hex[] = "0123456789abcdef";
                text += hex[data[b] >> 4];
                text += hex[data[b] & 15];
            }
        }
        lines.push_back(path + " | " + narrow(std::u16string(name, nameLength)) + " | " +
                        std::to_string(type) + " | " + text);
    }
    std::vector<std::u16string> children;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        children.emplace_back(name, length);
    }
    for (const auto& child : children) {
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        collect(sub, path + "\\" + narrow(child), lines);
        RegCloseKey(sub);
    }
}

// Every key and value below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
inline std::vector<std::string> snapshot() {
    std::vector<std::string> lines;
    collect(HKEY_LOCAL_MACHINE, "HKLM", lines);
    collect(HKEY_CURRENT_USER, "HKCU", lines);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The default value (or the named value) of a key as text; "<missing>" when absent.
inline std::string readString(HKEY root, const std::u16string& path,
                              const char16_t* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    char16_t buffer[1024];
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
    return narrow(std::u16string(buffer, size / 2 > 0 ? size / 2 - 1 : 0));
}

inline bool keyExists(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

inline void createKey(HKEY root, const std::u16string& path, const char16_t* value = nullptr) {
    HKEY key = nullptr;
    RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (value != nullptr)
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((std::char_traits<char16_t>::length(value) + 1) * 2));
    RegCloseKey(key);
}

}  // namespace atltest
