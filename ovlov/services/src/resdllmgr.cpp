/*
 * Serves localized strings from a resource collection that Initialize opens for a module's folder.
 * The lookups use that collection and give empty text while there is none. m_initialized pairs the
 * resource manager's start with its end.
 */
#include "ovlov/resdllmgr.h"

#include "ovlov/logger_facade.h"
#include "ovlov/module_settings.h"
#include "vevid/locale_names.h"

ResDllManager* g_resDllManager = nullptr;

namespace {

constexpr LCID kDefaultLocale = 1033;

}  // namespace

ResDllManager::~ResDllManager() {
    // Does nothing if Terminate already ran, since the flag is then clear.
    Terminate();
    m_collection.reset();
}

void ResDllManager::Initialize(const SWCharString& moduleName, HINSTANCE instance) {
    // A second initialisation only replaces the collection: each start of the resource
    // manager is ended by exactly one Terminate.
    if (!m_initialized) SResManager::Initialize();

    SWCharString folder;
    const HRESULT hr = GetModuleDirectory(instance, folder);
    // A failure is only reported; the collection is then requested with an empty folder.
    if (g_assertsEnabled && !SUCCEEDED(hr)) LogAssert("resdllmgr", __LINE__, "SUCCEEDED(hr)");

    // The .NET drivers keep their texts one folder up.
    if (moduleName.equalsNoCase(u"ovdb_adoplus")) {
        SWCharString::size_type at = folder.find(u"\\dotnet1\\");
        if (at == SWCharString::npos) at = folder.find(u"/dotnet1/");
        // Keeps the backslash before the folder name: in "C:\app\dotnet1\" the match is at 6, so 7
        // characters remain, "C:\app\".
        if (at != SWCharString::npos) folder.truncate(at + 1);
    }

    m_collection = SResManager::GetCollection(moduleName, folder, instance);
    m_initialized = true;
}

void ResDllManager::Terminate() {
    if (!m_initialized) return;
    m_initialized = false;
    SResManager::Terminate();
}

SWCharString ResDllManager::GetString(UINT id, LCID locale) const {
    if (!m_collection) return SWCharString();
    return m_collection->GetString(id, locale);
}

SWCharString& ResDllManager::GetStringForLocaleName(SWCharString& out, UINT id,
                                                    const SWCharString& localeName) const {
    // The locale is worked out before out is written, so localeName may be the same string as out.
    const LCID locale = localeName.isEmpty() ? kDefaultLocale : vevid::rfc1766ToLcid(localeName);
    out = GetString(id, locale);
    return out;
}
