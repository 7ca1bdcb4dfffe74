// A re-entrant critical section: the thread that holds it may take it again, and releases it
// after as many leaves as enters. Usable with std::lock_guard and std::unique_lock as well.
#pragma once

#include "win32/sync.h"

namespace vevid {

class CS_Wrapper {
public:
    CS_Wrapper() { InitializeCriticalSection(&m_section); }
    ~CS_Wrapper() { DeleteCriticalSection(&m_section); }
    CS_Wrapper(const CS_Wrapper&) = delete;
    CS_Wrapper& operator=(const CS_Wrapper&) = delete;

    void enter() { EnterCriticalSection(&m_section); }
    bool tryEnter() { return TryEnterCriticalSection(&m_section) != FALSE; }
    void leave() { LeaveCriticalSection(&m_section); }

    void lock() { enter(); }
    bool try_lock() { return tryEnter(); }
    void unlock() { leave(); }

private:
    CRITICAL_SECTION m_section;
};

// Holds a CS_Wrapper for its scope.
class CS_Lock {
public:
    explicit CS_Lock(CS_Wrapper& section) : m_section(section) { m_section.enter(); }
    ~CS_Lock() { m_section.leave(); }
    CS_Lock(const CS_Lock&) = delete;
    CS_Lock& operator=(const CS_Lock&) = delete;

private:
    CS_Wrapper& m_section;
};

}  // namespace vevid

using vevid::CS_Lock;
using vevid::CS_Wrapper;
