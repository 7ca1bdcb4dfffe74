// Advisory locks on named files. A lock conflicts with every other lock object on the same
// file, in this process or another, and goes with its object (or with its process).
#pragma once

#include "vevid/swcharstring.h"
#include "win32/types.h"

namespace vevid {

class SFileLock {
public:
    enum LockType : int { kShared = 0, kExclusive = 1 };
    enum WaitMode : int { kWait = 0, kNoWait = 1 };

    // Nothing is opened or locked until lock(). With createIfMissing the file is created (empty)
    // when it does not exist; it is never deleted by the lock.
    explicit SFileLock(const SWCharString& path, int lockType = kExclusive, int waitMode = kNoWait,
                       bool createIfMissing = true);
    ~SFileLock();
    SFileLock(const SFileLock&) = delete;
    SFileLock& operator=(const SFileLock&) = delete;

    // True when the lock is held (also when it already was). With kNoWait a lock held elsewhere
    // gives false at once, with the last error ERROR_LOCK_VIOLATION; other failures give false
    // with the error of the failed open.
    bool lock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    const SWCharString& path() const { return m_path; }

private:
    SWCharString m_path;
    int m_lockType;
    int m_waitMode;
    bool m_create;
    int m_fd = -1;
};

// Deletes a file only when no one holds a lock on it: the file is locked first and removed
// while locked. False (and the file stays) when it is locked, missing or cannot be removed.
bool removeFileIfUnlocked(const SWCharString& path);

}  // namespace vevid

using vevid::SFileLock;
