// The repository store without COM: digests, the query language, the writer and the
// description loader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "enterprise/lov_builder.h"
#include "enterprise/property_names.h"
#include "enterprise/repository_description.h"
#include "enterprise/repository_writer.h"
#include "query_parser.h"
#include "repository_reader.h"
#include "sentinel.h"
#include "sha256.h"
#include "test_support.h"
#include "win32/text.h"

using enterprise::RepositoryError;
using enterprise::RepositoryWriter;
using enterprise::detail::parseQuery;
using enterprise::detail::Query;
using enterprise::detail::QueryRefused;

namespace {

// A file that cannot be opened gives the same empty string as an empty file. A caller that checks
// for the absence of some text must therefore first assert that the bytes are not empty.
std::string fileBytes(const std::filesystem::path& file) {
    std::string bytes;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0) bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

// Opens a reader of its own on every call, so the count comes from the store and not from the
// writer's state. It sees just the CUIDs a, b and L; a test that adds an object under another CUID
// must extend the list, or a leftover object goes unnoticed.
std::size_t objectCount(const std::filesystem::path& file) {
    enterprise::detail::RepositoryReader reader(file);
    return reader
        .run(parseQuery(u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID IN ('a', 'b', 'L')"))
        .size();
}

}  // namespace

// The lengths matter more than the texts. Padding adds at least 9 bytes, one marker and an 8-byte
// length, so 56 bytes need 65 and spill into a second 64-byte block. A million bytes are exactly
// 15625 blocks, so there the padding fills a block of its own.
TEST(Sha256, KnownDigests) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first padded block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // A failure prints the length rather than the input, since one input is a million characters
    // long.
    for (const auto& c : cases)
        EXPECT_EQ(enterprise::detail::sha256Hex(c.input), c.digest) << c.input.size();
}

// The two added letters take 2 and 3 bytes in UTF-8, so a digest taken over the UTF-16 units, or
// over a narrowed string, would differ. If this value changes, tokens in existing repositories are
// no longer recognised.
TEST(Sha256, ATokenIsKeptAsTheDigestOfItsUtf8Bytes) {
    // The digest that logon_tokens rows hold for this token (letters outside ASCII too).
    EXPECT_EQ(enterprise::detail::tokenDigest(std::u16string(testsupport::kSentinelTokenW) +
                                              u"\u00f6\u20ac"),
              u"9740a8414ca67cdf654e8897608cded3fbd347e4862e615cf840be138883e083");
}

TEST(QueryLanguage, AcceptsTheThreeForms) {
    {
        // A doubled quote inside a literal stands for one quote, so 'Ab''C' is read as Ab'C, with
        // its case kept.
        const Query q = parseQuery(u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'Ab''C'");
        EXPECT_EQ(q.form, Query::Form::ByCuid);
        EXPECT_TRUE(q.columns.empty());
        // Without TOP the limit stays unset, which is distinct from a limit of 0.
        EXPECT_FALSE(q.top);
        EXPECT_EQ(q.cuids, std::vector<std::u16string>{u"Ab'C"});
    }
    {
        // Keywords and names match in any case, and runs of spaces or a line break separate words
        // like one space. The four quotes in 'x''''y' are two doubled pairs and give x''y. An
        // empty literal is a valid list entry and keeps its place.
        const Query q = parseQuery(
            u"select  top 1000000 static\n from zt_appobjects where zp_cuid in ('a','','x''''y')");
        EXPECT_EQ(q.form, Query::Form::ByCuidList);
        EXPECT_EQ(q.top, 1000000);
        EXPECT_EQ(q.cuids, (std::vector<std::u16string>{u"a", u"", u"x''y"}));
    }
    // The two texts differ in the spaces around commas and equals signs and in the order of the
    // two conditions; both must give the same Query.
    for (const char16_t* text :
         {u"SELECT TOP 1 ZP_FILES, ZP_CUID, ZP_SCHEDULE_STATUS FROM ZT_APPOBJECTS WHERE "
          u"ZP_INSTANCE_OBJECT = 1 AND ZP_PARENT_CUID = 'P' ORDER BY ZP_ENDTIME DESC",
          u"SELECT TOP 1 ZP_FILES,ZP_CUID,ZP_SCHEDULE_STATUS FROM ZT_APPOBJECTS WHERE "
          u"ZP_PARENT_CUID='P' AND ZP_INSTANCE_OBJECT=1 ORDER BY ZP_ENDTIME DESC"}) {
        const Query q = parseQuery(text);
        EXPECT_EQ(q.form, Query::Form::Instances);
        EXPECT_EQ(q.top, 1);
        // Columns keep the order in which the text names them.
        EXPECT_EQ(q.columns,
                  (std::vector<std::u16string>{u"ZP_FILES", u"ZP_CUID", u"ZP_SCHEDULE_STATUS"}));
        // The parent's CUID lands in the same cuids member that the other two forms use, so form
        // must be read first to know what the CUID refers to.
        EXPECT_EQ(q.cuids, std::vector<std::u16string>{u"P"});
        EXPECT_EQ(q.instanceFlag, 1);
        EXPECT_EQ(q.order, Query::Order::EndTimeDescending);
    }
}

TEST(QueryLanguage, RefusesEveryOtherText) {
    // Among the near misses are an empty IN list, an instance condition without a parent, the same
    // condition given twice, and a TOP of 0. The long TOP value has 20 digits and exceeds even 64
    // bits, so it must be refused and not wrapped to a smaller number.
    const char16_t* texts[] = {
        u"",
        u"DELETE FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a'",
        u"SELECT * FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a'",
        u"SELECT STATIC FROM objects WHERE ZP_CUID = 'a'",
        u"SELECT STATIC FROM ZT_APPOBJECTS",
        u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a' OR ZP_CUID = 'b'",
        u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a'; DROP TABLE objects",
        u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a",
        u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = a",
        u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID IN ()",
        u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_NAME = 'a'",
        u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_INSTANCE_OBJECT = 1",
        u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_PARENT_CUID = 'p' AND ZP_PARENT_CUID = 'q'",
        u"SELECT TOP 0 STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a'",
        u"SELECT TOP 99999999999999999999 STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a'",
        u"SELECT STATIC, ZP_NAME FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a'",
        u"SELECT FROM FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a'",
        u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a' ORDER BY ZP_NAME",
        u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a' -- comment",
    };
    for (const char16_t* text : texts)
        EXPECT_THROW(parseQuery(text), QueryRefused) << win32::toUtf8(text);
    // A null character is refused, inside a text too.
    constexpr char16_t withNull[] = u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a\0'";
    // The explicit length keeps the inner null and drops just the array's terminator. Built from
    // the bare pointer, the string would end at 'a and be refused as an unclosed literal, which
    // would not test the null at all.
    EXPECT_THROW(parseQuery(std::u16string(withNull, std::size(withNull) - 1)), QueryRefused);
}

TEST(RepositoryWriter, KeepsOnlyADigestOfEachToken) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "repo.db";
    {
        // The inner scope destroys the writer before the file's bytes are read below.
        RepositoryWriter writer(file);
        writer.addLogonToken(std::u16string(testsupport::kSentinelTokenW) + u"SERVER");
    }
    const std::string bytes = fileBytes(file);
    // Without this, an unreadable file would pass the searches that follow.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(testsupport::kSentinelToken), std::string::npos);
    const std::u16string wide = testsupport::kSentinelTokenW;
    // The token arrives as UTF-16, so its raw two-byte units are searched for as well as the UTF-8
    // spelling.
    EXPECT_EQ(bytes.find(std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2)),
              std::string::npos);
    enterprise::detail::RepositoryReader reader(file);
    EXPECT_TRUE(reader.knowsToken(wide + u"SERVER"));
    // The sentinel alone is the stored token without its SERVER ending; a lookup must match the
    // whole token, not its beginning.
    EXPECT_FALSE(reader.knowsToken(wide));
    EXPECT_FALSE(reader.knowsToken(u""));
}

TEST(RepositoryWriter, RefusesBadObjectsAndLeavesNothingBehind) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "repo.db";
    RepositoryWriter writer(file);
    enterprise::RepositoryObject good;
    good.cuid = u"a";
    good.kind = u"LOV";
    // The "twice" case below adds x next to this X, so names that differ in case alone count as
    // the same name.
    good.properties.add(u"X", std::int32_t{1});

    // Copies the good object under the CUID b before the edit. In a batch after the good object a,
    // the failure then comes from the edit and not from a repeated CUID.
    const auto withTop = [&](auto edit) {
        enterprise::RepositoryObject o = good;
        o.cuid = u"b";
        edit(o);
        return o;
    };
    const std::vector<enterprise::RepositoryObject> bad = {
        withTop([](auto& o) { o.cuid.clear(); }),
        withTop([](auto& o) { o.kind.clear(); }),
        withTop([](auto& o) { o.properties.add(u"x", std::int32_t{2}); }),              // twice
        withTop([](auto& o) { o.properties.add(u"zp_name", u"n"); }),                   // a column
        withTop([](auto& o) { o.properties.addBag(u"B").add(u"", std::int32_t{3}); }),  // no name
    };
    // Each bad object fails alone, and inside a batch after a good one.
    for (const auto& o : bad) {
        EXPECT_THROW(writer.addObject(o), RepositoryError);
        EXPECT_THROW(writer.addObjects({good, o}), RepositoryError);
        // A batch is all or nothing: the valid object a, which came before the bad one, must be
        // gone too.
        EXPECT_EQ(objectCount(file), 0u);
    }
    // This succeeds only if the failed batches left no a behind, and it shows the writer still
    // works after refusals.
    writer.addObject(good);
    EXPECT_THROW(writer.addObject(good), RepositoryError);  // the same CUID again
    EXPECT_EQ(objectCount(file), 1u);
}

TEST(RepositoryDescription, ReportsTheLineAndAddsNothingOnError) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"level L1\n", "x:1: level outside a lov"},
        {"lov L\nname N\ndescribe D\n", "x:3: describe outside a level"},
        {"lov L\nlevel F\nsort 3\n", "x:3: sort must be 0, 1 or 2"},
        {"lov L\nconnection-kind three\n", "x:2: connection-kind needs an integer"},
        {"lov L\nlevel F\nlength 99999999999\n", "x:3: length needs an integer"},
        {"lov L\nbogus 1\n", "x:2: unexpected keyword bogus"},
        {"instance I\nsort 1\n", "x:2: unexpected keyword sort in an instance"},
        {"lov\n", "x:1: lov needs a value"},
        // The store refuses a CUID used twice.
        {"lov L\nname A\nlov L\nname B\n", "object L is already in the repository"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const auto file = dir.path() / "repo.db";
        // A fresh repository for each case keeps the duplicate-CUID case and the counts
        // independent of the others.
        RepositoryWriter writer(file);
        try {
            // The token line is valid and comes first, so the later error must also undo something
            // already accepted.
            enterprise::loadDescription(
                writer, "token " + std::string(testsupport::kSentinelToken) + "\n" + c.text, "x");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RepositoryError& e) {
            const std::string what = e.what();
            // The token is on line 1, so the lines shift by one.
            std::string expected = c.message;
            // For "x:3: describe outside a level", stoi reads 3 and stops at the colon, 1 is
            // added, and the rest from the second colon is appended, which gives "x:4: describe
            // outside a level". The store's message about a repeated CUID has no such prefix and
            // stays as it is.
            if (expected.rfind("x:", 0) == 0 && expected[2] != ' ')
                expected = "x:" + std::to_string(std::stoi(expected.substr(2)) + 1) +
                           expected.substr(expected.find(':', 2));
            EXPECT_NE(what.find(expected), std::string::npos) << what;
            EXPECT_EQ(what.find(testsupport::kSentinelToken), std::string::npos) << what;
        }
        EXPECT_EQ(objectCount(file), 0u) << c.text;
        enterprise::detail::RepositoryReader reader(file);
        // The token must be undone along with the objects, although its own line was correct.
        EXPECT_FALSE(reader.knowsToken(testsupport::kSentinelTokenW)) << c.text;
    }
    testsupport::TempDir dir;
    RepositoryWriter writer(dir.path() / "repo.db");
    try {
        // Comments and blank lines alone are an error of the whole description, so the message has
        // the name x but no line number.
        enterprise::loadDescription(writer, "# nothing\n\n", "x");
        ADD_FAILURE() << "an empty description was accepted";
    } catch (const RepositoryError& e) {
        EXPECT_STREQ(e.what(), "x: the description names nothing");
    }
}

TEST(RepositoryDescription, BuildsTheLovShape) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "repo.db";
    RepositoryWriter writer(file);
    // D1 has no column line, and its column object gets the CUID D1.column; F2 names its column C2
    // itself.
    enterprise::loadDescription(writer,
                                "lov L\nname Places\ndescription D\nfile f.rpt\n"
                                "level F1\n  name Country\n  table T\n  sort 2\n"
                                "  describe D1\n    name Code\n    type 4\n  file g.rpt\n"
                                "level F2\n  name City\n  column C2\n",
                                "x");
    enterprise::detail::RepositoryReader reader(file);
    // Objects are checked by position below, which relies on the reader returning them in the
    // order of the IN list: L is at 0 and D1.column at 5.
    const auto all =
        reader.run(parseQuery(u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID IN "
                              u"('L','F1','D1','F2','C2','D1.column')"));
    ASSERT_EQ(all.size(), 6u);
    const enterprise::Property& top = all[0]->top;
    EXPECT_EQ(std::get<std::u16string>(top.find(WP_ZP_NAME_W)->value), u"Places");
    // "file" after a description field still sets the list's file.
    EXPECT_EQ(std::get<std::u16string>(top.find(WP_ZP_FILES_W)->find(u"ZP_FILE1")->value),
              u"g.rpt");
    const enterprise::Property* sorts =
        top.find(WP_ZP_METADATA_PROPERTIES_W)->find(WP_ZP_METADATA_LOV_FIELD_SORTS_W);
    // F2 has no sort line, yet there are two entries. Sorts are keyed from "0", while the children
    // below are keyed from "1" beside their total.
    ASSERT_EQ(sorts->bag.size(), 2u);
    EXPECT_EQ(std::get<std::int32_t>(sorts->find(u"0")->value), 2);
    const enterprise::Property* children = top.find(WP_ZP_METADATA_CHILDREN_W);
    EXPECT_EQ(std::get<std::int32_t>(children->find(WP_ZP_TOTAL_W)->value), 2);
    EXPECT_EQ(std::get<std::u16string>(children->find(u"2")->value), u"F2");
    // A level's bag starts with its own CUID, and its description fields hang below it as
    // children, again keyed from "1".
    const enterprise::Property* level1 = top.find(WP_ZP_METADATA_LOV_FIELD_DESC_W)->find(u"1");
    EXPECT_EQ(std::get<std::u16string>(level1->bag.at(0).find(WP_ZP_CUID_W)->value), u"F1");
    EXPECT_EQ(std::get<std::u16string>(level1->find(WP_ZP_METADATA_CHILDREN_W)->find(u"1")->value),
              u"D1");
    // The description field's column carries its type.
    const enterprise::Property* columnMeta = all[5]->top.find(WP_ZP_METADATA_PROPERTIES_W);
    EXPECT_EQ(all[5]->cuid, u"D1.column");
    // The "type 4" line stands under D1, but its value is kept on the column object.
    EXPECT_EQ(std::get<std::int32_t>(columnMeta->find(WP_ZP_METADATA_TYPE_W)->value), 4);
}
