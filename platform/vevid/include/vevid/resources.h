// Localized strings of a module by string id and locale id, from the module's own string
// table (the Win32 resource layer).
#pragma once

#include <memory>

#include "vevid/swcharstring.h"
#include "win32/types.h"

namespace vevid {

class SResCollection {
public:
    SResCollection(const SWCharString& moduleName, const SWCharString& folder, HINSTANCE instance);

    // The string of that id in the language of the locale. When the module has no string of
    // that id in that language, the first of these that has one is taken: another locale of
    // the same language (its default one first), US English (1033), the neutral language,
    // any language. 0 and 1024 stand for the user's locale. The empty text when the module
    // has no string of that id at all.
    SWCharString GetString(UINT id, LCID locale) const;

    const SWCharString& moduleName() const { return m_moduleName; }
    const SWCharString& folder() const { return m_folder; }
    HINSTANCE instance() const { return m_instance; }

private:
    SWCharString m_moduleName;
    SWCharString m_folder;
    HINSTANCE m_instance;
};

using SResCollectionPtr = std::shared_ptr<SResCollection>;

class SResManager {
public:
    // Calls nest: each Initialize needs its Terminate.
    static void Initialize();
    static void Terminate();
    static bool IsInitialized();
    // The strings of a module: its name (for example "ovlov"), its folder (ending with a
    // separator) and its instance (null for the executable). Null only when memory runs out.
    static SResCollectionPtr GetCollection(const SWCharString& moduleName,
                                           const SWCharString& folder, HINSTANCE instance);
};

}  // namespace vevid

using vevid::SResCollection;
using vevid::SResCollectionPtr;
using vevid::SResManager;
