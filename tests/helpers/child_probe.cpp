// Reports what a started child sees: its arguments, its open descriptors, where its standard
// descriptors lead, its current directory and the OVLOV_PROBE* variables of its environment.
// Usage: child_probe <report file> [arguments...]
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string linkTarget(const std::string& path) {
    char buf[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n < 0 ? std::string("closed") : std::string(buf, static_cast<size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;

    // Descriptors first, before the report file adds one of its own.
    std::vector<int> fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            int fd = atoi(e->d_name);
            if (fd != dirfd(dir)) fds.push_back(fd);
        }
        closedir(dir);
    }
    std::sort(fds.begin(), fds.end());

    std::string report = "argc " + std::to_string(argc) + "\n";
    for (int i = 0; i < argc; ++i) report += "argv " + std::to_string(i) + " " + argv[i] + "\n";
    report += "fds";
    for (int fd : fds) report += " " + std::to_string(fd);
    report += "\n";
    for (int fd = 0; fd < 3; ++fd)
        report += "std " + std::to_string(fd) + " " +
                  linkTarget("/proc/self/fd/" + std::to_string(fd)) + "\n";
    char cwd[PATH_MAX];
    report += std::string("cwd ") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "OVLOV_PROBE", 11) == 0) report += std::string("env ") + *e + "\n";

    int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return 3;
    bool ok = write(out, report.data(), report.size()) == static_cast<ssize_t>(report.size());
    close(out);
    return ok ? 0 : 4;
}
