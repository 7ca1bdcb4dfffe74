// Internal: reaps children whose last handle has closed while they still run, so that none
// is left a zombie. The process itself is never touched.
#pragma once

namespace win32::detail {

// Takes over a pidfd of a running child of ours; the child is reaped when it ends and the
// descriptor closed.
void adoptRunningChild(int pidfd);

}  // namespace win32::detail
