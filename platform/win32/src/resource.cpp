#include "win32/resource.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "module_base.h"
#include "path.h"

namespace {

constexpr WORD kStringType = 6;
constexpr std::size_t kMaxStringLength = 0xFFFF;  // a block counts lengths in one WORD

// A type or name as compared: an integer, or an upper-case text.
struct Key {
    WORD id = 0;
    std::u16string text;
    bool operator==(const Key&) const = default;
};

std::u16string upperAscii(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
    }
    return out;
}

// "#123" is the integer 123, as in Windows.
Key keyFromText(std::u16string_view text) {
    Key key;
    if (text.size() > 1 && text[0] == u'#') {
        unsigned value = 0;
        bool digits = text.size() <= 6;
        for (char16_t c : text.substr(1)) {
            digits = digits && c >= u'0' && c <= u'9';
            value = value * 10 + (c - u'0');
        }
        if (digits && value <= 0xFFFF) {
            key.id = static_cast<WORD>(value);
            return key;
        }
    }
    key.text = upperAscii(text);
    return key;
}

Key keyFrom(LPCWSTR value) {
    if (IS_INTRESOURCE(value)) return Key{LOWORD(reinterpret_cast<ULONG_PTR>(value)), {}};
    return keyFromText(value);
}

Key keyFrom(const win32::ResourceName& value) {
    return value.text ? keyFromText(value.text) : Key{value.id, {}};
}

// What an HRSRC points to.
struct Located {
    Key type;
    Key name;
    LANGID language;
    const void* data;
    DWORD size;
};

// The resources of one module, gathered from its tables; not changed once built, so that
// the HRSRCs and pointers handed out stay good while the module is loaded.
struct Index {
    std::vector<std::u16string> stringBlocks;
    std::vector<Located> entries;
    const win32::VersionInfo* version = nullptr;

    bool holds(const Located* resource) const {
        auto address = reinterpret_cast<std::uintptr_t>(resource);
        auto first = reinterpret_cast<std::uintptr_t>(entries.data());
        return !entries.empty() && address >= first &&
               address - first < entries.size() * sizeof(Located) &&
               (address - first) % sizeof(Located) == 0;
    }
};

std::unique_ptr<Index> buildIndex(const std::vector<const win32::ResourceTable*>& tables) {
    auto index = std::make_unique<Index>();
    for (const auto* table : tables) {
        for (const auto& resource : table->resources) {
            if ((resource.type.text && !*resource.type.text) ||
                (resource.name.text && !*resource.name.text)) {
                continue;
            }
            static const char kEmpty = 0;
            index->entries.push_back({keyFrom(resource.type), keyFrom(resource.name),
                                      resource.language, resource.data ? resource.data : &kEmpty,
                                      resource.size});
        }
        if (!index->version) index->version = table->version;
    }

    // String blocks in the order their first string is listed; the first text given for an
    // id and language wins.
    using BlockKey = std::pair<WORD, LANGID>;
    std::vector<BlockKey> order;
    std::map<BlockKey, std::array<std::u16string_view, 16>> blocks;
    std::map<BlockKey, std::array<bool, 16>> present;
    for (const auto* table : tables) {
        for (const auto& string : table->strings) {
            if (!string.text || string.id > 0xFFFF) continue;
            BlockKey key{static_cast<WORD>((string.id >> 4) + 1), string.language};
            auto [it, added] = present.try_emplace(key);
            if (added) order.push_back(key);
            std::size_t slot = string.id & 15;
            if (it->second[slot]) continue;
            it->second[slot] = true;
            std::u16string_view text(string.text);
            blocks[key][slot] = text.substr(0, kMaxStringLength);
        }
    }
    index->stringBlocks.reserve(order.size());
    for (const BlockKey& key : order) {
        std::u16string block;
        for (std::u16string_view text : blocks[key]) {
            block += static_cast<char16_t>(text.size());
            block += text;
        }
        index->stringBlocks.push_back(std::move(block));
    }
    // Pointers into the blocks are taken only now that none of them moves again.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::u16string& block = index->stringBlocks[i];
        index->entries.push_back({Key{kStringType, {}}, Key{order[i].first, {}}, order[i].second,
                                  block.data(),
                                  static_cast<DWORD>(block.size() * sizeof(char16_t))});
    }
    return index;
}

struct ModuleResources {
    std::vector<const win32::ResourceTable*> tables;
    std::unique_ptr<Index> index;
    // Indexes built before a later table of the module registered: what they handed out
    // stays valid until the module goes.
    std::vector<std::unique_ptr<Index>> retired;

    const Index& current() {
        if (!index) index = buildIndex(tables);
        return *index;
    }
    void changed() {
        if (index) retired.push_back(std::move(index));
    }
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<HMODULE, ModuleResources> modules;
};

Registry& registry() {
    static auto* r = new Registry;  // tables of modules still loaded at exit unregister late
    return *r;
}

// Looks a resource up under the registry lock; null with the last error set when there is
// none. With languages non-null, every language of the type and name is listed instead.
const Located* locate(HMODULE module, const Key& type, const Key& name, LANGID language,
                      std::vector<LANGID>* languages = nullptr) {
    HMODULE resolved = win32::detail::resolveModule(module);
    if (!resolved) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(resolved);
    if (it == r.modules.end()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const Index& index = it->second.current();
    std::vector<const Located*> named;
    bool typeSeen = false;
    for (const Located& entry : index.entries) {
        if (!(entry.type == type)) continue;
        typeSeen = true;
        if (entry.name == name) named.push_back(&entry);
    }
    if (named.empty()) {
        SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (languages) {
        for (const Located* entry : named) {
            if (std::find(languages->begin(), languages->end(), entry->language) ==
                languages->end()) {
                languages->push_back(entry->language);
            }
        }
        return named.front();
    }
    const LANGID preferences[] = {language, static_cast<LANGID>(language & 0x3FF), 0};
    for (LANGID wanted : preferences) {
        for (const Located* entry : named) {
            if (entry->language == wanted) return entry;
        }
    }
    return named.front();
}

const Located* validResource(HRSRC resource) {
    auto* located = reinterpret_cast<const Located*>(resource);
    if (located) {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto& [module, resources] : r.modules) {
            if (resources.index && resources.index->holds(located)) return located;
            for (const auto& old : resources.retired) {
                if (old->holds(located)) return located;
            }
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

}  // namespace

namespace win32 {

const VersionInfo* findVersionInfo(HMODULE module) {
    HMODULE resolved = detail::resolveModule(module);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(resolved);
    return it == r.modules.end() ? nullptr : it->second.current().version;
}

namespace detail {

void registerResourceTable(const ResourceTable* table) {
    HMODULE module = moduleFromAddress(table);
    if (!module) return;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    try {
        ModuleResources& resources = r.modules[module];
        resources.tables.push_back(table);
        resources.changed();
    } catch (...) {
        // Runs inside the loader: nothing may escape. The module is left without this table.
    }
}

void unregisterResourceTable(const ResourceTable* table) {
    HMODULE module = moduleFromAddress(table);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(module);
    if (it == r.modules.end()) return;
    auto& tables = it->second.tables;
    tables.erase(std::remove(tables.begin(), tables.end(), table), tables.end());
    if (tables.empty()) {
        r.modules.erase(it);
    } else {
        try {
            it->second.changed();
        } catch (...) {
            it->second.index.reset();  // could not keep the old index: drop it
        }
    }
}

}  // namespace detail
}  // namespace win32

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        const Located* found = locate(module, keyFrom(type), keyFrom(name), language);
        return reinterpret_cast<HRSRC>(const_cast<Located*>(found));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    return FindResourceExW(module, type, name, 0);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    const Located* located = validResource(resource);
    return located ? const_cast<void*>(located->data) : nullptr;
}

LPVOID LockResource(HGLOBAL data) {
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    const Located* located = validResource(resource);
    return located ? located->size : 0;
}

BOOL FreeResource(HGLOBAL) {
    return FALSE;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    if (!buffer || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    HRSRC block = FindResourceExW(instance, RT_STRING, MAKEINTRESOURCEW((LOWORD(id) >> 4) + 1), 0);
    if (!block) {
        if (bufferMax > 0) buffer[0] = u'\0';
        return 0;
    }
    const auto* text = static_cast<const char16_t*>(LoadResource(instance, block));
    for (UINT i = 0; i < (id & 15); ++i) text += *text + 1;
    int length = *text;
    if (bufferMax == 0) {
        // buffer really is the address of a pointer here.
        const char16_t* start = text + 1;
        std::memcpy(buffer, &start, sizeof start);
        return length;
    }
    int copied = std::min(bufferMax - 1, length);
    std::memcpy(buffer, text + 1, copied * sizeof(char16_t));
    buffer[copied] = u'\0';
    return copied;
}

BOOL EnumResourceLanguagesW(HMODULE module, LPCWSTR type, LPCWSTR name, ENUMRESLANGPROCW proc,
                            LONG_PTR param) {
    if (!type || !name || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<LANGID> languages;
    try {
        if (!locate(module, keyFrom(type), keyFrom(name), 0, &languages)) return FALSE;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    HMODULE resolved = win32::detail::resolveModule(module);
    for (LANGID language : languages) {
        if (!proc(resolved, type, name, language, param)) return FALSE;  // stopped by the caller
    }
    return TRUE;
}
