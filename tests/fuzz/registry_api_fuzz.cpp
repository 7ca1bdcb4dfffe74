// The registry API over a hive file of any content: the file is put in place as
// HKEY_LOCAL_MACHINE, then every key is opened, enumerated and its values queried (sizes
// first, as callers do), through HKEY_LOCAL_MACHINE and through HKEY_CLASSES_ROOT, and one
// value is written and read back.
#include <stdio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "win32/windows.h"

namespace {

std::string g_hive;
std::string g_next;

// Replaces the file by a new one (a new inode, as a writer's rename makes), so that the
// registry reads it again.
void putHive(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(g_next.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    if (std::rename(g_next.c_str(), g_hive.c_str()) != 0) std::abort();
}

void queryValues(HKEY key) {
    DWORD subkeys = 0, values = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                         &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    std::vector<char16_t> name(maxName + 1);
    for (DWORD i = 0; i < values && i < 256; ++i) {
        DWORD cch = static_cast<DWORD>(name.size()), type = 0, cb = 0;
        if (RegEnumValueW(key, i, name.data(), &cch, nullptr, &type, nullptr, &cb) != ERROR_SUCCESS)
            continue;
        std::vector<BYTE> buffer(cb + 1);
        DWORD size = 0;
        // The size first, then the data, by the name that the enumeration answered.
        if (RegQueryValueExW(key, name.data(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            continue;
        buffer.resize(size + 1);
        DWORD got = size;
        RegQueryValueExW(key, name.data(), nullptr, &type, buffer.data(), &got);
        // Too small a buffer is answered ERROR_MORE_DATA, never written past.
        if (size > 1) {
            DWORD small = size / 2;
            RegQueryValueExW(key, name.data(), nullptr, &type, buffer.data(), &small);
        }
    }
}

// Every key below root, breadth first, up to a bound that keeps one input quick.
void walk(HKEY root) {
    std::vector<HKEY> pending{root};
    size_t visited = 0;
    while (!pending.empty() && visited < 2000) {
        HKEY key = pending.back();
        pending.pop_back();
        ++visited;
        queryValues(key);
        char16_t name[256];
        for (DWORD i = 0; i < 256; ++i) {
            DWORD cch = 256;
            FILETIME written;
            if (RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, &written) !=
                ERROR_SUCCESS)
                break;
            HKEY sub = nullptr;
            if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS)
                pending.push_back(sub);
        }
        if (key != root) RegCloseKey(key);
    }
    for (HKEY key : pending)
        if (key != root) RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string folder = fuzzsupport::registryFolder();
    g_hive = folder + "/HKEY_LOCAL_MACHINE.reg";
    g_next = folder + "/fuzz-input.tmp";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    putHive(data, size);
    walk(HKEY_LOCAL_MACHINE);
    walk(HKEY_CLASSES_ROOT);

    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        const char16_t text[] = u"fuzz";
        if (RegSetValueExW(key, u"Written", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           sizeof text) == ERROR_SUCCESS) {
            char16_t back[8] = {};
            DWORD cb = sizeof back;
            if (RegQueryValueExW(key, u"Written", nullptr, nullptr, reinterpret_cast<BYTE*>(back),
                                 &cb) != ERROR_SUCCESS ||
                std::u16string(back) != u"fuzz")
                std::abort();
        }
        RegCloseKey(key);
    }
    return 0;
}
