// In-process activation: class objects registered in the process first, then the server
// library that HKCR\CLSID\{...}\InprocServer32 names.
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "classreg.h"
#include "classreg_keys.h"
#include "com/objbase.h"
#include "guid_text.h"
#include "init_state.h"
#include "win32/env.h"
#include "win32/module.h"
#include "win32/registry.h"

namespace {

constexpr DWORD kInProcess = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

using Clock = std::chrono::steady_clock;

// How long a library that answers S_OK is kept before CoFreeUnusedLibraries unloads it. Its
// objects are used from any thread, so the last Release may still be running in the library
// when the count it answers by has dropped to zero.
constexpr std::chrono::milliseconds kDefaultUnloadDelay{10 * 60 * 1000};

// A server library loaded by activation. It is unloaded only by CoFreeUnusedLibraries, and
// never while a DllGetClassObject call into it is under way (busy).
struct ServerLibrary {
    HMODULE module = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
    unsigned busy = 0;
    // Since when DllCanUnloadNow has answered S_OK with no activation through the library:
    // the code that ran when its count dropped to zero has had that long to leave it.
    std::optional<Clock::time_point> unusedSince;
};

std::mutex g_mutex;
std::map<std::u16string, ServerLibrary> g_libraries;  // by the path as registered

HRESULT loadFailure(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS:
        case ERROR_MOD_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return CO_E_DLLNOTFOUND;
        default:
            return HRESULT_FROM_WIN32(error);
    }
}

template <class F>
F entryPoint(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The library's entry, loaded when needed, marked busy; null with hr on failure.
ServerLibrary* acquireLibrary(const std::u16string& path, HRESULT& hr) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_libraries.find(path);
        if (it != g_libraries.end()) {
            ++it->second.busy;
            it->second.unusedSince.reset();  // new objects may come: no longer a candidate
            return &it->second;
        }
    }
    // Loaded outside the lock: the library's start-up code may itself activate classes.
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) {
        hr = loadFailure(GetLastError());
        return nullptr;
    }
    auto getClassObject = entryPoint<LPFNGETCLASSOBJECT>(module, "DllGetClassObject");
    if (!getClassObject) {
        FreeLibrary(module);
        hr = CO_E_ERRORINDLL;
        return nullptr;
    }
    HMODULE extra = nullptr;
    ServerLibrary* library = nullptr;
    try {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto [it, inserted] = g_libraries.try_emplace(path);
        if (inserted) {
            it->second.module = module;
            it->second.getClassObject = getClassObject;
            it->second.canUnloadNow = entryPoint<LPFNCANUNLOADNOW>(module, "DllCanUnloadNow");
        } else {
            extra = module;  // another thread loaded it meanwhile: keep one reference
        }
        ++it->second.busy;
        library = &it->second;
    } catch (const std::bad_alloc&) {
        extra = module;
        hr = E_OUTOFMEMORY;
    }
    if (extra) FreeLibrary(extra);
    return library;
}

void releaseLibrary(ServerLibrary* library) {
    std::lock_guard<std::mutex> lock(g_mutex);
    --library->busy;
}

// "%VAR%" references of a REG_EXPAND_SZ value.
std::u16string expanded(const std::u16string& text) {
    DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (size == 0) return text;
    std::u16string out(size, u'\0');
    DWORD written = ExpandEnvironmentStringsW(text.c_str(), out.data(), size);
    if (written == 0 || written > size) return text;
    out.resize(written - 1);
    return out;
}

// Each class's server as HKCR\CLSID\{...}\InprocServer32 names it, kept while
// HKEY_CLASSES_ROOT stays as it was read: a class registered again elsewhere is found at its
// new place by the next activation.
struct ServerEntry {
    std::u16string path;  // as registered
    DWORD type = REG_SZ;
};

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const {
        return std::memcmp(&a, &b, sizeof(GUID)) < 0;
    }
};

struct ServerCache {
    std::mutex mutex;
    std::uint64_t stamp = 0;
    std::map<CLSID, ServerEntry, GuidLess> servers;
};

ServerCache& serverCache() {
    static auto* cache = new ServerCache;  // outlives every static destructor
    return *cache;
}

constexpr std::size_t kMaxRemembered = 4096;

LSTATUS registeredServer(REFCLSID rclsid, std::u16string& path, DWORD& type) {
    ServerCache& cache = serverCache();
    const std::uint64_t stamp = win32::registryChangeStamp(HKEY_CLASSES_ROOT);
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (stamp != 0 && cache.stamp == stamp) {
            auto it = cache.servers.find(rclsid);
            if (it != cache.servers.end()) {
                path = it->second.path;
                type = it->second.type;
                return ERROR_SUCCESS;
            }
        }
    }
    LSTATUS status = com::readKeyDefault(
        HKEY_CLASSES_ROOT, u"CLSID\\" + com::guidText(rclsid) + u"\\InprocServer32", path, &type);
    if (status != ERROR_SUCCESS || stamp == 0) return status;
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.stamp != stamp || cache.servers.size() >= kMaxRemembered) {
        cache.servers.clear();
        cache.stamp = stamp;
    }
    cache.servers[rclsid] = ServerEntry{path, type};
    return ERROR_SUCCESS;
}

HRESULT classObjectFromRegistry(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    std::u16string path;
    DWORD type = REG_SZ;
    LSTATUS status = registeredServer(rclsid, path, type);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND)
        return REGDB_E_CLASSNOTREG;
    if (status != ERROR_SUCCESS) return REGDB_E_READREGDB;
    // Expanded at each activation: the environment may have changed.
    if (type == REG_EXPAND_SZ) path = expanded(path);
    if (path.empty()) return CO_E_DLLNOTFOUND;
    HRESULT hr = S_OK;
    ServerLibrary* library = acquireLibrary(path, hr);
    if (!library) return hr;
    hr = library->getClassObject(rclsid, riid, ppv);
    releaseLibrary(library);
    return hr;
}

}  // namespace

STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* /*pServerInfo*/,
                        REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (!com::threadMayActivate()) return CO_E_NOTINITIALIZED;
    try {
        if (IUnknown* registered = com::findRegisteredClassObject(rclsid, dwClsContext)) {
            HRESULT hr = registered->QueryInterface(riid, ppv);
            registered->Release();
            return hr;
        }
        // Nothing runs out of process: a class is registered here only as an in-process
        // server, so for the other contexts alone it is not registered at all.
        if (!(dwClsContext & kInProcess)) return REGDB_E_CLASSNOTREG;
        return classObjectFromRegistry(rclsid, riid, ppv);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                        LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An outer object gets the inner object's own IUnknown, nothing else.
    if (pUnkOuter && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    if (!factory) return E_NOINTERFACE;
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

STDAPI_(void) CoFreeUnusedLibraries() {
    CoFreeUnusedLibrariesEx(INFINITE, 0);
}

// Unloading takes two calls: one finds that the library can go and makes it a candidate, a
// later one unloads it if it can go still and the delay has passed since it was found so.
// A delay of 0 thus unloads at the next call, for callers that know no thread is still
// running in the library.
STDAPI_(void) CoFreeUnusedLibrariesEx(DWORD dwUnloadDelay, DWORD /*dwReserved*/) {
    const std::chrono::milliseconds delay =
        dwUnloadDelay == INFINITE ? kDefaultUnloadDelay : std::chrono::milliseconds(dwUnloadDelay);
    std::vector<HMODULE> unload;
    try {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (auto it = g_libraries.begin(); it != g_libraries.end();) {
            ServerLibrary& library = it->second;
            // A library without DllCanUnloadNow stays, as on Windows.
            if (library.busy != 0 || !library.canUnloadNow || library.canUnloadNow() != S_OK) {
                library.unusedSince.reset();
                ++it;
                continue;
            }
            // Read after the answer: the count dropped before this moment.
            const Clock::time_point now = Clock::now();
            if (!library.unusedSince) {
                library.unusedSince = now;
                ++it;
            } else if (now - *library.unusedSince >= delay) {
                unload.push_back(library.module);
                it = g_libraries.erase(it);
            } else {
                ++it;
            }
        }
    } catch (...) {
        // Nothing to report: what was collected is still unloaded.
    }
    for (HMODULE module : unload) FreeLibrary(module);
}
