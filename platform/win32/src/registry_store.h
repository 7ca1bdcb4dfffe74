// Internal: the files that hold the registry hives, their locks and atomic replacement.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "registry_text.h"
#include "win32/errors.h"

namespace win32::registry_detail {

enum class Hive { CurrentUser, LocalMachine };

// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE": the root name in the file and its file name.
const char* hiveRootName(Hive hive);

// What a call reads of a hive. The tree belongs to the store and stays valid until the next
// store call; the caller holds the registry's process lock throughout.
struct HiveSnapshot {
    const RegKey* root = nullptr;  // never null after a successful load
    FILETIME lastWrite{};          // of the file; zero when there is none
    // Changes whenever the tree may have changed (read again, edited, dropped): what was
    // found in it under an older number must be looked up again.
    std::uint64_t generation = 0;
};

// The hive as its file holds it. A file whose identity, size and times are those of the
// last one read costs one stat; a changed file is parsed again under a shared lock. A
// missing file or folder is an empty hive; a file that cannot be parsed gives
// ERROR_REGISTRY_CORRUPT.
LONG loadHive(Hive hive, HiveSnapshot& out);

// Under an exclusive lock, brings the tree up to date with the file, lets change edit it
// and, when it succeeds and sets changed, replaces the file by a new one (written, synced,
// renamed over). A file that cannot be parsed is never written. Inside a batch the lock is
// taken at the hive's first change and held, and the file is written when the batch ends.
using HiveChange = std::function<LONG(RegKey& root, bool& changed)>;
LONG updateHive(Hive hive, const HiveChange& change);

// What tells, without a system call, that a hive may have changed: the generation of the
// tree this process holds and the count of changes that the registry's writers of every
// process announce in the hive's lock file. False when it cannot be told so (no tree of the
// current folder, no count to read). A change made to the file by other means (an editor, a
// copy) is not announced: only a check of the file itself finds it.
struct ChangeMark {
    std::uint64_t generation = 0;
    std::uint64_t announced = 0;
    bool operator==(const ChangeMark&) const = default;
};
bool announcedMark(Hive hive, ChangeMark& mark);
// The same for a predefined key (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE),
// under the registry's process lock; the generation is the one registryChangeStamp answers.
bool registryChangeMark(HKEY root, ChangeMark& mark);

// A batch of changes: each hive changed in it is written once, at finishBatch, which
// returns the first failure of those writes. Reads inside the batch see its changes.
void startBatch();
LONG finishBatch();

}  // namespace win32::registry_detail
