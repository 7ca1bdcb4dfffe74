/*
 * Builds one fully populated query definition and uses it to test deep copying and the text dump.
 * Every field, range node and join side made by definition() points at one of two shared table
 * records, and references() gathers those pointers in a fixed order. The copy tests compare that
 * list with the copy's own tables, so a pointer left aimed at the source shows up as a mismatch.
 * The dump tests compare the lines as text, both for the full definition and for an empty one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbcommon/dbquerydefinition.h"
#include "records_fixture.h"

namespace {

using dbtest::newField;
using dbtest::newFieldValue;
using dbtest::newTable;

// A leaf of a range tree: its kind marks it as carrying a range, and the range holds just the
// field. Everything is allocated with new because the node is handed over to a definition.
DbFieldRangeNode* rangeOn(DbFieldInfo* f) {
    auto* node = new DbFieldRangeNode();
    node->nodeKind = DbFieldRange_RangeInfoNode;
    node->rangeInfo = new DbRangeInfo();
    node->rangeInfo->field = f;
    return node;
}

// Turns a braced list into the bare heap array the records use. The array has no terminator and
// does not carry its length, so each caller sets the matching count member itself.
template <class T>
T** array(std::initializer_list<T*> items) {
    auto** a = new T*[items.size()];
    std::size_t i = 0;
    for (T* item : items) a[i++] = item;
    return a;
}

// Two tables T1 and T2 and every member that refers to them.
std::unique_ptr<DbQueryDefinition> definition() {
    auto def = std::make_unique<DbQueryDefinition>();
    DbTableInfo* t1 = newTable(u"Orders", u"T1");
    DbTableInfo* t2 = newTable(u"Items", u"T2");
    def->nTables = 2;
    // The order fixes the indexes used by the tests: T1 is tables[0] and T2 is tables[1]. The
    // fields below hold these same two pointers, not tables of their own.
    def->tables = array<DbTableInfo>({t1, t2});
    def->nRequiredFields = 1;
    def->requiredFields = array<DbFieldInfo>({newField(u"id", t1)});
    def->nSortFields = 1;
    def->sortFields = array<DbSortFieldInfo>({new DbSortFieldInfo()});
    def->sortFields[0]->field = newField(u"id", t2);
    def->nGroupFields = 1;
    def->groupFields = array<DbGroupFieldInfo>({new DbGroupFieldInfo()});
    def->groupFields[0]->field = newField(u"g", t1);
    def->nTopNInfos = 1;
    def->topNInfos = array<DbTopNInfo>({new DbTopNInfo()});
    def->topNInfos[0]->groupField = newField(u"g", t1);
    def->topNInfos[0]->numToDo = 5;
    def->nParameters = 1;
    def->parameters = array<DbParameterInfo>({new DbParameterInfo()});
    def->parameters[0]->name = duplicateWide(u"p");
    def->parameters[0]->dataType = int32sValue;
    def->parameters[0]->nBytesInField = 4;
    std::int32_t three = 3;
    // The count of parameters covers this array too: entry 0 is the input value of parameter 0.
    // The source int is a local of this function, yet the copy test still reads 3 long after it is
    // gone.
    def->parameterInputValues = array<DbValue>({new DbValue(int32sValue, &three, true)});
    def->rangeInfoTree = new DbFieldRangeNode();
    // The first tree is an And node with one leaf under it, while the group tree below is a bare
    // leaf. The two shapes make a copy follow children as well as a range on the root itself.
    def->rangeInfoTree->nodeKind = DbFieldRange_AndNode;
    def->rangeInfoTree->addChild(rangeOn(newField(u"r", t2)), false);
    def->groupRangeInfoTree = rangeOn(newField(u"gr", t1));
    def->selectDistinctRecords = 1;

    def->joinTreeRoot = new DbJoinTreeNode();
    // The two sides are read back in references() as fromSubTree->table and toSubTree->table, and
    // the link's values add two more table pointers through their fields.
    def->joinTreeRoot->setFromTable(t1);
    def->joinTreeRoot->setToTable(t2);
    auto* link = new DbLinkTreeNode();
    link->operatorType = 4;
    link->setFromValue(newFieldValue(u"id", t1));
    link->setToValue(newFieldValue(u"order", t2));
    def->joinTreeRoot->setLinkTree(link);
    return def;
}

// Every table reference of the definition, in a fixed order.
std::vector<const DbTableInfo*> references(const DbQueryDefinition& d) {
    // The link hands out its values through pointer arguments, and the tables are then reached
    // through the field info inside each value.
    DbValue* from = nullptr;
    DbValue* to = nullptr;
    d.joinTreeRoot->linkTree->getFromValue(&from);
    d.joinTreeRoot->linkTree->getToValue(&to);
    // The order must stay in step with the expected list of the copy test, which names the tables
    // by position. A member that gains a table pointer needs an entry in both lists.
    return {d.requiredFields[0]->table,
            d.sortFields[0]->field->table,
            d.groupFields[0]->field->table,
            d.topNInfos[0]->groupField->table,
            d.rangeInfoTree->rangeNodes[0]->rangeInfo->field->table,
            d.groupRangeInfoTree->rangeInfo->field->table,
            d.joinTreeRoot->fromSubTree->table,
            d.joinTreeRoot->toSubTree->table,
            getFieldInfoValue(from)->table,
            getFieldInfoValue(to)->table};
}

// Checks the pointers first and then the lifetime: the copy is compared with its own tables, its
// source is destroyed, and everything is read again.
TEST(DbQueryDefinitionTest, ACopyRefersToItsOwnTablesAndOutlivesItsSource) {
    auto source = definition();
    auto copy = std::make_unique<DbQueryDefinition>(source.get());
    // One entry for each reference, by table index 0, 1, 0, 0, 1, 0, 0, 1, 0, 1. The second is 1,
    // for instance, because the sort field was built on T2.
    const std::vector<const DbTableInfo*> expected = {
        copy->tables[0], copy->tables[1], copy->tables[0], copy->tables[0], copy->tables[1],
        copy->tables[0], copy->tables[0], copy->tables[1], copy->tables[0], copy->tables[1]};
    EXPECT_EQ(references(*copy), expected);
    // The lines are taken as strings while the source still exists. The dump includes addresses,
    // but both dumps are of the same object, so those stay equal as well.
    const std::vector<std::string> before = [&] {
        std::vector<std::string> lines;
        for (const SWCharString& line : queryDefinitionDumpLines(copy.get()))
            lines.push_back(line.toUtf8());
        return lines;
    }();
    source.reset();
    // Reading everything the copy refers to touches no freed memory.
    std::vector<std::string> after;
    for (const SWCharString& line : queryDefinitionDumpLines(copy.get()))
        after.push_back(line.toUtf8());
    EXPECT_EQ(after, before);
    // Both aliases, T1 and T2, are two characters long, so one length fits every reference.
    for (const DbTableInfo* t : references(*copy)) EXPECT_EQ(SWCharString(t->alias).length(), 2u);
    EXPECT_EQ(copy->parameterInputValues[0]->getInt32(0), 3);
    EXPECT_EQ(copy->selectDistinctRecords, 1u);
    EXPECT_EQ(copy->nTopNInfos, 1u);
}

// A copied field gets its table by alias and not by pointer identity. The outside table is absent
// from the source's list, but its alias T2 equals that of tables[1], so the copy's field lands on
// the copied Items table.
TEST(DbQueryDefinitionTest, RequiredFieldsFindTheCopiedTableByAlias) {
    auto source = definition();
    // A field that refers to a table outside the definition with alias T2.
    std::unique_ptr<DbTableInfo> outside(newTable(u"Other", u"T2"));
    source->requiredFields[0]->table = outside.get();
    DbQueryDefinition copy(source.get());
    EXPECT_EQ(copy.requiredFields[0]->table, copy.tables[1]);
}

// With a structSize of 64 the copy leaves out the top N part, although the source still holds one
// entry. Count and pointer have to be cleared together, and the small size itself is carried over.
TEST(DbQueryDefinitionTest, TopNInfosNeedStructSize68) {
    auto source = definition();
    source->structSize = 64;
    DbQueryDefinition copy(source.get());
    EXPECT_EQ(copy.nTopNInfos, 0u);
    EXPECT_EQ(copy.topNInfos, nullptr);
    EXPECT_EQ(copy.structSize, 64u);
}

TEST(DbQueryDefinitionTest, DumpLinesAsWritten) {
    auto def = definition();
    def->tables[1]->nQualifiers = 2;
    // Two qualifiers on the second table show the separator: they print as q1;q2, while the first
    // table, which has none, ends in an empty Qualifiers=.
    def->tables[1]->qualifiers = array<WCHAR>({duplicateWide(u"q1"), duplicateWide(u"q2")});
    // A null summary field has to print as the word NULL.
    def->topNInfos[0]->summaryField = nullptr;
    std::vector<std::string> lines;
    for (const SWCharString& line : queryDefinitionDumpLines(def.get()))
        lines.push_back(line.toUtf8());
    // The text is compared exactly, including the missing equals sign in nBytesInField4 and the
    // group fields coming before the sort fields. Type=11 and dataType=4 are the numeric values of
    // the field's and the parameter's types.
    const std::vector<std::string> expected = {
        "nTables = 2",
        "Table 0: Name=Orders,Alias=T1,Fully qualified name=db.Orders,Type=1,Qualifiers=",
        "Table 1: Name=Items,Alias=T2,Fully qualified name=db.Items,Type=1,Qualifiers=q1;q2",
        "nRequiredFields = 1",
        "Field 0: Name=id,Table=db.Orders,Type=11,nBytesInField=8,expression=,SummaryOp=0",
        "nGroupFields = 1",
        "Group Field 0: Field name=g,Table name for this table=db.Orders",
        "nSortFields = 1",
        "Sort Field 0: Field name=id,Table name=db.Items,Ascending=1",
        "nParameters = 1",
        "Parameter 0: Parameter name=p,nBytesInField4,dataType=4",
        "nTopNInfos = 1",
        "TopNInfo 0: Group field name=g,Table name for this group field=db.Orders,Summary field "
        "name=NULL,doTopN=1,numToDo=5,includeTies=0,includeOthers=0",
    };
    // Thirteen lines are expected above, so at least seventeen must exist. This is an assertion
    // because the iterator range and the two indexes below would otherwise run past the end.
    ASSERT_GE(lines.size(), expected.size() + 4);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    // rfind with position 0 can match only at the start, which makes it a prefix test. The rest of
    // the line is an address that differs from run to run.
    EXPECT_EQ(lines[expected.size()].rfind("JoinTreeRoot 0x", 0), 0u);
    EXPECT_EQ(lines[expected.size() + 1].rfind("  +-LinkTreeRoot 0x", 0), 0u);

    // A definition with no members still prints a count and a NULL note for each of the six
    // arrays, and no join tree line at all.
    DbQueryDefinition empty;
    std::vector<std::string> emptyLines;
    for (const SWCharString& line : queryDefinitionDumpLines(&empty))
        emptyLines.push_back(line.toUtf8());
    EXPECT_EQ(emptyLines, (std::vector<std::string>{
                              "nTables = 0", "tables is NULL", "nRequiredFields = 0",
                              "requiredFields is NULL", "nGroupFields = 0", "groupFields is NULL",
                              "nSortFields = 0", "sortFields is NULL", "nParameters = 0",
                              "parameters is NULL", "nTopNInfos = 0", "topNInfos is NULL"}));
}

}  // namespace
