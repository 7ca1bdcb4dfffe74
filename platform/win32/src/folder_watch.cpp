#include "folder_watch.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace win32::registry_detail {

namespace {

// Set in a child made by fork: the queue it inherited is the parent's, and a read of it would
// take the parent's changes away.
bool g_forked = false;

void markForked() {
    g_forked = true;
}

// File systems whose files only this machine changes, so that the kernel sees every change.
// missing is set when there is no folder (yet).
bool localFileSystem(const std::string& dir, bool& missing) {
    struct statfs fs {};
    missing = false;
    if (::statfs(dir.c_str(), &fs) != 0) {
        missing = errno == ENOENT;
        return false;
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53ul:      // ext2, ext3, ext4
        case 0x01021994ul:  // tmpfs
        case 0x858458F6ul:  // ramfs
        case 0x58465342ul:  // xfs
        case 0x9123683Eul:  // btrfs
        case 0xF2F52010ul:  // f2fs
        case 0x794C7630ul:  // overlay
            return true;
        default:
            return false;
    }
}

constexpr std::uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF |
                                  IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FolderWatch::FolderWatch() {
    static const int registered = ::pthread_atfork(nullptr, nullptr, markForked);
    (void)registered;
}

FolderWatch::~FolderWatch() {
    stop();
}

void FolderWatch::stop() {
    if (m_fd >= 0) ::close(m_fd);  // closing also ends the watch
    m_fd = -1;
    m_watch = -1;
}

bool FolderWatch::start(const std::string& dir) {
    stop();
    m_dir = dir;
    bool missing = false;
    if (!localFileSystem(dir, missing)) {
        m_tried = !missing;  // a folder still to be made is tried again by the next call
        return false;
    }
    m_tried = true;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) return false;
    m_watch = ::inotify_add_watch(m_fd, dir.c_str(), kEvents);
    if (m_watch < 0) {
        stop();
        return false;
    }
    return true;
}

bool FolderWatch::poll(const std::string& dir,
                       const std::function<void(std::string_view name)>& changed) {
    if (g_forked) {
        // The parent's queue: left unread, and this process starts one of its own.
        g_forked = false;
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_watch = -1;
        m_tried = false;
    }
    if (m_fd < 0 || dir != m_dir) {
        if (m_tried && dir == m_dir) return false;
        changed({});
        return start(dir);
    }
    alignas(struct inotify_event) char buffer[4096];
    while (true) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) return true;
            changed({});
            stop();
            m_tried = false;  // tried again by the next call
            return false;
        }
        bool lost = n == 0;
        for (ssize_t at = 0; at < n;) {
            struct inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            if (event.mask &
                (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                changed({});
                if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
                    lost = true;
            } else if (event.len > 0) {
                changed(std::string_view(name, ::strnlen(name, event.len)));
            }
        }
        if (lost) {
            // The folder went away or was moved: watch what now stands at its path.
            return start(dir);
        }
    }
}

}  // namespace win32::registry_detail
