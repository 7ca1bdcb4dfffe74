// Private helpers of the Java-server launcher: the Java command line, the IOR folder and its
// files. None of them touches the ORB.
#pragma once

#include <cstddef>
#include <vector>

#include "javaserver_config.h"
#include "vevid/swcharstring.h"

namespace javaserver {

// The IOR text buffer: at most this many bytes less one, then the terminator.
inline constexpr std::size_t kIorBufferSize = 1000;
// Each argument of the command line holds at most this many characters less one.
inline constexpr std::size_t kArgumentBufferSize = 4100;
// The registry value with further JVM options, read into this many characters.
inline constexpr unsigned kJvmOptionsBufferSize = 4000;

struct JavaCommandLine {
    std::vector<SWCharString> arguments;
    bool argumentTooLong = false;  // one argument exceeds kArgumentBufferSize - 1
    // The arguments, each followed by one blank.
    SWCharString join() const;
};

// The command line of the Java runtime from the settings, the registry value "JVMOptions",
// the logging folder and "TVX_SSL_JVMOPTIONS". Paths are written as this platform writes
// them: '/' separators, and ':' between class-path entries.
JavaCommandLine buildJavaCommandLine(const JavaServerSettings& settings);

// The folder exists, is a folder, belongs to the user and no one else may write to it.
bool isPrivateFolder(const SWCharString& folder);

// Opens an IOR file for reading and writing; -1 when it is missing, cannot be opened, is not
// a regular file or belongs to another user (whose reference is never trusted).
int openIorFile(const SWCharString& path);

// Reads an opened IOR file into the buffer as terminated text; the byte count, or -1 when the
// file holds more than the buffer can take with its terminator, or cannot be read.
long readIorText(int fd, char (&buffer)[kIorBufferSize]);

// The names of a folder's entries that match the pattern (without regard to case).
std::vector<SWCharString> matchingFiles(const SWCharString& folder, const SWCharString& pattern);

// A path in the form the system calls take: '/' separators, UTF-8.
std::string posixPath(const SWCharString& path);

}  // namespace javaserver
