// The secret sweep finds each form of a planted secret, with its file and offset, passes over
// the secret inputs only, and never prints a secret. The fixture folder holds one planted
// secret per file (clean.txt none, token.secret one that is a secret input by name).
#include "sweep.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "helper_process.h"
#include "sentinel.h"
#include "test_support.h"

namespace {

const std::filesystem::path kFixture = SWEEP_FIXTURE_DIR;

using sweep::sentinelPatterns;

using HitRow = std::tuple<std::string, std::uint64_t, std::string, std::string>;

// Compares complete rows, so a missing form, a wrong offset and an extra hit from a second pattern
// all fail the test.
TEST(SecretSweep, FindsEveryPlantedFormOfTheFixtureWithItsOffset) {
    const sweep::Result result =
        sweep::sweepPaths({kFixture}, sentinelPatterns(), testsupport::kSecretInputSuffix);
    std::vector<HitRow> hits;
    for (const sweep::Hit& hit : result.hits)
        hits.emplace_back(hit.file.lexically_relative(kFixture).string(), hit.offset, hit.secret,
                          hit.form);
    // searchBuffer returns hits by view and pattern rather than by offset; sorting the rows makes
    // the comparison independent of that order.
    std::sort(hits.begin(), hits.end());
    const std::vector<HitRow> expected{
        {"app.log", 16, "the logon token", "UTF-8"},
        {"doc.xml", 10, "the logon token", "base64 of UTF-8"},
        {"hive.reg", 55, "the logon token", "hex of UTF-16LE"},
        {"nested/deeper/be.dat", 7, "the password", "UTF-32BE"},
        {"wide.bin", 5, "the password", "UTF-16LE"},
    };
    EXPECT_EQ(hits, expected);
    // Five files with a planted secret and clean.txt make six; token.secret is counted under
    // exempt instead.
    EXPECT_EQ(result.files, 6u);
    ASSERT_EQ(result.exempt.size(), 1u);
    EXPECT_EQ(result.exempt[0].filename(), "token.secret");
    EXPECT_TRUE(result.unreadable.empty());
}

TEST(SecretSweep, FindsBase64AndHexAtEveryAlignmentAndCase) {
    const std::string token = testsupport::kSentinelToken;
    const std::vector<sweep::Pattern> patterns = sentinelPatterns();
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The lead decides which of the three base64 patterns fits. With lead 1 the first group holds
    // the 'x' and two token bytes, so full groups of token bytes start at its third byte, the
    // pattern with skip 2. Lead 2 needs skip 1, and lead 0 needs skip 0.
    for (std::size_t lead = 0; lead < 3; ++lead) {
        // The token has 23 bytes, so the text has 27, 28 or 29. Each gives nine full groups; the
        // loop below drops the rest and writes no padding.
        std::string bytes = std::string(lead, 'x') + token + "tail";
        std::string encoded;
        for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
            const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
            for (int shift = 18; shift >= 0; shift -= 6) encoded += kAlphabet[(v >> shift) & 63];
        }
        // The letters of "data" are base64 characters themselves and stay in the view, so the
        // match does not start at its beginning.
        const std::vector<sweep::Hit> hits = sweep::searchBuffer("data=" + encoded, patterns);
        ASSERT_EQ(hits.size(), 1u) << "lead " << lead;
        EXPECT_EQ(hits[0].form, "base64 of UTF-8");
    }
    std::string upperHex;
    for (unsigned char c : token) {
        char pair[4];
        // Upper-case digits and a space after each byte test both things the hex view evens out:
        // 'n' is written as "6E " and seen as "6e". The buffer holds two digits, the space and the
        // terminator.
        std::snprintf(pair, sizeof pair, "%02X ", c);
        upperHex += pair;
    }
    const std::vector<sweep::Hit> hits = sweep::searchBuffer(upperHex, patterns);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].form, "hex of UTF-8");
    EXPECT_EQ(hits[0].offset, 0u);
    // Without its first character the token must not match, since a pattern needs all of its
    // bytes.
    EXPECT_TRUE(sweep::searchBuffer(token.substr(1), patterns).empty());
}

TEST(SecretSweep, TheToolFailsOnAHitAndNamesItWithoutTheSecret) {
    std::string output;
    // The tool's three exit statuses are covered in turn: 1 for hits, 0 for a clean file, 2 for a
    // path that does not exist.
    EXPECT_EQ(testsupport::runHelper({SENTINEL_SWEEP_TOOL, kFixture.string()}, output), 1);
    EXPECT_NE(output.find((kFixture / "wide.bin").string() + ": offset 5: the password (UTF-16LE)"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("6 files, "), std::string::npos) << output;
    EXPECT_NE(output.find("1 secret inputs passed over; 5 hits"), std::string::npos) << output;
    EXPECT_EQ(output.find(testsupport::kSentinelToken), std::string::npos);
    EXPECT_EQ(output.find(testsupport::kSentinelPassword), std::string::npos);

    // runHelper appends, so without clearing, the message of a later failure would also show
    // earlier runs.
    output.clear();
    EXPECT_EQ(
        testsupport::runHelper({SENTINEL_SWEEP_TOOL, (kFixture / "clean.txt").string()}, output), 0)
        << output;
    output.clear();
    EXPECT_EQ(
        testsupport::runHelper({SENTINEL_SWEEP_TOOL, (kFixture / "missing").string()}, output), 2)
        << output;
}

}  // namespace
