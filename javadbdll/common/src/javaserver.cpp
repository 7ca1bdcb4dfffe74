#include "javaserver.h"

#include <algorithm>
#include <memory>
#include <new>
#include <xercesc/dom/DOM.hpp>

#include "javaserver_launch.h"
#include "orb/oci_config.h"
#include "orb/orb.h"
#include "orb/wide_text.h"
#include "ovlov/logger_facade.h"
#include "vevid/file_lock.h"
#include "vevid/file_system.h"
#include "vevid/numbers.h"
#include "vevid/param_line_args.h"
#include "win32/crt.h"
#include "xmlconfig.h"

std::atomic<CJavaServer*> g_javaServerSingleton{nullptr};
CS_Wrapper g_javaServerLock;
JTCInitialize* g_jtcInitialize = nullptr;
int g_lockFileRetries = 0;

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

SWCharString processIdText() {
    WCHAR buffer[8] = {};  // 7 digits and the terminator: process ids here stay below 2^22
    return SWCharString(intToWideString(static_cast<int>(GetCurrentProcessId()), buffer, 10));
}

SWCharString iorFolder(const JavaServerSettings& settings) {
    SWCharString path = settingText(settings.iorFilePath);
    return getDirectory(path);
}

// A descriptor that is closed with its object.
class IorFile {
public:
    explicit IorFile(const SWCharString& path) : m_fd(javaserver::openIorFile(path)) {}
    ~IorFile() { close(); }
    IorFile(const IorFile&) = delete;
    IorFile& operator=(const IorFile&) = delete;

    bool isOpen() const { return m_fd > 0; }
    LONG length() const { return _filelength(m_fd); }
    // The text, terminated; -1 when it is longer than a reference can be.
    long read(char (&buffer)[kIorBufferSize]) { return javaserver::readIorText(m_fd, buffer); }
    void close() {
        if (m_fd > 0) _close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

void removeFile(const SWCharString& path) {
    _wremove(path.c_str());
}

CORBA::Object_ptr stringToObject(CORBA::ORB_ptr orb, const char* ior) {
    if (CORBA::is_nil(orb)) return CORBA::Object::_nil();
    return orb->string_to_object(ior);
}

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

WCHAR* intToWideString(int value, WCHAR* buffer, int radix) {
    if (!buffer) return buffer;
    SWCharString text = vevid::intToText(value, radix);
    std::copy(text.data(), text.data() + text.length(), buffer);
    buffer[text.length()] = 0;
    return buffer;
}

bool copyToNewWideString(const SWCharString& text, WCHAR** target) {
    if (!target) return false;
    WCHAR* copy = new (std::nothrow) WCHAR[text.length() + 1];
    if (!copy) return false;
    std::fill(copy, copy + text.length() + 1, WCHAR(0));
    std::copy(text.data(), text.data() + text.length(), copy);
    *target = copy;
    return true;
}

void freeWideString(WCHAR*& text) {
    delete[] text;
    text = nullptr;
}

SWCharString::size_type findSubstringFrom(const SWCharString& text, SWCharString::size_type start,
                                          const WCHAR* needle) {
    if (!needle || !*needle) return SWCharString::npos;
    const SWCharString::size_type length = std::char_traits<char16_t>::length(needle);
    for (SWCharString::size_type i = start; i < text.length(); ++i) {
        if (text[i] != needle[0]) continue;
        if (text.length() - i >= length &&
            std::char_traits<char16_t>::compare(text.data() + i, needle, length) == 0)
            return i;
    }
    return SWCharString::npos;
}

void initializeThreadLibrary() {
    if (!g_jtcInitialize) g_jtcInitialize = new (std::nothrow) JTCInitialize;
}

HRESULT findFiles(const SWCharString& pattern, const SWCharString& searchDirectory,
                  std::vector<SWCharString>& found) {
    if (g_assertsEnabled && searchDirectory.isEmpty())
        LogAssert(kJavaServerSource, __LINE__, "!searchDirectory.isEmpty ()");
    if (pattern.isEmpty() || searchDirectory.isEmpty()) return E_INVALIDARG;
    try {
        if (!vevid::isDirectory(searchDirectory)) return E_INVALIDARG;
        for (const SWCharString& name : vevid::listDirectory(searchDirectory, pattern)) {
            const SWCharString foundFileName = searchDirectory + name;
            if (g_assertsEnabled && foundFileName.isEmpty())
                LogAssert(kJavaServerSource, __LINE__, "(!foundFileName.isEmpty ()");
            found.push_back(foundFileName);
        }
    } catch (const vevid::SFileException&) {
        return E_INVALIDARG;
    }
    return S_OK;
}

void collectElementAttributes(XmlConfigReader& reader, const SWCharString& /*unused1*/,
                              const SWCharString& elementName, const SWCharString& /*unused3*/,
                              const SWCharString& attributeName,
                              std::map<SWCharString, SWCharString>& values) {
    xercesc::DOMNode* element = reader.findElement(nullptr, elementName);
    if (!element || !element->hasChildNodes()) return;
    for (xercesc::DOMNode* child = element->getFirstChild(); child;
         child = child->getNextSibling()) {
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE || !child->hasAttributes())
            continue;
        const SWCharString value = reader.getText(child);
        const SWCharString key =
            SWCharString(
                static_cast<xercesc::DOMElement*>(child)->getAttribute(attributeName.c_str()))
                .trimmed();
        if (!value.isEmpty() && !key.isEmpty()) values.emplace(key, value);
    }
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
    } catch (...) {
        // Not reported here: the connection steps fail instead.
    }
}

int CJavaServer::startJavaServer(KTI_KTIjavaserver_JavaServer_var* server,
                                 const WCHAR* implementationClass, const WCHAR* servantName,
                                 const WCHAR* moduleFileName) {
    startOrb();
    CS_Lock lock(g_javaServerLock);
    if (!server) return 0;
    return startLocked(server, implementationClass ? implementationClass : u"",
                       servantName ? servantName : u"", moduleFileName ? moduleFileName : u"");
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

int CJavaServer::startLocked(KTI_KTIjavaserver_JavaServer_var* server,
                             const WCHAR* implementationClass, const WCHAR* servantName,
                             const WCHAR* moduleFileName) {
    settings.readConfiguration(moduleFileName);
    if (!ensurePrivateIorFolder()) return 0;
    probeStaleIorFiles(implementationClass, servantName);
    removeLockFiles();

    const javaserver::JavaCommandLine command = javaserver::buildJavaCommandLine(settings);
    const long long limitMs = static_cast<long long>(settings.startupTimeout) * 1000;

    const int reused = reuse(server, implementationClass, servantName);
    if (reused >= 0) return reused;

    // Launch.
    const SWCharString iorPath = settingText(settings.iorFilePath);
    removeFile(iorPath);
    const SWCharString lockPath =
        iorFolder(settings) + u"ovdb_javaserver_" + processIdText() + u".lck";
    SFileLock fileLock(lockPath, SFileLock::kExclusive, SFileLock::kNoWait, true);
    if (!fileLock.lock()) {
        if (g_lockFileRetries < kMaxLockFileRetries) {
            pauseOneStep();
            ++g_lockFileRetries;
            return startJavaServer(server, implementationClass, servantName, moduleFileName);
        }
        g_lockFileRetries = 0;
        return 0;
    }
    g_lockFileRetries = 0;

    if (command.argumentTooLong) {
        trace(__LINE__, u"Failed to start java server - command line argument too long.",
              kFailureLevel);
        return 0;
    }
    const SWCharString commandLine = command.join();
    trace(__LINE__, u"Command Line: " + maskSecretOptions(commandLine), kCommandLineLevel);
    WCHAR* modifiable = nullptr;
    if (!copyToNewWideString(commandLine, &modifiable)) return 0;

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
        return 0;
    }

    // Wait for the IOR file.
    if (limitMs <= 0) {
        trace(__LINE__, u"Failed to start java server - cannot locate IOR file.", kFailureLevel);
        return 0;
    }
    long long waitedMs = 0;
    std::unique_ptr<IorFile> file;
    do {
        pauseOneStep();
        waitedMs += kPauseMs;
        file = std::make_unique<IorFile>(iorPath);
    } while (!file->isOpen() && waitedMs < limitMs);
    if (!file->isOpen()) {
        trace(__LINE__, u"Failed to start java server - cannot locate IOR file.", kFailureLevel);
        return 0;
    }
    const LONG length = file->length();
    char ior[kIorBufferSize] = {};
    if (length <= 0 || file->read(ior) < 0) {
        file->close();
        removeFile(iorPath);
        trace(__LINE__,
              length == 0 ? u"Failed to start java server - invalid IOR file."
                          : u"Failed to start java server - unable to read IOR file.",
              kFailureLevel);
        return 0;
    }
    file->close();
    return connect(server, ior, implementationClass, servantName);
}

int CJavaServer::reuse(KTI_KTIjavaserver_JavaServer_var* server, const WCHAR* implementationClass,
                       const WCHAR* servantName) {
    const SWCharString iorPath = settingText(settings.iorFilePath);
    IorFile file(iorPath);
    if (!file.isOpen()) return -1;
    const LONG length = file.length();
    char ior[kIorBufferSize] = {};
    if (length <= 0 || file.read(ior) < 0) {  // empty, or longer than a reference can be
        file.close();
        removeFile(iorPath);
        return -1;
    }
    file.close();
    try {
        CORBA::Object_var object = stringToObject(orb.get(), ior);
        if (CORBA::is_nil(object)) return -1;
        *server = KTI_KTIjavaserver_JavaServer::_narrow(object);
        if (CORBA::is_nil(*server)) return -1;
        return pingAndInitSession(server->in(), implementationClass, servantName) ? 1 : 0;
    } catch (...) {
        return -1;  // the server is gone: launch a new one
    }
}

int CJavaServer::connect(KTI_KTIjavaserver_JavaServer_var* server, const char* ior,
                         const WCHAR* implementationClass, const WCHAR* servantName) {
    bool pinged = false;
    bool connected = false;
    CORBA::Object_var object;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        try {
            object = stringToObject(orb.get(), ior);
            if (!CORBA::is_nil(object)) {
                *server = KTI_KTIjavaserver_JavaServer::_narrow(object);
                if (!CORBA::is_nil(*server) &&
                    pingAndInitSession(server->in(), implementationClass, servantName, &pinged)) {
                    connected = true;
                    break;
                }
            }
        } catch (...) {
            // a failed attempt
        }
        pauseOneStep();
    }
    if (pinged) return connected ? 1 : 0;
    removeFile(settingText(settings.iorFilePath));
    trace(__LINE__, u"Failed to create Java process", kFailureLevel);
    return 0;
}

void CJavaServer::probeStaleIorFiles(const WCHAR* implementationClass, const WCHAR* servantName) {
    const SWCharString folder = iorFolder(settings);
    for (const SWCharString& name : javaserver::matchingFiles(folder, u"*.ior")) {
        const SWCharString path = folder + name;
        IorFile file(path);
        if (!file.isOpen()) continue;
        try {
            if (file.length() <= 0) {
                file.close();
                removeFile(path);
                continue;
            }
            char ior[kIorBufferSize] = {};
            const long read = file.read(ior);
            file.close();
            if (read < 0) throw CORBA::BAD_PARAM();  // not a reference: as one that fails
            CORBA::Object_var object = stringToObject(orb.get(), ior);
            KTI_KTIjavaserver_JavaServer_var proxy = KTI_KTIjavaserver_JavaServer::_narrow(object);
            if (!CORBA::is_nil(proxy))
                pingAndInitSession(proxy.in(), implementationClass, servantName);
        } catch (...) {
            removeFile(path);
        }
    }
}

void CJavaServer::removeLockFiles() {
    const SWCharString folder = iorFolder(settings);
    for (const SWCharString& name : javaserver::matchingFiles(folder, u"*.lck"))
        vevid::removeFileIfUnlocked(folder + name);
}
