// Type library registration: the keys under HKCR\TypeLib and HKCR\Interface.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "classreg_keys.h"
#include "com/oleauto.h"
#include "com/typelib.h"
#include "guid_text.h"

namespace {

// Where "win32" or "win64" stands on Windows.
constexpr char16_t kPlatformKey[] = u"linux64";
// The automation marshaler, the proxy of every automation interface.
constexpr char16_t kAutomationMarshaler[] = u"{00020424-0000-0000-C000-000000000046}";

std::u16string ascii(const char* text) {
    return std::u16string(text, text + std::strlen(text));
}

std::u16string hex(unsigned long value) {
    char buffer[24];
    std::snprintf(buffer, sizeof(buffer), "%lx", value);
    return ascii(buffer);
}

std::u16string versionText(WORD major, WORD minor) {
    return hex(major) + u"." + hex(minor);
}

std::u16string libraryKey(REFGUID libid) {
    return u"TypeLib\\" + com::guidText(libid);
}

std::u16string interfaceKey(REFGUID iid) {
    return u"Interface\\" + com::guidText(iid);
}

// Owns a BSTR handed out by a type library.
class Bstr {
public:
    Bstr() = default;
    ~Bstr() { SysFreeString(m_value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR* put() { return &m_value; }
    std::u16string text() const {
        return m_value ? std::u16string(m_value, SysStringLen(m_value)) : std::u16string();
    }
    bool empty() const { return !m_value || SysStringLen(m_value) == 0; }

private:
    BSTR m_value = nullptr;
};

struct RegisteredInterface {
    GUID iid;
    std::u16string name;
};

// The interfaces a registration describes: every dispinterface (dual ones included) and
// every oleautomation interface.
HRESULT automationInterfaces(ITypeLib* lib, std::vector<RegisteredInterface>& out) {
    const UINT count = lib->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind;
        if (FAILED(lib->GetTypeInfoType(i, &kind))) continue;
        if (kind != TKIND_INTERFACE && kind != TKIND_DISPATCH) continue;
        ITypeInfo* info = nullptr;
        HRESULT hr = lib->GetTypeInfo(i, &info);
        if (FAILED(hr)) return hr;
        TYPEATTR* attr = nullptr;
        hr = info->GetTypeAttr(&attr);
        if (FAILED(hr)) {
            info->Release();
            return hr;
        }
        const bool registered =
            kind == TKIND_DISPATCH || (attr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
        const GUID iid = attr->guid;
        info->ReleaseTypeAttr(attr);
        info->Release();
        if (!registered) continue;
        Bstr name;
        hr = lib->GetDocumentation(static_cast<INT>(i), name.put(), nullptr, nullptr, nullptr);
        if (FAILED(hr)) return hr;
        out.push_back({iid, name.text()});
    }
    return S_OK;
}

bool ok(LSTATUS status) {
    return status == ERROR_SUCCESS;
}

// The folder of a path: what comes before its last separator.
std::u16string folderOf(const std::u16string& path) {
    size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// Deletes root\path when it has no subkeys left.
void deleteIfLeaf(const std::u16string& path) {
    if (!com::hasSubkeys(HKEY_CLASSES_ROOT, path)) RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
}

}  // namespace

STDAPI RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
    if (!ptlib || !szFullPath) return E_INVALIDARG;
    try {
        TLIBATTR* attr = nullptr;
        HRESULT hr = ptlib->GetLibAttr(&attr);
        if (FAILED(hr)) return hr;
        const TLIBATTR lib = *attr;
        ptlib->ReleaseTLibAttr(attr);

        Bstr name, doc;
        hr = ptlib->GetDocumentation(-1, name.put(), doc.put(), nullptr, nullptr);
        if (FAILED(hr)) return hr;
        std::vector<RegisteredInterface> interfaces;
        hr = automationInterfaces(ptlib, interfaces);
        if (FAILED(hr)) return hr;

        const std::u16string version = versionText(lib.wMajorVerNum, lib.wMinorVerNum);
        const std::u16string key = libraryKey(lib.guid) + u"\\" + version;
        const std::u16string path(szFullPath);
        if (!ok(com::writeKeyDefault(HKEY_CLASSES_ROOT, key,
                                     doc.empty() ? name.text() : doc.text())) ||
            !ok(com::writeKeyDefault(HKEY_CLASSES_ROOT,
                                     key + u"\\" + hex(lib.lcid) + u"\\" + kPlatformKey, path)) ||
            !ok(com::writeKeyDefault(HKEY_CLASSES_ROOT, key + u"\\FLAGS",
                                     ascii(std::to_string(lib.wLibFlags).c_str()))))
            return TYPE_E_REGISTRYACCESS;

        // A help folder already registered stays unless a new one is given.
        com::RegKey helpDir;
        DWORD disposition = 0;
        const std::u16string helpDirKey = key + u"\\HELPDIR";
        if (!ok(RegCreateKeyExW(HKEY_CLASSES_ROOT, helpDirKey.c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, helpDir.put(),
                                &disposition)))
            return TYPE_E_REGISTRYACCESS;
        if (szHelpDir || disposition == REG_CREATED_NEW_KEY) {
            if (!ok(com::writeString(helpDir.get(), nullptr,
                                     szHelpDir ? std::u16string(szHelpDir) : folderOf(path))))
                return TYPE_E_REGISTRYACCESS;
        }

        const std::u16string libid = com::guidText(lib.guid);
        for (const RegisteredInterface& itf : interfaces) {
            const std::u16string itfKey = interfaceKey(itf.iid);
            com::RegKey typeLib;
            if (!ok(com::writeKeyDefault(HKEY_CLASSES_ROOT, itfKey, itf.name)) ||
                !ok(com::writeKeyDefault(HKEY_CLASSES_ROOT, itfKey + u"\\ProxyStubClsid",
                                         kAutomationMarshaler)) ||
                !ok(com::writeKeyDefault(HKEY_CLASSES_ROOT, itfKey + u"\\ProxyStubClsid32",
                                         kAutomationMarshaler)) ||
                !ok(com::writeKeyDefault(HKEY_CLASSES_ROOT, itfKey + u"\\TypeLib", libid)) ||
                !ok(RegOpenKeyExW(HKEY_CLASSES_ROOT, (itfKey + u"\\TypeLib").c_str(), 0,
                                  KEY_SET_VALUE, typeLib.put())) ||
                !ok(com::writeString(typeLib.get(), u"Version", version)))
                return TYPE_E_REGISTRYACCESS;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

STDAPI UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                         SYSKIND syskind) {
    if (syskind != SYS_WIN32 && syskind != SYS_WIN64) return E_INVALIDARG;
    try {
        const std::u16string libKey = libraryKey(libID);
        const std::u16string key = libKey + u"\\" + versionText(wVerMajor, wVerMinor);
        const std::u16string lcidKey = key + u"\\" + hex(lcid);
        const std::u16string platformKey = lcidKey + u"\\" + kPlatformKey;
        std::u16string path;
        if (!ok(com::readKeyDefault(HKEY_CLASSES_ROOT, platformKey, path)))
            return TYPE_E_REGISTRYACCESS;

        // The registered file tells which interface keys are this library's.
        ITypeLib* lib = nullptr;
        if (FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib))) return TYPE_E_INVALIDSTATE;
        std::vector<RegisteredInterface> interfaces;
        HRESULT hr = automationInterfaces(lib, interfaces);
        lib->Release();
        if (FAILED(hr)) return hr;

        for (const RegisteredInterface& itf : interfaces) {
            const std::u16string itfKey = interfaceKey(itf.iid);
            // An interface that another library has claimed since is left to it.
            std::u16string owner;
            GUID ownerId;
            if (!ok(com::readKeyDefault(HKEY_CLASSES_ROOT, itfKey + u"\\TypeLib", owner)) ||
                !com::parseGuid(owner, ownerId) || ownerId != libID)
                continue;
            for (const char16_t* sub : {u"\\ProxyStubClsid", u"\\ProxyStubClsid32", u"\\TypeLib"})
                RegDeleteKeyW(HKEY_CLASSES_ROOT, (itfKey + sub).c_str());
            deleteIfLeaf(itfKey);
        }

        RegDeleteKeyW(HKEY_CLASSES_ROOT, platformKey.c_str());
        deleteIfLeaf(lcidKey);

        // The version goes when no other lcid is registered under it.
        bool otherEntries = false;
        {
            com::RegKey version;
            if (ok(RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, version.put()))) {
                for (DWORD i = 0;; ++i) {
                    char16_t sub[256];
                    DWORD length = 256;
                    if (!ok(RegEnumKeyExW(version.get(), i, sub, &length, nullptr, nullptr, nullptr,
                                          nullptr)))
                        break;
                    std::u16string subName(sub, length);
                    if (subName != u"FLAGS" && subName != u"HELPDIR") {
                        otherEntries = true;
                        break;
                    }
                }
            }
        }
        if (!otherEntries) {
            RegDeleteKeyW(HKEY_CLASSES_ROOT, (key + u"\\FLAGS").c_str());
            RegDeleteKeyW(HKEY_CLASSES_ROOT, (key + u"\\HELPDIR").c_str());
            deleteIfLeaf(key);
            deleteIfLeaf(libKey);
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

namespace {

bool parseVersion(const std::u16string& text, unsigned& major, unsigned& minor) {
    std::string narrow;
    for (char16_t c : text) {
        if (c > 0x7F) return false;
        narrow.push_back(static_cast<char>(c));
    }
    char tail = 0;
    return std::sscanf(narrow.c_str(), "%x.%x%c", &major, &minor, &tail) == 2 && major <= 0xFFFF &&
           minor <= 0xFFFF;
}

// The registered version to use: the one asked for, else the highest minor above it with
// the same major; 0xFFFF.0xFFFF asks for the highest of all.
bool findVersion(REFGUID guid, USHORT wMaj, USHORT wMin, std::u16string& version) {
    com::RegKey key;
    if (!ok(RegOpenKeyExW(HKEY_CLASSES_ROOT, libraryKey(guid).c_str(), 0, KEY_READ, key.put())))
        return false;
    const bool highest = wMaj == 0xFFFF && wMin == 0xFFFF;
    int bestMajor = -1, bestMinor = -1;
    for (DWORD i = 0;; ++i) {
        char16_t sub[256];
        DWORD length = 256;
        if (!ok(RegEnumKeyExW(key.get(), i, sub, &length, nullptr, nullptr, nullptr, nullptr)))
            break;
        unsigned major = 0, minor = 0;
        if (!parseVersion(std::u16string(sub, length), major, minor)) continue;
        const int ma = static_cast<int>(major), mi = static_cast<int>(minor);
        if (highest) {
            if (ma > bestMajor || (ma == bestMajor && mi > bestMinor)) {
                bestMajor = ma;
                bestMinor = mi;
            }
        } else if (major == wMaj) {
            if (minor == wMin) {
                bestMajor = ma;
                bestMinor = mi;
                break;
            }
            if (minor > wMin && mi > bestMinor) {
                bestMajor = ma;
                bestMinor = mi;
            }
        }
    }
    if (bestMajor < 0) return false;
    version = versionText(static_cast<WORD>(bestMajor), static_cast<WORD>(bestMinor));
    return true;
}

}  // namespace

STDAPI QueryPathOfRegTypeLib(REFGUID guid, USHORT wMaj, USHORT wMin, LCID lcid,
                             LPBSTR lpbstrPathName) {
    if (!lpbstrPathName) return E_INVALIDARG;
    *lpbstrPathName = nullptr;
    try {
        std::u16string version;
        if (!findVersion(guid, wMaj, wMin, version)) return TYPE_E_LIBNOTREGISTERED;
        const std::u16string key = libraryKey(guid) + u"\\" + version + u"\\";
        // The locale asked for, then its primary language, then the neutral one.
        const LCID tries[] = {lcid, lcid & 0x3FFu, 0};
        for (size_t i = 0; i < 3; ++i) {
            if (i > 0 && tries[i] == tries[i - 1]) continue;
            std::u16string path;
            if (ok(com::readKeyDefault(HKEY_CLASSES_ROOT,
                                       key + hex(tries[i]) + u"\\" + kPlatformKey, path)) &&
                !path.empty()) {
                *lpbstrPathName = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
                return *lpbstrPathName ? S_OK : E_OUTOFMEMORY;
            }
        }
        return TYPE_E_LIBNOTREGISTERED;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
