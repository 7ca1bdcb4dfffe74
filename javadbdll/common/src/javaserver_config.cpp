#include "javaserver_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ovlov/logger_facade.h"
#include "vevid/environment.h"
#include "vevid/file_system.h"
#include "vevid/numbers.h"
#include "vevid/registry.h"
#include "win32/file.h"
#include "win32/process.h"
#include "xmlconfig.h"

namespace {

// Each configured value is worked on in a buffer of this many characters and a terminator.
constexpr int kValueSize = 4000;
constexpr int kSettingsTraceLevel = 20;
constexpr int kMissingVariableTraceLevel = 10;

constexpr const WCHAR* kSection = u"DataDriverCommon";
constexpr const WCHAR* kJavaBeansSection = u"JavaBeans";
constexpr const WCHAR* kOpenMark = u"${";
constexpr const WCHAR* kCloseMark = u"}";
constexpr WCHAR kListSeparator = u';';

constexpr const WCHAR* kDefaultJava = u"java";
constexpr const WCHAR* kDefaultThreads = u"100";
constexpr const WCHAR* kDefaultServerTimeout = u"1800";
constexpr const WCHAR* kMinimumServerTimeout = u"60";
constexpr const WCHAR* kDefaultMinHeap = u"32000000";
constexpr const WCHAR* kDefaultMaxHeap = u"64000000";
constexpr std::int32_t kMinimumMinHeap = 32000000;
constexpr std::int32_t kDefaultMaxHeapNumber = 64000000;
constexpr std::int32_t kDefaultStartupTimeout = 30;
constexpr std::int32_t kLongestStartupTimeout = 600;

class WorkBuffer {
public:
    explicit WorkBuffer(const SWCharString& text) {
        const std::size_t count = std::min(text.length(), static_cast<std::size_t>(kValueSize));
        std::memcpy(m_chars, text.data(), count * sizeof(WCHAR));
        m_chars[count] = u'\0';
    }
    WCHAR* data() { return m_chars; }
    SWCharString text() const { return SWCharString(m_chars); }

private:
    WCHAR m_chars[kValueSize + 1];
};

void traceSetting(int line, const WCHAR* label, const SettingText& member) {
    if (!LogIsEnabled(kSettingsTraceLevel)) return;
    // Settings are paths and numbers, yet a value may be pasted from an option list: what
    // looks like a secret option is masked before the trace.
    const SWCharString message = SWCharString(label) + maskSecretOptions(settingText(member));
    LogTrace(kJavaServerSource, line, message.c_str(), kSettingsTraceLevel);
}

// The system's temporary folder as it reports it, or the empty text when it reports none
// that fits.
SWCharString systemTempDirectory() {
    WCHAR folder[kValueSize + 1] = {};
    const DWORD length = GetTempPathW(kValueSize + 1, folder);
    if (length == 0 || length > kValueSize) return SWCharString();
    return SWCharString(folder, length);
}

SWCharString processIdText() {
    return vevid::uintToText(GetCurrentProcessId());
}

bool endsWithSeparator(const SWCharString& path) {
    return path.endsWith(u"\\") || path.endsWith(u"/");
}

SWCharString withoutTrailingSeparator(SWCharString path) {
    if (endsWithSeparator(path)) path.truncate(path.length() - 1);
    return path;
}

// A find-first on the path itself.
bool pathFound(const SWCharString& path) {
    if (path.isEmpty()) return false;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

// The "Shared" settings' CommonFiles folder of the machine; empty when the key or the value
// is missing.
SWCharString sharedCommonFiles() {
    const CompanyRegistry shared(u"Shared", false);
    if (!shared.exists()) return SWCharString();
    return shared.getString(u"CommonFiles");
}

SWCharString withBackslash(const SWCharString& folder) {
    return folder.endsWith(u"\\") ? folder : folder + u"\\";
}

}  // namespace

SWCharString privateIorDirectory() {
    SWCharString base = systemTempDirectory();
    if (base.isEmpty()) return SWCharString();
    if (!endsWithSeparator(base)) base += u'/';
    const uid_t user = geteuid();
    const SWCharString folder =
        base + u"ovlov-" + vevid::uintToText(static_cast<std::uint32_t>(user));
    SWCharString nativeText = folder;
    nativeText.replace(u'\\', u'/');
    const std::string native = nativeText.toUtf8();

    if (mkdir(native.c_str(), 0700) != 0 && errno != EEXIST) return SWCharString();
    // Checked through a descriptor of the folder itself, so that a link put in its place
    // between the steps is refused rather than followed.
    const int fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return SWCharString();
    struct stat st;
    bool usable = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user;
    if (usable && (st.st_mode & 077) != 0) usable = fchmod(fd, 0700) == 0;
    close(fd);
    return usable ? folder + u"/" : SWCharString();
}

void JavaServerSettings::readConfiguration(const WCHAR* /*moduleFileName*/) {
    bool loaded = false;
    try {
        XmlConfigReader reader{SWCharString()};
        loaded = reader.load();
        if (loaded) {
            // 1. The Java runtime: in the configured folder, else found along the PATH.
            {
                WorkBuffer work(getConfigValue(reader, kSection, u"JavaDir", SWCharString()));
                expandEnvironmentVariables(work.data(), kOpenMark, kCloseMark, kValueSize);
                toShortPath(work.data(), kValueSize);
                const SWCharString folder = work.text();
                setSettingText(javaExecutable, folder.isEmpty() ? SWCharString(kDefaultJava)
                                                                : folder + u"/" + kDefaultJava);
                traceSetting(__LINE__, u"XML config file - JavaDir = ", javaExecutable);
            }

            // 2. The class path, with the external XML jar moved ahead of the host's class
            // path and the JavaBeans part behind.
            {
                const SWCharString merged = mergeClassPathEntry(
                    getConfigValue(reader, kSection, u"Classpath", SWCharString()),
                    u"OVDBXMLExternal.jar", kListSeparator, kClassPathToken);
                const SWCharString beans = getConfigValue(reader, kJavaBeansSection,
                                                          u"JavaBeansClassPath", SWCharString());
                WorkBuffer work(merged + kListSeparator + beans);
                expandEnvironmentVariables(work.data(), kOpenMark, kCloseMark, kValueSize);
                quoteClassPathEntries(work.data(), kListSeparator, kValueSize);
                const SWCharString list = work.text();
                if (!list.isEmpty()) setSettingText(classPath, list);
                traceSetting(__LINE__, u"XML config file - CLASSPATH = ", classPath);
            }

            // 3. The IOR file.
            {
                WorkBuffer work(
                    getConfigValue(reader, kSection, u"IORFileLocation", SWCharString()));
                expandEnvironmentVariables(work.data(), kOpenMark, kCloseMark, kValueSize);
                toShortPath(work.data(), kValueSize);
                SWCharString folder = work.text();
                if (folder.isEmpty()) folder = privateIorDirectory();
                folder = withoutTrailingSeparator(folder);
                if (!pathFound(folder)) {
                    folder = withoutTrailingSeparator(privateIorDirectory());
                    if (!pathFound(folder)) folder = u"C:";
                }
                setSettingText(iorFilePath, folder + u"\\" + processIdText() + u".IOR");
                traceSetting(__LINE__, u"XML config file - IORFileLocation = ", iorFilePath);
            }

            // 4. Threads of the server.
            getNumericConfigValue(reader, kSection, u"NumberOfThreads", kDefaultThreads, 0,
                                  numberOfThreads);
            traceSetting(__LINE__, u"XML config file - NumberOfThreads = ", numberOfThreads);

            // 5. The ORB port, only when one is configured.
            {
                const SWCharString port =
                    getConfigValue(reader, kSection, u"TVXOrbPort", SWCharString());
                if (!port.isEmpty()) {
                    setSettingText(orbPort, port);
                    traceSetting(__LINE__, u"XML config file - TVX Orb Port = ", orbPort);
                }
            }

            // 6. The server's idle time-out: at least a minute, 0 meaning the default.
            {
                const SWCharString value =
                    getConfigValue(reader, kSection, u"JavaServerTimeout", kDefaultServerTimeout);
                const std::int32_t seconds = configNumber(value);
                setSettingText(serverTimeout, seconds == 0    ? SWCharString(kDefaultServerTimeout)
                                              : seconds <= 60 ? SWCharString(kMinimumServerTimeout)
                                                              : value);
            }

            // 7. and 8. Heap limits: the maximum never below the minimum.
            getNumericConfigValue(reader, kSection, u"JVMMinHeap", kDefaultMinHeap, kMinimumMinHeap,
                                  minHeap);
            {
                const SWCharString value =
                    getConfigValue(reader, kSection, u"JVMMaxHeap", kDefaultMaxHeap);
                const std::int32_t minimum = configNumber(settingText(minHeap));
                if (configNumber(value) > minimum)
                    setSettingText(maxHeap, value);
                else if (kDefaultMaxHeapNumber > minimum)
                    setSettingText(maxHeap, kDefaultMaxHeap);
                else
                    setSettingText(maxHeap, settingText(minHeap));
            }

            // 9. The wait for the IOR file.
            {
                const std::int32_t seconds = configNumber(
                    getConfigValue(reader, kSection, u"JavaServerStartupTimeout", u"30"));
                startupTimeout = seconds >= 1 && seconds <= kLongestStartupTimeout
                                     ? seconds
                                     : kDefaultStartupTimeout;
            }
        }
    } catch (...) {
        // Only running out of memory gets here; the defaults still give a usable start-up.
        loaded = false;
    }
    if (!loaded) setDefaultConfiguration();
}

void JavaServerSettings::setDefaultConfiguration() {
    try {
        // 1. The IOR file. The separator is not collapsed: the folder already ends in one.
        {
            SWCharString folder = privateIorDirectory();
            if (folder.isEmpty()) folder = u"C:";
            setSettingText(iorFilePath, folder + u"\\" + processIdText() + u".IOR");
        }

        // 2. The java folder: beside the configuration file, else in the shared files.
        SWCharString javaFolder;
        const SWCharString configFile = vevid::getEnvironmentVariable(u"OVConfig11");
        if (!configFile.isEmpty()) {
            javaFolder = vevid::parentDirectory(configFile);
        } else {
            LogTrace(kJavaServerSource, __LINE__,
                     u"The environment variable OVConfig11 is not defined",
                     kMissingVariableTraceLevel);
            const SWCharString commonFiles = sharedCommonFiles();
            if (!commonFiles.isEmpty()) javaFolder = withBackslash(commonFiles) + u"java";
        }

        // 3. The server's own jars.
        {
            SWCharString list;
            if (!javaFolder.isEmpty()) {
                const SWCharString lib = withBackslash(javaFolder) + u"lib\\";
                for (const WCHAR* jar :
                     {u"ovlovexternal.jar", u"OVDBJavaServerCommon.jar", u"OVDBJavaServer.jar",
                      u"OVDBJDBCServer.jar", u"OVDBXMLServer.jar", u"OVDBJavabeansServer.jar",
                      u"external\\OVDBXMLExternal.jar"}) {
                    if (!list.isEmpty()) list += kListSeparator;
                    list += lib + jar;
                }
            }
            WorkBuffer work(list);
            quoteClassPathEntries(work.data(), kListSeparator, kValueSize);
            setSettingText(classPath, work.text());
        }

        // 4. Fixed values.
        setSettingText(javaExecutable, kDefaultJava);
        setSettingText(serverTimeout, kDefaultServerTimeout);
        setSettingText(numberOfThreads, kDefaultThreads);
        setSettingText(maxHeap, kDefaultMaxHeap);
        setSettingText(minHeap, kDefaultMinHeap);
        startupTimeout = kDefaultStartupTimeout;
    } catch (...) {
        // Out of memory: keep what could be set; the start-up then fails on its own.
        startupTimeout = kDefaultStartupTimeout;
    }
}
