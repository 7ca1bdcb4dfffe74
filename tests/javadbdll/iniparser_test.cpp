/*
 * Writes INI texts to a temporary file, loads them through IniParser and checks what its look-ups,
 * setters and indexes give back. The fixture tests go through parsed(), which writes the text,
 * builds a new parser on that file and loads it; the test then queries or changes the returned
 * parser. Names match without regard to case, and sections and keys are numbered from 0 in the
 * order they were added. The conversions between ANSI and UTF-16 text are checked at the end
 * without a file.
 */
#include "iniparser.h"

#include "config_fixture.h"

namespace {

using namespace configtest;

class IniParserTest : public testing::Test {
protected:
    // Replaces m_parser, so a reference from an earlier call dangles afterwards. A wrong load
    // result is recorded without ending the test, and the parser is returned either way.
    IniParser& parsed(const std::string& text, bool expectLoad = true) {
        writeFile(m_path, text);
        m_parser = std::make_unique<IniParser>(wide(m_path.string()));
        EXPECT_EQ(m_parser->load(), expectLoad) << text;
        return *m_parser;
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    testsupport::TempDir m_dir;
    // Must stay below m_dir: members are built in declaration order, and this initializer already
    // asks m_dir for its path.
    std::filesystem::path m_path = m_dir.path() / "settings.ini";
    std::unique_ptr<IniParser> m_parser;
};

TEST_F(IniParserTest, CommentsAndBlankLinesGiveNoSection) {
    IniParser& ini = parsed("# comment\n; another\n\n   \nno marks here\r\n", false);
    EXPECT_EQ(ini.getSectionName(0), u"");
}

TEST_F(IniParserTest, ReadsSectionsKeysAndValues) {
    IniParser& ini = parsed(
        "top = before any header\n"
        "[ Main ]\r\n"
        "key=a;b=c\n"
        "x#y=z\n"
        "  spaced   =   value with blanks  \n"
        "empty=\n"
        "=novalue\n"
        "[a]b]\n"
        "k=1\n"
        "[]\n"
        "unnamed=2\n"
        "[ ]\n"
        "KEY=again\n"
        "[broken\n"
        "after=broken\n");
    struct Row {
        const char16_t* section;
        const char16_t* key;
        std::u16string expected;
    };
    // The first "=" splits a line, so "key=a;b=c" gives "a;b=c", and the ";" inside the value cuts
    // nothing. An empty value or an empty key stores nothing, so the default comes back. The name
    // in "[a]b]" runs to the last "]".
    const Row rows[] = {
        {u"", u"top", u"before any header"},
        {u"Main", u"key", u"a;b=c"},
        {u"Main", u"x#y", u"<default>"},
        {u"Main", u"spaced", u"value with blanks"},
        {u"Main", u"empty", u"<default>"},
        {u"Main", u"", u"<default>"},
        {u"a]b", u"k", u"1"},
        {u"", u"unnamed", u"2"},
        // [ ] switched to the unnamed section, and a header without "]" changes nothing.
        {u"", u"key", u"again"},
        {u"", u"after", u"broken"},
        {u"broken", u"after", u"<default>"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ini.getString(row.section, row.key, u"<default>"), row.expected)
            << narrow(row.section) << "/" << narrow(row.key);
    }
    // The unnamed section was made by the first key, before "Main"; [] and [ ] made none.
    EXPECT_EQ(ini.getSectionName(0), u"");
    EXPECT_EQ(ini.getSectionName(1), u"Main");
    EXPECT_EQ(ini.getSectionName(2), u"a]b");
    EXPECT_EQ(ini.getSectionName(3), u"");
    EXPECT_EQ(ini.findSection(u"a]B"), 2);
    // "key" and "spaced" count here; "empty=" and "=novalue" added no key. The unnamed section has
    // "top", "unnamed", "key" and "after".
    EXPECT_EQ(ini.getKeyCount(u"Main"), 2);
    EXPECT_EQ(ini.getKeyCount(u""), 4);
}

TEST_F(IniParserTest, RepeatedNamesAndCase) {
    IniParser& ini = parsed("[S]\nKey=1\nkey=2\n[s]\nother=3\n");
    // The second "key" overwrites the first, so the count of 2 comes from "Key" and the later
    // "other".
    EXPECT_EQ(ini.getString(u"S", u"KEY", u""), u"2");
    EXPECT_EQ(ini.getKeyCount(u"S"), 2);
    // The repeated header adds a second, empty section; its keys go to the first.
    EXPECT_EQ(ini.getSectionName(1), u"s");
    EXPECT_EQ(ini.getKeyCount(1), 0);
    EXPECT_EQ(ini.getString(u"s", u"other", u""), u"3");
    EXPECT_EQ(ini.findKey(0, u"OTHER"), 1);
    EXPECT_EQ(ini.findKey(5, u"key"), -1);
    EXPECT_EQ(ini.findKey(-1, u"key"), -1);
}

// A long file (the 40,000 keys of one section, then 1,000 sections) is read with a look-up per
// key that does not walk the keys read before it.
TEST_F(IniParserTest, ManyKeysAndSections) {
    std::string text = "[Big]\n";
    for (int i = 0; i < 40000; ++i)
        text += "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    text += "key0=again\n";
    for (int i = 0; i < 1000; ++i)
        text += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    IniParser& ini = parsed(text);
    // "key0=again" hits the existing "Key0", so 40,001 key lines leave 40,000 keys.
    EXPECT_EQ(ini.getKeyCount(u"big"), 40000);
    EXPECT_EQ(ini.getString(u"Big", u"KEY0", u""), u"again");
    EXPECT_EQ(ini.getString(u"Big", u"Key39999", u""), u"v39999");
    EXPECT_EQ(ini.findKey(0, u"key20000"), 20000);
    // "Big" has index 0 and "S0" index 1, so "S999" lands on 1000.
    EXPECT_EQ(ini.findSection(u"s999"), 1000);
    EXPECT_EQ(ini.getInt(u"S999", u"K", -1), 999);
    // After clear() the old names must no longer be found, and the next section starts at index 0
    // again.
    ini.clear();
    EXPECT_EQ(ini.findSection(u"Big"), -1);
    EXPECT_TRUE(ini.setValue(u"Big", u"New", u"1", true));
    EXPECT_EQ(ini.findSection(u"big"), 0);
    EXPECT_EQ(ini.getString(u"Big", u"new", u""), u"1");
}

TEST_F(IniParserTest, TypedLookups) {
    IniParser& ini = parsed(
        "[T]\nb1=TRUE\nb2=True\nb3=true\nb4=yes\nb5=1\n"
        "i1=42\ni2=-17\ni3=99999999999\ni4=abc\n"
        "r1=2.5\nr2=-1e3\nr3=x\n");
    struct BoolRow {
        const char16_t* key;
        bool defaultValue, expected;
    };
    // "yes" and "1" give false even where the default is true: the default serves missing keys,
    // not unknown spellings.
    const BoolRow bools[] = {{u"b1", false, true},   {u"b2", false, true}, {u"b3", false, true},
                             {u"b4", true, false},   {u"b5", true, false}, {u"none", true, true},
                             {u"none", false, false}};
    for (const BoolRow& row : bools)
        EXPECT_EQ(ini.getBool(u"T", row.key, row.defaultValue), row.expected) << narrow(row.key);
    EXPECT_TRUE(ini.getBool(u"nosection", u"b1", true));

    struct IntRow {
        const char16_t* key;
        std::int32_t expected;
    };
    // 99999999999 does not fit 32 bits and is held at 2147483647. "abc" exists but is no number,
    // so it gives 0 and not the default 7.
    const IntRow ints[] = {
        {u"i1", 42}, {u"i2", -17}, {u"i3", 2147483647}, {u"i4", 0}, {u"none", 7}};
    for (const IntRow& row : ints)
        EXPECT_EQ(ini.getInt(u"T", row.key, 7), row.expected) << narrow(row.key);
    EXPECT_EQ(ini.getInt(u"nosection", u"i1", -5), -5);

    EXPECT_DOUBLE_EQ(ini.getReal(u"T", u"r1", 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.getReal(u"T", u"r2", 0), -1000);
    EXPECT_DOUBLE_EQ(ini.getReal(u"T", u"r3", 9), 0);
    EXPECT_DOUBLE_EQ(ini.getReal(u"T", u"none", 0.125), 0.125);
}

TEST_F(IniParserTest, SettingAndIndexedAccess) {
    IniParser& ini = parsed("[A]\nk=v\n");
    // With false as the last argument, a missing section or key is refused. With true both are
    // created, so "B" becomes section 1.
    EXPECT_FALSE(ini.setValue(u"B", u"k", u"x", false));
    EXPECT_FALSE(ini.setValue(u"A", u"new", u"x", false));
    EXPECT_TRUE(ini.setValue(u"a", u"K", u"changed", false));
    EXPECT_TRUE(ini.setValue(u"B", u"k", u"x", true));
    EXPECT_EQ(ini.getString(u"A", u"k", u""), u"changed");
    EXPECT_EQ(ini.getString(u"B", u"k", u""), u"x");

    EXPECT_EQ(ini.getValueAt(0, 0, u"d"), u"changed");
    EXPECT_EQ(ini.getValueAt(0, 1, u"d"), u"d");
    EXPECT_EQ(ini.getValueAt(9, 0, u"d"), u"d");
    EXPECT_TRUE(ini.setValueAt(1, 0, u"y"));
    EXPECT_FALSE(ini.setValueAt(1, 1, u"z"));
    EXPECT_FALSE(ini.setValueAt(-1, 0, u"z"));
    EXPECT_EQ(ini.getString(u"B", u"k", u""), u"y");
    EXPECT_EQ(ini.getSectionName(2), u"");
    EXPECT_EQ(ini.getKeyCount(7), 0);
    EXPECT_EQ(ini.normalizeName(u"MiXed"), u"mixed");

    // The name is appended although "A" exists at index 0; "B" has 1, so the new one gets 2.
    EXPECT_EQ(ini.addSection(u"A"), 2);
    ini.clear();
    EXPECT_EQ(ini.findSection(u"A"), -1);
}

TEST_F(IniParserTest, LoadingAgainAddsAndAMissingFileFails) {
    IniParser& ini = parsed("[A]\nk=1\n");
    writeFile(path(), "[B]\nk=2\n");
    // load() keeps what is already there: the rewritten file has no "A", yet its key is still
    // found.
    EXPECT_TRUE(ini.load());
    EXPECT_EQ(ini.getString(u"A", u"k", u""), u"1");
    EXPECT_EQ(ini.getString(u"B", u"k", u""), u"2");

    ini.setFileName(wide((path().parent_path() / "missing.ini").string()));
    EXPECT_FALSE(ini.load());
    EXPECT_EQ(ini.getString(u"A", u"k", u""), u"1");

    IniParser folder(wide(path().parent_path().string()));
    EXPECT_FALSE(folder.load());
}

// The literals break before the "e" because a \x escape takes in every hex digit that follows, and
// "e" is one.
TEST_F(IniParserTest, ReadsUtf8AndAnsiText) {
    // A line that is valid UTF-8 is read as UTF-8, any other in the ANSI code page.
    IniParser& ini = parsed(
        "[S]\nutf8=Gr\xC3\xBC\xC3\x9F"
        "e\nansi=Gr\xFC\xDF"
        "e\n");
    EXPECT_EQ(ini.getString(u"S", u"utf8", u""), u"Grüße");
    EXPECT_EQ(ini.getString(u"S", u"ansi", u""), u"Grüße");
}

TEST(AnsiStrings, ConvertBothWays) {
    EXPECT_EQ(toAnsiString(u"Grüße"),
              "Gr\xFC\xDF"
              "e");
    // The count stops the conversion after three characters, "Grü".
    EXPECT_EQ(toAnsiString(u"Grüße", 3), "Gr\xFC");
    EXPECT_EQ(toAnsiString(nullptr), "");
    EXPECT_EQ(fromAnsiString("Gr\xFC\xDF"
                             "e"),
              u"Grüße");
    EXPECT_EQ(fromAnsiString("abc", 2), u"ab");
    EXPECT_EQ(fromAnsiString(nullptr), u"");
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this tells
    // the two apart.
    EXPECT_EQ(fromAnsiString("\x80"), u"€");
}

}  // namespace
