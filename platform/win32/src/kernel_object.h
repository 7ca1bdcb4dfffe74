// Internal: the objects behind HANDLE values.
#pragma once

#include <memory>

#include "win32/handles.h"

namespace win32::detail {

class KernelObject {
public:
    virtual ~KernelObject();
    // Waits for the object to be signalled; WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED (with
    // the last error set). Objects that cannot be waited on fail with ERROR_INVALID_HANDLE.
    virtual DWORD wait(DWORD milliseconds);
};

// Adds an object to the table and returns its new handle (never null or
// INVALID_HANDLE_VALUE).
HANDLE insertHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null.
std::shared_ptr<KernelObject> findHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> findHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(findHandle(handle));
}
// Removes a handle; the object dies with its last reference. False for an unknown handle.
bool removeHandle(HANDLE handle);

}  // namespace win32::detail
