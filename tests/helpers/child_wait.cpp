// A child that runs until told to end, then exits with a given code.
// Usage: child_wait <milliseconds> <exit code>
//        child_wait --until <file> <exit code>   (runs until the file exists)
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    if (strcmp(argv[1], "--until") == 0) {
        if (argc != 4) return 2;
        struct stat st {};
        while (stat(argv[2], &st) != 0) usleep(10'000);
        return atoi(argv[3]);
    }
    long ms = atol(argv[1]);
    timespec ts{ms / 1000, (ms % 1000) * 1'000'000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return atoi(argv[2]);
}
