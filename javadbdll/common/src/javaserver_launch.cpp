#include "javaserver_launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "configtext.h"
#include "ovlov/logger_facade.h"
#include "ovlov/module_settings.h"
#include "vevid/environment.h"
#include "vevid/numbers.h"
#include "win32/crt.h"
#include "win32/file.h"

namespace javaserver {

namespace {

constexpr const WCHAR* kSuiteKey = u"Software\\Tolvane\\Suite 12.0\\Orvane Reports";
constexpr const WCHAR* kMainClass = u"com.tolvane.ovdb.javaserver.OVDB_JavaServerImpl";

SWCharString slashes(SWCharString text) {
    text.replace(u'\\', u'/');
    return text;
}

// On Windows the short form of a path has no blanks; here a path keeps them, so a path that
// holds one is quoted to stay one argument.
SWCharString quotedWhenBlank(const SWCharString& text) {
    if (text.find(u' ') == SWCharString::npos || text.find(u'"') != SWCharString::npos) return text;
    return u"\"" + text + u"\"";
}

// The logging folder: LOGGING_DIR, else the temporary folder, as a clean entry (quoted when
// it holds a blank, no trailing separator) with forward slashes.
SWCharString loggingFolder() {
    SWCharString folder = vevid::getEnvironmentVariable(u"LOGGING_DIR");
    if (folder.isEmpty()) {
        WCHAR temp[MAX_PATH + 1] = {};
        DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        if (n > 0 && n <= MAX_PATH) folder = SWCharString(temp, n);
    }
    // Too long for its argument: left whole, so that the start-up refuses it.
    if (folder.length() >= kArgumentBufferSize) return folder;
    // Written with backslashes first, so that a trailing separator of either kind goes.
    folder.replace(u'/', u'\\');
    std::vector<WCHAR> buffer(kArgumentBufferSize, 0);
    std::copy(folder.data(), folder.data() + folder.length(), buffer.begin());
    quoteClassPathEntries(buffer.data(), u';', static_cast<int>(kArgumentBufferSize));
    SWCharString clean = slashes(SWCharString(buffer.data()));
    if (clean.isEmpty() && !folder.isEmpty()) clean = u"/";  // the root keeps its separator
    return clean;
}

SWCharString classPathOf(const SWCharString& classPath) {
    SWCharString path = slashes(classPath);
    path.replace(u';', u':');
    return path;
}

}  // namespace

SWCharString JavaCommandLine::join() const {
    SWCharString line;
    for (const SWCharString& argument : arguments) {
        line += argument;
        line += u' ';
    }
    return line;
}

JavaCommandLine buildJavaCommandLine(const JavaServerSettings& settings) {
    JavaCommandLine cmd;
    auto add = [&cmd](SWCharString argument) {
        if (argument.length() >= kArgumentBufferSize) cmd.argumentTooLong = true;
        cmd.arguments.push_back(std::move(argument));
    };
    add(quotedWhenBlank(slashes(settingText(settings.javaExecutable))));

    WCHAR jvmOptions[kJvmOptionsBufferSize] = {};
    if (ReadRegistryString(kSuiteKey, nullptr, u"JVMOptions", jvmOptions, kJvmOptionsBufferSize)) {
        SWCharString options(jvmOptions);
        options.replace(u';', u' ');
        if (!options.isEmpty()) add(options);
    }
    add(u"-Xms" + settingText(settings.minHeap));
    add(u"-Xmx" + settingText(settings.maxHeap));
    SWCharString classPath = settingText(settings.classPath);
    if (!classPath.isEmpty()) {
        add(u"-classpath");
        add(classPathOf(classPath));
    }
    add(u"-DrefFile=" + quotedWhenBlank(slashes(settingText(settings.iorFilePath))));
    add(u"-DjavaServerTimeout=" + settingText(settings.serverTimeout));
    add(u"-DloggingLevel=" + vevid::intToText(LogGetLevel(), 10));
    add(u"-DloggingDir=" + loggingFolder());
    add(u"-DnumberOfThreads=" + settingText(settings.numberOfThreads));
    SWCharString port = settingText(settings.orbPort);
    if (!port.isEmpty()) add(u"-Dtolvane.enterprise.orb.port=" + port);
    SWCharString ssl = vevid::getEnvironmentVariable(u"TVX_SSL_JVMOPTIONS");
    if (!ssl.isEmpty()) add(ssl);
    add(kMainClass);
    return cmd;
}

std::string posixPath(const SWCharString& path) {
    return slashes(path).toUtf8();
}

bool isPrivateFolder(const SWCharString& folder) {
    if (folder.isEmpty()) return false;
    struct stat st {};
    if (::stat(posixPath(folder).c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int openIorFile(const SWCharString& path) {
    int fd = _wopen(path.c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        _close(fd);
        return -1;
    }
    return fd;
}

long readIorText(int fd, char (&buffer)[kIorBufferSize]) {
    std::size_t total = 0;
    while (total < kIorBufferSize) {
        int n = _read(fd, buffer + total, static_cast<unsigned>(kIorBufferSize - total));
        if (n < 0) {
            if (errno == EINTR) continue;
            buffer[0] = 0;
            return -1;
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    if (total >= kIorBufferSize) {  // no room for the terminator: more than a reference
        buffer[0] = 0;
        return -1;
    }
    buffer[total] = 0;
    return static_cast<long>(total);
}

std::vector<SWCharString> matchingFiles(const SWCharString& folder, const SWCharString& pattern) {
    std::vector<SWCharString> names;
    _wfinddata64i32_t data{};
    SWCharString spec = folder + pattern;
    std::intptr_t handle = _wfindfirst64i32(spec.c_str(), &data);
    if (handle == -1) return names;
    do {
        if (!(data.attrib & _A_SUBDIR)) names.emplace_back(data.name);
    } while (_wfindnext64i32(handle, &data) == 0);
    _findclose(handle);
    return names;
}

}  // namespace javaserver
