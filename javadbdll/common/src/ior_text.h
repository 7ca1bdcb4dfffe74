// The check the launcher makes of an IOR file's text before the ORB turns it into an object
// reference. The ORB's own reader loses the memory of a reference whose profile it cannot
// decode (every such text leaks a little, for as long as the process lives), and it also
// takes texts that are no stringified reference at all ("corbaname:" asks a naming service).
// So only the form a server writes reaches it: "IOR:" (any case), the hex digits of a
// well-formed CDR encapsulation, then blanks or line ends at most.
#pragma once

namespace javaserver {

// The text is a stringified object reference whose structure is well formed: byte order,
// type id, profiles; each IIOP profile of version 1.0 to 1.2 with its host, port, object key
// and tagged components, each multiple-components profile with its components, and the
// components that the ORB decodes (ORB type, code sets, alternate address) in their own
// form. Other profiles and components are opaque octets, as the ORB keeps them.
bool isIorText(const char* text);

}  // namespace javaserver
