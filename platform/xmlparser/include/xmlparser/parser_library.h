// The XML parser library (Xerces-C) of the process. Everything in the process that parses starts
// it here, never through the parser library's own start and stop: its use count is not
// thread-safe, so two first users on two threads could start it twice at once, or one stop it
// under the other.
//
// The first call starts it, once for the process and under a lock; it is never stopped. The
// parser library, what it loads, and this library stay loaded until the process ends, even when
// the module that first started it is unloaded: an unloaded parser would leave the others
// holding a stopped one.
#pragma once

namespace xmlparser {

// True when the parser library is started; false when its start failed (not tried again).
bool startParserLibrary() noexcept;

}  // namespace xmlparser
