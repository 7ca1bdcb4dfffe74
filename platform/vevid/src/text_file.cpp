#include "vevid/text_file.h"

#include "win32/errors.h"
#include "win32/file.h"
#include "win32/text.h"

namespace vevid {

namespace {

std::string describe(const SWCharString& path, const char* operation) {
    return std::string(operation) + " failed: " + path.toUtf8();
}

SWCharString decodeBytes(const char* bytes, std::size_t count, bool utf8Only) {
    if (count == 0) return {};
    const int n = static_cast<int>(count);
    int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, n, nullptr, 0);
    UINT codePage = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    if (needed <= 0) {
        // A file marked as UTF-8 keeps it (broken sequences become replacement characters);
        // unmarked text that is not UTF-8 is taken as ANSI.
        codePage = utf8Only ? CP_UTF8 : CP_ACP;
        flags = 0;
        needed = MultiByteToWideChar(codePage, flags, bytes, n, nullptr, 0);
        if (needed <= 0) return {};
    }
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    const int written = MultiByteToWideChar(codePage, flags, bytes, n, out.data(), needed);
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return SWCharString(std::move(out));
}

SWCharString decodeUtf16(const char* bytes, std::size_t count, bool bigEndian) {
    std::u16string out;
    out.reserve(count / 2);
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        out.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    return SWCharString(std::move(out));
}

}  // namespace

SFileException::SFileException(const SWCharString& path, DWORD error, const char* operation)
    : std::runtime_error(describe(path, operation)), m_path(path), m_error(error) {}

STextFile::~STextFile() {
    close();
}

void STextFile::open(const SWCharString& path) {
    close();
    // Read-only, and sharing everything: others may read, write or delete meanwhile.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || !file) throw SFileException(path, GetLastError(), "open");
    m_file = file;
    m_path = path;
    m_encoding = Encoding::Unknown;
    m_buffer.clear();
    m_pos = 0;
    m_eof = false;
}

void STextFile::close() {
    if (m_file) CloseHandle(m_file);
    m_file = nullptr;
    m_buffer.clear();
    m_pos = 0;
    m_eof = false;
}

bool STextFile::fill() {
    if (m_eof) return false;
    if (m_pos > 0) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    char chunk[65536];
    DWORD n = 0;
    if (!ReadFile(m_file, chunk, sizeof chunk, &n, nullptr))
        throw SFileException(m_path, GetLastError(), "read");
    if (n == 0) {
        m_eof = true;
        return false;
    }
    m_buffer.append(chunk, n);
    return true;
}

bool STextFile::readLine(SWCharString& line) {
    line.clear();
    if (!m_file) throw SFileException(m_path, ERROR_INVALID_HANDLE, "read");

    if (m_encoding == Encoding::Unknown) {
        while (m_buffer.size() < 3 && fill()) {
        }
        const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.data());
        const std::size_t size = m_buffer.size();
        if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            m_encoding = Encoding::Utf8;
            m_pos = 3;
        } else if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            m_encoding = Encoding::Utf16LE;
            m_pos = 2;
        } else if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            m_encoding = Encoding::Utf16BE;
            m_pos = 2;
        } else {
            m_encoding = Encoding::Bytes;
        }
    }

    const bool wide = m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE;
    const bool bigEndian = m_encoding == Encoding::Utf16BE;
    const std::size_t unit = wide ? 2 : 1;
    std::size_t scanned = 0;  // bytes after m_pos already known to hold no line feed
    for (;;) {
        std::size_t end = std::string::npos;
        for (std::size_t i = m_pos + scanned; i + unit <= m_buffer.size(); i += unit) {
            const bool lf = wide ? (bigEndian ? m_buffer[i] == 0 && m_buffer[i + 1] == '\n'
                                              : m_buffer[i] == '\n' && m_buffer[i + 1] == 0)
                                 : m_buffer[i] == '\n';
            if (lf) {
                end = i;
                break;
            }
        }
        if (end != std::string::npos || m_eof) {
            const bool atEnd = end == std::string::npos;
            if (atEnd) {
                end = m_buffer.size();
                if (m_pos >= end) return false;
            }
            std::size_t count = end - m_pos;
            if (wide) count -= count % 2;
            const char* start = m_buffer.data() + m_pos;
            line = wide ? decodeUtf16(start, count, bigEndian)
                        : decodeBytes(start, count, m_encoding == Encoding::Utf8);
            if (!line.isEmpty() && line[line.length() - 1] == u'\r')
                line.truncate(line.length() - 1);
            m_pos = atEnd ? m_buffer.size() : end + unit;
            return true;
        }
        // fill() moves the unread bytes to the front; `scanned` counts from there.
        scanned = (m_buffer.size() - m_pos) / unit * unit;
        fill();
    }
}

}  // namespace vevid
