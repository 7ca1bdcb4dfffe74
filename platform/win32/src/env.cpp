#include "win32/env.h"

#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "env_internal.h"
#include "process_utf.h"
#include "text_chars.h"
#include "win32/text.h"

namespace win32::detail {

namespace {

std::mutex& environmentMutex() {
    static std::mutex* m = new std::mutex;  // usable from static destructors too
    return *m;
}

// The name as it stands in the environment: exact, else the first entry that matches
// without regard to ASCII case. Called with the lock held.
std::optional<std::string> findNameLocked(const std::string& name) {
    if (getenv(name.c_str())) return name;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = strchr(*e, '=');
        if (!eq) continue;
        size_t len = static_cast<size_t>(eq - *e);
        if (len == name.size() && strncasecmp(*e, name.data(), len) == 0)
            return std::string(*e, len);
    }
    return std::nullopt;
}

bool validName(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos;
}

bool setLocked(const std::string& name, const char* value) {
    auto existing = findNameLocked(name);
    if (existing && *existing != name) unsetenv(existing->c_str());  // one entry per name
    if (value) return setenv(name.c_str(), value, 1) == 0;
    if (existing && *existing == name) unsetenv(name.c_str());
    return true;
}

bool setVariable(const std::string& name, const std::optional<std::string>& value) {
    if (!validName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard lock(environmentMutex());
    if (!setLocked(name, value ? value->c_str() : nullptr)) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

// Copies a found value by the Windows size rules; T is char16_t or char.
template <class T>
DWORD copyOut(const std::basic_string<T>& value, T* buffer, DWORD size) {
    if (value.size() >= 0xFFFFFFFFu) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto len = static_cast<DWORD>(value.size());
    if (!buffer || size <= len) return len + 1;
    value.copy(buffer, len);
    buffer[len] = 0;
    if (len == 0) SetLastError(ERROR_SUCCESS);  // tells an empty value from a missing one
    return len;
}

}  // namespace

std::optional<std::string> lookupEnvironment(std::string_view name) {
    if (!validName(name)) return std::nullopt;
    std::string key(name);
    std::lock_guard lock(environmentMutex());
    auto found = findNameLocked(key);
    if (!found) return std::nullopt;
    return std::string(getenv(found->c_str()));
}

std::vector<std::string> environmentSnapshot() {
    std::vector<std::string> entries;
    std::lock_guard lock(environmentMutex());
    for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
    return entries;
}

}  // namespace win32::detail

using namespace win32::detail;

DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    std::string name;
    if (!lpName || !utf16ToUtf8Strict(lpName, name)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    auto value = lookupEnvironment(name);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return copyOut(win32::fromUtf8(*value), lpBuffer, nSize);
}

DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
    if (!lpName) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    auto value = lookupEnvironment(hosttext::ansiToUtf8(lpName));
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return copyOut(hosttext::utf8ToAnsi(*value), lpBuffer, nSize);
}

BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
    std::string name;
    std::optional<std::string> value;
    if (!lpName || !utf16ToUtf8Strict(lpName, name)) {
        SetLastError(lpName ? ERROR_NO_UNICODE_TRANSLATION : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lpValue) {
        value.emplace();
        if (!utf16ToUtf8Strict(lpValue, *value)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return FALSE;
        }
    }
    return setVariable(name, value) ? TRUE : FALSE;
}

BOOL SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
    if (!lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<std::string> value;
    if (lpValue) value = hosttext::ansiToUtf8(lpValue);
    return setVariable(hosttext::ansiToUtf8(lpName), value) ? TRUE : FALSE;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
    if (!lpSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view src(lpSrc);
    std::u16string out;
    size_t i = 0;
    while (i < src.size()) {
        if (src[i] != u'%') {
            size_t next = src.find(u'%', i);
            if (next == std::u16string_view::npos) next = src.size();
            out.append(src.substr(i, next - i));
            i = next;
            continue;
        }
        size_t close = src.find(u'%', i + 1);
        if (close == std::u16string_view::npos) {  // no closing mark: the rest stands as is
            out.append(src.substr(i));
            break;
        }
        std::u16string_view name = src.substr(i + 1, close - i - 1);
        std::string name8;
        std::optional<std::string> value;
        if (!name.empty() && utf16ToUtf8Strict(name, name8)) value = lookupEnvironment(name8);
        if (value) {
            out += win32::fromUtf8(*value);
            i = close + 1;
        } else {
            // Unknown: keep "%NAME" and let the closing mark open the next reference.
            out.append(src.substr(i, close - i));
            i = close;
        }
    }
    if (out.size() >= 0xFFFFFFFFu) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto needed = static_cast<DWORD>(out.size() + 1);
    if (lpDst && nSize >= needed) {
        out.copy(lpDst, out.size());
        lpDst[out.size()] = 0;
    }
    return needed;
}
