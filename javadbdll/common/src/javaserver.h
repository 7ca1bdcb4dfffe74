// The launcher of the Java server: one per host process. It starts the Java runtime hidden,
// or finds again the server it started earlier, and connects a JavaServer proxy through the
// object-reference (IOR) file that the server writes.
#pragma once

#include <atomic>
#include <map>
#include <vector>

#include "javaserver_config.h"
#include "kti_names.h"
#include "orb/jtc.h"
#include "vevid/cs_wrapper.h"
#include "vevid/registry.h"
#include "vevid/swcharstring.h"
#include "win32/errors.h"
#include "win32/process.h"

class XmlConfigReader;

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
    // hold a reference after a failure too.
    int startJavaServer(KTI_KTIjavaserver_JavaServer_var* server, const WCHAR* implementationClass,
                        const WCHAR* servantName, const WCHAR* moduleFileName);
    // Gives back the ORB reference.
    void releaseORB();
    // Closes the handles of the launched process (which keeps running) and deletes the
    // instance; always true.
    bool releaseProcess();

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
    void startOrb();
    int startLocked(KTI_KTIjavaserver_JavaServer_var* server, const WCHAR* implementationClass,
                    const WCHAR* servantName, const WCHAR* moduleFileName);
    bool ensurePrivateIorFolder();
    // 1 or 0 when this process's server answered (0: initSession reported an error); -1 when
    // a launch must follow.
    int reuse(KTI_KTIjavaserver_JavaServer_var* server, const WCHAR* implementationClass,
              const WCHAR* servantName);
    int connect(KTI_KTIjavaserver_JavaServer_var* server, const char* ior,
                const WCHAR* implementationClass, const WCHAR* servantName);
    void closeProcessHandles();
};

extern std::atomic<CJavaServer*> g_javaServerSingleton;
// Guards the creation of the instance and every start-up; taken after g_lovModuleLock.
extern CS_Wrapper g_javaServerLock;
// The ORB thread library's initialisation object: set while an instance exists.
extern JTCInitialize* g_jtcInitialize;
// Lock-file retries of the current start-up.
extern int g_lockFileRetries;

// How the launcher waits between its attempts (lock file, IOR file, connection): Sleep by
// default. Tests put a shorter pause in; null restores Sleep. Not for concurrent use with a
// running start-up.
using JavaServerPause = void (*)(DWORD milliseconds);
void setJavaServerPause(JavaServerPause pause);

// The value as text in the radix, with its terminator, in the caller's buffer (which must
// hold it); returns the buffer.
WCHAR* intToWideString(int value, WCHAR* buffer, int radix);
// A new zero-filled array holding the text, stored through target; false when it cannot be
// allocated. Freed with freeWideString.
bool copyToNewWideString(const SWCharString& text, WCHAR** target);
void freeWideString(WCHAR*& text);
// The first occurrence of needle at or after start, or npos (also for a null needle).
SWCharString::size_type findSubstringFrom(const SWCharString& text, SWCharString::size_type start,
                                          const WCHAR* needle);
// Creates g_jtcInitialize when it is null.
void initializeThreadLibrary();
// Appends the directory followed by each matching entry's name; E_INVALIDARG (and nothing
// appended) for an empty pattern or directory, or a directory that is not one.
HRESULT findFiles(const SWCharString& pattern, const SWCharString& searchDirectory,
                  std::vector<SWCharString>& found);
// The children of the first element named elementName: each child's text under the key of
// its attribute attributeName, when both are non-empty and the key is new.
void collectElementAttributes(XmlConfigReader& reader, const SWCharString& unused1,
                              const SWCharString& elementName, const SWCharString& unused3,
                              const SWCharString& attributeName,
                              std::map<SWCharString, SWCharString>& values);
