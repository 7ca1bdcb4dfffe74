// The launcher of the Java server: one per host process. It starts the Java runtime hidden,
// or finds again the server it started earlier, and connects a JavaServer proxy through the
// object-reference (IOR) file that the server writes.
#pragma once

#include <atomic>

#include "javaserver_config.h"
#include "kti_names.h"
#include "orb/jtc.h"
#include "vevid/cs_wrapper.h"
#include "vevid/registry.h"
#include "vevid/swcharstring.h"
#include "win32/errors.h"
#include "win32/process.h"

// The registry location of the ORB helper's settings, handed to the ORB configuration hooks.
class VKQRegistry : public CompanyRegistry {
public:
    explicit VKQRegistry(const SWCharString& subKey);
    ~VKQRegistry() override;
};

// One reference of the client ORB, given back to the ORB layer when replaced or destroyed.
class OrbReference {
public:
    OrbReference() = default;
    ~OrbReference() { reset(); }
    OrbReference(const OrbReference&) = delete;
    OrbReference& operator=(const OrbReference&) = delete;

    // Takes over orb (which may be nil) and gives back the reference held before.
    void reset(CORBA::ORB_ptr orb = CORBA::ORB::_nil());
    CORBA::ORB_ptr get() const { return m_orb; }
    explicit operator bool() const { return !CORBA::is_nil(m_orb); }

private:
    CORBA::ORB_ptr m_orb = CORBA::ORB::_nil();
};

class CJavaServer {
public:
    CJavaServer();
    virtual ~CJavaServer();
    CJavaServer(const CJavaServer&) = delete;
    CJavaServer& operator=(const CJavaServer&) = delete;

    // The one instance, created on first use; null only when it cannot be allocated.
    static CJavaServer* getJavaServer();

    // Starts the ORB, then starts or reuses this process's Java server and connects to it:
    // 1 when *server holds a reference on which initSession succeeded, else 0. *server may
    // hold a reference after a failure too. Only a communication failure counts as a server
    // that is gone (and is replaced by a launch); another failure of the ORB is traced and
    // gives 0, and any other failure (out of memory) is thrown to the caller.
    int startJavaServer(KTI_KTIjavaserver_JavaServer_var* server, const WCHAR* implementationClass,
                        const WCHAR* servantName, const WCHAR* moduleFileName);
    // Gives back the ORB reference.
    void releaseORB();
    // Closes the handles of the launched process (which keeps running) and deletes the
    // instance; always true.
    bool releaseProcess();
    // Deletes this process's IOR file: after the server has been told to shut down, so that
    // a start-up that follows launches a new server instead of reusing one that is ending.
    void forgetServer();

    // Contacts the server of every IOR file in the IOR folder; a file that is empty or whose
    // server cannot be contacted is deleted.
    void probeStaleIorFiles(const WCHAR* implementationClass, const WCHAR* servantName);
    // Deletes the lock files of the IOR folder that no one holds.
    void removeLockFiles();

    // Settled from the configuration before every start-up.
    JavaServerSettings settings;
    // The client ORB of the latest start-up.
    OrbReference orb;
    // The Java process launched last; all zero when none is held.
    PROCESS_INFORMATION processInfo{};

private:
    // How one pass of the start-up ended.
    enum class StartResult { Connected, Failed, LockFileHeld };
    // What the IOR file of this process led to.
    enum class ReuseResult {
        Connected,  // its server answered and accepted the session
        Failed,     // its server answered but refused the session, or failed otherwise
        Launch,     // no usable file, or its server is gone: a launch must follow
    };

    void startOrb();
    StartResult startLocked(KTI_KTIjavaserver_JavaServer_var* server,
                            const WCHAR* implementationClass, const WCHAR* servantName,
                            const WCHAR* moduleFileName);
    bool ensurePrivateIorFolder();
    ReuseResult reuse(KTI_KTIjavaserver_JavaServer_var* server, const WCHAR* implementationClass,
                      const WCHAR* servantName);
    StartResult connect(KTI_KTIjavaserver_JavaServer_var* server, const char* ior,
                        const WCHAR* implementationClass, const WCHAR* servantName);
    void closeProcessHandles();
};

extern std::atomic<CJavaServer*> g_javaServerSingleton;
// Guards the creation of the instance and every start-up; taken after g_lovModuleLock.
extern CS_Wrapper g_javaServerLock;
// The ORB thread library's initialisation object: set while an instance exists.
extern JTCInitialize* g_jtcInitialize;

// How the launcher waits between its attempts (lock file, IOR file, connection): Sleep by
// default. Tests put a shorter pause in; null restores Sleep. Not for concurrent use with a
// running start-up.
using JavaServerPause = void (*)(DWORD milliseconds);
void setJavaServerPause(JavaServerPause pause);

namespace javaserver {

// The object of the reference text of an IOR file; nil without an ORB or for a text that is
// no well-formed stringified reference (isIorText). Turning the text into a reference asks
// no server.
CORBA::Object_ptr referenceOfText(CORBA::ORB_ptr orb, const char* text);

}  // namespace javaserver

// Creates g_jtcInitialize when it is null.
void initializeThreadLibrary();
