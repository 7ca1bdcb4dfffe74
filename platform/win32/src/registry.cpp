#include "win32/registry.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#include "registry_store.h"
#include "text_chars.h"

using namespace win32::registry_detail;

namespace {

constexpr DWORD kMaximumAllowed = 0x02000000u;
constexpr DWORD kGenericRead = 0x80000000u;
constexpr DWORD kGenericWrite = 0x40000000u;
constexpr DWORD kGenericExecute = 0x20000000u;
constexpr DWORD kGenericAll = 0x10000000u;
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

// A thread of this process waits for another's batch at most as long as for another
// process's lock.
constexpr auto kBatchWaitLimit = std::chrono::seconds(30);

// What an HKEY handed out by this layer stands for. Keys are found again by path whenever
// the hive's tree has changed, since the files may have been changed by another process.
struct KeyObject {
    Hive hive;
    std::vector<std::u16string> path;  // from the hive root
    DWORD access;
    bool deleted = false;  // the key was deleted (or found gone) while the handle was open
    // Where the path led in the tree of that generation.
    std::uint64_t foundIn = 0;
    RegKey* found = nullptr;
};

struct State {
    std::mutex mutex;  // serialises every registry call of the process
    std::unordered_map<ULONG_PTR, std::shared_ptr<KeyObject>> handles;
    // Values 2 mod 4: never a kernel handle (multiples of 4) nor a predefined key.
    ULONG_PTR next = 0x1002;
    // The thread whose batch is open, and how deeply its batches nest; other threads' calls
    // wait for it, as they would for another process's lock.
    std::condition_variable batchEnded;
    std::thread::id batchOwner;
    unsigned batchDepth = 0;
};

State& state() {
    static State* s = new State;  // outlives every static destructor
    return *s;
}

// A handle resolved for one call.
struct KeyRef {
    Hive hive = Hive::LocalMachine;
    const std::vector<std::u16string>* path = nullptr;  // the handle's own, or a root's
    DWORD access = 0;
    bool predefined = false;
    KeyObject* object = nullptr;  // null for the predefined keys
};

const std::vector<std::u16string> kClassesPath{u"Software", u"Classes"};
const std::vector<std::u16string> kRootPath;

LONG resolve(HKEY hKey, KeyRef& ref) {
    auto value = static_cast<std::uint64_t>(reinterpret_cast<ULONG_PTR>(hKey));
    const std::uint64_t high = value >> 32;
    if (high == 0 || high == 0xFFFFFFFFu) {
        switch (static_cast<DWORD>(value)) {
            case 0x80000000u:
                ref = KeyRef{Hive::LocalMachine, &kClassesPath, KEY_ALL_ACCESS, true, nullptr};
                return ERROR_SUCCESS;
            case 0x80000001u:
                ref = KeyRef{Hive::CurrentUser, &kRootPath, KEY_ALL_ACCESS, true, nullptr};
                return ERROR_SUCCESS;
            case 0x80000002u:
                ref = KeyRef{Hive::LocalMachine, &kRootPath, KEY_ALL_ACCESS, true, nullptr};
                return ERROR_SUCCESS;
            default:
                break;
        }
    }
    auto& handles = state().handles;
    auto it = handles.find(reinterpret_cast<ULONG_PTR>(hKey));
    if (it == handles.end()) return ERROR_INVALID_HANDLE;
    KeyObject& object = *it->second;
    ref = KeyRef{object.hive, &object.path, object.access, false, &object};
    return ERROR_SUCCESS;
}

HKEY insertHandle(std::shared_ptr<KeyObject> object) {
    auto& s = state();
    ULONG_PTR value;
    do {
        value = s.next;
        s.next = s.next >= 0x7FFFFF00u ? 0x1002 : s.next + 4;
    } while (s.handles.count(value));
    s.handles.emplace(value, std::move(object));
    return reinterpret_cast<HKEY>(value);
}

DWORD effectiveAccess(REGSAM sam) {
    DWORD access = sam & 0x00FFFFFFu;
    if (sam & (kMaximumAllowed | kGenericAll)) access |= KEY_ALL_ACCESS;
    if (sam & kGenericRead) access |= KEY_READ;
    if (sam & kGenericWrite) access |= KEY_WRITE;
    if (sam & kGenericExecute) access |= KEY_EXECUTE;
    return access;
}

bool allowed(const KeyRef& ref, DWORD right) {
    return (ref.access & right) == right;
}

bool validName(std::u16string_view name) {
    std::string ignored;
    for (char16_t c : name)
        if (c < 0x20) return false;  // would break the line-based file
    return win32::detail::utf16ToUtf8Strict(name, ignored);
}

// Splits a subkey path. A leading backslash is refused as on Windows; doubled and trailing
// backslashes are passed over. Names meant for creation are checked for what the file can
// hold.
LONG splitSubKey(LPCWSTR subKey, bool forCreate, std::vector<std::u16string>& parts) {
    parts.clear();
    if (!subKey) return ERROR_SUCCESS;
    std::u16string_view rest(subKey);
    if (!rest.empty() && rest[0] == u'\\') return ERROR_BAD_PATHNAME;
    while (!rest.empty()) {
        std::size_t slash = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, slash);
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
        if (part.empty()) continue;
        if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
        if (forCreate && !validName(part)) return ERROR_INVALID_PARAMETER;
        parts.emplace_back(part);
    }
    return ERROR_SUCCESS;
}

// The key a handle stands for in a freshly read tree. For HKEY_CLASSES_ROOT whose
// Software\Classes does not exist yet, key is null (an empty view). A handle remembers
// where its path led in a tree of the given generation (0: a tree being edited).
LONG findRefKey(const RegKey& root, const KeyRef& ref, RegKey*& key, std::uint64_t generation = 0) {
    key = nullptr;
    if (ref.object && ref.object->deleted) return ERROR_KEY_DELETED;
    if (ref.object && generation != 0 && ref.object->foundIn == generation) {
        key = ref.object->found;
        return ERROR_SUCCESS;
    }
    RegKey* k = const_cast<RegKey*>(&root);
    for (const auto& part : *ref.path) {
        k = k->findSubkey(part);
        if (!k) break;
    }
    if (!k) {
        if (ref.predefined) return ERROR_SUCCESS;
        // The key is gone; a key made later under the same name is another key.
        ref.object->deleted = true;
        return ERROR_KEY_DELETED;
    }
    key = k;
    if (ref.object && generation != 0) {
        ref.object->foundIn = generation;
        ref.object->found = k;
    }
    return ERROR_SUCCESS;
}

// As findRefKey, but HKEY_CLASSES_ROOT gets its Software\Classes made when missing.
LONG findRefKeyForWrite(RegKey& root, const KeyRef& ref, RegKey*& key, bool& changed) {
    LONG r = findRefKey(root, ref, key);
    if (r != ERROR_SUCCESS || key) return r;
    bool created = false;
    key = &root;
    for (const auto& part : *ref.path) {
        key = key->obtainSubkey(part, &created);
        changed = changed || created;
    }
    return ERROR_SUCCESS;
}

void markDeleted(Hive hive, const std::vector<std::u16string>& path) {
    for (auto& [value, object] : state().handles) {
        if (object->hive != hive || object->path.size() < path.size()) continue;
        bool under = true;
        for (std::size_t i = 0; i < path.size() && under; ++i)
            under = namesEqual(object->path[i], path[i]);
        if (under) object->deleted = true;
    }
}

// Copies a name with its terminator into a buffer of *size characters.
LONG copyName(const std::u16string& name, LPWSTR buffer, LPDWORD size) {
    if (name.size() >= *size) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    buffer[name.size()] = u'\0';
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Waits, with the lock held, until no other thread's batch is open.
bool waitForOtherBatches(std::unique_lock<std::mutex>& lock) {
    State& s = state();
    const auto me = std::this_thread::get_id();
    const auto free = [&] { return s.batchDepth == 0 || s.batchOwner == me; };
    return free() || s.batchEnded.wait_for(lock, kBatchWaitLimit, free);
}

template <class F>
LSTATUS guarded(F&& body) {
    try {
        std::unique_lock lock(state().mutex);
        if (!waitForOtherBatches(lock)) return ERROR_BUSY;
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

std::u16string valueName(LPCWSTR name) {
    return name ? std::u16string(name) : std::u16string();
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    return guarded([&]() -> LSTATUS {
        KeyRef ref;
        LONG r = resolve(hKey, ref);
        if (r != ERROR_SUCCESS) return r;
        std::vector<std::u16string> parts;
        if ((r = splitSubKey(lpSubKey, false, parts)) != ERROR_SUCCESS) return r;
        if (ref.predefined && parts.empty()) {
            *phkResult = hKey;
            return ERROR_SUCCESS;
        }
        HiveSnapshot snapshot;
        if ((r = loadHive(ref.hive, snapshot)) != ERROR_SUCCESS) return r;
        RegKey* key;
        if ((r = findRefKey(*snapshot.root, ref, key, snapshot.generation)) != ERROR_SUCCESS)
            return r;
        auto object = std::make_shared<KeyObject>(KeyObject{ref.hive, *ref.path, 0});
        for (const auto& part : parts) {
            key = key ? key->findSubkey(part) : nullptr;
            if (!key) return ERROR_FILE_NOT_FOUND;
            object->path.push_back(key->name);
        }
        object->access = effectiveAccess(samDesired);
        *phkResult = insertHandle(std::move(object));
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD dwOptions,
                        REGSAM samDesired, const LPSECURITY_ATTRIBUTES, PHKEY phkResult,
                        LPDWORD lpdwDisposition) {
    if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    // Volatile keys, links and backup semantics have no place in the files.
    if (dwOptions != REG_OPTION_NON_VOLATILE) return ERROR_NOT_SUPPORTED;
    return guarded([&]() -> LSTATUS {
        KeyRef ref;
        LONG r = resolve(hKey, ref);
        if (r != ERROR_SUCCESS) return r;
        std::vector<std::u16string> parts;
        if ((r = splitSubKey(lpSubKey, true, parts)) != ERROR_SUCCESS) return r;
        if (ref.predefined && parts.empty()) {
            *phkResult = hKey;
            if (lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        }
        if (ref.path->size() + parts.size() > kMaxKeyDepth) return ERROR_BADKEY;
        auto object = std::make_shared<KeyObject>(KeyObject{ref.hive, *ref.path, 0});
        bool created = false;
        r = updateHive(ref.hive, [&](RegKey& root, bool& changed) -> LONG {
            RegKey* key;
            LONG rr = findRefKeyForWrite(root, ref, key, changed);
            if (rr != ERROR_SUCCESS) return rr;
            object->path = *ref.path;
            for (const auto& part : parts) {
                key = key->obtainSubkey(part, &created);
                changed = changed || created;
                object->path.push_back(key->name);
            }
            return ERROR_SUCCESS;
        });
        if (r != ERROR_SUCCESS) return r;
        object->access = effectiveAccess(samDesired);
        *phkResult = insertHandle(std::move(object));
        if (lpdwDisposition)
            *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {
        LSTATUS r = guarded([&]() -> LSTATUS {
            KeyRef ref;
            return resolve(hKey, ref);
        });
        if (r == ERROR_SUCCESS) *phkResult = hKey;
        return r;
    }
    return RegOpenKeyExW(hKey, lpSubKey, 0, kMaximumAllowed, phkResult);
}

LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    return RegCreateKeyExW(hKey, lpSubKey ? lpSubKey : u"", 0, nullptr, REG_OPTION_NON_VOLATILE,
                           kMaximumAllowed, nullptr, phkResult, nullptr);
}

LSTATUS RegCloseKey(HKEY hKey) {
    return guarded([&]() -> LSTATUS {
        KeyRef ref;
        LONG r = resolve(hKey, ref);
        if (r != ERROR_SUCCESS || ref.predefined) return r;
        state().handles.erase(reinterpret_cast<ULONG_PTR>(hKey));
        return ERROR_SUCCESS;
    });
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    return guarded([&]() -> LSTATUS {
        KeyRef ref;
        LONG r = resolve(hKey, ref);
        if (r != ERROR_SUCCESS) return r;
        if (!allowed(ref, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        HiveSnapshot snapshot;
        if ((r = loadHive(ref.hive, snapshot)) != ERROR_SUCCESS) return r;
        RegKey* key;
        if ((r = findRefKey(*snapshot.root, ref, key, snapshot.generation)) != ERROR_SUCCESS)
            return r;
        const RegValue* value = key ? key->findValue(valueName(lpValueName)) : nullptr;
        if (!value) return ERROR_FILE_NOT_FOUND;
        const auto size = static_cast<DWORD>(value->data.size());
        if (lpType) *lpType = value->type;
        if (lpData) {
            if (*lpcbData < size) {
                *lpcbData = size;
                return ERROR_MORE_DATA;
            }
            if (size) std::memcpy(lpData, value->data.data(), size);
        }
        if (lpcbData) *lpcbData = size;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    return guarded([&]() -> LSTATUS {
        const std::u16string name = valueName(lpValueName);
        if (name.size() > kMaxValueNameLength || !validName(name)) return ERROR_INVALID_PARAMETER;
        KeyRef ref;
        LONG r = resolve(hKey, ref);
        if (r != ERROR_SUCCESS) return r;
        if (!allowed(ref, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        std::vector<BYTE> data(lpData, lpData + cbData);
        return updateHive(ref.hive, [&](RegKey& root, bool& changed) -> LONG {
            RegKey* key;
            LONG rr = findRefKeyForWrite(root, ref, key, changed);
            if (rr != ERROR_SUCCESS) return rr;
            const RegValue* old = key->findValue(name);
            if (old && old->type == dwType && old->data == data) return ERROR_SUCCESS;
            key->setValue(name, dwType, std::move(data));
            changed = true;
            return ERROR_SUCCESS;
        });
    });
}

LSTATUS RegSetValueW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwType, LPCWSTR lpData, DWORD) {
    if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
    HKEY key = hKey;
    const bool sub = lpSubKey && *lpSubKey;
    if (sub) {
        LSTATUS r = RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_SET_VALUE, nullptr, &key, nullptr);
        if (r != ERROR_SUCCESS) return r;
    }
    const auto bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(lpData) + 1) * 2);
    LSTATUS r =
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpData), bytes);
    if (sub) RegCloseKey(key);
    return r;
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    return guarded([&]() -> LSTATUS {
        KeyRef ref;
        LONG r = resolve(hKey, ref);
        if (r != ERROR_SUCCESS) return r;
        std::vector<std::u16string> parts;
        if ((r = splitSubKey(lpSubKey, false, parts)) != ERROR_SUCCESS) return r;
        if (parts.empty() && ref.predefined) return ERROR_ACCESS_DENIED;
        std::vector<std::u16string> target;
        r = updateHive(ref.hive, [&](RegKey& root, bool& changed) -> LONG {
            RegKey* parent;
            LONG rr = findRefKey(root, ref, parent);
            if (rr != ERROR_SUCCESS) return rr;
            if (!parent) return ERROR_FILE_NOT_FOUND;
            target = *ref.path;
            if (parts.empty()) {
                if (target.empty()) return ERROR_ACCESS_DENIED;
                // The handle's own key.
                parent = &root;
                for (std::size_t i = 0; i + 1 < target.size(); ++i)
                    parent = parent->findSubkey(target[i]);
            } else {
                for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
                    parent = parent->findSubkey(parts[i]);
                    if (!parent) return ERROR_FILE_NOT_FOUND;
                    target.push_back(parent->name);
                }
                target.push_back(parts.back());
            }
            const RegKey* doomed = parent->findSubkey(target.back());
            if (!doomed) return ERROR_FILE_NOT_FOUND;
            if (!doomed->subkeys.empty()) return ERROR_ACCESS_DENIED;
            parent->removeSubkey(target.back());
            changed = true;
            return ERROR_SUCCESS;
        });
        if (r == ERROR_SUCCESS) markDeleted(ref.hive, target);
        return r;
    });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    return guarded([&]() -> LSTATUS {
        KeyRef ref;
        LONG r = resolve(hKey, ref);
        if (r != ERROR_SUCCESS) return r;
        if (!allowed(ref, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        return updateHive(ref.hive, [&](RegKey& root, bool& changed) -> LONG {
            RegKey* key;
            LONG rr = findRefKey(root, ref, key);
            if (rr != ERROR_SUCCESS) return rr;
            if (!key || !key->removeValue(valueName(lpValueName))) return ERROR_FILE_NOT_FOUND;
            changed = true;
            return ERROR_SUCCESS;
        });
    });
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    return guarded([&]() -> LSTATUS {
        KeyRef ref;
        LONG r = resolve(hKey, ref);
        if (r != ERROR_SUCCESS) return r;
        if (!allowed(ref, KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
        HiveSnapshot snapshot;
        if ((r = loadHive(ref.hive, snapshot)) != ERROR_SUCCESS) return r;
        RegKey* key;
        if ((r = findRefKey(*snapshot.root, ref, key, snapshot.generation)) != ERROR_SUCCESS)
            return r;
        if (!key || dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
        const RegKey& sub = *std::next(key->subkeys.begin(), dwIndex)->second;
        if (sub.name.size() >= *lpcchName) return ERROR_MORE_DATA;
        if (lpClass && *lpcchClass == 0) return ERROR_MORE_DATA;
        copyName(sub.name, lpName, lpcchName);
        if (lpClass) {
            lpClass[0] = u'\0';  // keys have no class here
            *lpcchClass = 0;
        }
        if (lpftLastWriteTime) *lpftLastWriteTime = snapshot.lastWrite;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    return guarded([&]() -> LSTATUS {
        KeyRef ref;
        LONG r = resolve(hKey, ref);
        if (r != ERROR_SUCCESS) return r;
        if (!allowed(ref, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        HiveSnapshot snapshot;
        if ((r = loadHive(ref.hive, snapshot)) != ERROR_SUCCESS) return r;
        RegKey* key;
        if ((r = findRefKey(*snapshot.root, ref, key, snapshot.generation)) != ERROR_SUCCESS)
            return r;
        if (!key || dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
        const RegValue& value = key->values[dwIndex];
        if ((r = copyName(value.name, lpValueName, lpcchValueName)) != ERROR_SUCCESS) return r;
        const auto size = static_cast<DWORD>(value.data.size());
        if (lpType) *lpType = value.type;
        if (lpData) {
            if (*lpcbData < size) {
                *lpcbData = size;
                return ERROR_MORE_DATA;
            }
            if (size) std::memcpy(lpData, value.data.data(), size);
        }
        if (lpcbData) *lpcbData = size;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
    return guarded([&]() -> LSTATUS {
        KeyRef ref;
        LONG r = resolve(hKey, ref);
        if (r != ERROR_SUCCESS) return r;
        if (!allowed(ref, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        HiveSnapshot snapshot;
        if ((r = loadHive(ref.hive, snapshot)) != ERROR_SUCCESS) return r;
        RegKey* key;
        if ((r = findRefKey(*snapshot.root, ref, key, snapshot.generation)) != ERROR_SUCCESS)
            return r;
        if (lpClass && *lpcchClass == 0) return ERROR_MORE_DATA;
        DWORD maxSubKey = 0, maxValueName = 0, maxValue = 0;
        if (key) {
            for (const auto& [folded, sub] : key->subkeys)
                maxSubKey = std::max(maxSubKey, static_cast<DWORD>(sub->name.size()));
            for (const auto& v : key->values) {
                maxValueName = std::max(maxValueName, static_cast<DWORD>(v.name.size()));
                maxValue = std::max(maxValue, static_cast<DWORD>(v.data.size()));
            }
        }
        if (lpClass) lpClass[0] = u'\0';
        if (lpcchClass) *lpcchClass = 0;
        if (lpcSubKeys) *lpcSubKeys = key ? static_cast<DWORD>(key->subkeys.size()) : 0;
        if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSubKey;
        if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
        if (lpcValues) *lpcValues = key ? static_cast<DWORD>(key->values.size()) : 0;
        if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxValueName;
        if (lpcbMaxValueLen) *lpcbMaxValueLen = maxValue;
        if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
        if (lpftLastWriteTime) *lpftLastWriteTime = snapshot.lastWrite;
        return ERROR_SUCCESS;
    });
}

namespace win32 {

LSTATUS beginRegistryBatch() {
    try {
        State& s = state();
        std::unique_lock lock(s.mutex);
        if (!waitForOtherBatches(lock)) return ERROR_BUSY;
        if (s.batchDepth++ == 0) {
            s.batchOwner = std::this_thread::get_id();
            startBatch();
        }
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

LSTATUS endRegistryBatch() {
    State& s = state();
    std::unique_lock lock(s.mutex);
    if (s.batchDepth == 0 || s.batchOwner != std::this_thread::get_id())
        return ERROR_INVALID_FUNCTION;
    if (--s.batchDepth > 0) return ERROR_SUCCESS;
    const LSTATUS r = finishBatch();
    s.batchOwner = {};
    lock.unlock();
    s.batchEnded.notify_all();
    return r;
}

std::uint64_t registryChangeStamp(HKEY root) {
    std::uint64_t stamp = 0;
    guarded([&]() -> LSTATUS {
        KeyRef ref;
        LONG r = resolve(root, ref);
        if (r != ERROR_SUCCESS || !ref.predefined) return ERROR_INVALID_HANDLE;
        HiveSnapshot snapshot;
        if ((r = loadHive(ref.hive, snapshot)) != ERROR_SUCCESS) return r;
        stamp = snapshot.generation;
        return ERROR_SUCCESS;
    });
    return stamp;
}

}  // namespace win32

bool win32::registry_detail::registryChangeMark(HKEY root, ChangeMark& mark) {
    bool known = false;
    guarded([&]() -> LSTATUS {
        KeyRef ref;
        LONG r = resolve(root, ref);
        if (r != ERROR_SUCCESS || !ref.predefined) return ERROR_INVALID_HANDLE;
        known = announcedMark(ref.hive, mark);
        return ERROR_SUCCESS;
    });
    return known;
}
