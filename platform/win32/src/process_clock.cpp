// The caller's own process and thread ids, sleeping, and the tick count.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "win32/process.h"

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}

void Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {  // gives up the rest of the time slice, as on Windows
        sched_yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;) pause();
    }
    timespec ts{static_cast<time_t>(dwMilliseconds / 1000),
                static_cast<long>(dwMilliseconds % 1000) * 1'000'000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

ULONGLONG GetTickCount64() {
    // The boot-time clock goes on counting while the machine sleeps, as the Windows one does.
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000u +
           static_cast<ULONGLONG>(ts.tv_nsec) / 1'000'000u;
}

DWORD GetTickCount() {
    return static_cast<DWORD>(GetTickCount64());
}
