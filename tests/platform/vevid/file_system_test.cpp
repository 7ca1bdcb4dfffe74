#include "vevid/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "test_support.h"
#include "vevid/environment.h"
#include "vevid/text_file.h"
#include "win32/errors.h"

namespace {

namespace fs = std::filesystem;

SWCharString text(const fs::path& p) {
    return SWCharString::fromUtf8(p.string());
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

TEST(FileSystem, ExistenceAndKinds) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "f.txt";
    writeFile(file, "x");
    const fs::path tool = dir.path() / "tool";
    writeFile(tool, "#!/bin/sh\n");
    fs::permissions(tool, fs::perms::owner_all);
    const fs::path missing = dir.path() / "missing";

    EXPECT_TRUE(vevid::fileExists(text(file)));
    EXPECT_TRUE(vevid::fileExists(text(dir.path())));
    EXPECT_FALSE(vevid::fileExists(text(missing)));
    EXPECT_FALSE(vevid::fileExists(u""));

    EXPECT_TRUE(vevid::isDirectory(text(dir.path())));
    EXPECT_FALSE(vevid::isDirectory(text(file)));
    EXPECT_FALSE(vevid::isDirectory(text(missing)));
    EXPECT_FALSE(vevid::isDirectory(text(file / "below")));  // a file on the way

    EXPECT_TRUE(vevid::isFile(text(file)));
    EXPECT_FALSE(vevid::isFile(text(dir.path())));
    EXPECT_FALSE(vevid::isFile(text(missing)));

    EXPECT_TRUE(vevid::isOwnerExecutable(text(tool)));
    EXPECT_FALSE(vevid::isOwnerExecutable(text(file)));
    EXPECT_FALSE(vevid::isOwnerExecutable(text(dir.path())));

    // Paths written with backslashes name the same things.
    SWCharString windowsStyle = text(file);
    windowsStyle.replace(u'/', u'\\');
    EXPECT_TRUE(vevid::isFile(windowsStyle));
}

TEST(FileSystem, ListingByPatternIgnoresCase) {
    testsupport::TempDir dir;
    for (const char* name : {"1234.IOR", "other.ior", "x.Ior", "a.lck", "ior", "b.iorx"})
        writeFile(dir.path() / name, "");
    fs::create_directory(dir.path() / "sub.ior");
    SWCharString folder = text(dir.path()) + u"\\";

    std::vector<SWCharString> names = vevid::listDirectory(folder, u"*.ior");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<SWCharString>{u"1234.IOR", u"other.ior", u"sub.ior", u"x.Ior"}));
    EXPECT_EQ(vevid::listDirectory(folder, u"*.LCK"), std::vector<SWCharString>{u"a.lck"});
    EXPECT_EQ(vevid::listDirectory(folder, u"?.LcK"), std::vector<SWCharString>{u"a.lck"});
    EXPECT_EQ(vevid::listDirectory(folder, u"*.*").size(), 7u);  // "." and ".." left out
    EXPECT_EQ(vevid::listDirectory(folder, u"IOR.*"), std::vector<SWCharString>{u"ior"});
    EXPECT_TRUE(vevid::listDirectory(folder, u"*.dll").empty());
    EXPECT_THROW(vevid::listDirectory(text(dir.path() / "missing"), u"*"), SFileException);
}

TEST(FileSystem, TempDirectoryEndsWithASeparatorAndExists) {
    const SWCharString temp = vevid::getTempDirectory();
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_TRUE(temp.endsWith(u"/") || temp.endsWith(u"\\"));
    EXPECT_TRUE(vevid::isDirectory(temp));
}

TEST(FileSystem, PathParts) {
    struct Case {
        const char16_t* path;
        const char16_t* directory;
        const char16_t* fileName;
    };
    const Case cases[] = {
        {u"C:\\drv\\ovdb_x.dll", u"C:\\drv\\", u"ovdb_x.dll"},
        {u"ovdb_x.dll", u"", u"ovdb_x.dll"},
        {u"C:\\drv\\", u"C:\\drv\\", u""},
        {u"C:\\a/b.dll", u"C:\\", u"a/b.dll"},  // only the separator asked for counts
    };
    for (const Case& c : cases) {
        SWCharString directory(u"old"), fileName(u"old");
        vevid::splitPath(c.path, directory, fileName, u'\\');
        EXPECT_EQ(directory, c.directory) << SWCharString(c.path).toUtf8();
        EXPECT_EQ(fileName, c.fileName) << SWCharString(c.path).toUtf8();
    }
    SWCharString directory, fileName;
    vevid::splitPath(u"/opt/lib/x.so", directory, fileName, u'/');
    EXPECT_EQ(directory, u"/opt/lib/");

    EXPECT_EQ(vevid::parentDirectory(u"C:\\cfg\\java\\OVConfig.xml"), u"C:\\cfg\\java");
    EXPECT_EQ(vevid::parentDirectory(u"C:\\cfg\\java\\"), u"C:\\cfg");
    EXPECT_EQ(vevid::parentDirectory(u"/etc/x/OVConfig.xml"), u"/etc/x");
    EXPECT_EQ(vevid::parentDirectory(u"/x"), u"/");
    EXPECT_EQ(vevid::parentDirectory(u"C:\\x"), u"C:\\");
    EXPECT_EQ(vevid::parentDirectory(u"OVConfig.xml"), u"");
}

TEST(Environment, ValueOrEmpty) {
    setenv("VEVID_TEST_VAR", "C:\\a \xc3\xa4", 1);
    EXPECT_EQ(vevid::getEnvironmentVariable(u"VEVID_TEST_VAR"), u"C:\\a \u00e4");
    unsetenv("VEVID_TEST_VAR");
    EXPECT_EQ(vevid::getEnvironmentVariable(u"VEVID_TEST_VAR"), u"");
    setenv("VEVID_TEST_LONG", std::string(5000, 'x').c_str(), 1);
    EXPECT_EQ(vevid::getEnvironmentVariable(u"VEVID_TEST_LONG").length(), 5000u);
    unsetenv("VEVID_TEST_LONG");
    EXPECT_EQ(vevid::getEnvironmentVariable(u""), u"");
}

std::vector<SWCharString> readAll(const fs::path& p) {
    STextFile file;
    file.open(text(p));
    std::vector<SWCharString> lines;
    SWCharString line;
    while (file.readLine(line)) lines.push_back(line);
    EXPECT_TRUE(line.isEmpty());
    file.close();
    return lines;
}

TEST(STextFile, ReadsLinesInEachEncoding) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<SWCharString> lines;
    };
    const std::vector<Case> cases = {
        {"plain", "[Main]\nkey=a;b=c\n", {u"[Main]", u"key=a;b=c"}},
        {"crlf-no-final-eol", "a\r\n\r\nb", {u"a", u"", u"b"}},
        {"empty", "", {}},
        {"only-eol", "\n", {u""}},
        {"utf8", "k=\xc3\xa4\xe2\x82\xac\n", {u"k=\u00e4\u20ac"}},
        {"utf8-bom", "\xef\xbb\xbfk=v\n", {u"k=v"}},
        {"ansi", "k=\xe4\x80\n", {u"k=\u00e4\u20ac"}},  // not UTF-8: code page 1252
        {"utf16le",
         std::string("\xff\xfe"
                     "a\0=\0\xe4\0\r\0\n\0b\0",
                     14),
         {u"a=\u00e4", u"b"}},
        {"utf16be", std::string("\xfe\xff\0a\0\n\x20\xac", 8), {u"a", u"\u20ac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir.path() / c.name;
        writeFile(p, c.bytes);
        EXPECT_EQ(readAll(p), c.lines);
    }
}

TEST(STextFile, LongLinesCrossTheReadBuffer) {
    testsupport::TempDir dir;
    const fs::path p = dir.path() / "long.ini";
    const std::string longLine(200000, 'q');
    writeFile(p, longLine + "\nend\n");
    const std::vector<SWCharString> lines = readAll(p);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].length(), longLine.size());
    EXPECT_EQ(lines[1], u"end");
}

TEST(STextFile, FailuresThrowFileExceptions) {
    testsupport::TempDir dir;
    STextFile file;
    try {
        file.open(text(dir.path() / "missing.ini"));
        FAIL() << "no exception";
    } catch (const SFileException& e) {
        EXPECT_EQ(e.error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(e.path(), text(dir.path() / "missing.ini"));
    }
    EXPECT_FALSE(file.isOpen());
    EXPECT_THROW(file.open(text(dir.path())), SFileException);  // a folder
    SWCharString line;
    EXPECT_THROW(file.readLine(line), SFileException);  // nothing open
}

}  // namespace
