#include "javaserver.h"

#include <new>

#include "ior_text.h"
#include "javaserver_launch.h"
#include "javaserver_util.h"
#include "orb/failure.h"
#include "orb/oci_config.h"
#include "orb/orb.h"
#include "orb/wide_text.h"
#include "ovlov/logger_facade.h"
#include "vevid/file_lock.h"
#include "vevid/param_line_args.h"
#include "win32/crt.h"

std::atomic<CJavaServer*> g_javaServerSingleton{nullptr};
CS_Wrapper g_javaServerLock;
JTCInitialize* g_jtcInitialize = nullptr;

namespace {

using javaserver::kIorBufferSize;

constexpr int kFailureLevel = 1;
constexpr int kCommandLineLevel = 20;
constexpr int kMaxLockFileRetries = 20;
constexpr int kConnectAttempts = 20;
constexpr DWORD kPauseMs = 1000;
constexpr const char* kOrbVersion = "4.2";
constexpr int kClientProcess = 1;
constexpr int kOrbThreaded = 2;
constexpr int kBoaThreadPool = 4;

void defaultPause(DWORD milliseconds) {
    Sleep(milliseconds);
}

std::atomic<JavaServerPause> g_pause{&defaultPause};

void pauseOneStep() {
    g_pause.load()(kPauseMs);
}

void trace(int line, const SWCharString& message, int level) {
    LogTrace(kJavaServerSource, line, message.c_str(), level);
}

// A failure of the ORB that does not mean a lost server: reported with its reason.
void traceFailure(int line, const SWCharString& message, const CORBA::Exception& e) {
    trace(line, message + orb::reasonText(e), kFailureLevel);
}

SWCharString processIdText() {
    WCHAR buffer[8] = {};  // 7 digits and the terminator: process ids here stay below 2^22
    return SWCharString(intToWideString(static_cast<int>(GetCurrentProcessId()), buffer, 10));
}

SWCharString iorFolder(const JavaServerSettings& settings) {
    SWCharString path = settingText(settings.iorFilePath);
    return getDirectory(path);
}

void removeFile(const SWCharString& path) {
    _wremove(path.c_str());
}

enum class IorRead {
    Missing,     // no file, or one that is not to be trusted
    Empty,       // of length 0
    Unreadable,  // its length unknown, or longer than a reference can be
    Read,
};

// Reads the reference text of an IOR file and closes it again. A file that is empty or
// cannot be read is removed.
IorRead readIorFile(const SWCharString& path, char (&ior)[kIorBufferSize]) {
    const int fd = javaserver::openIorFile(path);
    if (fd < 0) return IorRead::Missing;
    const LONG length = _filelength(fd);
    const bool read = length > 0 && javaserver::readIorText(fd, ior) >= 0;
    _close(fd);
    if (read) return IorRead::Read;
    removeFile(path);
    return length == 0 ? IorRead::Empty : IorRead::Unreadable;
}

using javaserver::referenceOfText;

// ping, then initSession: true when the session was set up.
bool pingAndInitSession(KTI_KTIjavaserver_JavaServer_ptr server, const WCHAR* implementationClass,
                        const WCHAR* servantName, bool* pinged = nullptr) {
    server->ping();
    if (pinged) *pinged = true;
    KTI_KTIjavaserver_JavaServerErrorInfo_var err;
    server->initSession(orb::toWString(implementationClass).in(), orb::toWString(servantName).in(),
                        err.out());
    return err->errCode == KTI::KTIjavaserver::JavaServerErr_NoError;
}

}  // namespace

CORBA::Object_ptr javaserver::referenceOfText(CORBA::ORB_ptr orb, const char* text) {
    // Only a well-formed reference reaches the ORB: its reader loses the memory of one it
    // cannot decode, and takes other kinds of address as well.
    if (CORBA::is_nil(orb) || !isIorText(text)) return CORBA::Object::_nil();
    try {
        return orb->string_to_object(text);
    } catch (const CORBA::SystemException&) {
        return CORBA::Object::_nil();
    }
}

// VKQRegistry

VKQRegistry::VKQRegistry(const SWCharString& subKey) : CompanyRegistry(u"VKQ", true) {
    if (!subKey.isEmpty()) appendKey(subKey);
}

VKQRegistry::~VKQRegistry() = default;

// OrbReference

void OrbReference::reset(CORBA::ORB_ptr orb) {
    CORBA::ORB_ptr old = m_orb;
    m_orb = orb;
    if (!CORBA::is_nil(old)) orb::OBRelease(old);
}

// Free functions

void initializeThreadLibrary() {
    if (!g_jtcInitialize) g_jtcInitialize = new (std::nothrow) JTCInitialize;
}

void setJavaServerPause(JavaServerPause pause) {
    g_pause.store(pause ? pause : &defaultPause);
}

// CJavaServer

CJavaServer::CJavaServer() {
    initializeThreadLibrary();
}

CJavaServer::~CJavaServer() {
    {
        JTCAdoptCurrentThread adopt;
        if (orb) {
            if (g_assertsEnabled && orb::orbReferenceCount() != 1)
                LogAssert(kJavaServerSource, __LINE__, "ref_count==1");
            orb.reset();
        }
    }
    delete g_jtcInitialize;
    g_jtcInitialize = nullptr;
}

CJavaServer* CJavaServer::getJavaServer() {
    CJavaServer* instance = g_javaServerSingleton.load();
    if (instance) return instance;
    CS_Lock lock(g_javaServerLock);
    instance = g_javaServerSingleton.load();
    if (!instance) {
        instance = new (std::nothrow) CJavaServer;
        g_javaServerSingleton.store(instance);
    }
    return instance;
}

void CJavaServer::releaseORB() {
    orb.reset();
}

void CJavaServer::closeProcessHandles() {
    if (processInfo.hProcess) {
        CloseHandle(processInfo.hProcess);
        if (processInfo.hThread) CloseHandle(processInfo.hThread);
    }
    processInfo = PROCESS_INFORMATION{};
}

void CJavaServer::forgetServer() {
    if (settings.iorFilePath) removeFile(settingText(settings.iorFilePath));
}

bool CJavaServer::releaseProcess() {
    closeProcessHandles();
    delete g_javaServerSingleton.exchange(nullptr);
    return true;
}

void CJavaServer::startOrb() {
    try {
        CParamLineArgs args;
        VKQRegistry registry{SWCharString()};
        int argc = 0;
        char** argv = nullptr;
        orb::OBProperties::init(argc, argv, true);
        OCI_Config::Initialize_BeforeORBInit(args, registry, kClientProcess);
        orb.reset(orb::CORBA_ORB_init(argc, argv, "", kOrbVersion));
        OCI_Config::Initialize_BeforeBOAInit(args, registry);
        PortableServer::POA_var boa = orb::BOA_init(orb.get(), argc, argv, "");
        orb::ORB_conc_model(orb.get(), kOrbThreaded);
        orb::BOA_conc_model(boa.in(), kBoaThreadPool);
        OCI_Config::Initialize_AfterORBBOAInit(args, registry, orb.get(), boa.in());
    } catch (const CORBA::Exception& e) {
        // The start-up goes on with the ORB it has; without one it fails (startLocked).
        traceFailure(__LINE__, u"Failed to start the ORB - ", e);
    }
}

int CJavaServer::startJavaServer(KTI_KTIjavaserver_JavaServer_var* server,
                                 const WCHAR* implementationClass, const WCHAR* servantName,
                                 const WCHAR* moduleFileName) {
    startOrb();
    CS_Lock lock(g_javaServerLock);
    if (!server) return 0;
    implementationClass = implementationClass ? implementationClass : u"";
    servantName = servantName ? servantName : u"";
    moduleFileName = moduleFileName ? moduleFileName : u"";
    // While another start-up holds the lock file, the whole road is tried again, one pause
    // apart, the ORB start-up included.
    for (int retries = 0;; ++retries) {
        const StartResult result =
            startLocked(server, implementationClass, servantName, moduleFileName);
        if (result != StartResult::LockFileHeld) return result == StartResult::Connected ? 1 : 0;
        if (retries == kMaxLockFileRetries) return 0;
        pauseOneStep();
        startOrb();
    }
}

bool CJavaServer::ensurePrivateIorFolder() {
    const SWCharString folder = iorFolder(settings);
    if (javaserver::isPrivateFolder(folder)) return true;
    // Another user could plant a reference there and receive what the data source sends.
    const SWCharString own = privateIorDirectory();
    if (own.isEmpty()) {
        trace(__LINE__, u"Failed to start java server - no private folder for the IOR file.",
              kFailureLevel);
        return false;
    }
    trace(__LINE__,
          u"The IOR folder " + folder + u" is not private to the user; using " + own + u" instead.",
          kFailureLevel);
    setSettingText(settings.iorFilePath, own + processIdText() + u".IOR");
    return true;
}

CJavaServer::StartResult CJavaServer::startLocked(KTI_KTIjavaserver_JavaServer_var* server,
                                                  const WCHAR* implementationClass,
                                                  const WCHAR* servantName,
                                                  const WCHAR* moduleFileName) {
    // Without an ORB no server can be reached: none is launched (the reason is traced).
    if (!orb) return StartResult::Failed;
    settings.readConfiguration(moduleFileName);
    if (!ensurePrivateIorFolder()) return StartResult::Failed;
    probeStaleIorFiles(implementationClass, servantName);
    removeLockFiles();

    const javaserver::JavaCommandLine command = javaserver::buildJavaCommandLine(settings);
    const long long limitMs = static_cast<long long>(settings.startupTimeout) * 1000;

    switch (reuse(server, implementationClass, servantName)) {
        case ReuseResult::Connected:
            return StartResult::Connected;
        case ReuseResult::Failed:
            return StartResult::Failed;
        case ReuseResult::Launch:
            break;
    }

    // Launch.
    const SWCharString iorPath = settingText(settings.iorFilePath);
    removeFile(iorPath);
    const SWCharString lockPath =
        iorFolder(settings) + u"ovdb_javaserver_" + processIdText() + u".lck";
    SFileLock fileLock(lockPath, SFileLock::kExclusive, SFileLock::kNoWait, true);
    if (!fileLock.lock()) return StartResult::LockFileHeld;

    if (command.argumentTooLong) {
        trace(__LINE__, u"Failed to start java server - command line argument too long.",
              kFailureLevel);
        return StartResult::Failed;
    }
    const SWCharString commandLine = command.join();
    trace(__LINE__, u"Command Line: " + maskSecretOptions(commandLine), kCommandLineLevel);
    WCHAR* modifiable = nullptr;
    if (!copyToNewWideString(commandLine, &modifiable)) return StartResult::Failed;

    closeProcessHandles();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    const BOOL created = CreateProcessW(nullptr, modifiable, nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &processInfo);
    freeWideString(modifiable);
    if (!created) {
        processInfo = PROCESS_INFORMATION{};
        trace(__LINE__, u"Failed to create java process", kFailureLevel);
        return StartResult::Failed;
    }

    // Wait for the IOR file.
    char ior[kIorBufferSize] = {};
    IorRead read = IorRead::Missing;
    for (long long waitedMs = 0; limitMs > 0 && read == IorRead::Missing && waitedMs < limitMs;
         waitedMs += kPauseMs) {
        pauseOneStep();
        read = readIorFile(iorPath, ior);
    }
    switch (read) {
        case IorRead::Missing:
            trace(__LINE__, u"Failed to start java server - cannot locate IOR file.",
                  kFailureLevel);
            return StartResult::Failed;
        case IorRead::Empty:
            trace(__LINE__, u"Failed to start java server - invalid IOR file.", kFailureLevel);
            return StartResult::Failed;
        case IorRead::Unreadable:
            trace(__LINE__, u"Failed to start java server - unable to read IOR file.",
                  kFailureLevel);
            return StartResult::Failed;
        case IorRead::Read:
            break;
    }
    return connect(server, ior, implementationClass, servantName);
}

CJavaServer::ReuseResult CJavaServer::reuse(KTI_KTIjavaserver_JavaServer_var* server,
                                            const WCHAR* implementationClass,
                                            const WCHAR* servantName) {
    char ior[kIorBufferSize] = {};
    if (readIorFile(settingText(settings.iorFilePath), ior) != IorRead::Read)
        return ReuseResult::Launch;
    try {
        CORBA::Object_var object = referenceOfText(orb.get(), ior);
        if (CORBA::is_nil(object)) return ReuseResult::Launch;
        *server = KTI_KTIjavaserver_JavaServer::_narrow(object);
        if (CORBA::is_nil(*server)) return ReuseResult::Launch;
        return pingAndInitSession(server->in(), implementationClass, servantName)
                   ? ReuseResult::Connected
                   : ReuseResult::Failed;
    } catch (const CORBA::Exception& e) {
        if (orb::isCommunicationFailure(e)) return ReuseResult::Launch;  // the server is gone
        traceFailure(__LINE__, u"Failed to start java server - ", e);
        return ReuseResult::Failed;
    }
}

CJavaServer::StartResult CJavaServer::connect(KTI_KTIjavaserver_JavaServer_var* server,
                                              const char* ior, const WCHAR* implementationClass,
                                              const WCHAR* servantName) {
    bool pinged = false;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        try {
            CORBA::Object_var object = referenceOfText(orb.get(), ior);
            if (!CORBA::is_nil(object)) {
                *server = KTI_KTIjavaserver_JavaServer::_narrow(object);
                if (!CORBA::is_nil(*server) &&
                    pingAndInitSession(server->in(), implementationClass, servantName, &pinged))
                    return StartResult::Connected;
            }
        } catch (const CORBA::Exception& e) {
            if (!orb::isCommunicationFailure(e)) {
                traceFailure(__LINE__, u"Failed to start java server - ", e);
                return StartResult::Failed;
            }
            // Not reached yet, or lost: a failed attempt.
        }
        pauseOneStep();
    }
    if (pinged) return StartResult::Failed;
    removeFile(settingText(settings.iorFilePath));
    trace(__LINE__, u"Failed to create Java process", kFailureLevel);
    return StartResult::Failed;
}

void CJavaServer::probeStaleIorFiles(const WCHAR* implementationClass, const WCHAR* servantName) {
    if (!orb) return;
    const SWCharString folder = iorFolder(settings);
    for (const SWCharString& name : javaserver::matchingFiles(folder, u"*.ior")) {
        const SWCharString path = folder + name;
        char ior[kIorBufferSize] = {};
        if (readIorFile(path, ior) != IorRead::Read) continue;  // removed when empty or unreadable
        try {
            CORBA::Object_var object = referenceOfText(orb.get(), ior);
            if (CORBA::is_nil(object)) {
                removeFile(path);  // not a reference: as one whose server is gone
                continue;
            }
            KTI_KTIjavaserver_JavaServer_var proxy = KTI_KTIjavaserver_JavaServer::_narrow(object);
            if (!CORBA::is_nil(proxy))
                pingAndInitSession(proxy.in(), implementationClass, servantName);
        } catch (const CORBA::Exception& e) {
            if (orb::isCommunicationFailure(e))
                removeFile(path);  // its server is gone
            else                   // its server answered: the file stays
                traceFailure(__LINE__, u"The java server of " + path + u" failed - ", e);
        }
    }
}

void CJavaServer::removeLockFiles() {
    const SWCharString folder = iorFolder(settings);
    for (const SWCharString& name : javaserver::matchingFiles(folder, u"*.lck"))
        vevid::removeFileIfUnlocked(folder + name);
}
