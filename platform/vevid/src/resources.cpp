#include "vevid/resources.h"

#include <mutex>
#include <new>
#include <vector>

#include "win32/locale.h"
#include "win32/resource.h"

namespace vevid {

namespace {

std::mutex g_mutex;
int g_initializations = 0;

constexpr LANGID kUsEnglish = 0x0409;

BOOL CALLBACK collectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
    reinterpret_cast<std::vector<LANGID>*>(param)->push_back(language);
    return TRUE;
}

// The string `index` (0 to 15) of a string block; empty when the block holds none there.
SWCharString stringOfBlock(HINSTANCE module, HRSRC block, UINT index) {
    const HGLOBAL data = LoadResource(module, block);
    const auto* text = static_cast<const char16_t*>(LockResource(data));
    const DWORD units = SizeofResource(module, block) / sizeof(char16_t);
    if (!text) return {};
    DWORD at = 0;
    for (UINT i = 0; i < index; ++i) {
        if (at >= units) return {};
        at += 1u + text[at];
    }
    if (at >= units || at + 1u + text[at] > units) return {};
    return SWCharString(text + at + 1, text[at]);
}

// The order in which the languages of a block are tried for a wanted language.
std::vector<LANGID> preferenceOrder(LANGID wanted, const std::vector<LANGID>& available) {
    std::vector<LANGID> order;
    auto add = [&](LANGID l) {
        for (LANGID o : order)
            if (o == l) return;
        order.push_back(l);
    };
    auto addIf = [&](auto predicate) {
        for (LANGID l : available)
            if (predicate(l)) add(l);
    };
    addIf([&](LANGID l) { return l == wanted; });
    addIf([&](LANGID l) {
        return PRIMARYLANGID(l) == PRIMARYLANGID(wanted) && SUBLANGID(l) == SUBLANG_DEFAULT;
    });
    addIf([&](LANGID l) { return PRIMARYLANGID(l) == PRIMARYLANGID(wanted); });
    addIf([&](LANGID l) { return l == kUsEnglish; });
    addIf([&](LANGID l) { return l == LANG_NEUTRAL; });
    addIf([](LANGID) { return true; });
    return order;
}

}  // namespace

SResCollection::SResCollection(const SWCharString& moduleName, const SWCharString& folder,
                               HINSTANCE instance)
    : m_moduleName(moduleName), m_folder(folder), m_instance(instance) {}

SWCharString SResCollection::GetString(UINT id, LCID locale) const {
    if (id > 0xFFFF) return {};
    const LPCWSTR blockName = MAKEINTRESOURCEW((id >> 4) + 1);
    std::vector<LANGID> languages;
    if (!EnumResourceLanguagesW(m_instance, RT_STRING, blockName, collectLanguage,
                                reinterpret_cast<LONG_PTR>(&languages)))
        return {};
    const LCID resolved = win32::resolveLocale(locale == 0 ? LOCALE_USER_DEFAULT : locale);
    const LANGID wanted = resolved ? LANGIDFROMLCID(resolved) : LANGIDFROMLCID(locale);
    // A block of the language may lack this string: go on along the preferences.
    for (LANGID language : preferenceOrder(wanted, languages)) {
        const HRSRC block = FindResourceExW(m_instance, RT_STRING, blockName, language);
        if (!block) continue;
        SWCharString text = stringOfBlock(m_instance, block, id & 15);
        if (!text.isEmpty()) return text;
    }
    return {};
}

void SResManager::Initialize() {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_initializations;
}

void SResManager::Terminate() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_initializations > 0) --g_initializations;
}

bool SResManager::IsInitialized() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_initializations > 0;
}

SResCollectionPtr SResManager::GetCollection(const SWCharString& moduleName,
                                             const SWCharString& folder, HINSTANCE instance) {
    try {
        return std::make_shared<SResCollection>(moduleName, folder, instance);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace vevid
