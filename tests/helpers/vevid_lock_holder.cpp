// Child process of the file-lock tests.
//   vevid_lock_holder try <path>   exit 0 when the lock was acquired, 1 when it was refused
//   vevid_lock_holder hold <path>  take the lock, write "locked\n" (or "busy\n" and exit 1),
//                                  keep it until standard input ends
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "vevid/file_lock.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    SFileLock lock(SWCharString::fromUtf8(argv[2]), 1, 1, true);
    const bool locked = lock.lock();
    if (std::strcmp(argv[1], "try") == 0) return locked ? 0 : 1;
    if (std::strcmp(argv[1], "hold") != 0) return 2;
    std::fputs(locked ? "locked\n" : "busy\n", stdout);
    std::fflush(stdout);
    if (!locked) return 1;
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
