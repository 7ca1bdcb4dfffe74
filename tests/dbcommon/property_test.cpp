/*
 * Covers typed property values, lookup by name, connection strings, password masking, logon
 * comparison and walks over nested groups. Most tests build a collection from Row entries through
 * addRow, which converts the text to the declared type and adds the property as a copy. Lookups
 * ignore case and may fall back to a localized name, whereas a few checks, such as isQEConnect,
 * want the exact text. toConnectionString and MaskConnectionStringPasswords have to agree on the
 * brace quoting, since the output of one is fed to the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbcommon/dbconvert.h"
#include "dbcommon/dbstrings.h"
#include "dbcommon/propcoll.h"
#include "sentinel.h"

namespace {

std::string narrow(const SWCharString& text) {
    return text.toUtf8();
}

// A collection built from (name, localized name, type, value) rows; a value of null leaves the
// property null.
struct Row {
    const char16_t* name;
    const char16_t* localized;
    unsigned type;
    const char16_t* text;  // converted to the type
};

// An ASSERT that fails in here leaves this helper only; the calling test carries on with the row
// missing.
void addRow(DbProperties& props, const Row& row) {
    DbProperty p;
    p.propertyName = duplicateWide(row.name);
    p.localizedName = duplicateWide(row.localized);
    p.dataType = row.type;
    if (row.text != nullptr) {
        void* buffer = nullptr;
        ASSERT_EQ(DbConvertValueAlloc(row.text, stringValue, false, &buffer, row.type), kDbSuccess);
        // Passing false hands the allocated buffer to the property, so it is not freed here.
        p.setValue(buffer, false);
    }
    // The collection stores a copy, so p and its value can end with this function.
    ASSERT_TRUE(props.addProperty(&p));
}

struct Props : DbProperties {
    Props(std::initializer_list<Row> rows) {
        for (const Row& row : rows) addRow(*this, row);
    }
};

TEST(DbPropertyTest, TypedSettersCheckTheDeclaredType) {
    DbProperty p;
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(p.reserved(nullptr), 13u);
    // Assigning dataType declares the type, and the typed setters then check against it. A refused
    // setter leaves the value as it was, here still null.
    p.dataType = int32sValue;
    EXPECT_EQ(p.setString(u"x"), kDbInvalidArgument);
    EXPECT_EQ(p.setBoolean(true), kDbInvalidArgument);
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(p.setInt32(-7), kDbSuccess);
    EXPECT_EQ(p.getInt32(0), -7);
    // Reading does not need the declared type: the stored -7 is converted to text.
    EXPECT_EQ(p.getString(), u"-7");
    p.dataType = booleanValue;
    EXPECT_EQ(p.setBoolean(true), kDbSuccess);
    EXPECT_EQ(*static_cast<DbBool*>(p.value->value), 1);
    EXPECT_TRUE(p.getBoolean(false));
    p.dataType = stringValue;
    EXPECT_EQ(p.setString(u"abc"), kDbSuccess);
    EXPECT_EQ(p.getString(), u"abc");
    EXPECT_FALSE(p.isNull());

    DbProperty child;
    // A null child counts as success and does nothing. The child collection is created when the
    // first real child is added.
    EXPECT_EQ(p.addChildProperty(nullptr), kDbSuccess);
    EXPECT_EQ(p.childProperties, nullptr);
    EXPECT_EQ(p.addChildProperty(&child), kDbSuccess);
    ASSERT_NE(p.childProperties, nullptr);
    DbProperty copy(&p);
    EXPECT_EQ(copy.getString(), u"abc");
    ASSERT_NE(copy.childProperties, nullptr);
    EXPECT_NE(copy.childProperties, p.childProperties);
    EXPECT_EQ(copy.childProperties->count, 1u);
}

TEST(DbPropertiesTest, LookupPrefersPropertyNamesAndIgnoresCase) {
    Props props({{u"Alpha", u"Server", stringValue, u"a"},
                 {u"Server", u"Beta", stringValue, u"s"},
                 {u"PreQEServerType", nullptr, stringValue, u"x"}});
    // Names of all rows are tried before localized names, so row 1, named Server, wins over row 0,
    // whose localized name is Server.
    EXPECT_EQ(props.findIndex(u"server"), 1);  // a name beats an earlier localized name
    EXPECT_EQ(props.findIndex(u"BETA"), 1);
    EXPECT_EQ(props.findIndex(u""), -1);
    EXPECT_EQ(props.findIndex(nullptr), -1);
    // The second name is tried once the first has matched nothing; "alpha" then finds row 0. If
    // neither matches, or the second is empty, the result is -1.
    EXPECT_EQ(props.findIndexEither(u"none", u"alpha"), 0);
    EXPECT_EQ(props.findIndexEither(u"none", u"NONE"), -1);
    EXPECT_EQ(props.findIndexEither(u"none", u""), -1);
    EXPECT_NE(props.findValueEither(u"none", u"alpha"), nullptr);
    EXPECT_TRUE(props.hasPreQEServerType());
    Props lower({{u"preqeservertype", nullptr, stringValue, u"x"}});
    // This check compares the name with its exact case, although findIndex finds the same row in
    // any case.
    EXPECT_FALSE(lower.hasPreQEServerType());
    EXPECT_EQ(lower.findIndex(u"PreQEServerType"), 0);
}

TEST(DbPropertiesTest, FindPropertySearchesChildCollectionsUnlessTopLevelOnly) {
    Props inner({{u"A", nullptr, stringValue, u"1"}, {u"Deep", nullptr, stringValue, u"d"}});
    DbProperty group;
    group.propertyName = duplicateWide(u"G");
    group.childProperties = new DbProperties(&inner);
    Props props({{u"X", nullptr, stringValue, u"x"}});
    props.addProperty(&group);

    // Starts at 7 so that the 0 written on a failed search shows up.
    int index = 7;
    EXPECT_EQ(props.findProperty(u"Deep", true, &index), nullptr);
    EXPECT_EQ(index, 0);
    const DbProperty* deep = props.findProperty(u"deep", false, &index);
    ASSERT_NE(deep, nullptr);
    // The index counts within the collection that holds the match: Deep is second in the child
    // collection, although the property searched for is not at the top level of props.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(deep->getString(), u"d");
    EXPECT_EQ(props.findValue(u"Deep", true), nullptr);

    DbProperties copy;
    copy = props;
    EXPECT_TRUE(copy.removePropertyRecursive(u"Deep"));
    EXPECT_EQ(copy.findProperty(u"Deep", false), nullptr);
    EXPECT_NE(props.findProperty(u"Deep", false), nullptr);  // the source keeps its own
    EXPECT_FALSE(copy.removePropertyRecursive(u"Deep"));

    // Detaching passes ownership to the caller, hence the delete below, and the remaining entries
    // move up, so G goes from index 1 to 0.
    DbProperty* detached = copy.detachProperty(u"X", nullptr);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(copy.count, 1u);
    EXPECT_EQ(copy.findIndex(u"G"), 0);
    delete detached;
    // The first name matches nothing, so the second one, "g", removes the group, again without
    // regard to case.
    copy.removeProperty(u"missing", u"g");
    EXPECT_EQ(copy.count, 0u);
}

TEST(DbPropertiesTest, SetAndConvertValuesByName) {
    Props props(
        {{u"Port", nullptr, int32sValue, u"5000"}, {u"Name", nullptr, stringValue, nullptr}});
    // Finds the row in any case and fills its null value; a name that is not found gives false and
    // adds no property.
    EXPECT_TRUE(props.setValue(u"name", nullptr, const_cast<char16_t*>(u"db1")));
    EXPECT_FALSE(props.setValue(u"none", nullptr, const_cast<char16_t*>(u"x")));
    EXPECT_EQ(props.findValue(u"Name", true)->getString(), u"db1");

    char16_t text[16] = {};
    // The buffer size is passed in bytes, not in characters.
    EXPECT_TRUE(props.getConvertedValue(u"Port", nullptr, stringValue, text, sizeof text));
    EXPECT_EQ(SWCharString(text), u"5000");
    // A value assigned with another type than the declared one is read by its own type.
    DbValue number(int32sValue);
    std::int32_t n = 42;
    number.setSingleValue(int32sValue, &n, true);
    // Assigning to the value directly goes round the declared type: the property still says string
    // while its value holds an integer.
    props.items[1]->value->assign(&number);
    EXPECT_TRUE(props.getConvertedValue(u"Name", nullptr, stringValue, text, sizeof text));
    EXPECT_EQ(SWCharString(text), u"42");
    EXPECT_FALSE(props.getConvertedValue(u"none", nullptr, stringValue, text, sizeof text));
}

TEST(DbPropertiesTest, ConnectionStringForms) {
    DbValue start(stringValue, const_cast<char16_t*>(u"a"), true);
    // A range from "a" to "a" has no single value to write, even though both ends are equal.
    DbValue range(stringValue, &start, 1, &start, 1);
    struct Case {
        std::vector<Row> rows;
        // Names separated by ";", compared whole and without case: "uid" drops UID, while
        // "DSN;UID" drops DSN and keeps DS.
        const char16_t* excluded;
        const char* expected;
    };
    const Case cases[] = {
        {{{u"DSN", nullptr, stringValue, u"x"},
          {u"UID", nullptr, stringValue, u"u"},
          {u"Port", nullptr, int32sValue, u"5000"}},
         u"uid",
         "DSN=x;Port=5000"},
        {{{u"DS", nullptr, stringValue, u"1"}, {u"DSN", nullptr, stringValue, u"2"}},
         u"DSN;UID",
         "DS=1"},
        {{{u"Null", nullptr, stringValue, nullptr}, {u"B", nullptr, booleanValue, u"1"}},
         u"",
         "Null=;B=1"},
        {{{u"Memo", nullptr, memoValue, u"m"}, {u"N", nullptr, numberValue, u"2.5"}},
         u"",
         "Memo=m;N=2.5"},
        // Values that would end their entry are kept as data inside braces.
        {{{u"Server", nullptr, stringValue, u"a;UID=admin"},
          {u"X", nullptr, stringValue, u"b}c"},
          {u"Y", nullptr, stringValue, u" pad"}},
         u"",
         "Server={a;UID=admin};X={b}}c};Y={ pad}"},
    };
    for (const Case& c : cases) {
        DbProperties props;
        for (const Row& row : c.rows) addRow(props, row);
        // A null value is written as an empty entry. Text with a semicolon, a closing brace or a
        // leading space goes into braces, and a closing brace inside is doubled, so "b}c" becomes
        // "{b}}c}".
        EXPECT_EQ(narrow(props.toConnectionString(c.excluded)), c.expected);
    }

    // A range value, a blob and a nameless property are left out without a stray ";".
    Props props({{u"A", nullptr, stringValue, u"1"}});
    props.addNewProperty(u"R", nullptr, nullptr, stringValue, 0, &range);
    props.addNewProperty(u"T", nullptr, nullptr, transitMemoValue, 0, &start);
    props.addNewProperty(nullptr, nullptr, nullptr, stringValue, 0, &start);
    addRow(props, {u"B", nullptr, stringValue, u"2"});
    // The three skipped properties stand between A and B, so a separator written too early would
    // show as a doubled ";".
    EXPECT_EQ(narrow(props.toConnectionString(u"")), "A=1;B=2");
}

// One star replaces each character of a password, and quotes or braces around it stay. In
// "{a}}b;c}" the doubled brace does not end the value, which leaves six characters to mask. A
// closing quote ends the value only where the entry ends too: in "'a' ;X=1" a space follows it, so
// the seven characters after the opening quote are masked.
TEST(DbPropertiesTest, EveryPasswordFormIsMasked) {
    const std::u16string password = testsupport::kSentinelPasswordW;
    const struct {
        // A key that ends in PWD, such as OLDPWD, is masked too, but PWDX is not. A key without
        // "=" is left alone.
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"DSN=a;UID=b;PWD=" + password + u";X=y",
         u"DSN=a;UID=b;PWD=" + std::u16string(password.size(), u'*') + u";X=y"},
        {u"pwd = 'a;b';X=1", u"pwd = '***';X=1"},
        {u"PWD='a' ;X=1", u"PWD='*******"},
        {u"Password=\"p;q\"", u"Password=\"***\""},
        {u"PWD={a;b};X=1", u"PWD={***};X=1"},
        {u"PWD={a}}b;c};X=1", u"PWD={******};X=1"},
        {u"OLDPWD=x;PASSWD=yy;", u"OLDPWD=*;PASSWD=**;"},
        // An unterminated quote masks everything after it.
        {u"PWD='abc", u"PWD='***"},
        {u"PWD={abc", u"PWD={***"},
        {u"PWD=a b ;X", u"PWD=****;X"},
        {u"A=1;PASSWORD=", u"A=1;PASSWORD="},
        {u"PWDX=1;PWD", u"PWDX=1;PWD"},
        {u"no keys here", u"no keys here"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskConnectionStringPasswords(c.in.c_str()), c.out) << narrow(c.out.c_str());

    // What toConnectionString writes is masked whole.
    Props props({{u"PWD", nullptr, stringValue, u"x;y}z"}, {u"A", nullptr, stringValue, u"1"}});
    // The value "x;y}z" is written as "{x;y}}z}", so the mask has six stars for five characters of
    // data.
    EXPECT_EQ(narrow(MaskConnectionStringPasswords(props.toConnectionString(u""))),
              "PWD={******};A=1");
}

TEST(DbPropertiesTest, LogonPropertiesMatch) {
    Props a(
        {{u"Server", nullptr, stringValue, u"HOST"}, {u"Database", nullptr, stringValue, u"db"}});
    Props b(
        {{u"server", nullptr, stringValue, u"host"}, {u"Database", nullptr, stringValue, u"DB"}});
    // Server, database and their keys differ only in case, and the logon names missing on both
    // sides count as equal.
    EXPECT_TRUE(MatchLogonProperties(&a, &b, true));
    EXPECT_FALSE(MatchLogonProperties(&a, nullptr, false));
    addRow(a, {u"User ID", nullptr, stringValue, u"u"});
    // With false as the last argument, a user ID present on one side alone does not matter; with
    // true it makes the match fail.
    EXPECT_TRUE(MatchLogonProperties(&a, &b, false));
    EXPECT_FALSE(MatchLogonProperties(&a, &b, true));
    addRow(b, {u"User ID", nullptr, stringValue, u"U"});
    // Changes the ASCII letters a to z only. The password has to contain at least one of them, or
    // both sides would be equal and the strict comparison below would succeed.
    std::u16string upper = testsupport::kSentinelPasswordW;
    for (char16_t& ch : upper)
        if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
    addRow(a, {u"Password", nullptr, stringValue, testsupport::kSentinelPasswordW});
    addRow(b, {u"Password", nullptr, stringValue, upper.c_str()});
    EXPECT_TRUE(MatchLogonProperties(&a, &b, false));
    EXPECT_FALSE(MatchLogonProperties(&a, &b, true));  // passwords compare exactly
    // A name present on one side only matches an empty value.
    Props c({{u"Server", nullptr, stringValue, u""}});
    DbProperties d;
    EXPECT_TRUE(MatchLogonProperties(&c, &d, true));
}

TEST(DbPropertiesTest, QEConnectNeedsTheExactText) {
    EXPECT_TRUE(Props({{u"QEConnect", nullptr, stringValue, u"TRUE"}}).isQEConnect());
    EXPECT_FALSE(Props({{u"QEConnect", nullptr, stringValue, u"true"}}).isQEConnect());
    EXPECT_FALSE(Props({{u"Other", nullptr, stringValue, u"TRUE"}}).isQEConnect());
    DbValue start(stringValue, const_cast<char16_t*>(u"TRUE"), true);
    DbValue range(stringValue, &start, 1, &start, 1);
    DbProperties props;
    // Both ends of the range are "TRUE", but a range is not a single value and does not count.
    props.addNewProperty(u"QEConnect", nullptr, nullptr, stringValue, 0, &range);
    EXPECT_FALSE(props.isQEConnect());
}

// Returns 5, a number that no collection here has as its size, so a result taken from the callback
// can be told from a count.
unsigned collectName(DbProperty* property, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(
        SWCharString(property->propertyName).toUtf8());
    return 5;
}

TEST(DbPropertiesTest, GroupsAreWalkedAndMerged) {
    // Top -> (Options -> (Group -> (K1, K2)))
    Props members({{u"K1", nullptr, stringValue, u"v1"}, {u"K2", nullptr, stringValue, u"v2"}});
    DbProperty group;
    group.propertyName = duplicateWide(u"Group");
    group.childProperties = new DbProperties(&members);
    DbProperty options;
    options.propertyName = duplicateWide(u"Opt");
    // addChildProperty stores a copy, so the tree is built from the inside out: a child added to
    // group after this line would not reach options or top.
    options.addChildProperty(&group);
    DbProperty top;
    top.propertyName = duplicateWide(u"Top");
    top.addChildProperty(&options);
    Props props({{u"Plain", nullptr, stringValue, u"p"}});
    props.addProperty(&top);

    std::vector<std::string> seen;
    // The group lies three levels down and is found without regard to case. Its children are
    // visited, and the result is their number, not the callback's 5.
    EXPECT_EQ(props.forEachProperty(collectName, &seen, u"group"), 2u);
    EXPECT_EQ(seen, (std::vector<std::string>{"K1", "K2"}));
    seen.clear();
    // Without such a group the walk covers the top-level properties and does not go into Top; the
    // result is now what the callback returned.
    EXPECT_EQ(props.forEachProperty(collectName, &seen, u"none"), 5u);
    EXPECT_EQ(seen, (std::vector<std::string>{"Plain", "Top"}));
    DbProperties empty;
    EXPECT_EQ(empty.forEachProperty(collectName, &seen, u"none"), 0u);

    Props target({{u"K2", nullptr, stringValue, u"old"}});
    // K2 exists in the target and has its value replaced, K1 is added. Both count towards the
    // result, and the target ends with two entries, not three.
    EXPECT_EQ(props.mergeGroupChildren(&target, u"Group"), 2u);
    ASSERT_EQ(target.count, 2u);
    EXPECT_EQ(target.findValue(u"K2", true)->getString(), u"v2");
    EXPECT_EQ(target.findValue(u"K1", true)->getString(), u"v1");

    DbProperties added;
    // Reports a status code, unlike mergeGroupChildren, which reports a number.
    EXPECT_EQ(added.addProperties(&target), kDbSuccess);
    EXPECT_EQ(added.count, 2u);
}

}  // namespace
