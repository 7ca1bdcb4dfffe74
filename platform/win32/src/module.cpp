#include "win32/module.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "module_base.h"
#include "path.h"
#include "win32/text.h"

namespace {

// The references that LoadLibrary took, so that FreeLibrary gives back only those.
struct Reference {
    void* dl = nullptr;
    unsigned count = 0;
};

struct LoadedModules {
    std::mutex mutex;
    std::unordered_map<HMODULE, Reference> references;
};

LoadedModules& loadedModules() {
    static auto* modules = new LoadedModules;  // outlives every static destructor
    return *modules;
}

std::atomic<UINT> g_errorMode{0};

// Loads are made one at a time, as the loader makes them anyway under its own lock, which
// race checkers cannot see: held here too, it orders a library's constructors and link map
// before another thread's load that returns the same library. Recursive, since constructors
// may load libraries in turn.
std::recursive_mutex& loadLock() {
    static auto* lock = new std::recursive_mutex;  // outlives every static destructor
    return *lock;
}

constexpr DWORD kKnownLoadFlags =
    DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH |
    LOAD_IGNORE_CODE_AUTHZ_LEVEL | LOAD_LIBRARY_AS_IMAGE_RESOURCE |
    LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
    LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

void* executableDl() {
    static void* dl = dlopen(nullptr, RTLD_LAZY);
    return dl;
}

HMODULE baseOfDl(void* dl) {
    link_map* map = nullptr;
    if (!dl || dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    return win32::moduleFromAddress(map->l_ld);  // the dynamic section lies inside the module
}

std::string executablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

bool moduleFile(HMODULE module, std::string& path) {
    HMODULE resolved = win32::detail::resolveModule(module);
    if (!resolved) return false;
    if (resolved == win32::detail::executableModule()) {
        path = executablePath();
        return !path.empty();
    }
    Dl_info info;
    if (!dladdr(resolved, &info) || !info.dli_fname) return false;
    path = info.dli_fname;
    if (!path.empty() && path[0] != '/') path = win32::detail::absolutePath(path);
    return true;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           strncasecmp(text.data() + text.size() - end.size(), end.data(), end.size()) == 0;
}

struct Candidates {
    std::vector<std::string> paths;  // in the order they are tried
    bool hasFolder = false;
};

// "folder/name.dll" is tried as "folder/libname.so" first; a name without an extension is
// taken to end in ".dll", and a trailing point stands for "no extension".
Candidates candidatesFor(const std::string& path) {
    Candidates result;
    std::string name(win32::detail::fileNamePart(path));
    std::string folder = path.substr(0, path.size() - name.size());
    result.hasFolder = !folder.empty();
    if (result.hasFolder) folder = win32::detail::absolutePath(folder);
    if (name.find('.') == std::string::npos) {
        name += ".dll";
    } else if (name.back() == '.') {
        name.pop_back();
    }
    if (name.size() > 4 && endsWithIgnoringCase(name, ".dll")) {
        result.paths.push_back(folder + "lib" + name.substr(0, name.size() - 4) + ".so");
    }
    result.paths.push_back(folder + name);
    return result;
}

DWORD errorFromDl(const std::string& message) {
    if (message.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
    if (message.find("ELF") != std::string::npos ||
        message.find("file too short") != std::string::npos) {
        return ERROR_BAD_EXE_FORMAT;
    }
    return ERROR_MOD_NOT_FOUND;
}

void addReference(HMODULE module, void* dl) {
    auto& modules = loadedModules();
    std::lock_guard lock(modules.mutex);
    Reference& reference = modules.references[module];
    reference.dl = dl;
    ++reference.count;
}

// dlopen runs the library's constructors, which may load libraries in turn: only the
// recursive load lock is held around it.
HMODULE loadNative(const std::string& path) {
    std::lock_guard serial(loadLock());
    Candidates candidates = candidatesFor(path);
    std::string failure;
    for (const std::string& candidate : candidates.paths) {
        struct stat st;
        if (candidates.hasFolder && stat(candidate.c_str(), &st) != 0) continue;
        dlerror();
        void* dl = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (dl) {
            HMODULE module = baseOfDl(dl);
            if (!module) {
                dlclose(dl);
                break;
            }
            try {
                addReference(module, dl);
            } catch (...) {
                dlclose(dl);
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            return module;
        }
        const char* message = dlerror();
        failure = message ? message : "";
        // Not on the search path: the next form of the name may be.
        if (!candidates.hasFolder &&
            failure.rfind(candidate + ": cannot open shared object file", 0) == 0) {
            failure.clear();
            continue;
        }
        break;
    }
    SetLastError(failure.empty() ? ERROR_MOD_NOT_FOUND : errorFromDl(failure));
    return nullptr;
}

struct LoadedObject {
    std::string path;
    const void* address;  // some address inside it
};

std::vector<LoadedObject> loadedObjects() {
    std::vector<LoadedObject> objects;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
                auto* list = static_cast<std::vector<LoadedObject>*>(data);
                list->push_back(
                    {info->dlpi_name ? info->dlpi_name : "",
                     reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr)});
                break;
            }
            return 0;
        },
        &objects);
    return objects;
}

// An already loaded module by name: a path names that file, a bare name matches the file
// name of any loaded module without regard to case, as on Windows.
HMODULE findLoaded(const std::string& path) {
    Candidates candidates = candidatesFor(path);
    std::string executable = executablePath();
    if (candidates.hasFolder) {
        for (const std::string& candidate : candidates.paths) {
            if (candidate == executable) return win32::detail::executableModule();
            void* dl = dlopen(candidate.c_str(), RTLD_LAZY | RTLD_NOLOAD);
            if (!dl) continue;
            HMODULE module = baseOfDl(dl);
            dlclose(dl);
            if (module) return module;
        }
        return nullptr;
    }
    std::vector<LoadedObject> objects = loadedObjects();
    for (const std::string& candidate : candidates.paths) {
        for (const LoadedObject& object : objects) {
            std::string_view file =
                win32::detail::fileNamePart(object.path.empty() ? executable : object.path);
            if (file.size() == candidate.size() &&
                strncasecmp(file.data(), candidate.data(), file.size()) == 0) {
                return win32::moduleFromAddress(object.address);
            }
        }
    }
    return nullptr;
}

template <class Char>
DWORD copyTruncated(std::basic_string_view<Char> text, Char* buffer, DWORD size) {
    if (!buffer && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (text.size() < size) {
        text.copy(buffer, text.size());
        buffer[text.size()] = Char();
        return static_cast<DWORD>(text.size());
    }
    if (size > 0) {
        text.copy(buffer, size - 1);
        buffer[size - 1] = Char();
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

HMODULE moduleNotFound() {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

}  // namespace

namespace win32 {

HMODULE moduleFromAddress(const void* address) {
    Dl_info info;
    if (!address || !dladdr(address, &info)) return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

namespace detail {

HMODULE executableModule() {
    static HMODULE module = baseOfDl(executableDl());
    return module;
}

// Worked out while the layer loads: a first call later could wait on the loader lock that a
// library constructor in another thread holds while it waits for this value.
[[maybe_unused]] const HMODULE g_executableModule = executableModule();

HMODULE resolveModule(HMODULE module) {
    if (!module) return executableModule();
    Dl_info info;
    return dladdr(module, &info) && info.dli_fbase == module ? module : nullptr;
}

}  // namespace detail
}  // namespace win32

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
    if (!fileName || file || (flags & ~kKnownLoadFlags)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path;
    if (!win32::detail::nativePath(fileName, path)) {
        if (GetLastError() == ERROR_PATH_NOT_FOUND) SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return loadNative(path);
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
    return LoadLibraryExW(fileName, nullptr, 0);
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    std::string path;
    if (!win32::detail::nativePathA(fileName, path)) {
        if (GetLastError() == ERROR_PATH_NOT_FOUND) SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return loadNative(path);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    HMODULE resolved = win32::detail::resolveModule(module);
    if (!resolved) return reinterpret_cast<FARPROC>(moduleNotFound());
    if (!procName || IS_INTRESOURCE(procName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* dl = nullptr;
    bool temporary = false;
    if (resolved == win32::detail::executableModule()) {
        dl = executableDl();
    } else {
        auto& modules = loadedModules();
        std::lock_guard lock(modules.mutex);
        auto it = modules.references.find(resolved);
        if (it != modules.references.end()) dl = it->second.dl;
    }
    if (!dl) {
        Dl_info info;
        if (dladdr(resolved, &info) && info.dli_fname) {
            dl = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
            temporary = true;
        }
        if (!dl) return reinterpret_cast<FARPROC>(moduleNotFound());
    }
    dlerror();
    void* symbol = dlsym(dl, procName);
    if (temporary) dlclose(dl);
    // dlsym also searches the module's dependencies; GetProcAddress does not.
    if (!symbol || win32::moduleFromAddress(symbol) != resolved) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    void* dl = nullptr;
    {
        auto& modules = loadedModules();
        std::lock_guard lock(modules.mutex);
        auto it = modules.references.find(module);
        if (it != modules.references.end()) {
            dl = it->second.dl;
            if (--it->second.count == 0) modules.references.erase(it);
        }
    }
    if (dl) {
        dlclose(dl);  // destructors may call back in: no lock is held
        return TRUE;
    }
    // A module that the system loader holds (a link-time dependency, the executable) stays.
    if (win32::detail::resolveModule(module)) return TRUE;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::string path;
    if (!moduleFile(module, path)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::u16string wide = win32::fromUtf8(path);
    return copyTruncated(std::u16string_view(wide), fileName, size);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::string path;
    if (!moduleFile(module, path)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return copyTruncated(std::string_view(path), fileName, size);
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (!moduleName) return win32::detail::executableModule();
    std::string path;
    if (!win32::detail::nativePath(moduleName, path)) return moduleNotFound();
    HMODULE module = findLoaded(path);
    return module ? module : moduleNotFound();
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName) return win32::detail::executableModule();
    std::string path;
    if (!win32::detail::nativePathA(moduleName, path)) return moduleNotFound();
    HMODULE module = findLoaded(path);
    return module ? module : moduleNotFound();
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module) {
    constexpr DWORD kKnown = GET_MODULE_HANDLE_EX_FLAG_PIN |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if (module) *module = nullptr;
    bool pin = flags & GET_MODULE_HANDLE_EX_FLAG_PIN;
    bool unchanged = flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!module || (flags & ~kKnown) || (pin && unchanged)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HMODULE found = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
                        ? win32::moduleFromAddress(moduleName)
                        : GetModuleHandleW(moduleName);
    if (!found) {
        moduleNotFound();
        return FALSE;
    }
    if (!unchanged && found != win32::detail::executableModule()) {
        Dl_info info;
        void* dl = nullptr;
        if (dladdr(found, &info) && info.dli_fname) {
            dl = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | (pin ? RTLD_NODELETE : 0));
        }
        if (!dl) {
            moduleNotFound();
            return FALSE;
        }
        if (pin) {
            dlclose(dl);  // RTLD_NODELETE keeps it for the life of the process
        } else {
            try {
                addReference(found, dl);
            } catch (...) {
                dlclose(dl);
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return FALSE;
            }
        }
    }
    *module = found;
    return TRUE;
}

UINT SetErrorMode(UINT mode) {
    return g_errorMode.exchange(mode);
}

UINT GetErrorMode() {
    return g_errorMode.load();
}

BOOL DisableThreadLibraryCalls(HMODULE module) {
    // Linux calls no per-thread entry point, so there is nothing to turn off.
    if (!module || !win32::detail::resolveModule(module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
