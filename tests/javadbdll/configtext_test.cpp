#include "configtext.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <vector>

#include "config_fixture.h"
#include "xmlconfig.h"

namespace {

using namespace configtest;

std::u16string expanded(const std::u16string& text, int size = 4000) {
    std::vector<WCHAR> buffer(static_cast<std::size_t>(size) + 1, u'\0');
    text.copy(buffer.data(), std::min<std::size_t>(text.size(), buffer.size() - 1));
    expandEnvironmentVariables(buffer.data(), u"${", u"}", size);
    return std::u16string(buffer.data());
}

class Expansion : public testing::Test {
protected:
    ScopedEnv a{"A", "C:\\a"};
    ScopedEnv b{"B", std::nullopt};
    ScopedEnv e{"E", ""};
    ScopedEnv nested{"NESTED", "${A}\\n"};
    ScopedEnv reuse{"REUSE", "${A}"};
    ScopedEnv self{"SELF", "${SELF}"};
    ScopedEnv grows{"GROWS", "x${GROWS}"};
    ScopedEnv doubles{"DOUBLES", "${DOUBLES}${DOUBLES}"};
    ScopedEnv ping{"PING", "${PONG}/p"};
    ScopedEnv pong{"PONG", "${PING}/q"};
    ScopedEnv viaSelf{"VIASELF", "${SELF}z"};
};

TEST_F(Expansion, ReplacesSetVariablesAndKeepsTheRest) {
    struct Row {
        std::u16string text, expected;
    };
    const Row rows[] = {
        {u"${A}\\x;${B};${E};${A}", u"C:\\a\\x;${B};${E};C:\\a"},
        {u"${NESTED}", u"C:\\a\\n"},
        {u"${A};${REUSE}", u"C:\\a;C:\\a"},
        {u"${A", u"${A"},
        {u"x${A}y${A", u"xC:\\ay${A"},
        {u"${}${A}", u"${}C:\\a"},
        {u"plain", u"plain"},
        {u"", u""},
    };
    for (const Row& row : rows) EXPECT_EQ(expanded(row.text), row.expected) << narrow(row.text);
}

// A variable that leads back to itself stays a reference instead of expanding for ever; the
// references around it expand as usual.
TEST_F(Expansion, SelfReferencesEnd) {
    struct Row {
        std::u16string text, expected;
    };
    const Row rows[] = {
        {u"${SELF};${A}", u"${SELF};C:\\a"}, {u"${GROWS}", u"${GROWS}"},
        {u"${DOUBLES}", u"${DOUBLES}"},      {u"${PING}", u"${PING}"},
        {u"${VIASELF}", u"${SELF}z"},
    };
    for (const Row& row : rows) EXPECT_EQ(expanded(row.text), row.expected) << narrow(row.text);
}

TEST_F(Expansion, CutsTheResultToTheBuffer) {
    EXPECT_EQ(expanded(u"${A}xyz", 8), u"C:\\axyz");
    EXPECT_EQ(expanded(u"${A}xyz", 6), u"C:\\ax");
    EXPECT_EQ(expanded(u"${A}", 1), u"");
}

// Many references to a long value (8,192 references to 32,768 characters, a quarter of a
// billion characters in all) are expanded within the bound, not in full: the buffer gets its
// first size - 1 characters, and the process's peak memory hardly moves.
TEST_F(Expansion, ManyReferencesToALongValueStayWithinTheBound) {
    std::string refs;
    for (int i = 0; i < 8192; ++i) refs += "${LONG}";
    ScopedEnv many("MANY", refs);
    ScopedEnv longValue("LONG", std::string(32768, 'v'));
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(expanded(u"${MANY}"), std::u16string(3999, u'v'));
    EXPECT_EQ(expanded(u"a${MANY}", 8), u"avvvvvv");
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // kilobytes
    // A value beyond the bound and references behind it: the kept part is expanded as usual.
    ScopedEnv huge("HUGE", std::string(1 << 21, 'h'));
    EXPECT_EQ(expanded(u"${A};${HUGE};${A}", 20), u"C:\\a;" + std::u16string(14, u'h'));
}

TEST_F(Expansion, IgnoresMissingArguments) {
    WCHAR buffer[16] = u"${A}";
    expandEnvironmentVariables(buffer, u"", u"}", 16);
    expandEnvironmentVariables(buffer, u"${", nullptr, 16);
    expandEnvironmentVariables(buffer, u"${", u"}", 0);
    expandEnvironmentVariables(nullptr, u"${", u"}", 16);
    EXPECT_EQ(std::u16string(buffer), u"${A}");
}

std::u16string quoted(const std::u16string& text, int size = 4000) {
    std::vector<WCHAR> buffer(static_cast<std::size_t>(size) + 1, u'\0');
    text.copy(buffer.data(), std::min<std::size_t>(text.size(), buffer.size() - 1));
    quoteClassPathEntries(buffer.data(), u';', size);
    return std::u16string(buffer.data());
}

TEST(QuoteClassPathEntries, CleansTheList) {
    struct Row {
        std::u16string text, expected;
    };
    const Row rows[] = {
        {u"a;b", u"a;b"},
        {u"\"a b\" ; c\\ ;;  d ", u"\"a b\";c;d"},
        {u"C:\\Program Files\\Logs\\", u"\"C:\\Program Files\\Logs\""},
        {u"x\\\\;y", u"x\\;y"},
        {u"\"q\"uo\"te\"", u"quote"},
        {u" ; ;  ", u""},
        {u";", u""},
    };
    for (const Row& row : rows) EXPECT_EQ(quoted(row.text), row.expected) << narrow(row.text);
    EXPECT_EQ(quoted(u"abc;def", 4), u"abc");
}

TEST(MergeClassPathEntry, MovesTheJarAheadOfTheToken) {
    struct Row {
        std::u16string list, expected;
    };
    const Row rows[] = {
        {u"a;X\\j.jar;c;${CP};d", u"a;c;X\\j.jar;${CP};d"},
        {u"X\\j.jar;c;${CP}", u"c;X\\j.jar;${CP}"},
        {u"a;X\\j.jar;c;", u"a;c;X\\j.jar;"},
        {u"a;X\\j.jar;c", u"a;c;X\\j.jar;"},
        {u"a;myj.jar;c;", u"a;c;myj.jar;"},
        {u"a;X\\j.jar", u"a;X\\j.jar"},
        {u"a;${CP};X\\j.jar;", u"a;${CP};X\\j.jar;"},
        {u"", u""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(mergeClassPathEntry(row.list, u"j.jar", u';', u"${CP}"), row.expected)
            << narrow(row.list);
    }
    EXPECT_EQ(mergeClassPathEntry(u"a.jar;X\\OVDBXMLExternal.jar;c.jar;${CLASSPATH};d.jar",
                                  u"OVDBXMLExternal.jar", u';', kClassPathToken),
              u"a.jar;c.jar;X\\OVDBXMLExternal.jar;${CLASSPATH};d.jar");
}

TEST(GetDirectory, CutsAfterTheLastSeparator) {
    SWCharString mixed = u"C:\\a/b\\c.txt";
    EXPECT_EQ(getDirectory(mixed), u"C:\\a/b\\");
    EXPECT_EQ(mixed, u"C:\\a/b\\");
    SWCharString slash = u"/tmp/x/1234.IOR";
    EXPECT_EQ(getDirectory(slash), u"/tmp/x/");
    SWCharString bare = u"c.txt";
    EXPECT_EQ(getDirectory(bare), u"");
    EXPECT_EQ(bare, u"c.txt");
}

TEST(ToShortPath, GivesTheExistingPathOrNothing) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sub");
    const std::u16string path = wide(dir.str()).str() + u"\\sub";
    std::vector<WCHAR> buffer(4001, u'\0');
    path.copy(buffer.data(), path.size());
    toShortPath(buffer.data(), 4000);
    EXPECT_EQ(std::u16string(buffer.data()), wide(dir.str() + "/sub").str());

    // Too small for the short form: treated like a path without one.
    path.copy(buffer.data(), path.size());
    buffer[path.size()] = u'\0';
    toShortPath(buffer.data(), static_cast<int>(path.size()));
    EXPECT_EQ(std::u16string(buffer.data()), u"");

    WCHAR missing[64] = u"/no/such/folder/anywhere";
    toShortPath(missing, 64);
    EXPECT_EQ(std::u16string(missing), u"");
}

TEST(FindExecutableOnPath, TakesTheFirstExecutableAlongPath) {
    testsupport::TempDir dir;
    const auto plain = dir.path() / "plain", first = dir.path() / "first",
               second = dir.path() / "second";
    writeFile(plain / "tool", "data");
    writeFile(first / "tool", "#!/bin/sh\n");
    writeFile(second / "tool", "#!/bin/sh\n");
    chmod((plain / "tool").c_str(), 0644);
    chmod((first / "tool").c_str(), 0755);
    chmod((second / "tool").c_str(), 0755);

    {
        ScopedEnv path("PATH", plain.string() + "::" + first.string() + "/:" + second.string());
        EXPECT_EQ(findExecutableOnPath(u"tool"), wide(first.string() + "/tool"));
        EXPECT_EQ(findExecutableOnPath(u"missing"), u"missing");
    }
    {
        ScopedEnv path("PATH", "");
        EXPECT_EQ(findExecutableOnPath(u"tool"), u"tool");
    }
}

TEST(MaskSecretOptions, HidesTheValuesOfSecretOptions) {
    struct Row {
        std::u16string text, expected;
    };
    const Row rows[] = {
        {u"-Djavax.net.ssl.keyStorePassword=abc -Xmx64m",
         u"-Djavax.net.ssl.keyStorePassword=**** -Xmx64m"},
        {u"-Da=1;-Dtrust.PASS=x;-Db=2", u"-Da=1;-Dtrust.PASS=****;-Db=2"},
        {u"-Ddb.pwd=\"a b\" -Dc=3", u"-Ddb.pwd=**** -Dc=3"},
        {u"\"-Dclient.secret=a b\" x", u"\"-Dclient.secret=****\" x"},
        {u"-Dauth.token=t\t-Dapi.key=k -Dcredentials=c",
         u"-Dauth.token=****\t-Dapi.key=**** -Dcredentials=****"},
        {u"-Djavax.net.ssl.keyStore=/etc/ks -Dlog=pass",
         u"-Djavax.net.ssl.keyStore=/etc/ks -Dlog=pass"},
        {u"java -Xms32000000 password=x", u"java -Xms32000000 password=x"},
        {u"--store-password=x", u"--store-password=****"},
        {u"", u""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(maskSecretOptions(row.text), row.expected) << narrow(row.text);
}

TEST(SettingText, CopiesAndReplaces) {
    SettingText member;
    EXPECT_EQ(settingText(member), u"");
    setSettingText(member, u"first");
    const WCHAR* before = member.get();
    setSettingText(member, u"");
    ASSERT_NE(member.get(), nullptr);
    EXPECT_NE(member.get(), before);
    EXPECT_EQ(settingText(member), u"");
}

TEST(ConfigNumber, ReadsDecimalOrZero) {
    EXPECT_EQ(configNumber(u"42"), 42);
    EXPECT_EQ(configNumber(u" -7 "), -7);
    EXPECT_EQ(configNumber(u"12abc"), 0);
    EXPECT_EQ(configNumber(u""), 0);
    EXPECT_EQ(configNumber(u"99999999999"), 2147483647);
}

class ConfigLookups : public testing::Test {
protected:
    XmlConfigReader& load(const std::string& xml) {
        writeFile(m_dir.path() / "OVConfig.xml", xml);
        m_reader =
            std::make_unique<XmlConfigReader>(wide((m_dir.path() / "OVConfig.xml").string()));
        EXPECT_TRUE(m_reader->load());
        return *m_reader;
    }

private:
    testsupport::TempDir m_dir;
    std::unique_ptr<XmlConfigReader> m_reader;
};

TEST_F(ConfigLookups, GetConfigValueFallsBackToTheDefault) {
    struct Row {
        std::string xml;
        std::u16string expected;
    };
    const Row rows[] = {
        {"<Other><DataDriverCommon><K>v</K></DataDriverCommon></Other>", u"default"},
        {"<Javaserver-configuration><Other><K>v</K></Other></Javaserver-configuration>",
         u"default"},
        {"<Javaserver-configuration><DataDriverCommon><L>v</L></DataDriverCommon>"
         "</Javaserver-configuration>",
         u"default"},
        {"<Javaserver-configuration><DataDriverCommon><K></K></DataDriverCommon>"
         "</Javaserver-configuration>",
         u"default"},
        {"<Javaserver-configuration><DataDriverCommon><K>  \n </K></DataDriverCommon>"
         "</Javaserver-configuration>",
         u"default"},
        {"<Javaserver-configuration><DataDriverCommon><K>\n  v w \t</K></DataDriverCommon>"
         "</Javaserver-configuration>",
         u"v w"},
        {"<JAVASERVER-configuration><datadrivercommon><k>v</k></datadrivercommon>"
         "</JAVASERVER-configuration>",
         u"v"},
    };
    for (const Row& row : rows) {
        XmlConfigReader& reader = load(row.xml);
        EXPECT_EQ(getConfigValue(reader, u"DataDriverCommon", u"K", u"default"), row.expected)
            << row.xml;
    }
}

TEST_F(ConfigLookups, NumericAndTextValues) {
    XmlConfigReader& reader = load(
        "<Javaserver-configuration><DataDriverCommon><One>1</One><Zero>0</Zero>"
        "<Minus>-1</Minus><Word>abc</Word><Empty/></DataDriverCommon>"
        "</Javaserver-configuration>");
    struct Row {
        const char16_t* key;
        std::u16string expected;
    };
    const Row rows[] = {{u"One", u"1"},  {u"Zero", u"9"},  {u"Minus", u"9"},
                        {u"Word", u"9"}, {u"Empty", u"9"}, {u"Missing", u"9"}};
    for (const Row& row : rows) {
        SettingText member;
        getNumericConfigValue(reader, u"DataDriverCommon", row.key, u"9", 0, member);
        EXPECT_EQ(settingText(member), row.expected) << narrow(row.key);
    }

    SettingText member;
    setSettingText(member, u"kept");
    getTextConfigValue(reader, u"DataDriverCommon", u"Empty", u"", member);
    EXPECT_EQ(settingText(member), u"kept");
    getTextConfigValue(reader, u"DataDriverCommon", u"Word", u"", member);
    EXPECT_EQ(settingText(member), u"abc");
    getTextConfigValue(reader, u"DataDriverCommon", u"Missing", u"fallback", member);
    EXPECT_EQ(settingText(member), u"fallback");
}

}  // namespace
