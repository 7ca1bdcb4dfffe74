// Localized texts of the module by string id, through the utility library's resource
// manager. One process-wide instance lives from module start-up to process detach.
#pragma once

#include "vevid/resources.h"
#include "vevid/swcharstring.h"

class ResDllManager {
public:
    ResDllManager() = default;
    ~ResDllManager();
    ResDllManager(const ResDllManager&) = delete;
    ResDllManager& operator=(const ResDllManager&) = delete;

    // Opens the texts of the module (for example "ovlov") beside its file. Run under
    // g_lovModuleLock.
    void Initialize(const SWCharString& moduleName, HINSTANCE instance);
    // Run under g_lovModuleLock.
    void Terminate();

    // The text of the id in that locale; empty without a collection.
    SWCharString GetString(UINT id, LCID locale) const;
    // As GetString, the locale given by its RFC 1766 name (empty: 1033); the text is also
    // left in out.
    SWCharString& GetStringForLocaleName(SWCharString& out, UINT id,
                                         const SWCharString& localeName) const;

private:
    SResCollectionPtr m_collection;
    bool m_initialized = false;
};

// The one resource-string manager of the process, set up at module start-up and destroyed at
// detach; null outside that time. Guarded by g_lovModuleLock. The other subsystems read their
// localized texts through it.
extern ResDllManager* g_resDllManager;
