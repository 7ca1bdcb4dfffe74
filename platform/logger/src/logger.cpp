// A small logger library: timestamped lines (file, line, level, text) appended to one log
// file. Its level, file and asserts switch come from its own registry settings.
//
// Built a second and third time for tests, without GetLoggingLevel
// (LOGGER_WITHOUT_GET_LEVEL) or without InitializeLogger (LOGGER_WITHOUT_INITIALIZE), to
// stand for older or broken installations.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "logger/logger_api.h"
#include "win32/registry.h"
#include "win32/text.h"

#define LOGGER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The open log file; closed when the library is unloaded, so that loading and unloading it
// again and again costs no descriptors.
class LogFile {
public:
    ~LogFile() { reset(-1); }
    void reset(int fd) {
        if (m_fd >= 0) close(m_fd);
        m_fd = fd;
    }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

std::mutex g_writeLock;  // guards g_file and keeps each line whole
LogFile g_file;
std::atomic<int> g_level{0};

bool readDword(HKEY root, const char16_t* name, DWORD& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, logger::kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, value = 0, size = sizeof(value);
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return false;
    out = value;
    return true;
}

bool readString(HKEY root, const char16_t* name, std::u16string& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, logger::kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    std::u16string text;
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && size >= 2) {
        text.assign(size / 2, u'\0');
        rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                              &size);
        text.resize(rc == ERROR_SUCCESS ? size / 2 : 0);
        text.resize(std::u16string_view(text.c_str()).size());  // up to the first null
    }
    RegCloseKey(key);
    if (text.empty()) return false;
    out = text;
    return true;
}

[[maybe_unused]] bool dwordSetting(const char16_t* name, DWORD& out) {
    return readDword(HKEY_CURRENT_USER, name, out) || readDword(HKEY_LOCAL_MACHINE, name, out);
}

std::string defaultLogFile() {
    std::string base;
    if (const char* state = getenv("XDG_STATE_HOME"); state && *state) {
        base = state;
    } else if (const char* home = getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/state";
    } else {
        return {};
    }
    std::string dir = base + "/ovlov";
    mkdir(base.c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    return dir + "/logger.log";
}

// Called with g_writeLock held. (Unused in the build without InitializeLogger.)
[[maybe_unused]] void openLogFile() {
    std::u16string configured;
    std::string path;
    if (readString(HKEY_CURRENT_USER, u"LogFile", configured) ||
        readString(HKEY_LOCAL_MACHINE, u"LogFile", configured)) {
        path = win32::toUtf8(configured);
    } else {
        path = defaultLogFile();
    }
    if (path.empty()) return;
    // Private to the user, and never through a link planted in place of the log file.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) g_file.reset(fd);
}

void writeLine(const char* file, int line, const std::string& level, const std::string& text) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  now.tv_nsec / 1000000);
    std::string out = stamp;
    out += " [" + std::to_string(getpid()) + ":" + std::to_string(syscall(SYS_gettid)) + "] ";
    out += file ? file : "?";
    out += "(" + std::to_string(line) + ") " + level + ": ";
    // One record, one line: a text cannot forge further records.
    for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
    out += '\n';
    std::lock_guard lock(g_writeLock);
    const int fd = g_file.fd();
    if (fd < 0) return;
    const char* p = out.data();
    size_t left = out.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void writeTrace(const char* file, int line, int level, const std::string& text) {
    writeLine(file, line, "L" + std::to_string(level), text);
}

}  // namespace

#ifndef LOGGER_WITHOUT_INITIALIZE
LOGGER_EXPORT void InitializeLogger(bool* assertsEnabled, int level, int /*option*/) {
    {
        std::lock_guard lock(g_writeLock);
        openLogFile();
    }
    DWORD value = 0;
    if (level >= 0) {
        g_level = level;
    } else {
        g_level = dwordSetting(u"LoggingLevel", value) ? static_cast<int>(value) : 0;
    }
    DWORD asserts = 0;
    const bool enabled = dwordSetting(u"AssertsEnabled", asserts) && asserts != 0;
    if (assertsEnabled) *assertsEnabled = enabled;
}
#endif

LOGGER_EXPORT void AssertToLogfile(const char* file, int line, const char* expression) {
    writeLine(file, line, "ASSERT",
              std::string("Assertion failed: ") + (expression ? expression : ""));
}

LOGGER_EXPORT void RuntimeInfoToLogfile(const char* file, int line, const char16_t* message,
                                        int level) {
    writeTrace(file, line, level, message ? win32::toUtf8(message) : std::string());
}

LOGGER_EXPORT void RuntimeInfoToLogfileA(const char* file, int line, const char* message,
                                         int level) {
    writeTrace(file, line, level, message ? message : "");
}

LOGGER_EXPORT void RuntimeInfoToLogfileBinary(const char* file, int line, const void* data,
                                              std::size_t size, int level) {
    static const char digits[] = "0123456789abcdef";
    std::string text = std::to_string(size) + " bytes:";
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; bytes && i < size; ++i) {
        text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    writeTrace(file, line, level, text);
}

LOGGER_EXPORT void RuntimeInfoToLogfileArglist(const char* file, int line, const char* format,
                                               int level, va_list args) {
    if (!format) return;
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    writeTrace(file, line, level, text);
}

#ifndef LOGGER_WITHOUT_GET_LEVEL
LOGGER_EXPORT int GetLoggingLevel() {
    return g_level;
}
#endif

LOGGER_EXPORT void SetLoggingLevel(int level) {
    g_level = level;
}
