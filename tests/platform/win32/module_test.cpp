#include <gtest/gtest.h>

#include <barrier>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "test_text.h"
#include "win32/windows.h"

namespace fs = std::filesystem;

namespace {

const std::string kModuleDir = OVLOV_TEST_MODULE_DIR;
const std::string kPlainLibrary = kModuleDir + "/libplainmod.so";

using testsupport::widen;

std::u16string withBackslashes(std::u16string text) {
    for (char16_t& c : text) {
        if (c == u'/') c = u'\\';
    }
    return text;
}

template <class Fn>
Fn procedure(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::u16string moduleFileName(HMODULE module) {
    WCHAR buffer[1024];
    DWORD n = GetModuleFileNameW(module, buffer, 1024);
    return std::u16string(buffer, n);
}

bool isLoaded(const std::string& path) {
    return GetModuleHandleW(widen(path).c_str()) != nullptr;
}

}  // namespace

TEST(LoadLibrary, WindowsNameLoadsTheLinuxLibraryOfTheSameFolder) {
    HMODULE module = LoadLibraryW(widen(kModuleDir + "/plainmod.dll").c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    auto answer = procedure<int (*)()>(module, "plainmod_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(moduleFileName(module), widen(kPlainLibrary));
    // The library's own view of its handle is the handle LoadLibrary gave.
    EXPECT_EQ(procedure<HMODULE (*)()>(module, "plainmod_thisModule")(), module);

    // The same library by a backslashed path, by its Linux path and by its bare name.
    HMODULE again = LoadLibraryW(withBackslashes(widen(kModuleDir + "/PlainMod.DLL")).c_str());
    EXPECT_EQ(again, nullptr) << "file names keep their case on this system";
    again = LoadLibraryW(withBackslashes(widen(kModuleDir + "/plainmod.dll")).c_str());
    EXPECT_EQ(again, module);
    HMODULE linuxName = LoadLibraryA(kPlainLibrary.c_str());
    EXPECT_EQ(linuxName, module);
    HMODULE bare = LoadLibraryW(u"plainmod.dll");
    EXPECT_EQ(bare, module);
    EXPECT_EQ(GetModuleHandleW(u"PLAINMOD.dll"), module);

    for (int i = 0; i < 4; ++i) EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(isLoaded(kPlainLibrary));
}

// Threads that load one library at once all get its handle, each after its constructors ran.
TEST(LoadLibrary, ThreadsAtOnceGetTheLibraryWithItsConstructorsRun) {
    constexpr int kThreads = 16;
    std::barrier start(kThreads);
    std::vector<HMODULE> modules(kThreads);
    std::vector<int> constructed(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            modules[i] = LoadLibraryA(kPlainLibrary.c_str());
            if (modules[i])
                constructed[i] = procedure<int (*)()>(modules[i], "plainmod_constructed")();
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(modules[i], modules[0]);
        EXPECT_EQ(constructed[i], 7);
    }
    ASSERT_NE(modules[0], nullptr);
    for (HMODULE module : modules) EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(isLoaded(kPlainLibrary));
}

TEST(LoadLibrary, FallsBackToTheNameAsGiven) {
    testsupport::TempDir dir;
    fs::copy_file(kPlainLibrary, dir.path() / "other.dll");
    HMODULE module = LoadLibraryW(widen(dir.str() + "/other.dll").c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(moduleFileName(module), widen(dir.str() + "/other.dll"));
    EXPECT_EQ(procedure<int (*)()>(module, "plainmod_answer")(), 42);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(LoadLibrary, Failures) {
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "junk.dll") << "not a library";
    std::ofstream(dir.path() / "libbroken.so") << "not a library either";
    struct Case {
        std::string name;
        DWORD error;
    } cases[] = {
        {dir.str() + "/missing.dll", ERROR_MOD_NOT_FOUND},
        {dir.str() + "/nofolder/x.dll", ERROR_MOD_NOT_FOUND},
        {"no_such_library_anywhere.dll", ERROR_MOD_NOT_FOUND},
        {dir.str() + "/junk.dll", ERROR_BAD_EXE_FORMAT},
        {dir.str() + "/broken.dll", ERROR_BAD_EXE_FORMAT},  // libbroken.so is tried, no fallback
        {"C:\\lib\\x.dll", ERROR_MOD_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(widen(c.name).c_str()), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.name;
    }
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    int handle = 0;
    EXPECT_EQ(LoadLibraryExW(widen(kPlainLibrary).c_str(), &handle, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LoadLibraryExW(widen(kPlainLibrary).c_str(), nullptr, 0x80000000u), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(LoadLibrary, ExFlagsLoadInFull) {
    for (DWORD flags : {LOAD_WITH_ALTERED_SEARCH_PATH, LOAD_LIBRARY_AS_DATAFILE}) {
        HMODULE module =
            LoadLibraryExW(widen(kModuleDir + "/plainmod.dll").c_str(), nullptr, flags);
        ASSERT_NE(module, nullptr) << flags;
        EXPECT_NE(GetProcAddress(module, "plainmod_answer"), nullptr);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST(LoadLibrary, BareNameGoesThroughTheSystemSearch) {
    HMODULE module = LoadLibraryW(u"libm.so.6");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_NE(GetProcAddress(module, "cos"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"LIBM.so.6"), module);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(GetProcAddress, FailureCodes) {
    HMODULE module = LoadLibraryW(widen(kPlainLibrary).c_str());
    ASSERT_NE(module, nullptr);
    // Its dependencies, loaded with it: the resource library and the layer itself.
    HMODULE dependency = GetModuleHandleW(u"resmod.dll");
    ASSERT_NE(dependency, nullptr);
    HMODULE layer = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&GetLastError), &layer));
    const char* layerSymbol = "_Z12GetLastErrorv";  // the layer's functions have C++ names

    struct Case {
        HMODULE module;
        LPCSTR name;
        DWORD error;
    } cases[] = {
        {module, "no_such_function", ERROR_PROC_NOT_FOUND},
        {module, "resmod_marker", ERROR_PROC_NOT_FOUND},  // defined by a dependency
        {module, layerSymbol, ERROR_PROC_NOT_FOUND},      // likewise
        {module, MAKEINTRESOURCEA(1), ERROR_PROC_NOT_FOUND},
        {module, nullptr, ERROR_PROC_NOT_FOUND},
        {reinterpret_cast<HMODULE>(0x1000), "plainmod_answer", ERROR_MOD_NOT_FOUND},
        {reinterpret_cast<HMODULE>(reinterpret_cast<char*>(module) + 16), "plainmod_answer",
         ERROR_MOD_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
    }
    // Each module answers for what it defines itself, loaded by LoadLibrary or not.
    EXPECT_EQ(procedure<int (*)()>(dependency, "resmod_marker")(), 7);
    EXPECT_EQ(procedure<DWORD (*)()>(layer, layerSymbol), &GetLastError);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(GetModuleFileName, NullIsTheExecutable) {
    std::u16string name = moduleFileName(nullptr);
    ASSERT_FALSE(name.empty());
    std::string narrow(name.begin(), name.end());
    EXPECT_TRUE(fs::equivalent(narrow, OVLOV_TEST_EXECUTABLE)) << narrow;
    char ansi[1024];
    DWORD n = GetModuleFileNameA(nullptr, ansi, sizeof ansi);
    EXPECT_EQ(std::string(ansi, n), narrow);
    EXPECT_EQ(moduleFileName(GetModuleHandleW(nullptr)), name);
}

TEST(GetModuleFileName, TruncatesToTheBufferWithTerminator) {
    const std::u16string full = moduleFileName(nullptr);
    const auto length = static_cast<DWORD>(full.size());
    struct Case {
        DWORD size;
        DWORD result;
        DWORD copied;
        bool insufficient;
    } cases[] = {
        {length + 5, length, length, false},
        {length + 1, length, length, false},
        {length, length, length - 1, true},
        {2, 2, 1, true},
        {1, 1, 0, true},
        {0, 0, 0, true},
    };
    for (const auto& c : cases) {
        std::u16string buffer(length + 8, u'#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), c.size), c.result) << c.size;
        EXPECT_EQ(GetLastError(),
                  c.insufficient ? static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER) : 0u);
        if (c.size > 0) {
            EXPECT_EQ(buffer.substr(0, c.copied), full.substr(0, c.copied));
            EXPECT_EQ(buffer[c.copied], u'\0');
        }
        EXPECT_EQ(buffer[std::max<DWORD>(c.size, c.copied + 1)], u'#') << "written past the buffer";
    }
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1000), nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(GetModuleHandle, NullIsTheExecutableAndNamesOnlyLoadedModules) {
    EXPECT_EQ(GetModuleHandleW(nullptr), win32_thisModule());
    EXPECT_EQ(GetModuleHandleA(nullptr), win32_thisModule());
    std::string exe = OVLOV_TEST_EXECUTABLE;
    // A trailing point stands for "no extension", which is how executables are named here.
    std::string exeName = fs::path(exe).filename().string() + ".";
    EXPECT_EQ(GetModuleHandleA(exeName.c_str()), win32_thisModule());

    ASSERT_FALSE(isLoaded(kPlainLibrary));
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleW(u"plainmod.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(isLoaded(kPlainLibrary)) << "GetModuleHandle must not load";

    HMODULE module = LoadLibraryW(widen(kPlainLibrary).c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandleW(u"plainmod.dll"), module);
    EXPECT_EQ(GetModuleHandleW(withBackslashes(widen(kModuleDir + "/plainmod.dll")).c_str()),
              module);
    EXPECT_EQ(GetModuleHandleA("libplainmod.so"), module);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(GetModuleHandleEx, FromAddressAndReferenceCount) {
    HMODULE module = LoadLibraryW(widen(kPlainLibrary).c_str());
    ASSERT_NE(module, nullptr);
    auto answer = GetProcAddress(module, "plainmod_answer");

    HMODULE found = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(answer), &found));
    EXPECT_EQ(found, module);
    // Without UNCHANGED_REFCOUNT the caller owns one more reference.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(answer), &found));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(isLoaded(kPlainLibrary));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(isLoaded(kPlainLibrary));

    int local = 0;
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                    reinterpret_cast<LPCWSTR>(&local), &found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(GetModuleHandleExW(0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Module, ErrorModeAndThreadCalls) {
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    EXPECT_EQ(GetErrorMode(), 0x8001u);
    EXPECT_EQ(SetErrorMode(previous), 0x8001u);
    EXPECT_TRUE(DisableThreadLibraryCalls(win32_thisModule()));
    EXPECT_FALSE(DisableThreadLibraryCalls(reinterpret_cast<HMODULE>(0x1000)));
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1000)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}
