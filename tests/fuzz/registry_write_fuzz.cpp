// The registry's writer: keys and values made through the API from any names and data are
// written to the hive file, and what a fresh read of that file gives is what the API showed
// before it. The input is a list of operations: create a key, set a value, delete a value,
// delete a key, each with its names and data.
#include <stdio.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "win32/windows.h"

namespace {

std::string g_folder;

struct Input {
    const uint8_t* p;
    size_t left;
    uint8_t byte() {
        if (left == 0) return 0;
        --left;
        return *p++;
    }
    // A name of up to 31 units, each byte a unit.
    std::u16string name() {
        const size_t n = byte() % 32;
        std::u16string out;
        for (size_t i = 0; i < n && left > 0; ++i) out.push_back(byte());
        return out;
    }
    std::vector<BYTE> bytes() {
        const size_t n = byte() % 64;
        std::vector<BYTE> out;
        for (size_t i = 0; i < n && left > 0; ++i) out.push_back(byte());
        return out;
    }
};

void writeFile(const std::string& path, const std::string& content) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(content.data(), 1, content.size(), f) != content.size() ||
        std::fclose(f) != 0)
        std::abort();
}

std::string readFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
    return out;
}

// Everything below the key, in the order the API enumerates it, as one text.
void dump(HKEY key, std::u16string& out, int depth) {
    DWORD type = 0;
    char16_t name[512];
    std::vector<BYTE> data(1 << 16);
    for (DWORD i = 0;; ++i) {
        DWORD cch = 512, cb = static_cast<DWORD>(data.size());
        if (RegEnumValueW(key, i, name, &cch, nullptr, &type, data.data(), &cb) != ERROR_SUCCESS)
            break;
        out +=
            u"value " + std::u16string(name, cch) + u" type " + char16_t(u'0' + type) + u" data ";
        for (DWORD b = 0; b < cb; ++b) out.push_back(data[b]);
        out += u"\n";
    }
    if (depth > 16) return;
    for (DWORD i = 0;; ++i) {
        DWORD cch = 512;
        if (RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        out += u"key " + std::u16string(name, cch) + u"\n";
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) std::abort();
        dump(sub, out, depth + 1);
        RegCloseKey(sub);
        out += u"end\n";
    }
}

std::string latin1(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = fuzzsupport::registryFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string hive = g_folder + "/HKEY_LOCAL_MACHINE.reg";
    std::remove(hive.c_str());
    HKEY software = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &software, nullptr) != ERROR_SUCCESS)
        std::abort();
    HKEY current = software;
    Input in{data, size};
    for (int op = 0; op < 32 && in.left > 0; ++op) {
        switch (in.byte() % 4) {
            case 0: {
                HKEY key = nullptr;
                if (RegCreateKeyExW(software, in.name().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &key, nullptr) == ERROR_SUCCESS) {
                    if (current != software) RegCloseKey(current);
                    current = key;
                }
                break;
            }
            case 1: {
                const std::u16string name = in.name();
                const DWORD type = in.byte() % 12;
                const std::vector<BYTE> bytes = in.bytes();
                RegSetValueExW(current, name.empty() ? nullptr : name.c_str(), 0, type,
                               bytes.data(), static_cast<DWORD>(bytes.size()));
                break;
            }
            case 2:
                RegDeleteValueW(current, in.name().c_str());
                break;
            case 3:
                RegDeleteKeyW(software, in.name().c_str());
                break;
        }
    }
    if (current != software) RegCloseKey(current);

    std::u16string before;
    dump(software, before, 0);
    RegCloseKey(software);
    // The same file under a new identity: the registry reads it again.
    const std::string text = readFile(hive);
    writeFile(hive + ".copy", text);
    if (std::rename((hive + ".copy").c_str(), hive.c_str()) != 0) std::abort();
    // (An empty name deletes the key itself: Software may be gone, with nothing to list.)
    std::u16string after;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &software) == ERROR_SUCCESS) {
        dump(software, after, 0);
        RegCloseKey(software);
    }
    if (after != before) {
        // Both listings, for whoever reproduces the finding, and the file between them.
        std::fprintf(stderr, "before:\n%s\nfile:\n%s\nafter:\n%s\n", latin1(before).c_str(),
                     text.c_str(), latin1(after).c_str());
        std::abort();
    }
    return 0;
}
