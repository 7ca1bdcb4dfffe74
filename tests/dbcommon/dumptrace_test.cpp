// The dumps of join trees and query definitions through the real logger library.
#include <gtest/gtest.h>

#include <memory>

#include "dbcommon/dbquerydefinition.h"
#include "dbcommon/dbutilities.h"
#include "facade_fixture.h"
#include "ovlov/logger_facade.h"
#include "records_fixture.h"

namespace {

using namespace ovlovtest;

// A fixture of its own groups these tests under one name; the setup comes from FacadeTest.
class DumpTrace : public FacadeTest {};

TEST_F(DumpTrace, JoinTreeLinesReachTheLogAtTheCallersLevel) {
    configureLogger(50, false);
    setCommonFiles(kLoggerDir);
    inChild([&] {
        LoadLogger(-1, 0);
        ASSERT_TRUE(LogIsActive());
        DbQueryDefinition def;
        def.nTables = 1;
        // The array length must match nTables. The tree root below refers to this same table.
        def.tables = new DbTableInfo* [1] { dbtest::newTable(u"Orders", u"T1") };
        def.joinTreeRoot = new DbJoinTreeNode();
        def.joinTreeRoot->setFromTable(def.tables[0]);
        def.joinTreeRoot->setText(u"marker");

        dumpJoinTree(def.joinTreeRoot, 5);
        // Same tree, different level: the first dump must appear in the log and this one must not.
        dumpJoinTree(def.joinTreeRoot, 21);  // above what the logger writes
        // The definition's own dump asks for level 22, which the service never writes.
        dumpQueryDefinition(&def);
        UnloadLogger();

        const std::string text = log();
        EXPECT_TRUE(contains(text, "JoinTreeRoot 0x")) << text;
        EXPECT_TRUE(contains(text, "  +-fromSubJoinTree 0x")) << text;
        EXPECT_TRUE(contains(text, ",table=db.Orders")) << text;
        EXPECT_TRUE(contains(text, "L5")) << text;
        EXPECT_FALSE(contains(text, "L21")) << text;
        EXPECT_FALSE(contains(text, "L22")) << text;
        // This text belongs to the definition's dump, so its absence shows that the lines
        // themselves were held back, not just their level mark.
        EXPECT_FALSE(contains(text, "nTables = ")) << text;
    });
}

TEST_F(DumpTrace, MisuseIsReportedAndTheRoutineGoesOn) {
    configureLogger(1, true);
    setCommonFiles(kLoggerDir);
    inChild([&] {
        LoadLogger(-1, 0);
        // Assertions must be on before the misuse below, or the log would have nothing to show.
        ASSERT_TRUE(g_assertsEnabled);
        // The list item is empty, which breaks the routine's rule. It is reported, yet the empty
        // text still matches the empty pattern.
        EXPECT_TRUE(matchAnyPattern(u"", {u""}, false, u'_', u'%', u'\\'));
        SWCharString text(u"%1");
        // The text has a place for one value but two are given. %1 still becomes a, and b does not
        // appear.
        substitutePlaceholders(text, {u"a", u"b"});
        EXPECT_EQ(text, u"a");
        UnloadLogger();
        const std::string written = log();
        EXPECT_TRUE(contains(written, "Assertion failed: !listItem.isEmpty ()")) << written;
        EXPECT_TRUE(contains(written, "Assertion failed: false")) << written;
        EXPECT_TRUE(contains(written, "dbdllcommon.cpp")) << written;
    });
}

}  // namespace
