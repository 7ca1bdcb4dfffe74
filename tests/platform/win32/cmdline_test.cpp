#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_text.h"
#include "win32/windows.h"

namespace {

using testsupport::widen;

std::vector<std::u16string> split(const std::u16string& line) {
    int count = -1;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    EXPECT_NE(argv, nullptr);
    if (!argv) return {};
    std::vector<std::u16string> out(argv, argv + count);
    EXPECT_EQ(argv[count], nullptr);  // terminated like a C argv
    EXPECT_EQ(LocalFree(argv), nullptr);
    return out;
}

struct SplitCase {
    const char* line;
    std::vector<std::string> args;
};

const SplitCase kCases[] = {
    {"prog a b", {"prog", "a", "b"}},
    {"prog \"a b c\" d e", {"prog", "a b c", "d", "e"}},
    {"prog \"ab\\\"c\" \"\\\\\" d", {"prog", "ab\"c", "\\", "d"}},
    {"prog a\\\\\\b d\"e f\"g h", {"prog", "a\\\\\\b", "de fg", "h"}},
    {"prog a\\\\\\\"b c d", {"prog", "a\\\"b", "c", "d"}},
    {"prog a\\\\\\\\\"b c\" d e", {"prog", "a\\\\b c", "d", "e"}},
    {"prog a\\ \\\\ x\\", {"prog", "a\\", "\\\\", "x\\"}},
    {"prog \\\"", {"prog", "\""}},
    {"prog \"\" x \"\"", {"prog", "", "x", ""}},
    {"prog \"a\"\"b\"", {"prog", "a\"b"}},
    {"prog \"a\"\" b\" c", {"prog", "a\" b", "c"}},
    {"prog \"open to the end", {"prog", "open to the end"}},
    {"prog\t a \t ", {"prog", "a"}},
    {"  prog a", {"", "prog", "a"}},
    {"\"C:\\Program Files\\app.exe\" -x", {"C:\\Program Files\\app.exe", "-x"}},
    {"C:\\dir\\\"part\"\\app.exe y", {"C:\\dir\\part\\app.exe", "y"}},
    {"\"a b\"c d", {"a bc", "d"}},
    {"\"unterminated name", {"unterminated name"}},
    {"/usr/bin/java -Dx=\"a b\" -cp c", {"/usr/bin/java", "-Dx=a b", "-cp", "c"}},
};

}  // namespace

TEST(CommandLineToArgvW, SplitsByTheWindowsRules) {
    for (const auto& c : kCases) {
        std::vector<std::u16string> expected;
        for (const auto& a : c.args) expected.push_back(widen(a));
        EXPECT_EQ(split(widen(c.line)), expected) << "line: " << c.line;
    }
}

TEST(CommandLineToArgvW, EmptyLineGivesTheRunningProgram) {
    char path[PATH_MAX];
    ssize_t len = readlink("/proc/self/exe", path, sizeof path);
    ASSERT_GT(len, 0);
    EXPECT_EQ(split(u""), std::vector<std::u16string>{widen(std::string(path, len))});
}

TEST(CommandLineToArgvW, NeedsACountPointer) {
    EXPECT_EQ(CommandLineToArgvW(u"prog", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
