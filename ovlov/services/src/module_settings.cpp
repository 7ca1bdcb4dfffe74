/*
 * Reads registry settings, finds a module's folder and offers small text and memory helpers. Both
 * ReadRegistryString forms build one key path, then try the user's root before the machine's, and
 * differ in the reader they use: one fills a fixed buffer through the Registry class, the other
 * sizes its storage to the value with raw registry calls. Both readers turn an allocation failure
 * into false, so a lookup simply moves on to the next root.
 */
#include "ovlov/module_settings.h"

#include <cstring>
#include <new>
#include <vector>

#include "ovlov/logger_facade.h"
#include "vevid/registry.h"
#include "win32/module.h"
#include "win32/version.h"

namespace {

bool isSeparator(WCHAR c) {
    return c == u'\\' || c == u'/';
}

}  // namespace

SWCharString registryKeyPath(const WCHAR* basePath, const WCHAR* subKey) {
    SWCharString path(basePath);
    if (subKey) {
        const SWCharString sub(subKey);
        // "A" and "B" give "A\B", and so do "A\" and "B". An empty but non-null subkey still adds
        // the backslash, giving "A\".
        if (!(sub.startsWith(u"\\") || path.endsWith(u"\\"))) path += u'\\';
        path += sub;
    }
    return path;
}

bool ReadRegistryString(const WCHAR* basePath, const WCHAR* subKey, const WCHAR* valueName,
                        WCHAR* buffer, unsigned bufferSize) {
    if (!basePath || !valueName || !buffer || bufferSize == 0 || *basePath == u'\0') return false;
    const SWCharString keyPath = registryKeyPath(basePath, subKey);
    // A failed read leaves the buffer untouched, so the machine's root can be tried with the same
    // buffer.
    if (readRegistryValue(HKEY_CURRENT_USER, keyPath.c_str(), valueName, buffer, bufferSize))
        return true;
    return readRegistryValue(HKEY_LOCAL_MACHINE, keyPath.c_str(), valueName, buffer, bufferSize);
}

SWCharString ReadRegistryString(const SWCharString& basePath, const SWCharString& subKey,
                                const SWCharString& valueName) {
    SWCharString value;
    if (basePath.isEmpty()) return value;
    // An empty subkey is passed as null so that the path gets no trailing backslash.
    const SWCharString keyPath =
        registryKeyPath(basePath.c_str(), subKey.isEmpty() ? nullptr : subKey.c_str());
    // As in the buffer form, an empty user value does not hide the machine's.
    if (readRegistryValueDirect(HKEY_CURRENT_USER, keyPath, valueName, value) && !value.isEmpty())
        return value;
    if (readRegistryValueDirect(HKEY_LOCAL_MACHINE, keyPath, valueName, value)) return value;
    return SWCharString();
}

bool readRegistryValue(HKEY root, const WCHAR* keyPath, const WCHAR* valueName, WCHAR* buffer,
                       unsigned bufferSize) {
    if (!keyPath || !valueName || !buffer) return false;
    try {
        const Registry key(keyPath, root, KEY_READ);
        SWCharString text;
        if (!key.queryValue(valueName, text)) return false;
        // The terminator needs a place too: with a bufferSize of 10, 9 characters fit and 10 are
        // refused rather than cut short.
        if (text.isEmpty() || text.length() + 1 > bufferSize) return false;
        std::memcpy(buffer, text.c_str(), (text.length() + 1) * sizeof(WCHAR));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The value's type is not checked; whatever bytes are stored are taken as UTF-16 units. The output
// is assigned only when both queries succeed.
bool readRegistryValueDirect(HKEY root, const SWCharString& keyPath, const SWCharString& valueName,
                             SWCharString& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    bool ok = false;
    // The key is a raw handle, so an allocation failure is caught here to let control reach
    // RegCloseKey.
    try {
        DWORD size = 0;
        // The first query asks only for the size in bytes. Should the value grow before the second
        // one, that query fails and the function returns false.
        if (RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr, nullptr, &size) ==
            ERROR_SUCCESS) {
            std::vector<WCHAR> data(size / sizeof(WCHAR));
            DWORD bytes = static_cast<DWORD>(data.size() * sizeof(WCHAR));
            if (RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(data.data()), &bytes) == ERROR_SUCCESS) {
                const std::size_t units = bytes / sizeof(WCHAR);
                // Registry text need not end with a null, so the scan is also bounded by the units
                // read: 8 bytes holding "ab" and two nulls are 4 units and give length 2.
                std::size_t length = 0;
                while (length < units && data[length] != u'\0') ++length;
                value = SWCharString(data.data(), length);
                ok = true;
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    RegCloseKey(key);
    return ok;
}

bool RegistryKeyExists(HKEY root, const SWCharString& keyPath) {
    HKEY key = nullptr;
    const LONG err = RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ, &key);
    if (err == ERROR_SUCCESS) {
        RegCloseKey(key);
        return true;
    }
    // A missing key is the expected failure. Another error, such as denied access, also returns
    // false but is reported as an assertion.
    if (g_assertsEnabled && !(err == ERROR_FILE_NOT_FOUND))
        LogAssert("dbdllcommon", __LINE__, "err == ERROR_FILE_NOT_FOUND");
    return false;
}

bool isWindowsNT() {
    OSVERSIONINFOW info{};
    // GetVersionExW fails unless the structure's size is filled in first.
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

HRESULT GetModuleDirectory(HMODULE module, SWCharString& directory) {
    directory.clear();
    WCHAR fileName[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, fileName, MAX_PATH);
    // A name that filled the buffer may have been cut short: its folder is not known.
    if (length == 0 || length >= MAX_PATH) return E_UNEXPECTED;
    // Walks back to just after the last separator: "C:\app\x.dll" ends at 7, giving "C:\app\". A
    // name without a separator gives an empty folder and still S_OK.
    DWORD end = length;
    while (end > 0 && !isSeparator(fileName[end - 1])) --end;
    directory = SWCharString(fileName, end);
    return S_OK;
}

bool endsWithText(const SWCharString& text, const SWCharString& suffix, bool caseSensitive) {
    // Must come first, so that right() is never asked for more characters than the text has.
    if (text.length() < suffix.length()) return false;
    const SWCharString tail = text.right(suffix.length());
    return caseSensitive ? tail == suffix : tail.equalsNoCase(suffix);
}

bool splitAtSeparator(const SWCharString& text, WCHAR separator, SWCharString& left,
                      SWCharString& right, bool atLast) {
    // For "a,b,c" the first comma gives "a" and "b,c", the last one "a,b" and "c".
    const SWCharString::size_type at = atLast ? text.rfind(separator) : text.find(separator);
    if (at == SWCharString::npos) {
        // Assigned before right is cleared, because text may be right itself.
        left = text;
        right.clear();
        return false;
    }
    // Copies first: text may be left or right itself.
    SWCharString before = text.left(at);
    SWCharString after = text.mid(at + 1);
    left = std::move(before);
    right = std::move(after);
    return true;
}

HGLOBAL copyHGlobal(HGLOBAL source) {
    if (!source) return nullptr;
    const void* from = GlobalLock(source);
    if (!from) return nullptr;
    // GlobalSize reports the allocated size, which may exceed what was requested, so the copy can
    // carry trailing bytes beyond the real data.
    const SIZE_T size = GlobalSize(source);
    HGLOBAL copy = nullptr;
    if (size != 0) {
        copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, size);
        if (copy) {
            if (void* to = GlobalLock(copy)) {
                std::memcpy(to, from, size);
                GlobalUnlock(copy);
            }
        }
    }
    // Balances the lock on the source on each path past it, including a failed allocation. The
    // caller owns the returned block.
    GlobalUnlock(source);
    return copy;
}
