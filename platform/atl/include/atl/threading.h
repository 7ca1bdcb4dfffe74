// Critical sections and the thread models that decide how an object counts references and
// whether it has a lock of its own.
#pragma once

#include "atl/atldef.h"
#include "win32/sync.h"

namespace ATL {

// A critical section that is set up with Init and torn down with Term.
class CComCriticalSection {
public:
    CComCriticalSection() noexcept : m_sec{} {}
    HRESULT Lock() {
        EnterCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Unlock() {
        LeaveCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Init() {
        InitializeCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Term() {
        DeleteCriticalSection(&m_sec);
        return S_OK;
    }

    CRITICAL_SECTION m_sec;
};

// Set up at construction, torn down at destruction.
class CComAutoCriticalSection : public CComCriticalSection {
public:
    CComAutoCriticalSection() { CComCriticalSection::Init(); }
    ~CComAutoCriticalSection() { CComCriticalSection::Term(); }
    CComAutoCriticalSection(const CComAutoCriticalSection&) = delete;
    CComAutoCriticalSection& operator=(const CComAutoCriticalSection&) = delete;

private:
    HRESULT Init();  // set up by the constructor only
    HRESULT Term();
};

// Init and Term may be called in any order and repeatedly; Term only tears down what Init
// set up.
class CComSafeDeleteCriticalSection : public CComCriticalSection {
public:
    CComSafeDeleteCriticalSection() = default;
    ~CComSafeDeleteCriticalSection() { Term(); }
    CComSafeDeleteCriticalSection(const CComSafeDeleteCriticalSection&) = delete;
    CComSafeDeleteCriticalSection& operator=(const CComSafeDeleteCriticalSection&) = delete;
    HRESULT Init() {
        if (m_bInitialized) return S_OK;
        HRESULT hr = CComCriticalSection::Init();
        if (SUCCEEDED(hr)) m_bInitialized = true;
        return hr;
    }
    HRESULT Term() {
        if (!m_bInitialized) return S_OK;
        m_bInitialized = false;
        return CComCriticalSection::Term();
    }
    HRESULT Lock() {
        ATLASSERT(m_bInitialized);
        return CComCriticalSection::Lock();
    }

private:
    bool m_bInitialized = false;
};

class CComAutoDeleteCriticalSection : public CComSafeDeleteCriticalSection {
private:
    HRESULT Term();  // torn down by the destructor only
};

// For the single-threaded model: locks that do nothing.
class CComFakeCriticalSection {
public:
    HRESULT Lock() { return S_OK; }
    HRESULT Unlock() { return S_OK; }
    HRESULT Init() { return S_OK; }
    HRESULT Term() { return S_OK; }
};

class CComMultiThreadModelNoCS {
public:
    static ULONG Increment(LONG* p) { return static_cast<ULONG>(InterlockedIncrement(p)); }
    static ULONG Decrement(LONG* p) { return static_cast<ULONG>(InterlockedDecrement(p)); }
    typedef CComFakeCriticalSection AutoCriticalSection;
    typedef CComFakeCriticalSection AutoDeleteCriticalSection;
    typedef CComFakeCriticalSection CriticalSection;
    typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

class CComMultiThreadModel {
public:
    static ULONG Increment(LONG* p) { return static_cast<ULONG>(InterlockedIncrement(p)); }
    static ULONG Decrement(LONG* p) { return static_cast<ULONG>(InterlockedDecrement(p)); }
    typedef CComAutoCriticalSection AutoCriticalSection;
    typedef CComAutoDeleteCriticalSection AutoDeleteCriticalSection;
    typedef CComCriticalSection CriticalSection;
    typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

class CComSingleThreadModel {
public:
    static ULONG Increment(LONG* p) { return static_cast<ULONG>(++(*p)); }
    static ULONG Decrement(LONG* p) { return static_cast<ULONG>(--(*p)); }
    typedef CComFakeCriticalSection AutoCriticalSection;
    typedef CComFakeCriticalSection AutoDeleteCriticalSection;
    typedef CComFakeCriticalSection CriticalSection;
    typedef CComSingleThreadModel ThreadModelNoCS;
};

// The models that objects and module-wide data take by default. Free threading is the
// default; a module may choose another by defining one of the _ATL_*_THREADED macros.
#if defined(_ATL_SINGLE_THREADED)
typedef CComSingleThreadModel CComObjectThreadModel;
typedef CComSingleThreadModel CComGlobalsThreadModel;
#elif defined(_ATL_APARTMENT_THREADED)
typedef CComSingleThreadModel CComObjectThreadModel;
typedef CComMultiThreadModel CComGlobalsThreadModel;
#else
typedef CComMultiThreadModel CComObjectThreadModel;
typedef CComMultiThreadModel CComGlobalsThreadModel;
#endif

// Holds a lock for a scope: CComCritSecLock<CComCriticalSection> lock(m_cs);
template <class TLock>
class CComCritSecLock {
public:
    explicit CComCritSecLock(TLock& cs, bool bInitialLock = true) : m_cs(cs) {
        if (bInitialLock) Lock();
    }
    ~CComCritSecLock() {
        if (m_bLocked) Unlock();
    }
    CComCritSecLock(const CComCritSecLock&) = delete;
    CComCritSecLock& operator=(const CComCritSecLock&) = delete;
    HRESULT Lock() {
        ATLASSERT(!m_bLocked);
        HRESULT hr = m_cs.Lock();
        if (SUCCEEDED(hr)) m_bLocked = true;
        return hr;
    }
    void Unlock() {
        ATLASSERT(m_bLocked);
        m_cs.Unlock();
        m_bLocked = false;
    }

private:
    TLock& m_cs;
    bool m_bLocked = false;
};

}  // namespace ATL
