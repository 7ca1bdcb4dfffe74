/*
 * Runs a helper as a child process with its standard output on a pipe, drains that pipe to the
 * end, passes the new text to keepOutput and then collects the exit status.
 */
#include "helper_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "test_support.h"

extern char** environ;

namespace testsupport {

int runHelper(const std::vector<std::string>& args, std::string& output) {
    int fds[2];
    // The flag closes both pipe ends in the child at exec; the copy that dup2 puts on standard
    // output does not carry it.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string program = helperPath(args[0]).string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::size_t i = 1; i < args.size(); ++i)
        argv.push_back(const_cast<char*>(args[i].c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read never reports end of file and the loop below would
    // hang.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    // The caller's string may already hold text, and keepOutput gets just what this run adds.
    const std::size_t start = output.size();
    char buffer[256];
    ssize_t n;
    // Reading comes before waitpid, since a child blocked on a full pipe would never exit.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    keepOutput(std::filesystem::path(args[0]).filename().string(), output.substr(start));
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
