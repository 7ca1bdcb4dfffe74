#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_support.h"
#include "test_text.h"
#include "win32/windows.h"

namespace fs = std::filesystem;

namespace {

using testsupport::widen;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class Crt : public testing::Test {
protected:
    std::u16string path(const std::string& name) const { return widen(m_dir.str() + "/" + name); }
    fs::path native(const std::string& name) const { return m_dir.path() / name; }

    testsupport::TempDir m_dir;
};

}  // namespace

TEST_F(Crt, OpenFlags) {
    writeFile(native("old.txt"), "old");
    fs::create_directory(native("dir"));
    writeFile(native("ro.txt"), "ro");
    chmod(native("ro.txt").c_str(), 0444);
    struct Case {
        std::string name;
        int flags;
        int error;  // 0: opens
        std::string contentAfter;
    } cases[] = {
        {"missing.txt", _O_RDONLY | _O_BINARY, ENOENT, "<none>"},
        {"nofolder/x.txt", _O_WRONLY | _O_CREAT, ENOENT, "<none>"},
        {"old.txt", _O_RDWR | _O_BINARY, 0, "old"},
        {"old.txt", _O_WRONLY | _O_CREAT | _O_EXCL, EEXIST, "old"},
        {"old.txt", _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, 0, ""},
        {"new.txt", _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0, ""},
        {"dir", _O_RDONLY, EACCES, "<none>"},
        {"ro.txt", _O_RDWR, EACCES, "ro"},
        {"ro.txt", _O_RDONLY | _O_TRUNC, EINVAL, "ro"},
        {"old.txt", _O_RDONLY | _O_TEXT | _O_BINARY, EINVAL, "old"},
        {"old.txt", _O_WRONLY | _O_RDWR, EINVAL, "old"},
        {"old.txt", 0x10000, EINVAL, "old"},
    };
    for (const auto& c : cases) {
        fs::remove(native("new.txt"));
        writeFile(native("old.txt"), "old");
        errno = 0;
        int fd = _wopen(path(c.name).c_str(), c.flags, _S_IREAD | _S_IWRITE);
        if (c.error == 0) {
            EXPECT_GT(fd, 2) << c.name;
            EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
            EXPECT_EQ(_close(fd), 0);
        } else {
            EXPECT_EQ(fd, -1) << c.name;
            EXPECT_EQ(errno, c.error) << c.name;
        }
        if (c.contentAfter != "<none>") {
            EXPECT_EQ(readFile(native(c.name)), c.contentAfter) << c.name;
        }
    }
    EXPECT_EQ(_wopen(nullptr, _O_RDONLY), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(Crt, ReadWriteSeekLength) {
    int fd = _wopen(path("data.bin").c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GT(fd, 2);
    EXPECT_EQ(_write(fd, "0123456789", 10), 10);
    EXPECT_EQ(_filelength(fd), 10);
    EXPECT_EQ(_lseek(fd, 4, SEEK_SET), 4);
    char buffer[16] = {};
    EXPECT_EQ(_read(fd, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(_read(fd, buffer, sizeof buffer), 0);
    EXPECT_EQ(_lseek(fd, -3, SEEK_END), 7);
    EXPECT_EQ(_lseek(fd, -1, SEEK_CUR), 6);
    EXPECT_EQ(_lseek(fd, -20, SEEK_CUR), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(_lseek(fd, 0, 9), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(_lseek(fd, 0, SEEK_CUR), 6) << "a failed seek leaves the position";
    EXPECT_EQ(_close(fd), 0);

    EXPECT_EQ(_close(fd), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(_read(fd, buffer, 1), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(_write(fd, "x", 1), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(_filelength(fd), -1);
    EXPECT_EQ(errno, EBADF);

    // Without _S_IWRITE the new file is read-only, yet writable through this descriptor.
    fd = _wopen(path("ro.bin").c_str(), _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD);
    ASSERT_GT(fd, 2);
    EXPECT_EQ(_write(fd, "abc", 3), 3);
    _close(fd);
    EXPECT_EQ(GetFileAttributesW(path("ro.bin").c_str()), FILE_ATTRIBUTE_READONLY);

    fd = _wopen(path("data.bin").c_str(), _O_WRONLY | _O_APPEND);
    ASSERT_GT(fd, 2);
    _lseek(fd, 0, SEEK_SET);
    EXPECT_EQ(_write(fd, "!", 1), 1);
    _close(fd);
    EXPECT_EQ(readFile(native("data.bin")), "0123456789!");
}

TEST_F(Crt, RemoveUnlinkAccess) {
    writeFile(native("a"), "");
    writeFile(native("b"), "");
    writeFile(native("ro"), "");
    chmod(native("ro").c_str(), 0444);
    fs::create_directory(native("dir"));
    struct Case {
        int (*call)(const char16_t*);
        std::string name;
        int error;
    } cases[] = {
        {_wremove, "a", 0},         {_wunlink, "b", 0},        {_wremove, "a", ENOENT},
        {_wunlink, "no/b", ENOENT}, {_wremove, "dir", EACCES}, {_wunlink, "ro", EACCES},
    };
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_EQ(c.call(path(c.name).c_str()), c.error ? -1 : 0) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    EXPECT_FALSE(fs::exists(native("a")));
    EXPECT_TRUE(fs::exists(native("ro")));

    struct Access {
        std::string name;
        int mode;
        int error;
    } accesses[] = {
        {"ro", 0, 0},  {"ro", 4, 0},           {"ro", 2, EACCES}, {"ro", 6, EACCES},
        {"dir", 6, 0}, {"missing", 0, ENOENT}, {"ro", 1, EINVAL},
    };
    for (const auto& a : accesses) {
        errno = 0;
        EXPECT_EQ(_waccess(path(a.name).c_str(), a.mode), a.error ? -1 : 0) << a.name << a.mode;
        EXPECT_EQ(errno, a.error) << a.name << a.mode;
    }
}

TEST_F(Crt, Streams) {
    FILE* out = _wfopen(path("s.txt").c_str(), u"wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(fcntl(fileno(out), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    fputs("line\n", out);
    fclose(out);
    FILE* in = _wfopen(path("s.txt").c_str(), u"rt");
    ASSERT_NE(in, nullptr);
    char line[16] = {};
    EXPECT_NE(fgets(line, sizeof line, in), nullptr);
    EXPECT_EQ(std::string(line), "line\n");
    fclose(in);
    FILE* appended = _wfopen(path("s.txt").c_str(), u"a+");
    ASSERT_NE(appended, nullptr);
    fputs("more", appended);
    fclose(appended);
    EXPECT_EQ(readFile(native("s.txt")), "line\nmore");

    struct Case {
        std::string name;
        const char16_t* mode;
        int error;
    } cases[] = {
        {"missing", u"r", ENOENT}, {"s.txt", u"wx", EEXIST}, {"s.txt", u"q", EINVAL},
        {"s.txt", u"rz", EINVAL},  {"s.txt", u"rx", EINVAL}, {".", u"r", EACCES},
    };
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_EQ(_wfopen(path(c.name).c_str(), c.mode), nullptr) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    EXPECT_EQ(readFile(native("s.txt")), "line\nmore");
}

TEST_F(Crt, FindFirstMatchesWithoutCase) {
    writeFile(native("1234.IOR"), "ior text");
    writeFile(native("other.ior"), "x");
    writeFile(native("note.txt"), "x");
    fs::create_directory(native("sub.ior"));

    _wfinddata64i32_t data;
    std::intptr_t find = _wfindfirst64i32(path("*.ior").c_str(), &data);
    ASSERT_NE(find, -1);
    std::vector<std::u16string> names;
    std::vector<unsigned> attributes;
    do {
        names.emplace_back(data.name);
        attributes.push_back(data.attrib);
        if (names.back() == u"1234.IOR") {
            EXPECT_EQ(data.size, 8u);
            EXPECT_LT(std::abs(data.time_write - static_cast<__time64_t>(time(nullptr))), 3600);
            EXPECT_NE(data.time_access, -1);
        }
    } while (_wfindnext64i32(find, &data) == 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(_findclose(find), 0);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"1234.IOR", u"other.ior", u"sub.ior"}));
    EXPECT_EQ(attributes, (std::vector<unsigned>{_A_NORMAL, _A_NORMAL, _A_SUBDIR}));

    std::u16string backslashed = path("*.TXT");
    std::replace(backslashed.begin(), backslashed.end(), u'/', u'\\');
    find = _wfindfirst64i32(backslashed.c_str(), &data);
    ASSERT_NE(find, -1);
    EXPECT_EQ(std::u16string(data.name), u"note.txt");
    EXPECT_EQ(_findclose(find), 0);

    for (const std::u16string& pattern : {path("*.none"), path("nofolder/*")}) {
        errno = 0;
        EXPECT_EQ(_wfindfirst64i32(pattern.c_str(), &data), -1);
        EXPECT_EQ(errno, ENOENT);
    }
    EXPECT_EQ(_findclose(find), -1) << "already closed";
    EXPECT_EQ(_wfindnext64i32(find, &data), -1);
    EXPECT_EQ(errno, EINVAL);
}
