// Starts the test server as a child process and reads its IOR.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

extern char** environ;

namespace idltest {

class ServerProcess {
public:
    ServerProcess() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(IDL_TEST_SERVER_PATH), nullptr};
        const int rc = posix_spawn(&m_pid, IDL_TEST_SERVER_PATH, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            throw std::runtime_error("cannot start the test server");
        }
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') m_ior.push_back(c);
        close(fds[0]);
        if (m_ior.rfind("IOR:", 0) != 0) {
            stop();
            throw std::runtime_error("the test server wrote no IOR");
        }
    }
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& ior() const { return m_ior; }

    // Waits for the process to end by itself; its exit status, or -1 when it was killed.
    int wait() {
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return -1;
    }

    void stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    std::string m_ior;
};

}  // namespace idltest
