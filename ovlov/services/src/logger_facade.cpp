#include "ovlov/logger_facade.h"

#include <sched.h>

#include <string_view>

#include "win32/module.h"
#include "win32/registry.h"
#include "win32/sync.h"

namespace {

// A critical section with one flag that says whether it is held. Leave does nothing unless
// the flag is set, so one flag stands for the whole lock: a thread that entered twice still
// holds it after two leaves. The facade never enters it twice.
class SimpleCriticalSection {
public:
    SimpleCriticalSection();
    ~SimpleCriticalSection();
    SimpleCriticalSection(const SimpleCriticalSection&) = delete;
    SimpleCriticalSection& operator=(const SimpleCriticalSection&) = delete;

    void Enter();
    void Leave();

private:
    CRITICAL_SECTION m_section;
    bool m_locked = false;
};

class SimpleCriticalSectionGuard {
public:
    explicit SimpleCriticalSectionGuard(SimpleCriticalSection& section) : m_section(section) {
        m_section.Enter();
    }
    ~SimpleCriticalSectionGuard() { m_section.Leave(); }
    SimpleCriticalSectionGuard(const SimpleCriticalSectionGuard&) = delete;
    SimpleCriticalSectionGuard& operator=(const SimpleCriticalSectionGuard&) = delete;

private:
    SimpleCriticalSection& m_section;
};

constexpr const WCHAR* kCommonFilesKey = u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\";
constexpr const WCHAR* kCommonFilesValue = u"CommonFiles";
constexpr const WCHAR* kLoggerLibrary = u"radudovo.dll";
constexpr int kMaxTraceLevel = 20;

// The library's entry points, in the order they are looked up; null when missing.
struct LoggerEntryPoints {
    PFN_InitializeLogger InitializeLogger = nullptr;
    PFN_AssertToLogfile AssertToLogfile = nullptr;
    PFN_RuntimeInfoToLogfile RuntimeInfoToLogfile = nullptr;
    PFN_RuntimeInfoToLogfileA RuntimeInfoToLogfileA = nullptr;
    PFN_RuntimeInfoToLogfileBinary RuntimeInfoToLogfileBinary = nullptr;
    PFN_RuntimeInfoToLogfileArglist RuntimeInfoToLogfileArglist = nullptr;
    PFN_GetLoggingLevel GetLoggingLevel = nullptr;
    PFN_SetLoggingLevel SetLoggingLevel = nullptr;
};

std::atomic<bool> g_loggerLoaded{false};
std::atomic<bool> g_loggerLoadFailed{false};
HMODULE g_loggerModule = nullptr;
// Written only while g_loggerLoaded is false and no call is in flight; read only after
// g_loggerLoaded was seen set.
LoggerEntryPoints g_loggerEntryPoints;
SimpleCriticalSection g_loggerLock;

// Calls that may be inside the library right now. The entry points take no lock; instead
// unloading clears g_loggerLoaded and then waits for this count to drop, so that a trace
// on another thread never runs into an unloaded library.
std::atomic<int> g_callsInFlight{0};

class CallScope {
public:
    CallScope() { g_callsInFlight.fetch_add(1); }
    ~CallScope() { g_callsInFlight.fetch_sub(1); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

bool isActive() {
    return g_loggerLoaded.load() && !g_loggerLoadFailed.load();
}

// Inside a CallScope, with the facade active.
int effectiveLevel() {
    const PFN_GetLoggingLevel get = g_loggerEntryPoints.GetLoggingLevel;
    const int level = get ? get() : 0;
    return level > kMaxTraceLevel ? kMaxTraceLevel : level;
}

bool passes(int level) {
    return isActive() && level <= effectiveLevel();
}

// With g_loggerLock held.
void releaseLibrary() {
    g_loggerLoaded.store(false);
    while (g_callsInFlight.load() != 0) sched_yield();
    if (g_loggerModule) FreeLibrary(g_loggerModule);
    g_loggerModule = nullptr;
    g_loggerEntryPoints = LoggerEntryPoints();
}

// The folder of the logger library, ending with a path separator; false when the setting is
// missing, not text, or does not fit a path.
bool readCommonFiles(WCHAR (&folder)[MAX_PATH]) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCommonFilesKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    DWORD size = sizeof(folder);
    const LONG rc = RegQueryValueExW(key, kCommonFilesValue, nullptr, &type,
                                     reinterpret_cast<BYTE*>(folder), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // The stored text need not end with a terminator; it must leave room for one.
    std::size_t length = size / sizeof(WCHAR);
    while (length > 0 && folder[length - 1] == u'\0') --length;
    if (length >= MAX_PATH) return false;
    folder[length] = u'\0';
    return true;
}

template <class Pfn>
void lookUp(HMODULE module, const char* name, Pfn& entry) {
    entry = reinterpret_cast<Pfn>(GetProcAddress(module, name));
}

}  // namespace

std::atomic<bool> g_assertsEnabled{false};

SimpleCriticalSection::SimpleCriticalSection() {
    InitializeCriticalSection(&m_section);
}

SimpleCriticalSection::~SimpleCriticalSection() {
    Leave();
    DeleteCriticalSection(&m_section);
}

void SimpleCriticalSection::Enter() {
    EnterCriticalSection(&m_section);
    m_locked = true;
}

void SimpleCriticalSection::Leave() {
    if (!m_locked) return;
    m_locked = false;
    LeaveCriticalSection(&m_section);
}

void LoadLogger(int level, int option) {
    auto settled = [] { return g_loggerLoaded.load() || g_loggerLoadFailed.load(); };
    if (level < 0 && settled()) return;
    SimpleCriticalSectionGuard guard(g_loggerLock);
    if (level < 0 && settled()) return;
    // A repeated load replaces the library held so far instead of leaking its reference.
    if (g_loggerModule) releaseLibrary();

    WCHAR folder[MAX_PATH] = {};
    WCHAR fileName[MAX_PATH] = {};
    bool named = false;
    if (readCommonFiles(folder)) {
        const std::u16string_view dir(folder);
        const std::u16string_view file(kLoggerLibrary);
        if (dir.size() + file.size() < MAX_PATH) {
            dir.copy(fileName, dir.size());
            file.copy(fileName + dir.size(), file.size());
            fileName[dir.size() + file.size()] = u'\0';
            named = true;
        }
    }

    HMODULE module = named ? LoadLibraryW(fileName) : nullptr;
    LoggerEntryPoints entries;
    if (module) {
        lookUp(module, "InitializeLogger", entries.InitializeLogger);
        lookUp(module, "AssertToLogfile", entries.AssertToLogfile);
        lookUp(module, "RuntimeInfoToLogfile", entries.RuntimeInfoToLogfile);
        lookUp(module, "RuntimeInfoToLogfileA", entries.RuntimeInfoToLogfileA);
        lookUp(module, "RuntimeInfoToLogfileBinary", entries.RuntimeInfoToLogfileBinary);
        lookUp(module, "RuntimeInfoToLogfileArglist", entries.RuntimeInfoToLogfileArglist);
        lookUp(module, "GetLoggingLevel", entries.GetLoggingLevel);
        lookUp(module, "SetLoggingLevel", entries.SetLoggingLevel);
    }

    if (module && entries.InitializeLogger) {
        bool assertsEnabled = false;
        entries.InitializeLogger(&assertsEnabled, level, option);
        g_assertsEnabled.store(assertsEnabled);
        g_loggerModule = module;
        g_loggerEntryPoints = entries;
        g_loggerLoaded.store(true);
        return;
    }
    // A library that cannot be initialised is never called: let it go at once.
    if (module) FreeLibrary(module);
    g_loggerLoadFailed.store(true);
}

void UnloadLogger() {
    if (!isActive()) return;
    SimpleCriticalSectionGuard guard(g_loggerLock);
    if (!isActive()) return;
    releaseLibrary();
}

void LogAssert(const char* sourceFile, int line, const char* expression) {
    CallScope scope;
    if (!isActive()) return;
    if (const PFN_AssertToLogfile entry = g_loggerEntryPoints.AssertToLogfile)
        entry(sourceFile, line, expression);
}

void LogTrace(const char* sourceFile, int line, const WCHAR* message, int level) {
    CallScope scope;
    if (!passes(level)) return;
    if (const PFN_RuntimeInfoToLogfile entry = g_loggerEntryPoints.RuntimeInfoToLogfile)
        entry(sourceFile, line, message, level);
}

void LogTraceA(const char* sourceFile, int line, const char* message, int level) {
    CallScope scope;
    if (!passes(level)) return;
    if (const PFN_RuntimeInfoToLogfileA entry = g_loggerEntryPoints.RuntimeInfoToLogfileA)
        entry(sourceFile, line, message, level);
}

void LogTraceBinary(const char* sourceFile, int line, const void* data, std::size_t size,
                    int level) {
    CallScope scope;
    if (!passes(level)) return;
    if (const PFN_RuntimeInfoToLogfileBinary entry = g_loggerEntryPoints.RuntimeInfoToLogfileBinary)
        entry(sourceFile, line, data, size, level);
}

void LogTraceArglist(const char* sourceFile, int line, const char* format, int level,
                     va_list args) {
    CallScope scope;
    if (!passes(level)) return;
    if (const PFN_RuntimeInfoToLogfileArglist entry =
            g_loggerEntryPoints.RuntimeInfoToLogfileArglist)
        entry(sourceFile, line, format, level, args);
}

void LogTraceFormat(const char* sourceFile, int line, const char* format, int level, ...) {
    va_list args;
    va_start(args, level);
    LogTraceArglist(sourceFile, line, format, level, args);
    va_end(args);
}

int LogGetLevel() {
    CallScope scope;
    return isActive() ? effectiveLevel() : 0;
}

bool LogIsActive() {
    return isActive();
}

bool LogIsEnabled(int level) {
    CallScope scope;
    return passes(level);
}
