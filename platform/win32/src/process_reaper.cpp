#include "process_reaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace win32::detail {

namespace {

class Reaper {
public:
    void adopt(int pidfd) {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(pidfd);
        if (!m_started && !start()) return;  // kept: a later adoption tries again
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_wake, &one, sizeof one);
    }

private:
    // Called with the lock held.
    bool start() {
        if (m_wake < 0) m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0) return false;
        try {
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error&) {
            return false;
        }
        m_started = true;
        return true;
    }

    void run() {
        std::vector<pollfd> fds;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                fds.assign(1, pollfd{m_wake, POLLIN, 0});
                for (int fd : m_pending) fds.push_back(pollfd{fd, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR
            if (fds[0].revents) {
                std::uint64_t count;
                [[maybe_unused]] ssize_t n = read(m_wake, &count, sizeof count);
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                siginfo_t info{};
                int r = waitid(P_PIDFD, static_cast<id_t>(fds[i].fd), &info, WEXITED | WNOHANG);
                if (r == 0 && info.si_pid == 0) continue;  // not yet
                std::lock_guard lock(m_mutex);
                std::erase(m_pending, fds[i].fd);
                close(fds[i].fd);
            }
        }
    }

    std::mutex m_mutex;
    std::vector<int> m_pending;
    int m_wake = -1;
    bool m_started = false;
};

}  // namespace

void adoptRunningChild(int pidfd) {
    static Reaper* reaper = new Reaper;  // lives as long as its thread: to the end
    try {
        reaper->adopt(pidfd);
    } catch (const std::bad_alloc&) {
        close(pidfd);  // out of memory: the child stays a zombie until we exit
    }
}

}  // namespace win32::detail
