// Internal: the kernel object behind a file handle, and the open path shared by CreateFileW
// and the C run-time's _wopen. Other parts of the layer that hand out descriptors as handles
// (pipes, standard streams) insert a FileObject too, so that ReadFile and WriteFile work on
// them.
#pragma once

#include <sys/types.h>

#include <string>

#include "kernel_object.h"

namespace win32::detail {

class FileObject : public KernelObject {
public:
    // Takes ownership of the descriptor. A non-empty deletePath is removed at close.
    FileObject(int fd, bool readable, bool writable, std::string deletePath = {});
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int fd() const { return m_fd; }
    bool readable() const { return m_readable; }
    bool writable() const { return m_writable; }

private:
    int m_fd;
    bool m_readable;
    bool m_writable;
    std::string m_deletePath;
};

enum class Disposition { CreateNew, CreateAlways, OpenExisting, OpenAlways, TruncateExisting };

struct OpenRequest {
    bool read = false;
    bool write = false;
    bool append = false;
    Disposition disposition = Disposition::OpenExisting;
    bool readOnlyWhenCreated = false;  // a new file gets no write permission
    bool allowDirectory = false;
};

// Opens a file close-on-exec. Returns the descriptor, or -1 with errno set: EEXIST for a file
// that must be new, EISDIR for a folder that was not allowed, EACCES for writing or
// truncating a read-only file (whatever the caller's privileges, as on Windows). existed
// tells whether the file was there before.
int openPath(const std::string& path, const OpenRequest& request, bool& existed);

// True for a regular file that its owner may not write.
bool isReadOnlyMode(mode_t mode);
// The Win32 attributes that stand for a file mode: DIRECTORY, READONLY or NORMAL.
DWORD attributesFromMode(mode_t mode);

// Copies a whole file's bytes from one descriptor to another.
bool copyContents(int from, int to);

// Reads or writes the whole count unless the end, an error or a non-file stops it; the count
// done goes to done. False with errno set on an error before anything was done.
bool readFully(int fd, void* buffer, std::size_t count, std::size_t& done);
bool writeFully(int fd, const void* buffer, std::size_t count, std::size_t& done);

}  // namespace win32::detail
