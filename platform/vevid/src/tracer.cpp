#include "vevid/tracer.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "native_path.h"
#include "vevid/date_time.h"
#include "vevid/environment.h"

namespace vevid {

namespace {

std::atomic<bool> g_assertsEnabled{false};

void writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // diagnostics never fail the caller
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

const char* baseName(const char* file) {
    if (!file) return "?";
    const char* slash = std::strrchr(file, '/');
    const char* backslash = std::strrchr(file, '\\');
    const char* last = slash > backslash ? slash : backslash;
    return last ? last + 1 : file;
}

std::string twoDigits(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

std::string formatLine(const char* file, int line, const SWCharString& message) {
    const SYSTEMTIME t = currentLocalTime();
    std::string ms = std::to_string(t.wMilliseconds);
    ms.insert(0, 3 - ms.size(), '0');
    return std::to_string(t.wYear) + "-" + twoDigits(t.wMonth) + "-" + twoDigits(t.wDay) + " " +
           twoDigits(t.wHour) + ":" + twoDigits(t.wMinute) + ":" + twoDigits(t.wSecond) + "." + ms +
           " [" + std::to_string(::getpid()) + ":" +
           std::to_string(static_cast<long>(::syscall(SYS_gettid))) + "] " + baseName(file) + "(" +
           std::to_string(line) + "): " + message.toUtf8() + "\n";
}

// Writes one line to the trace destination; false when tracing is off or the destination
// cannot be opened.
bool writeToTrace(const std::string& text) {
    const SWCharString destination = getEnvironmentVariable(kTraceVariable);
    if (destination.isEmpty()) return false;
    if (destination.equalsNoCase(u"stderr")) {
        writeAll(STDERR_FILENO, text);
        return true;
    }
    const std::string path = detail::nativePath(destination);
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    writeAll(fd, text);
    ::close(fd);
    return true;
}

}  // namespace

bool STracer::isEnabled() {
    return !getEnvironmentVariable(kTraceVariable).isEmpty();
}

void STracer::write(const char* file, int line, const SWCharString& message) {
    writeToTrace(formatLine(file, line, message));
}

bool assertsEnabled() {
    return g_assertsEnabled.load(std::memory_order_relaxed);
}

void setAssertsEnabled(bool enabled) {
    g_assertsEnabled.store(enabled);
}

void reportAssert(const char* file, int line, const char* expression, const SWCharString& message) {
    SWCharString text(u"Assertion failed: ");
    text += SWCharString::fromUtf8(expression ? expression : "");
    if (!message.isEmpty()) text += u" - " + message;
    const std::string formatted = formatLine(file, line, text);
    if (!writeToTrace(formatted)) writeAll(STDERR_FILENO, formatted);
}

}  // namespace vevid
