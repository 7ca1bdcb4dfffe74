#include "call_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace standin {

CallLog::CallLog(const std::string& path) {
    if (!path.empty()) m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

CallLog::~CallLog() {
    if (m_fd >= 0) ::close(m_fd);
}

void CallLog::line(const std::string& text) {
    if (m_fd < 0) return;
    std::string record = text + "\n";
    std::lock_guard lock(m_mutex);
    const char* p = record.data();
    std::size_t left = record.size();
    while (left) {
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

std::string quoteText(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return out;
}

std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::string octetsText(const std::uint8_t* data, std::size_t size) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%zu:%016llx", size,
                  static_cast<unsigned long long>(fnv1a64(data, size)));
    return buf;
}

}  // namespace standin
