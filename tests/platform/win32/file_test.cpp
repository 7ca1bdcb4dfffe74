#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "test_text.h"
#include "win32/windows.h"

namespace fs = std::filesystem;

namespace {

using testsupport::widen;

std::u16string withBackslashes(std::u16string text) {
    std::replace(text.begin(), text.end(), u'/', u'\\');
    return text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Descriptors of this process that a child would inherit.
std::set<int> inheritableDescriptors() {
    std::set<int> fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        int fd = std::stoi(entry.path().filename().string());
        int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) fds.insert(fd);
    }
    return fds;
}

std::vector<std::u16string> findAll(const std::u16string& pattern, DWORD* error = nullptr) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return names;
    }
    do {
        names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    if (error) *error = ERROR_SUCCESS;
    return names;
}

class Files : public testing::Test {
protected:
    std::u16string path(const std::string& name) const { return widen(m_dir.str() + "/" + name); }
    fs::path native(const std::string& name) const { return m_dir.path() / name; }

    testsupport::TempDir m_dir;
};

}  // namespace

TEST_F(Files, CreateFileDispositions) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;  // the last error afterwards
        std::string contentAfter;
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<none>"},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<none>"},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {9, true, false, ERROR_INVALID_PARAMETER, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "disposition " << c.disposition << " exists " << c.exists);
        fs::remove(native("f.txt"));
        if (c.exists) writeFile(native("f.txt"), "old");
        SetLastError(12345);
        HANDLE file = CreateFileW(path("f.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(file));
        }
        EXPECT_EQ(fs::exists(native("f.txt")) ? readFile(native("f.txt")) : "<none>",
                  c.contentAfter);
    }
}

TEST_F(Files, CreateFileErrors) {
    fs::create_directory(native("sub"));
    writeFile(native("locked.txt"), "keep");
    chmod(native("locked.txt").c_str(), 0444);
    struct Case {
        std::u16string name;
        DWORD access;
        DWORD disposition;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {path("nofolder/x.txt"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
        {path("nofolder/x.txt"), GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
        {path("sub"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
        {path("sub"), GENERIC_WRITE, OPEN_ALWAYS, 0, ERROR_ACCESS_DENIED},
        // The read-only attribute holds whoever asks, as on Windows.
        {path("locked.txt"), GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
        {path("locked.txt"), GENERIC_READ, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
        {path("locked.txt"), GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
        {path("x.txt"), GENERIC_READ, CREATE_NEW, FILE_FLAG_OVERLAPPED, ERROR_NOT_SUPPORTED},
        {u"", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
        {u"C:\\Windows\\win.ini", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        std::string name(c.name.begin(), c.name.end());
        HANDLE file = CreateFileW(c.name.c_str(), c.access, FILE_SHARE_READ, nullptr, c.disposition,
                                  c.flags, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetLastError(), c.error) << name;
    }
    EXPECT_EQ(readFile(native("locked.txt")), "keep");
    EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A folder opens with backup semantics.
    HANDLE folder = CreateFileW(path("sub").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(folder, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(folder));
}

TEST_F(Files, ReadWriteSeekAndSize) {
    HANDLE file = CreateFileW(path("data.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(file, "hello world", 11, &done, nullptr));
    EXPECT_EQ(done, 11u);
    EXPECT_TRUE(FlushFileBuffers(file));

    EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
    char buffer[32] = {};
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "world");
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr)) << "the end is no error";
    EXPECT_EQ(done, 0u);

    DWORD high = 1;
    EXPECT_EQ(GetFileSize(file, &high), 11u);
    EXPECT_EQ(high, 0u);
    LARGE_INTEGER size{}, distance{}, position{};
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 11);
    distance.QuadPart = -5;
    EXPECT_TRUE(SetFilePointerEx(file, distance, &position, FILE_END));
    EXPECT_EQ(position.QuadPart, 6);
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_CURRENT), 4u);

    // 4 GiB + 2, past the end: a sparse position, reached only with the high part.
    LONG highPart = 1;
    EXPECT_EQ(SetFilePointer(file, 2, &highPart, FILE_BEGIN), 2u);
    EXPECT_EQ(highPart, 1);
    EXPECT_EQ(SetFilePointer(file, -100, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER)
        << "a position past 32 bits needs the high part";
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(file, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, AccessIsCheckedPerHandle) {
    writeFile(native("a.txt"), "abc");
    HANDLE reader = CreateFileW(path("a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    HANDLE writer = CreateFileW(path("a.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD done = 99;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(done, 0u);
    char c;
    EXPECT_FALSE(ReadFile(writer, &c, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(FlushFileBuffers(reader));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(reader);
    CloseHandle(writer);
}

TEST_F(Files, DeleteOnCloseAndCloseOnExec) {
    std::set<int> before = inheritableDescriptors();
    HANDLE file = CreateFileW(path("temp.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    writeFile(native("listed.txt"), "");
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path("*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(inheritableDescriptors(), before);
    EXPECT_TRUE(fs::exists(native("temp.txt")));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(fs::exists(native("temp.txt")));
    EXPECT_TRUE(FindClose(find));
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, BackslashesAreSeparators) {
    ASSERT_TRUE(CreateDirectoryW(withBackslashes(path("one")).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(withBackslashes(path("one/two")).c_str(), nullptr));
    HANDLE file = CreateFileW(withBackslashes(path("one/two/x.txt")).c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(fs::exists(native("one/two/x.txt")));
    EXPECT_EQ(findAll(withBackslashes(path("one\\two\\*.TXT"))),
              std::vector<std::u16string>{u"x.txt"});
    EXPECT_EQ(GetFileAttributesW(withBackslashes(path("one/two")).c_str()),
              FILE_ATTRIBUTE_DIRECTORY);

    WCHAR full[512];
    LPWSTR filePart = nullptr;
    DWORD n = GetFullPathNameW(withBackslashes(path("one/./two/../two/x.txt")).c_str(), 512, full,
                               &filePart);
    EXPECT_EQ(std::u16string(full, n), path("one/two/x.txt"));
    ASSERT_NE(filePart, nullptr);
    EXPECT_EQ(std::u16string(filePart), u"x.txt");
    EXPECT_TRUE(DeleteFileW(withBackslashes(path("one/two/x.txt")).c_str()));
    EXPECT_TRUE(RemoveDirectoryW(withBackslashes(path("one/two")).c_str()));
}

TEST_F(Files, FindMatchesWildcardsWithoutCase) {
    for (const char* name : {"a.IOR", "b.ior", "c.txt", "ab.iorx", "README"}) {
        writeFile(native(name), "12345");
    }
    fs::create_directory(native("Sub"));
    HANDLE umlaut = CreateFileW(path("").append(u"Grüße.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, 0, nullptr);
    ASSERT_NE(umlaut, INVALID_HANDLE_VALUE);
    CloseHandle(umlaut);

    using Names = std::vector<std::u16string>;
    struct Case {
        std::u16string pattern;
        Names expected;  // "." and ".." first, then by name
    } cases[] = {
        {u"*.ior", {u"a.IOR", u"b.ior"}},
        {u"*.IOR*", {u"a.IOR", u"ab.iorx", u"b.ior"}},
        {u"?.Ior", {u"a.IOR", u"b.ior"}},
        {u"?.*", {u".", u"..", u"a.IOR", u"b.ior", u"c.txt"}},
        {u"*",
         {u".", u"..", u"Grüße.txt", u"README", u"Sub", u"a.IOR", u"ab.iorx", u"b.ior", u"c.txt"}},
        {u"*.*",
         {u".", u"..", u"Grüße.txt", u"README", u"Sub", u"a.IOR", u"ab.iorx", u"b.ior", u"c.txt"}},
        {u"readme", {u"README"}},
        {u"sub", {u"Sub"}},
        {u"GRÜSSE.TXT", {}},
        {u"grÜße.*", {u"Grüße.txt"}},
        {u"*.none", {}},
    };
    for (const auto& c : cases) {
        DWORD error = 0;
        EXPECT_EQ(findAll(path("") + c.pattern, &error), c.expected)
            << std::string(c.pattern.begin(), c.pattern.end());
        EXPECT_EQ(error, c.expected.empty() ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND) : 0u);
    }

    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path("S*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(find);
    find = FindFirstFileW(path("c.txt").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    auto written = static_cast<LONGLONG>((ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                         data.ftLastWriteTime.dwLowDateTime);
    LONGLONG now = (LONGLONG(time(nullptr)) + 11644473600LL) * 10000000LL;
    EXPECT_LT(std::llabs(now - written), 3600LL * 10000000LL) << "in 100 ns since 1601";
    FindClose(find);

    DWORD error = 0;
    findAll(path("nofolder/*"), &error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    findAll(path(""), &error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "a pattern ending in a separator";
}

TEST_F(Files, AttributesAndFolders) {
    writeFile(native("plain.txt"), "x");
    writeFile(native("ro.txt"), "x");
    chmod(native("ro.txt").c_str(), 0444);
    EXPECT_EQ(GetFileAttributesW(path("plain.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(path("ro.txt").c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributesW(path("").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(path("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(path("missing/x").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    struct Case {
        BOOL (*call)(LPCWSTR);
        std::string name;
        DWORD error;
    } cases[] = {
        {[](LPCWSTR p) { return CreateDirectoryW(p, nullptr); }, "plain.txt", ERROR_ALREADY_EXISTS},
        {[](LPCWSTR p) { return CreateDirectoryW(p, nullptr); }, "no/such", ERROR_PATH_NOT_FOUND},
        {RemoveDirectoryW, "missing", ERROR_FILE_NOT_FOUND},
        {RemoveDirectoryW, "plain.txt", ERROR_DIRECTORY},
        {RemoveDirectoryW, "full", ERROR_DIR_NOT_EMPTY},
        {DeleteFileW, "missing", ERROR_FILE_NOT_FOUND},
        {DeleteFileW, "no/such", ERROR_PATH_NOT_FOUND},
        {DeleteFileW, "full", ERROR_ACCESS_DENIED},
        {DeleteFileW, "ro.txt", ERROR_ACCESS_DENIED},
        {SetCurrentDirectoryW, "missing", ERROR_FILE_NOT_FOUND},
        {SetCurrentDirectoryW, "plain.txt", ERROR_DIRECTORY},
    };
    fs::create_directory(native("full"));
    writeFile(native("full/f"), "");
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(c.call(path(c.name).c_str())) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_TRUE(fs::exists(native("ro.txt")));
    EXPECT_TRUE(DeleteFileW(path("plain.txt").c_str()));
    EXPECT_FALSE(fs::exists(native("plain.txt")));
}

TEST_F(Files, MoveAndCopy) {
    writeFile(native("a"), "first");
    writeFile(native("b"), "second");
    EXPECT_FALSE(MoveFileExW(path("a").c_str(), path("b").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExW(path("a").c_str(), path("b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(readFile(native("b")), "first");
    EXPECT_FALSE(fs::exists(native("a")));
    EXPECT_FALSE(MoveFileExW(path("a").c_str(), path("c").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(MoveFileW(path("b").c_str(), path("c").c_str()));
    fs::create_directory(native("dir"));
    EXPECT_FALSE(MoveFileExW(path("c").c_str(), path("dir").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    EXPECT_TRUE(CopyFileW(path("c").c_str(), path("d").c_str(), TRUE));
    EXPECT_EQ(readFile(native("d")), "first");
    EXPECT_FALSE(CopyFileW(path("c").c_str(), path("d").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    writeFile(native("c"), "changed");
    EXPECT_TRUE(CopyFileW(path("c").c_str(), path("d").c_str(), FALSE));
    EXPECT_EQ(readFile(native("d")), "changed");
    EXPECT_FALSE(CopyFileW(path("c").c_str(), path("c").c_str(), FALSE));
    EXPECT_EQ(readFile(native("c")), "changed") << "a copy onto itself must not lose the file";
    EXPECT_FALSE(CopyFileW(path("missing").c_str(), path("e").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, TempPathEndsWithASeparator) {
    const char* saved = getenv("TMPDIR");
    std::string previous = saved ? saved : "";
    struct Case {
        const char* tmpdir;
        std::u16string expected;
    } cases[] = {
        {nullptr, u"/tmp/"},
        {"", u"/tmp/"},
        {"/var/spool/x", u"/var/spool/x/"},
        {"/var/spool/x/", u"/var/spool/x/"},
    };
    for (const auto& c : cases) {
        if (c.tmpdir) {
            setenv("TMPDIR", c.tmpdir, 1);
        } else {
            unsetenv("TMPDIR");
        }
        WCHAR buffer[MAX_PATH];
        DWORD n = GetTempPathW(MAX_PATH, buffer);
        EXPECT_EQ(std::u16string(buffer, n), c.expected);
        EXPECT_EQ(buffer[n], u'\0');
        // Too small: the size needed with the terminator, nothing written.
        WCHAR small[4] = {u'#', u'#', u'#', u'#'};
        EXPECT_EQ(GetTempPathW(4, small), c.expected.size() + 1);
        EXPECT_EQ(small[0], u'#');
        EXPECT_EQ(GetTempPathW(static_cast<DWORD>(c.expected.size()), buffer),
                  c.expected.size() + 1);
        EXPECT_EQ(GetTempPathW(static_cast<DWORD>(c.expected.size() + 1), buffer),
                  c.expected.size());
    }
    if (saved) {
        setenv("TMPDIR", previous.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

TEST_F(Files, ShortAndFullPathNames) {
    writeFile(native("long name.txt"), "");
    std::u16string existing = withBackslashes(path("long name.txt"));
    WCHAR buffer[512];
    DWORD n = GetShortPathNameW(existing.c_str(), buffer, 512);
    EXPECT_EQ(std::u16string(buffer, n), path("long name.txt"));
    EXPECT_EQ(GetShortPathNameW(existing.c_str(), buffer, 3), n + 1);
    // The same buffer in and out.
    existing.resize(512);
    EXPECT_EQ(GetShortPathNameW(existing.c_str(), existing.data(), 512), n);
    EXPECT_EQ(std::u16string(existing.c_str()), path("long name.txt"));
    EXPECT_EQ(GetShortPathNameW(path("missing.txt").c_str(), buffer, 512), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    struct Case {
        std::u16string in;
        std::u16string out;
        std::u16string filePart;  // empty: none
    } cases[] = {
        {u"/x/./y//z", u"/x/y/z", u"z"},
        {u"\\x\\y\\", u"/x/y/", u""},
        {u"/x/../../y", u"/y", u"y"},
        {u"/", u"/", u""},
    };
    for (const auto& c : cases) {
        LPWSTR filePart = buffer;
        n = GetFullPathNameW(c.in.c_str(), 512, buffer, &filePart);
        EXPECT_EQ(std::u16string(buffer, n), c.out);
        EXPECT_EQ(filePart ? std::u16string(filePart) : u"", c.filePart);
    }
    EXPECT_EQ(GetFullPathNameW(u"/abc", 4, buffer, nullptr), 5u);
    EXPECT_EQ(GetFullPathNameW(u"", 512, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST_F(Files, CurrentDirectory) {
    WCHAR saved[1024];
    DWORD n = GetCurrentDirectoryW(1024, saved);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), n + 1);

    std::string canonical = fs::canonical(m_dir.path()).string();
    ASSERT_TRUE(SetCurrentDirectoryW(withBackslashes(widen(canonical)).c_str()));
    WCHAR now[1024];
    EXPECT_EQ(std::u16string(now, GetCurrentDirectoryW(1024, now)), widen(canonical));
    // Relative paths go from there.
    HANDLE file = CreateFileW(u"rel.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(fs::exists(native("rel.txt")));
    WCHAR full[1024];
    LPWSTR filePart = nullptr;
    n = GetFullPathNameW(u"sub\\..\\rel.txt", 1024, full, &filePart);
    EXPECT_EQ(std::u16string(full, n), widen(canonical + "/rel.txt"));
    EXPECT_TRUE(SetCurrentDirectoryW(saved));
}
