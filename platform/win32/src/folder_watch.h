// Internal: whether files of one folder may have changed, told by the kernel's change queue
// of the folder, so that a check of a file that nobody touched costs one read of that queue
// instead of a look-up of its path.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace win32::registry_detail {

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches dir (leaving a folder watched before) and reports every file named by a change
    // since the last call, or an empty name when any file may have changed (the watch is
    // new, its queue overflowed, the folder went away). The kernel queues a change before
    // the call that made it returns, so a change made before this call is reported by it.
    // Returns false when the folder is not watched (missing, on a file system whose changes
    // by other machines the kernel would not see, no watch to be had): then nothing can be
    // taken as unchanged. The caller serialises the calls.
    bool poll(const std::string& dir, const std::function<void(std::string_view name)>& changed);

private:
    void stop();
    bool start(const std::string& dir);

    int m_fd = -1;
    int m_watch = -1;
    std::string m_dir;
    bool m_tried = false;  // m_dir was tried; a failure is not retried until the folder changes
};

}  // namespace win32::registry_detail
