// Internal: what the apartment bookkeeping tells the rest of the COM layer.
#pragma once

namespace com {

// True when the calling thread may use activation: it has initialised COM, or a
// multithreaded apartment exists in the process (which it then joins implicitly).
bool threadMayActivate();

}  // namespace com
