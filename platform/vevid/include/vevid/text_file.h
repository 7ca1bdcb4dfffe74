// Reading text files line by line. Failures are thrown as SFileException.
#pragma once

#include <stdexcept>
#include <string>

#include "vevid/swcharstring.h"
#include "win32/types.h"

namespace vevid {

class SFileException : public std::runtime_error {
public:
    SFileException(const SWCharString& path, DWORD error, const char* operation);
    // The Win32 error code of the failure, ERROR_FILE_NOT_FOUND for a missing file.
    DWORD error() const { return m_error; }
    const SWCharString& path() const { return m_path; }

private:
    SWCharString m_path;
    DWORD m_error;
};

// A text file opened for reading, never locking others out. The encoding follows a byte-order
// mark (UTF-8, UTF-16 LE or BE); without one, each line is read as UTF-8 when it is valid UTF-8
// and in the ANSI code page otherwise. Lines end at LF or CR LF; the end of line is not part of
// the line, and a last line without one still counts.
class STextFile {
public:
    STextFile() = default;
    ~STextFile();
    STextFile(const STextFile&) = delete;
    STextFile& operator=(const STextFile&) = delete;

    // Opens read-only; a file already open is closed first.
    void open(const SWCharString& path);
    // The next line into `line`; false (and `line` empty) at the end of the file.
    bool readLine(SWCharString& line);
    void close();
    bool isOpen() const { return m_file != nullptr; }

private:
    enum class Encoding { Unknown, Bytes, Utf8, Utf16LE, Utf16BE };
    bool fill();

    SWCharString m_path;
    HANDLE m_file = nullptr;
    Encoding m_encoding = Encoding::Unknown;
    std::string m_buffer;
    std::size_t m_pos = 0;
    bool m_eof = false;
};

}  // namespace vevid

using vevid::SFileException;
using vevid::STextFile;
