// Internal: the files that hold the registry hives, their locks and atomic replacement.
#pragma once

#include <functional>
#include <memory>

#include "registry_text.h"
#include "win32/errors.h"

namespace win32::registry_detail {

enum class Hive { CurrentUser, LocalMachine };

// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE": the root name in the file and its file name.
const char* hiveRootName(Hive hive);

struct HiveSnapshot {
    std::shared_ptr<const RegKey> root;  // never null after a successful load
    FILETIME lastWrite{};                // of the file; zero when there is none
};

// Reads the hive from its file under a shared lock. A missing file or folder is an empty
// hive; a file that cannot be parsed gives ERROR_REGISTRY_CORRUPT. A file unchanged since
// its last read is not parsed again.
LONG loadHive(Hive hive, HiveSnapshot& out);

// Under an exclusive lock, reads the current file, lets change edit the tree and, when it
// succeeds and sets changed, replaces the file by a new one (written, synced, renamed over).
// A file that cannot be parsed is never written.
using HiveChange = std::function<LONG(RegKey& root, bool& changed)>;
LONG updateHive(Hive hive, const HiveChange& change);

}  // namespace win32::registry_detail
