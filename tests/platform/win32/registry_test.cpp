#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "win32/windows.h"

namespace fs = std::filesystem;

namespace {

std::vector<BYTE> raw16(std::u16string_view s) {
    std::vector<BYTE> out;
    for (char16_t c : s) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    return out;
}

// A string value as Windows keeps it: UTF-16LE with its terminator.
std::vector<BYTE> sz(std::u16string_view s) {
    auto out = raw16(s);
    out.insert(out.end(), {0, 0});
    return out;
}

std::vector<BYTE> le(std::uint64_t v, std::size_t n) {
    std::vector<BYTE> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
    return out;
}

HKEY create(HKEY root, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS,
            DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, sam, nullptr, &key, disposition),
              ERROR_SUCCESS);
    return key;
}

LSTATUS setBytes(HKEY key, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
    return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

LSTATUS setText(HKEY key, const char16_t* name, std::u16string_view text) {
    return setBytes(key, name, REG_SZ, sz(text));
}

// The value's text, or nullopt with the error in *error.
std::optional<std::u16string> queryText(HKEY key, const char16_t* name, LSTATUS* error = nullptr) {
    DWORD type = 0, size = 0;
    LSTATUS r = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (r == ERROR_SUCCESS) r = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
    if (error) *error = r;
    if (r != ERROR_SUCCESS) return std::nullopt;
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

std::u16string enumKey(HKEY key, DWORD index, LSTATUS* error = nullptr) {
    char16_t name[256];
    DWORD cch = 256;
    LSTATUS r = RegEnumKeyExW(key, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (error) *error = r;
    return r == ERROR_SUCCESS ? std::u16string(name, cch) : std::u16string();
}

std::vector<std::u16string> allSubkeys(HKEY key) {
    std::vector<std::u16string> names;
    LSTATUS r = ERROR_SUCCESS;
    for (DWORD i = 0;; ++i) {
        std::u16string name = enumKey(key, i, &r);
        if (r != ERROR_SUCCESS) break;
        names.push_back(name);
    }
    EXPECT_EQ(r, ERROR_NO_MORE_ITEMS);
    return names;
}

std::vector<std::u16string> allValueNames(HKEY key) {
    std::vector<std::u16string> names;
    LSTATUS r;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD cch = 256;
        r = RegEnumValueW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (r != ERROR_SUCCESS) break;
        names.emplace_back(name, cch);
    }
    EXPECT_EQ(r, ERROR_NO_MORE_ITEMS);
    return names;
}

fs::path hiveFile(const char* root) {
    return testsupport::currentRegistryDir() / (std::string(root) + ".reg");
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos;
         pos = text.find(part, pos + 1))
        ++n;
    return n;
}

// Sets an environment variable for the scope of the object.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvOverride() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

struct ChildResult {
    int exitCode = -1;  // -1 when killed by a signal
    int signal = 0;
    std::string out;
};

struct ChildLimits {
    rlim_t fileSize = RLIM_INFINITY;
    bool ignoreFileSizeSignal = false;
};

// Runs tests/helpers/reg_child with the test's environment and collects its output.
ChildResult runChild(const std::vector<std::string>& args, ChildLimits limits = {}) {
    const std::string path = testsupport::helperPath("reg_child").string();
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        if (limits.fileSize != RLIM_INFINITY) {
            struct rlimit size {
                limits.fileSize, limits.fileSize
            };
            struct rlimit core {
                0, 0
            };
            setrlimit(RLIMIT_FSIZE, &size);
            setrlimit(RLIMIT_CORE, &core);
        }
        signal(SIGXFSZ, limits.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    ChildResult result;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        result.out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return result;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace

TEST(RegistryNames, AreMatchedWithoutCaseAndKeptWithCase) {
    const struct {
        std::u16string created, other;
    } cases[] = {
        {u"MyApp", u"MYAPP"}, {u"Größe", u"gRÖßE"},   {u"Ærø", u"æRØ"}, {u"Łódź", u"łÓDŹ"},
        {u"Ωmega", u"ωMEGA"}, {u"Привет", u"пРИВЕТ"}, {u"Ÿes", u"ÿES"},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(i));
        const std::u16string parentPath = u"Software\\Case" + std::u16string(1, u'0' + i++);
        HKEY parent = create(HKEY_CURRENT_USER, parentPath.c_str());
        RegCloseKey(create(parent, c.created.c_str()));
        ASSERT_EQ(setText(parent, c.created.c_str(), u"x"), ERROR_SUCCESS);

        HKEY same = nullptr;
        EXPECT_EQ(RegOpenKeyExW(parent, c.other.c_str(), 0, KEY_READ, &same), ERROR_SUCCESS);
        RegCloseKey(same);
        EXPECT_EQ(queryText(parent, c.other.c_str()), u"x");
        DWORD disposition = 0;
        RegCloseKey(create(parent, c.other.c_str(), KEY_READ, &disposition));
        EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
        ASSERT_EQ(setText(parent, c.other.c_str(), u"y"), ERROR_SUCCESS);

        EXPECT_EQ(allSubkeys(parent), std::vector<std::u16string>{c.created});
        EXPECT_EQ(allValueNames(parent), std::vector<std::u16string>{c.created});
        EXPECT_EQ(queryText(parent, c.created.c_str()), u"y");
        RegCloseKey(parent);
    }
    // Different letters stay different keys.
    HKEY parent = create(HKEY_CURRENT_USER, u"Software\\Distinct");
    RegCloseKey(create(parent, u"A"));
    RegCloseKey(create(parent, u"Ä"));
    EXPECT_EQ(allSubkeys(parent).size(), 2u);
    RegCloseKey(parent);
}

TEST(RegistryValues, RoundTripWithExactSizes) {
    std::vector<BYTE> longBinary(100);
    for (std::size_t i = 0; i < longBinary.size(); ++i) longBinary[i] = static_cast<BYTE>(i);
    const struct {
        const char* label;
        DWORD type;
        std::vector<BYTE> data;
        std::string fileText;  // what the file holds for the value
    } cases[] = {
        {"text", REG_SZ, sz(u"C:\\Tools\\\"x\""), R"("v"="C:\\Tools\\\"x\"")"},
        {"non-ASCII text", REG_SZ, sz(u"Grüße € 😀"), R"("v"="Grüße € 😀")"},
        {"empty text", REG_SZ, sz(u""), R"("v"="")"},
        {"text without terminator", REG_SZ, raw16(u"ab"), R"("v"=hex(1):61,00,62,00)"},
        {"text with a line break", REG_SZ, sz(u"a\nb"), R"("v"=hex(1):61,00,0a,00,62,00,00,00)"},
        {"expandable text", REG_EXPAND_SZ, sz(u"%HOME%"),
         R"("v"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00)"},
        {"multi text", REG_MULTI_SZ, sz(std::u16string(u"a\0bc\0", 5)),
         R"("v"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00)"},
        {"dword", REG_DWORD, le(42, 4), R"("v"=dword:0000002a)"},
        {"short dword", REG_DWORD, {1, 2, 3}, R"("v"=hex(4):01,02,03)"},
        {"qword", REG_QWORD, le(0x0102030405060708ull, 8), R"("v"=hex(b):08,07,06,05,04,03,02,01)"},
        {"binary", REG_BINARY, {0x00, 0xff, 0x10}, R"("v"=hex:00,ff,10)"},
        {"empty binary", REG_BINARY, {}, R"("v"=hex:)"},
        {"none", REG_NONE, {}, R"("v"=hex(0):)"},
        {"other type", 0x1234, {1}, R"("v"=hex(1234):01)"},
        {"long binary", REG_BINARY, longBinary, ",\\\n  "},
    };
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Values");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(setBytes(key, u"v", c.type, c.data), ERROR_SUCCESS);
        EXPECT_NE(readFile(hiveFile("HKEY_CURRENT_USER")).find(c.fileText), std::string::npos)
            << readFile(hiveFile("HKEY_CURRENT_USER"));

        const DWORD size = static_cast<DWORD>(c.data.size());
        DWORD type = 0, cb = 0;
        ASSERT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(cb, size);

        std::vector<BYTE> buf(size + 4, 0xCC);
        cb = size;
        ASSERT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, buf.data(), &cb), ERROR_SUCCESS);
        EXPECT_EQ(cb, size);
        EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + size), c.data);
        EXPECT_EQ(buf[size], 0xCC);

        if (size > 0) {
            cb = size - 1;
            type = 0;
            EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, buf.data(), &cb),
                      ERROR_MORE_DATA);
            EXPECT_EQ(cb, size);
            EXPECT_EQ(type, c.type);
        }

        char16_t name[8];
        DWORD cch = 8;
        cb = size;
        ASSERT_EQ(RegEnumValueW(key, 0, name, &cch, nullptr, &type, buf.data(), &cb),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(name, cch), u"v");
        EXPECT_EQ(cb, size);
        EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + size), c.data);

        DWORD maxValue = 0;
        ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, &maxValue, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(maxValue, size);
    }
    RegCloseKey(key);
}

TEST(RegistryValues, MissingValuesAndBadArguments) {
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Args");
    DWORD cb = 0;
    BYTE buf[8];
    DWORD reserved = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"missing", nullptr, nullptr, nullptr, &cb),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, u"", &reserved, nullptr, nullptr, &cb),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteValueW(key, u"missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(setText(key, u"line\nbreak", u"x"), ERROR_INVALID_PARAMETER);

    // The default value: a null and an empty name are the same, and it may be of any type.
    ASSERT_EQ(setBytes(key, nullptr, REG_DWORD, le(7, 4)), ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(RegDeleteValueW(key, u""), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);

    // The short forms set and read the default value of a subkey.
    ASSERT_EQ(RegSetValueW(key, u"Sub", REG_SZ, u"text", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueW(key, u"Sub", REG_DWORD, u"text", 0), ERROR_INVALID_PARAMETER);
    HKEY sub = nullptr;
    ASSERT_EQ(RegOpenKeyW(key, u"sub", &sub), ERROR_SUCCESS);
    EXPECT_EQ(queryText(sub, nullptr), u"text");
    RegCloseKey(sub);
    ASSERT_EQ(RegCreateKeyW(key, u"Other", &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    EXPECT_EQ(allSubkeys(key), (std::vector<std::u16string>{u"Other", u"Sub"}));
    RegCloseKey(key);
}

TEST(RegistryFile, HoldsReadableRegedit4Text) {
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Test");
    ASSERT_EQ(setText(key, u"Name", u"text"), ERROR_SUCCESS);
    ASSERT_EQ(setText(key, nullptr, u"default value"), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(key, u"N", REG_DWORD, le(42, 4)), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(readFile(hiveFile("HKEY_CURRENT_USER")),
              "REGEDIT4\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Test]\n"
              "\"Name\"=\"text\"\n"
              "@=\"default value\"\n"
              "\"N\"=dword:0000002a\n");
    struct stat st;
    ASSERT_EQ(stat(hiveFile("HKEY_CURRENT_USER").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(hiveFile("HKEY_LOCAL_MACHINE")));
    EXPECT_FALSE(fs::exists(hiveFile("HKEY_CURRENT_USER").string() + ".tmp"));
}

TEST(RegistryFile, HandWrittenFileIsRead) {
    writeFile(hiveFile("HKEY_LOCAL_MACHINE"),
              "\xEF\xBB\xBFREGEDIT4\r\n"
              "; written by hand\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Vendor]\r\n"
              "@=\"Default\"\r\n"
              "\"Path\" = \"C:\\\\Tools\\\\\"\r\n"
              "\"Count\"=dword:FF\r\n"
              "\"Blob\"=hex:01,02,\\\r\n"
              "  03,04\r\n"
              "\r\n"
              "[hkey_local_machine\\software\\vendor\\Sub Key]\r\n"
              "\"Env\"=hex(2):25,00,00,00\r\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    auto check = [&] {
        EXPECT_EQ(queryText(key, nullptr), u"Default");
        EXPECT_EQ(queryText(key, u"path"), u"C:\\Tools\\");
        DWORD n = 0, cb = 4;
        EXPECT_EQ(
            RegQueryValueExW(key, u"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&n), &cb),
            ERROR_SUCCESS);
        EXPECT_EQ(n, 255u);
        BYTE blob[8];
        cb = sizeof blob;
        EXPECT_EQ(RegQueryValueExW(key, u"Blob", nullptr, nullptr, blob, &cb), ERROR_SUCCESS);
        EXPECT_EQ(std::vector<BYTE>(blob, blob + cb), (std::vector<BYTE>{1, 2, 3, 4}));
        EXPECT_EQ(allSubkeys(key), std::vector<std::u16string>{u"Sub Key"});
        HKEY sub = nullptr;
        ASSERT_EQ(RegOpenKeyExW(key, u"sub key", 0, KEY_READ, &sub), ERROR_SUCCESS);
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueExW(sub, u"Env", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
        EXPECT_EQ(type, REG_EXPAND_SZ);
        EXPECT_EQ(cb, 4u);
        RegCloseKey(sub);
    };
    check();
    // A write keeps everything the file held, now in the written form.
    ASSERT_EQ(setText(key, u"Added", u"new"), ERROR_SUCCESS);
    check();
    EXPECT_NE(readFile(hiveFile("HKEY_LOCAL_MACHINE")).find("\"Path\"=\"C:\\\\Tools\\\\\"\n"),
              std::string::npos);
    RegCloseKey(key);
}

TEST(RegistryFile, AFileEditedInPlaceIsReadAgain) {
    const fs::path file = hiveFile("HKEY_CURRENT_USER");
    auto hive = [](const char* value) {
        return std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"V\"=\"") + value + "\"\n";
    };
    writeFile(file, hive("one"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(queryText(key, u"V"), u"one");
    // Same file, same size, new text: a reader must not keep the tree it parsed before.
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    writeFile(file, hive("two"));
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(queryText(key, u"V"), u"two");
    RegCloseKey(key);
}

TEST(RegistryFile, AFileBehindALinkEditedInPlaceIsReadAgain) {
    testsupport::TempDir elsewhere;
    const fs::path target = elsewhere.path() / "user.reg";
    auto hive = [](const char* value) {
        return std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"V\"=\"") + value + "\"\n";
    };
    writeFile(target, hive("one"));
    fs::create_directories(testsupport::currentRegistryDir());
    fs::create_symlink(target, hiveFile("HKEY_CURRENT_USER"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(queryText(key, u"V"), u"one");
    EXPECT_EQ(queryText(key, u"V"), u"one");
    writeFile(target, hive("three"));  // another size: the link's target is checked by stat
    EXPECT_EQ(queryText(key, u"V"), u"three");
    RegCloseKey(key);
}

TEST(RegistryFile, UnparsableFileGivesClearErrorAndIsKeptByteForByte) {
    const struct {
        const char* label;
        std::string text;
        int line;
    } cases[] = {
        {"no header", "[HKEY_LOCAL_MACHINE\\Software]\n", 1},
        {"other header", "Windows Registry Editor Version 5.00\n", 1},
        {"bad escape", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"Path\"=\"C:\\Tools\"\n", 4},
        {"open quote", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"a\"=\"x\n", 3},
        {"long dword", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"n\"=dword:123456789\n", 3},
        {"bad hex", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"b\"=hex:01,zz\n", 3},
        {"hex list cut off", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"b\"=hex:01,\\\n", 3},
        {"unknown kind", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"a\"=str:x\n", 3},
        {"other root", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n", 3},
        {"empty key name", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\\\x]\n", 2},
        {"value before key", "REGEDIT4\n\"a\"=\"b\"\n", 2},
        {"deletion", "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\Software]\n", 2},
        {"invalid UTF-8", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"a\"=\"\xff\"\n", 3},
    };
    HKEY user = create(HKEY_CURRENT_USER, u"Software\\Fine");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A folder of its own for each case, so each broken file is new to the layer.
        testsupport::TempDir dir;
        EnvOverride env(testsupport::kRegistryDirVariable, dir.str().c_str());
        const fs::path file = dir.path() / "HKEY_LOCAL_MACHINE.reg";
        writeFile(file, c.text);

        testing::internal::CaptureStderr();
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key),
                  ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(setText(HKEY_LOCAL_MACHINE, u"x", u"y"), ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software"), ERROR_REGISTRY_CORRUPT);
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
            LSTATUS r;
            enumKey(root, 0, &r);
            EXPECT_EQ(r, ERROR_REGISTRY_CORRUPT);
        }
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countOf(messages, file.string()), 1u) << messages;
        EXPECT_NE(messages.find("line " + std::to_string(c.line) + ":"), std::string::npos)
            << messages;

        EXPECT_EQ(readFile(file), c.text);
        EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
        // The other hive is not touched by the broken one.
        EXPECT_EQ(setText(HKEY_CURRENT_USER, u"x", u"y"), ERROR_SUCCESS);
    }
    RegCloseKey(user);
}

TEST(RegistryKeys, PathsAndDispositions) {
    const std::u16string tooLong = u"Software\\A\\" + std::u16string(256, u'n');
    const struct {
        std::u16string path;
        LSTATUS create;
        DWORD disposition;
    } cases[] = {
        {u"Software\\A\\B", ERROR_SUCCESS, REG_CREATED_NEW_KEY},
        {u"software\\a\\b\\", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
        {u"Software\\\\A\\B", ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
        {u"Software\\A\\C", ERROR_SUCCESS, REG_CREATED_NEW_KEY},
        {u"\\Software\\A", ERROR_BAD_PATHNAME, 0},
        {u"Software\\line\nbreak", ERROR_INVALID_PARAMETER, 0},
        {tooLong, ERROR_INVALID_PARAMETER, 0},
        {tooLong.substr(0, tooLong.size() - 1), ERROR_SUCCESS, REG_CREATED_NEW_KEY},
    };
    for (const auto& c : cases) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, &disposition),
                  c.create);
        if (c.create == ERROR_SUCCESS) {
            EXPECT_EQ(disposition, c.disposition);
        }
        if (key) RegCloseKey(key);
    }
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"\\Software", 0, KEY_READ, &key),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\A\\Missing", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, nullptr, 0, nullptr, 0, KEY_READ, nullptr, &key,
                              nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\V", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_READ, nullptr, &key, nullptr),
              ERROR_NOT_SUPPORTED);
    // An empty subkey of a predefined key gives the predefined key itself.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_CURRENT_USER);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    HKEY a = create(HKEY_CURRENT_USER, u"Software\\A");
    EXPECT_EQ(allSubkeys(a), (std::vector<std::u16string>{u"B", u"C", std::u16string(255, u'n')}));
    RegCloseKey(a);
}

TEST(RegistryKeys, DeletingFollowsWindowsRules) {
    HKEY parent = create(HKEY_CURRENT_USER, u"Software\\P");
    HKEY child = create(parent, u"C");
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\P"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(allSubkeys(parent), std::vector<std::u16string>{u"C"});
    EXPECT_EQ(RegDeleteKeyW(parent, u"missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(parent, nullptr), ERROR_INVALID_PARAMETER);

    ASSERT_EQ(RegDeleteKeyW(parent, u"c"), ERROR_SUCCESS);
    DWORD cb = 0;
    HKEY other = nullptr;
    EXPECT_EQ(RegQueryValueExW(child, u"v", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
    EXPECT_EQ(setText(child, u"v", u"x"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyExW(child, u"x", 0, nullptr, 0, KEY_READ, nullptr, &other, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegOpenKeyExW(child, u"", 0, KEY_READ, &other), ERROR_KEY_DELETED);
    LSTATUS r;
    enumKey(child, 0, &r);
    EXPECT_EQ(r, ERROR_KEY_DELETED);
    // A key made again under the same name is another key.
    RegCloseKey(create(HKEY_CURRENT_USER, u"Software\\P\\C"));
    EXPECT_EQ(setText(child, u"v", u"x"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);

    // An empty subkey deletes the handle's own key.
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\P\\C"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\P\\C"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegDeleteKeyW(parent, u""), ERROR_SUCCESS);
    EXPECT_EQ(setText(parent, u"v", u"x"), ERROR_KEY_DELETED);
    RegCloseKey(parent);

    // A key removed by another writer of the file is seen as deleted too.
    HKEY gone = create(HKEY_CURRENT_USER, u"Software\\Gone");
    writeFile(hiveFile("HKEY_CURRENT_USER"), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n");
    EXPECT_EQ(RegQueryValueExW(gone, u"v", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
    RegCloseKey(gone);
}

TEST(RegistryKeys, EnumerationOrderIsStable) {
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Enum");
    for (const char16_t* name : {u"beta", u"_under", u"Alpha", u"gamma", u"Delta", u"alpha2"})
        RegCloseKey(create(key, name));
    for (const char16_t* name : {u"z", u"a", u"M"})
        ASSERT_EQ(setText(key, name, u"1"), ERROR_SUCCESS);
    ASSERT_EQ(setText(key, u"A", u"22"), ERROR_SUCCESS);  // keeps its place and its name

    const std::vector<std::u16string> keys{u"Alpha", u"alpha2", u"beta",
                                           u"Delta", u"gamma",  u"_under"};
    EXPECT_EQ(allSubkeys(key), keys);
    EXPECT_EQ(allValueNames(key), (std::vector<std::u16string>{u"z", u"a", u"M"}));
    ASSERT_EQ(RegDeleteValueW(key, u"Z"), ERROR_SUCCESS);
    EXPECT_EQ(allSubkeys(key), keys);
    EXPECT_EQ(allValueNames(key), (std::vector<std::u16string>{u"a", u"M"}));

    char16_t name[8];
    DWORD cch = 6;
    EXPECT_EQ(RegEnumKeyExW(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    cch = 7;
    EXPECT_EQ(RegEnumKeyExW(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(cch, 6u);
    cch = 1;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    cch = 8;
    BYTE data[2];
    DWORD cb = sizeof data;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &cch, nullptr, nullptr, data, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 6u);  // "22" and its terminator

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0, classLen = 9;
    char16_t className[4] = u"xyz";
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKeyW(key, className, &classLen, nullptr, &subKeys, &maxSubKey, nullptr,
                               &values, &maxValueName, &maxValue, nullptr, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 6u);
    EXPECT_EQ(maxSubKey, 6u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxValueName, 1u);
    EXPECT_EQ(maxValue, 6u);
    EXPECT_EQ(classLen, 0u);
    EXPECT_EQ(className[0], u'\0');
    EXPECT_NE(written.dwHighDateTime, 0u);
    RegCloseKey(key);
}

TEST(RegistryHandles, AreCheckedAndKeepTheirAccess) {
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x12345678)), ERROR_INVALID_HANDLE);
    DWORD cb = 0;
    EXPECT_EQ(
        RegQueryValueExW(reinterpret_cast<HKEY>(0x1000), u"v", nullptr, nullptr, nullptr, &cb),
        ERROR_INVALID_HANDLE);

    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Handles");
    // A key handle is not a kernel handle.
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(key)));
    EXPECT_EQ(setText(key, u"v", u"x"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(setText(key, u"v", u"x"), ERROR_INVALID_HANDLE);

    HKEY readOnly = nullptr, writeOnly = nullptr, queryOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Handles", 0, KEY_READ, &readOnly),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Handles", 0, KEY_SET_VALUE, &writeOnly),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Handles", 0, KEY_QUERY_VALUE, &queryOnly),
        ERROR_SUCCESS);
    EXPECT_EQ(setText(readOnly, u"v", u"y"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(readOnly, u"v"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(queryText(readOnly, u"v"), u"x");
    LSTATUS r;
    EXPECT_EQ(queryText(writeOnly, u"v", &r), std::nullopt);
    EXPECT_EQ(r, ERROR_ACCESS_DENIED);
    enumKey(queryOnly, 0, &r);
    EXPECT_EQ(r, ERROR_ACCESS_DENIED);
    // Creating a subkey is not bound to the handle's access, as on Windows.
    HKEY sub = create(readOnly, u"Sub");
    RegCloseKey(sub);
    for (HKEY h : {readOnly, writeOnly, queryOnly}) EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
}

TEST(RegistryClassesRoot, IsAViewOfLocalMachineClasses) {
    LSTATUS r;
    enumKey(HKEY_CLASSES_ROOT, 0, &r);
    EXPECT_EQ(r, ERROR_NO_MORE_ITEMS);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    const char16_t* server = u"CLSID\\{0A1B2C3D-0000-4000-8000-00AABBCCDDEE}\\InprocServer32";
    DWORD disposition = 0;
    key = create(HKEY_CLASSES_ROOT, server, KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(setText(key, nullptr, u"/opt/lib/libserver.so"), ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SOFTWARE\\classes\\clsid\\{0a1b2c3d-0000-4000-8000-00aabbccddee}"
                            u"\\InprocServer32",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(queryText(key, nullptr), u"/opt/lib/libserver.so");
    RegCloseKey(key);

    HKEY classes = create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.txt");
    ASSERT_EQ(setText(classes, nullptr, u"txtfile"), ERROR_SUCCESS);
    RegCloseKey(classes);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".TXT", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(queryText(key, nullptr), u"txtfile");
    EXPECT_EQ(allSubkeys(HKEY_CLASSES_ROOT), (std::vector<std::u16string>{u".txt", u"CLSID"}));

    const std::string text = readFile(hiveFile("HKEY_LOCAL_MACHINE"));
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\"
                        "{0A1B2C3D-0000-4000-8000-00AABBCCDDEE}\\InprocServer32]\n"
                        "@=\"/opt/lib/libserver.so\"\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("HKEY_CLASSES_ROOT"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(testsupport::currentRegistryDir()))
        EXPECT_EQ(entry.path().filename().string().find("CLASSES"), std::string::npos);

    // Deleting through the machine root reaches handles opened through the view.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.txt"), ERROR_SUCCESS);
    LSTATUS deleted;
    queryText(key, nullptr, &deleted);
    EXPECT_EQ(deleted, ERROR_KEY_DELETED);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u""), ERROR_ACCESS_DENIED);
}

TEST(RegistryProcesses, ValuesWrittenByOneProcessAreReadByAnother) {
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Shared");
    ASSERT_EQ(setText(key, u"FromParent", u"Grüße aus dem Elternprozess"), ERROR_SUCCESS);
    ChildResult child = runChild({"get", "HKCU", "software\\shared", "fromparent"});
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, "Grüße aus dem Elternprozess\n");

    child =
        runChild({"set", "HKCU", "Software\\Shared", "FromChild", "sz", "written by the child"});
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, "ok\n");
    EXPECT_EQ(queryText(key, u"FromChild"), u"written by the child");

    child = runChild({"set", "HKCR", "CLSID\\{X}", "@", "dword", "42"});
    EXPECT_EQ(child.exitCode, 0);
    HKEY clsid = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{X}", 0, KEY_READ, &clsid),
        ERROR_SUCCESS);
    DWORD n = 0, cb = 4;
    EXPECT_EQ(RegQueryValueExW(clsid, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(&n), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(n, 42u);
    RegCloseKey(clsid);

    child = runChild({"get", "HKCU", "Software\\Shared", "Missing"});
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_EQ(child.out, "error 2\n");
    RegCloseKey(key);
}

TEST(RegistryProcesses, ConcurrentWritersLoseNothing) {
    constexpr int kChildren = 4, kThreads = 2, kEach = 10;
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Busy");
    std::vector<std::thread> threads;
    std::vector<ChildResult> results(kChildren);
    for (int i = 0; i < kChildren; ++i)
        threads.emplace_back([&, i] {
            results[i] = runChild({"setmany", "HKCU", "Software\\Busy",
                                   "child" + std::to_string(i) + "_", std::to_string(kEach)});
        });
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string name = "thread" + std::to_string(t) + "_" + std::to_string(i);
                std::u16string wide(name.begin(), name.end());
                EXPECT_EQ(setBytes(key, wide.c_str(), REG_DWORD, le(i, 4)), ERROR_SUCCESS);
            }
        });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r.out, "ok\n");
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, static_cast<DWORD>((kChildren + kThreads) * kEach));
    RegCloseKey(key);
}

TEST(RegistryProcesses, InterruptedWriteLeavesOldFileWhole) {
    const struct {
        const char* label;
        bool ignoreSignal;  // the write fails with EFBIG, else the child is killed mid-write
    } cases[] = {{"write fails", true}, {"writer killed", false}};
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Whole");
    ASSERT_EQ(setText(key, u"Old", u"kept"), ERROR_SUCCESS);
    const fs::path file = hiveFile("HKEY_CURRENT_USER");
    const fs::path temp = file.string() + ".tmp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string before = readFile(file);
        ChildLimits limits{4096, c.ignoreSignal};
        ChildResult child =
            runChild({"set", "HKCU", "Software\\Whole", "Big", "binary", "65536"}, limits);
        if (c.ignoreSignal) {
            EXPECT_EQ(child.exitCode, 1);
            EXPECT_EQ(child.out, "error " + std::to_string(ERROR_REGISTRY_IO_FAILED) + "\n");
            EXPECT_FALSE(fs::exists(temp));
        } else {
            EXPECT_EQ(child.signal, SIGXFSZ);
            // It died with its new file half written and the lock held.
            ASSERT_TRUE(fs::exists(temp));
            EXPECT_EQ(fs::file_size(temp), 4096u);
        }
        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(queryText(key, u"Old"), u"kept");
        LSTATUS r;
        EXPECT_EQ(queryText(key, u"Big", &r), std::nullopt);
        EXPECT_EQ(r, ERROR_FILE_NOT_FOUND);
        // The lock died with the child: the next write goes through and clears the leftover.
        const std::string label = c.label;
        EXPECT_EQ(setText(key, u"After", std::u16string(label.begin(), label.end())),
                  ERROR_SUCCESS);
        EXPECT_FALSE(fs::exists(temp));
    }
    RegCloseKey(key);
}

// A forked child shares nothing with its parent that would hide a change from either.
TEST(RegistryProcesses, AChangeByAForkedChildIsSeenByItsParent) {
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Forked");
    ASSERT_EQ(setText(key, u"V", u"parent"), ERROR_SUCCESS);
    EXPECT_EQ(queryText(key, u"V"), u"parent");
    const pid_t pid = fork();
    if (pid == 0) {
        // Written and read again here, before the parent reads.
        const bool ok =
            setText(key, u"V", u"child") == ERROR_SUCCESS && queryText(key, u"V") == u"child";
        _exit(ok ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(queryText(key, u"V"), u"child");
    RegCloseKey(key);
}

// A batch keeps its changes in memory, seen by its own calls, and writes them when its
// outermost level ends.
TEST(RegistryBatch, WritesItsChangesWhenItEnds) {
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Batch");
    ASSERT_EQ(setText(key, u"Before", u"kept"), ERROR_SUCCESS);
    const fs::path user = hiveFile("HKEY_CURRENT_USER");
    const std::string before = readFile(user);
    {
        win32::RegistryBatch outer;
        {
            win32::RegistryBatch inner;
            for (int i = 0; i < 20; ++i) {
                const std::u16string name = u"V" + std::u16string(1, u'a' + i);
                ASSERT_EQ(setText(key, name.c_str(), name), ERROR_SUCCESS);
            }
            HKEY sub = create(key, u"Sub");
            ASSERT_EQ(setText(sub, u"Deep", u"below"), ERROR_SUCCESS);
            RegCloseKey(sub);
            HKEY cls = create(HKEY_CLASSES_ROOT, u"Batch.Class\\CLSID");
            ASSERT_EQ(setText(cls, nullptr, u"{X}"), ERROR_SUCCESS);
            RegCloseKey(cls);
            EXPECT_EQ(inner.commit(), ERROR_SUCCESS);
        }
        EXPECT_EQ(queryText(key, u"Vt"), u"Vt");
        EXPECT_EQ(readFile(user), before);
        EXPECT_FALSE(fs::exists(hiveFile("HKEY_LOCAL_MACHINE")));
        EXPECT_EQ(outer.commit(), ERROR_SUCCESS);
    }
    const std::string after = readFile(user);
    EXPECT_EQ(countOf(after, "\n\"V"), 20u);
    EXPECT_NE(after.find("[HKEY_CURRENT_USER\\Software\\Batch\\Sub]\n\"Deep\"=\"below\""),
              std::string::npos);
    EXPECT_NE(readFile(hiveFile("HKEY_LOCAL_MACHINE"))
                  .find("[HKEY_LOCAL_MACHINE\\Software\\Classes\\Batch.Class\\CLSID]\n@=\"{X}\""),
              std::string::npos);
    ChildResult child = runChild({"get", "HKCU", "Software\\Batch\\Sub", "Deep"});
    EXPECT_EQ(child.out, "below\n");
    EXPECT_EQ(win32::endRegistryBatch(), ERROR_INVALID_FUNCTION);  // none is open
    RegCloseKey(key);
}

// Keys nest 512 levels deep and no further: a file nested far deeper (200,000 levels, 400 KB)
// is refused, and what was read of it is freed; the deepest key there can be is read, created,
// written and freed, and its file stays small.
TEST(RegistryFile, KeysNestAtMost512LevelsDeep) {
    const fs::path file = hiveFile("HKEY_CURRENT_USER");
    auto chain = [](int depth, const char* separator) {
        std::string path;
        for (int i = 0; i < depth; ++i) path += std::string(i == 0 ? "" : separator) + "k";
        return path;
    };
    const std::string tooDeep =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\" + chain(200000, "\\") + "]\n\"Leaf\"=\"bottom\"\n";
    writeFile(file, tooDeep);
    testing::internal::CaptureStderr();
    LSTATUS r;
    enumKey(HKEY_CURRENT_USER, 0, &r);
    EXPECT_EQ(r, ERROR_REGISTRY_CORRUPT);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("line 3: a key path is nested deeper than 512 levels"),
              std::string::npos)
        << messages;
    EXPECT_EQ(readFile(file), tooDeep);

    writeFile(file, "REGEDIT4\n\n[HKEY_CURRENT_USER\\" + chain(512, "\\") + "]\n\"V\"=\"x\"\n");
    EXPECT_EQ(enumKey(HKEY_CURRENT_USER, 0), u"k");
    ::unlink(file.c_str());

    const std::string deepest = chain(512, "\\");
    const std::u16string deepestPath(deepest.begin(), deepest.end());
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (deepestPath + u"\\k").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BADKEY);
    EXPECT_FALSE(fs::exists(file));
    key = create(HKEY_CURRENT_USER, deepestPath.c_str());
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(setText(key, u"V", u"deepest"), ERROR_SUCCESS);
    HKEY below = nullptr;
    EXPECT_EQ(RegCreateKeyExW(key, u"k", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr),
              ERROR_BADKEY);
    RegCloseKey(key);
    // Every level written with its whole path still makes a file of well under a megabyte.
    EXPECT_LT(fs::file_size(file), 1u << 20);
    // HKEY_CLASSES_ROOT starts two levels down.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, deepestPath.substr(2).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BADKEY);
    key = create(HKEY_CLASSES_ROOT, deepestPath.substr(4).c_str());
    RegCloseKey(key);
    // A new file: the deep tree read before is freed.
    writeFile(file, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"V\"=\"flat\"\n");
    EXPECT_EQ(enumKey(HKEY_CURRENT_USER, 0), u"Software");
}

TEST(RegistryStorage, FolderFollowsTheEnvironment) {
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Where");
    ASSERT_EQ(setText(key, u"v", u"first"), ERROR_SUCCESS);
    testsupport::TempDir other;
    auto modeOf = [](const fs::path& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return st.st_mode & 0777;
    };
    {
        const fs::path dir = other.path() / "nested" / "registry";
        EnvOverride env(testsupport::kRegistryDirVariable, dir.c_str());
        HKEY there = create(HKEY_CURRENT_USER, u"Software\\Where");
        EXPECT_EQ(queryText(there, u"v"), std::nullopt);
        RegCloseKey(there);
        EXPECT_TRUE(fs::exists(dir / "HKEY_CURRENT_USER.reg"));
        EXPECT_EQ(modeOf(dir), 0700u);
    }
    EXPECT_EQ(queryText(key, u"v"), u"first");
    RegCloseKey(key);

    EnvOverride noDir(testsupport::kRegistryDirVariable, nullptr);
    {
        EnvOverride config("XDG_CONFIG_HOME", (other.str() + "/config").c_str());
        EXPECT_EQ(setText(HKEY_CURRENT_USER, u"v", u"xdg"), ERROR_SUCCESS);
        EXPECT_TRUE(fs::exists(other.path() / "config/ovlov/registry/HKEY_CURRENT_USER.reg"));
        EXPECT_EQ(modeOf(other.path() / "config/ovlov/registry"), 0700u);
    }
    EnvOverride noConfig("XDG_CONFIG_HOME", nullptr);
    EnvOverride home("HOME", (other.str() + "/home").c_str());
    EXPECT_EQ(setText(HKEY_CURRENT_USER, u"v", u"home"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(other.path() / "home/.config/ovlov/registry/HKEY_CURRENT_USER.reg"));
}
