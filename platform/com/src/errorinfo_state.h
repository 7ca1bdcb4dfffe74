// Internal: the per-thread error object, for the apartment bookkeeping.
#pragma once

namespace com {

// Releases the calling thread's error object, as the last CoUninitialize does.
void clearThreadErrorInfo();

}  // namespace com
