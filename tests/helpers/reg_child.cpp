// Child program of the registry tests: sets or reads one value through the registry API, so
// that tests can see what another process writes and reads.
//
//   reg_child set ROOT KEY NAME sz TEXT      REG_SZ value
//   reg_child set ROOT KEY NAME dword N      REG_DWORD value
//   reg_child set ROOT KEY NAME binary N     REG_BINARY value of N bytes
//   reg_child setmany ROOT KEY PREFIX COUNT  REG_DWORD values PREFIX0.. set to their index
//   reg_child get ROOT KEY NAME              prints the text, the number or "binary:SIZE"
//
// ROOT is HKCU, HKLM or HKCR; NAME @ is the default value. Prints "ok" or the value on
// success; "error N" and exit status 1 on failure; exit status 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "win32/registry.h"
#include "win32/text.h"

namespace {

bool rootKey(const std::string& name, HKEY& root) {
    if (name == "HKCU")
        root = HKEY_CURRENT_USER;
    else if (name == "HKLM")
        root = HKEY_LOCAL_MACHINE;
    else if (name == "HKCR")
        root = HKEY_CLASSES_ROOT;
    else
        return false;
    return true;
}

int fail(LSTATUS r) {
    std::printf("error %ld\n", static_cast<long>(r));
    return 1;
}

int setValue(HKEY key, const std::u16string& name, const std::string& kind,
             const std::string& arg) {
    const char16_t* valueName = name == u"@" ? nullptr : name.c_str();
    LSTATUS r;
    if (kind == "sz") {
        std::u16string text = win32::fromUtf8(arg);
        r = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * 2));
    } else if (kind == "dword") {
        DWORD n = static_cast<DWORD>(std::strtoul(arg.c_str(), nullptr, 10));
        r = RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
    } else if (kind == "binary") {
        std::vector<BYTE> data(std::strtoul(arg.c_str(), nullptr, 10));
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
        r = RegSetValueExW(key, valueName, 0, REG_BINARY, data.data(),
                           static_cast<DWORD>(data.size()));
    } else {
        return 2;
    }
    return r == ERROR_SUCCESS ? (std::puts("ok"), 0) : fail(r);
}

int getValue(HKEY key, const std::u16string& name) {
    const char16_t* valueName = name == u"@" ? nullptr : name.c_str();
    DWORD type = 0, size = 0;
    LSTATUS r = RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size);
    if (r != ERROR_SUCCESS) return fail(r);
    std::vector<BYTE> data(size);
    r = RegQueryValueExW(key, valueName, nullptr, &type, data.data(), &size);
    if (r != ERROR_SUCCESS) return fail(r);
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::u16string text(size / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        while (!text.empty() && text.back() == u'\0') text.pop_back();
        std::printf("%s\n", win32::toUtf8(text).c_str());
    } else if (type == REG_DWORD && size == 4) {
        DWORD n = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24);
        std::printf("%lu\n", static_cast<unsigned long>(n));
    } else {
        std::printf("binary:%lu\n", static_cast<unsigned long>(size));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    HKEY root;
    if (args.size() < 4 || !rootKey(args[1], root)) return 2;
    const std::string& command = args[0];
    const bool writes = command == "set" || command == "setmany";
    HKEY key;
    LSTATUS r = writes ? RegCreateKeyExW(root, win32::fromUtf8(args[2]).c_str(), 0, nullptr, 0,
                                         KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
                       : RegOpenKeyExW(root, win32::fromUtf8(args[2]).c_str(), 0, KEY_READ, &key);
    if (r != ERROR_SUCCESS) return fail(r);
    int status = 2;
    if (command == "set" && args.size() == 6) {
        status = setValue(key, win32::fromUtf8(args[3]), args[4], args[5]);
    } else if (command == "setmany" && args.size() == 5) {
        status = 0;
        const unsigned long count = std::strtoul(args[4].c_str(), nullptr, 10);
        for (unsigned long i = 0; i < count && status == 0; ++i) {
            DWORD n = static_cast<DWORD>(i);
            std::u16string name = win32::fromUtf8(args[3] + std::to_string(i));
            r = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n),
                               4);
            if (r != ERROR_SUCCESS) status = fail(r);
        }
        if (status == 0) std::puts("ok");
    } else if (command == "get" && args.size() == 4) {
        status = getValue(key, win32::fromUtf8(args[3]));
    }
    RegCloseKey(key);
    return status;
}
