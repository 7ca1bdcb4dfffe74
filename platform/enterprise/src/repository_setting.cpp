#include "enterprise/repository_setting.h"

#include <vector>

namespace enterprise {

namespace {

std::optional<std::u16string> readFrom(HKEY root) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kRepositoryKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::u16string> result;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, kRepositoryValue, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
        std::vector<char16_t> buffer(bytes / sizeof(char16_t) + 1, u'\0');
        DWORD size = bytes;
        if (RegQueryValueExW(key, kRepositoryValue, nullptr, &type,
                             reinterpret_cast<LPBYTE>(buffer.data()), &size) == ERROR_SUCCESS) {
            std::u16string text(buffer.data());
            if (!text.empty()) result = std::move(text);
        }
    }
    RegCloseKey(key);
    return result;
}

}  // namespace

std::optional<std::u16string> readRepositoryPath() {
    if (auto path = readFrom(HKEY_CURRENT_USER)) return path;
    return readFrom(HKEY_LOCAL_MACHINE);
}

LSTATUS writeRepositoryPath(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(root, kRepositoryKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExW(key, kRepositoryValue, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(path.c_str()),
                            static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return status;
}

}  // namespace enterprise
