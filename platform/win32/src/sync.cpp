#include "win32/sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "kernel_object.h"

namespace {

// Lock word states.
constexpr LONG kFree = 0;
constexpr LONG kLocked = 1;
constexpr LONG kContended = 2;

HANDLE currentThreadTag() {
    static thread_local HANDLE tag =
        reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(syscall(SYS_gettid)));
    return tag;
}

HANDLE owner(LPCRITICAL_SECTION cs) {
    return __atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED);
}

void futexWait(LONG* word, LONG expected) {
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWakeOne(LONG* word) {
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool tryLockWord(LONG* word) {
    LONG expected = kFree;
    return __atomic_compare_exchange_n(word, &expected, kLocked, false, __ATOMIC_ACQUIRE,
                                       __ATOMIC_RELAXED);
}

void lockWord(LPCRITICAL_SECTION cs) {
    LONG* word = &cs->LockCount;
    for (ULONG_PTR spin = cs->SpinCount; spin > 0; --spin) {
        if (__atomic_load_n(word, __ATOMIC_RELAXED) == kFree && tryLockWord(word)) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    if (tryLockWord(word)) return;
    // Mark the word contended so that the holder's release wakes a waiter.
    while (__atomic_exchange_n(word, kContended, __ATOMIC_ACQUIRE) != kFree)
        futexWait(word, kContended);
}

void take(LPCRITICAL_SECTION cs, HANDLE self) {
    __atomic_store_n(&cs->OwningThread, self, __ATOMIC_RELAXED);
    cs->RecursionCount = 1;
}

class EventObject : public win32::detail::KernelObject {
public:
    EventObject(bool manualReset, bool signalled)
        : m_manualReset(manualReset), m_signalled(signalled) {}

    DWORD wait(DWORD milliseconds) override {
        std::unique_lock lock(m_mutex);
        auto ready = [this] { return m_signalled; };
        if (milliseconds == INFINITE) {
            m_changed.wait(lock, ready);
        } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
            return WAIT_TIMEOUT;
        }
        if (!m_manualReset) m_signalled = false;  // an auto-reset event releases one waiter
        return WAIT_OBJECT_0;
    }

    void set() {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
        if (m_manualReset)
            m_changed.notify_all();
        else
            m_changed.notify_one();
    }

    void reset() {
        std::lock_guard lock(m_mutex);
        m_signalled = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const bool m_manualReset;
    bool m_signalled;
};

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                           DWORD dwSpinCount) {
    *lpCriticalSection = RTL_CRITICAL_SECTION{};
    lpCriticalSection->SpinCount = dwSpinCount;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    HANDLE self = currentThreadTag();
    if (owner(lpCriticalSection) == self) {  // only this thread can have stored its own id
        ++lpCriticalSection->RecursionCount;
        return;
    }
    lockWord(lpCriticalSection);
    take(lpCriticalSection, self);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    HANDLE self = currentThreadTag();
    if (owner(lpCriticalSection) == self) {
        ++lpCriticalSection->RecursionCount;
        return TRUE;
    }
    if (!tryLockWord(&lpCriticalSection->LockCount)) return FALSE;
    take(lpCriticalSection, self);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    // A thread that does not own the section leaves nothing: the owner's hold stays intact.
    if (owner(lpCriticalSection) != currentThreadTag()) return;
    if (--lpCriticalSection->RecursionCount > 0) return;
    __atomic_store_n(&lpCriticalSection->OwningThread, nullptr, __ATOMIC_RELAXED);
    if (__atomic_exchange_n(&lpCriticalSection->LockCount, kFree, __ATOMIC_RELEASE) == kContended)
        futexWakeOne(&lpCriticalSection->LockCount);
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    // The lock holds no resources; clearing it makes a later use without initialisation
    // start from a free lock.
    *lpCriticalSection = RTL_CRITICAL_SECTION{};
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
    if (lpName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    try {
        return win32::detail::insertHandle(
            std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

BOOL SetEvent(HANDLE hEvent) {
    auto event = win32::detail::findHandleAs<EventObject>(hEvent);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
    auto event = win32::detail::findHandleAs<EventObject>(hEvent);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->reset();
    return TRUE;
}
