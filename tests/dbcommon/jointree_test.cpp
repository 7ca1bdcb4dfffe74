/*
 * Checks join trees, the link trees attached to them and the text dump of both. ThreeTables and
 * LinkTree each build one small tree by handing nodes and values to setters, which take them over,
 * while the tables stay with the fixture and are shared by pointer. Tests then step through a tree
 * with first/next calls that remember their position between calls, so one walk has to stay on one
 * root and start with a reset or a first call once it has run out. Setters and getters report
 * misuse through status codes, which the tests compare together with what was written to the
 * output.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dbcommon/dbquerydefinition.h"
#include "records_fixture.h"

namespace {

std::unique_ptr<DbTableInfo> table(const char16_t* name) {
    return std::unique_ptr<DbTableInfo>(dbtest::newTable(name, name));
}

// The caller owns the result until a setter has accepted it; the fixtures pass it straight on to
// setFromValue or setToValue.
DbValue* fieldValue(const char16_t* name, DbTableInfo* owner) {
    return dbtest::newFieldValue(name, owner);
}

// The value must hold its own copy of the number, because the parameter is gone on return;
// OperandClassesAndSlots still reads 7 from such a value later.
DbValue* constant(std::int32_t number) {
    return new DbValue(int32sValue, &number, true);
}

std::string text(const SWCharString& s) {
    return s.toUtf8();
}

// Gives upper-case hex digits with no prefix and no padding, so an address of 0xab10 becomes
// "AB10"; the dump test puts "0x" in front itself. A 64-bit pointer needs 16 digits and a
// terminator, which fits the buffer.
std::string hexOf(const void* p) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(p));
    return buffer;
}

std::vector<std::string> texts(const std::vector<SWCharString>& lines) {
    std::vector<std::string> out;
    for (const SWCharString& line : lines) out.push_back(text(line));
    return out;
}

// ((T1 J1 T2) J2 T3); J1 carries a link tree.
struct ThreeTables {
    // The destructor body deletes the nodes before these members are destroyed, so the tables
    // outlive the nodes that point at them.
    std::unique_ptr<DbTableInfo> t1 = table(u"T1"), t2 = table(u"T2"), t3 = table(u"T3");
    DbJoinTreeNode* j2 = new DbJoinTreeNode();
    DbJoinTreeNode* j1 = new DbJoinTreeNode();

    ThreeTables() {
        j1->operatorType = 1;
        j2->operatorType = 2;
        // On an empty side the setter makes a leaf node and puts the table in it, so T1 is then
        // reached as j1->fromSubTree->table.
        EXPECT_EQ(j1->setFromTable(t1.get()), kDbSuccess);
        EXPECT_EQ(j1->setToTable(t2.get()), kDbSuccess);
        // This join is wired by plain assignment, which runs no setter, so the kind, the downward
        // pointer and the parent pointer all have to be filled in here. Without the parent,
        // getRoot on j1 could not reach j2.
        j2->nodeKind = DbOperatorNode;
        j2->fromSubTree = j1;
        j1->parent = j2;
        EXPECT_EQ(j2->setToTable(t3.get()), kDbSuccess);
        auto* link = new DbLinkTreeNode();
        link->operatorType = 4;
        EXPECT_EQ(link->setFromValue(fieldValue(u"x", t1.get())), kDbSuccess);
        EXPECT_EQ(link->setToValue(fieldValue(u"y", t2.get())), kDbSuccess);
        // The link tree passes to j1 here; the fixture has no delete of its own for it.
        j1->setLinkTree(link);
    }
    // Deleting the root has to release j1, the leaves and the link tree as well.
    ~ThreeTables() { delete j2; }
};

// The loop ends at the first result other than kDbSuccess, which leaves the walk used up: a
// further nextTable on the same root gives kDbNothingMore until the walk is reset.
std::vector<std::string> tableWalk(DbJoinTreeNode* root) {
    std::vector<std::string> names;
    root->resetWalk(0);
    DbTableInfo* t = nullptr;
    while (root->nextTable(&t) == kDbSuccess) names.push_back(text(t->tableName));
    return names;
}

TEST(DbJoinTreeTest, WalksHandOutOperatorsInPostOrderAndTablesLeftToRight) {
    ThreeTables tree;
    DbJoinTreeNode* node = nullptr;
    // A new tree needs no first call: the walk starts at the beginning. Operands come before their
    // operator, so j1 precedes j2 although j2 is the root.
    EXPECT_EQ(tree.j2->nextOperatorNode(&node), kDbSuccess);
    EXPECT_EQ(node, tree.j1);
    EXPECT_EQ(tree.j2->nextOperatorNode(&node), kDbSuccess);
    EXPECT_EQ(node, tree.j2);
    EXPECT_EQ(tree.j2->nextOperatorNode(&node), kDbNothingMore);
    // firstOperatorNode restarts a walk that has already run out.
    EXPECT_EQ(tree.j2->firstOperatorNode(&node), kDbSuccess);
    EXPECT_EQ(node, tree.j1);

    EXPECT_EQ(tableWalk(tree.j2), (std::vector<std::string>{"T1", "T2", "T3"}));
    DbTableInfo* t = nullptr;
    // Relies on the tableWalk call above having left the position at the end.
    EXPECT_EQ(tree.j2->nextTable(&t), kDbNothingMore);

    EXPECT_EQ(tree.j1->getRoot(), tree.j2);
    DbBool found = 0, fromSide = 0;
    DbJoinTreeNode* leaf = tree.j1->fromSubTree;
    // Asks whether the argument lies above the node the call is made on, and on which side of it.
    // The leaf of T1 sits below j1, the from side of j2, so fromSide is 1; the leaf of T3 is on
    // the to side and gives 0.
    leaf->isAncestor(tree.j2, &found, &fromSide);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(fromSide, 1);
    tree.j2->toSubTree->isAncestor(tree.j2, &found, &fromSide);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(fromSide, 0);
    // With the roles turned round the answer is no, since j2 is above j1 and not below it.
    tree.j2->isAncestor(tree.j1, &found, &fromSide);
    EXPECT_EQ(found, 0);
}

TEST(DbJoinTreeTest, NodeKindsAndSlotsAreChecked) {
    ThreeTables tree;
    auto other = table(u"T9");
    // A filled side is not overwritten: the setter refuses and T1 stays in place, as the getter
    // confirms next.
    EXPECT_EQ(tree.j1->setFromTable(other.get()), kDbJoinTreeMisuse);
    DbTableInfo* t = nullptr;
    EXPECT_EQ(tree.j1->getFromTable(&t), kDbSuccess);
    EXPECT_EQ(t, tree.t1.get());
    EXPECT_EQ(tree.j2->getFromTable(&t), kDbJoinTreeMisuse);  // an operator there

    std::uint32_t operand = 0;
    EXPECT_EQ(tree.j2->getFromClass(&operand), kDbSuccess);
    EXPECT_EQ(operand, DbJoinOperandOperator);
    EXPECT_EQ(tree.j2->getToClass(&operand), kDbSuccess);
    EXPECT_EQ(operand, DbJoinOperandTable);
    DbJoinTreeNode* leaf = tree.j2->toSubTree;
    // A leaf has no operands, so the call fails, yet the output is still written: operand changes
    // from the table class to DbJoinOperandUnknown.
    EXPECT_EQ(leaf->getFromClass(&operand), kDbJoinTreeMisuse);
    EXPECT_EQ(operand, DbJoinOperandUnknown);
    EXPECT_EQ(leaf->setFromTable(other.get()), kDbJoinTreeMisuse);
    EXPECT_EQ(leaf->setTable(other.get()), kDbJoinTreeMisuse);  // it holds one

    DbJoinTreeNode fresh;
    // The from side is empty, so the call is refused without writing through the null result
    // pointer.
    EXPECT_EQ(fresh.getFromSubTree(nullptr), kDbJoinTreeMisuse);
    // Filling one side turns the new node into an operator. Its empty from side then counts as
    // DbJoinOperandNone with a success status, unlike the misuse reported for a leaf.
    EXPECT_EQ(fresh.setToTable(other.get()), kDbSuccess);
    EXPECT_EQ(fresh.getFromClass(&operand), kDbSuccess);
    EXPECT_EQ(operand, DbJoinOperandNone);
    // The operator walk refuses an operator without a left operand.
    DbJoinTreeNode* node = nullptr;
    EXPECT_EQ(fresh.nextOperatorNode(&node), kDbInvalidArgument);
    // The subtree replaced by setToSubTree is released (the sanitizer build sees a leak else).
    EXPECT_EQ(fresh.setToSubTree(new DbJoinTreeNode()), kDbSuccess);
    // The setter sets the parent pointer itself, which ThreeTables has to do by hand for j2 and
    // j1.
    EXPECT_EQ(fresh.toSubTree->parent, &fresh);

    fresh.setText(u"note");
    EXPECT_EQ(text(fresh.getText()), "note");
    // Setting null drops the text, and reading it back then gives an empty string rather than a
    // failure.
    fresh.setText(nullptr);
    EXPECT_EQ(text(fresh.getText()), "");
    tree.j1->setText(u"a");
    tree.j1->linkTree->setText(u"b");
    // Called on the root, the clearing reaches the join node below it and that node's link tree
    // too.
    EXPECT_EQ(tree.j2->clearTexts(), kDbSuccess);
    EXPECT_EQ(tree.j1->text, nullptr);
    EXPECT_EQ(tree.j1->linkTree->text, nullptr);
}

// 4096 over two comparisons: (A.x = B.y) and (A.z = 7).
struct LinkTree {
    // Members are destroyed in reverse order, so root and the nodes it has taken over go before
    // the tables their fields refer to.
    std::unique_ptr<DbTableInfo> a = table(u"A"), b = table(u"B");
    DbLinkTreeNode root;
    DbLinkTreeNode* first = new DbLinkTreeNode();
    DbLinkTreeNode* second = new DbLinkTreeNode();

    LinkTree() {
        first->operatorType = 4;
        second->operatorType = 4;
        EXPECT_EQ(first->setFromValue(fieldValue(u"x", a.get())), kDbSuccess);
        EXPECT_EQ(first->setToValue(fieldValue(u"y", b.get())), kDbSuccess);
        EXPECT_EQ(second->setFromValue(fieldValue(u"z", a.get())), kDbSuccess);
        EXPECT_EQ(second->setToValue(constant(7)), kDbSuccess);
        // The root takes over both comparisons and becomes their parent; the fixture has no
        // destructor that would delete them.
        EXPECT_EQ(root.setFromSubTree(first), kDbSuccess);
        EXPECT_EQ(root.setToSubTree(second), kDbSuccess);
    }
};

// Lists the fields as "table.field". The same side has to go to the first and the next call, and
// operands that are not fields are skipped.
std::vector<std::string> fieldWalk(DbLinkTreeNode& root, unsigned side) {
    std::vector<std::string> names;
    DbFieldInfo* field = nullptr;
    for (unsigned r = root.firstField(side, &field); r == kDbSuccess;
         r = root.nextField(side, &field))
        names.push_back(text(field->table->tableName) + "." + text(field->name));
    return names;
}

TEST(DbLinkTreeTest, ComparisonAndFieldWalks) {
    LinkTree tree;
    DbLinkTreeNode* node = nullptr;
    // Only the two comparisons are handed out; the root that joins them is not one and is passed
    // over.
    EXPECT_EQ(tree.root.firstComparisonNode(&node), kDbSuccess);
    EXPECT_EQ(node, tree.first);
    EXPECT_EQ(tree.root.nextComparisonNode(&node), kDbSuccess);
    EXPECT_EQ(node, tree.second);
    EXPECT_EQ(tree.root.nextComparisonNode(&node), kDbNothingMore);
    EXPECT_EQ(tree.root.firstOperatorNode(&node), kDbSuccess);
    EXPECT_EQ(node, tree.first);

    // The second comparison has the constant 7 on its to side, so B.y is the one field there. With
    // both sides the walk goes node by node, from side first: A.x, B.y, then A.z.
    EXPECT_EQ(fieldWalk(tree.root, DbFromSide), (std::vector<std::string>{"A.x", "A.z"}));
    EXPECT_EQ(fieldWalk(tree.root, DbToSide), (std::vector<std::string>{"B.y"}));
    EXPECT_EQ(fieldWalk(tree.root, DbBothSides), (std::vector<std::string>{"A.x", "B.y", "A.z"}));
    DbTableInfo* t = nullptr;
    EXPECT_EQ(tree.root.firstFieldTable(DbToSide, &t), kDbSuccess);
    EXPECT_EQ(t, tree.b.get());
    EXPECT_EQ(tree.root.nextFieldTable(DbToSide, &t), kDbNothingMore);
}

TEST(DbLinkTreeTest, OperandClassesAndSlots) {
    LinkTree tree;
    std::uint32_t operand = 0;
    EXPECT_EQ(tree.first->getFromClass(&operand), kDbSuccess);
    EXPECT_EQ(operand, DbLinkOperandField);
    EXPECT_EQ(tree.second->getToClass(&operand), kDbSuccess);
    EXPECT_EQ(operand, DbLinkOperandConstant);
    EXPECT_EQ(tree.root.getFromClass(&operand), kDbSuccess);
    EXPECT_EQ(operand, DbLinkOperandOperator);
    // As with join leaves, the refused call still writes its output, here
    // DbLinkOperandUndetermined.
    EXPECT_EQ(tree.first->fromSubTree->getFromClass(&operand), kDbLinkTreeMisuse);
    EXPECT_EQ(operand, DbLinkOperandUndetermined);

    DbValue* v = nullptr;
    EXPECT_EQ(tree.second->getToValue(&v), kDbSuccess);
    EXPECT_EQ(v->getInt32(0), 7);
    EXPECT_EQ(tree.root.getFromValue(&v), kDbLinkTreeMisuse);
    DbValue* spare = constant(1);
    // A refused setter does not take the value over, so the same spare can be tried twice and has
    // to be deleted here.
    EXPECT_EQ(tree.first->setFromValue(spare), kDbLinkTreeMisuse);
    EXPECT_EQ(tree.first->fromSubTree->setValue(spare), kDbLinkTreeMisuse);
    delete spare;

    // A leaf holding a range is neither a field nor a constant.
    DbLinkTreeNode holder;
    DbValue bound(int32sValue);
    EXPECT_EQ(holder.setFromValue(new DbValue(int32sValue, &bound, 1, &bound, 1)), kDbSuccess);
    EXPECT_EQ(holder.getFromClass(&operand), kDbBadLinkLeaf);
    EXPECT_EQ(holder.getToClass(&operand), kDbSuccess);
    // The holder's to side was never filled. An empty side is a normal answer with its own class,
    // while the range on the from side makes the call fail.
    EXPECT_EQ(operand, DbLinkOperandNone);
    EXPECT_EQ(tree.first->getRoot(), &tree.root);
}

TEST(DbJoinTreeTest, CopiesShareTablesAndOwnLinkTrees) {
    // The lambda ends the life of the source tree and its tables before the copy is used. Join
    // leaves in the copy share those table pointers, so they are compared in here and must not be
    // followed afterwards.
    auto copy = [] {
        ThreeTables tree;
        auto result = std::make_unique<DbJoinTreeNode>(tree.j2);
        EXPECT_EQ(result->fromSubTree->fromSubTree->table, tree.t1.get());
        EXPECT_NE(result->fromSubTree->linkTree, tree.j1->linkTree);
        // The copied link tree must point back at the copied join node, not at j1, and likewise
        // the parent pointers must stay inside the copy.
        EXPECT_EQ(result->fromSubTree->linkTree->joinNode, result->fromSubTree);
        EXPECT_EQ(result->fromSubTree->parent, result.get());
        return result;
    }();
    // The source is gone; the copy's link values are its own.
    DbValue* v = nullptr;
    ASSERT_EQ(copy->fromSubTree->linkTree->getFromValue(&v), kDbSuccess);
    EXPECT_EQ(text(getFieldInfoValue(v)->name), "x");

    LinkTree links;
    DbLinkTreeNode linkCopy(&links.root);
    EXPECT_EQ(fieldWalk(linkCopy, DbBothSides), (std::vector<std::string>{"A.x", "B.y", "A.z"}));
    EXPECT_NE(linkCopy.fromSubTree, links.first);
    EXPECT_EQ(linkCopy.fromSubTree->parent, &linkCopy);
}

TEST(DbJoinTreeTest, DumpLinesAsDriversReadThem) {
    ThreeTables tree;
    const DbJoinTreeNode* j1 = tree.j1;
    const DbLinkTreeNode* link = j1->linkTree;
    // Lines are compared as whole strings, so labels, indentation and field order are all fixed.
    // The to side of a join carries the label toSubLinkTree, as in link trees. Join leaves show
    // operatorType 0 and name their table, whereas the link leaves made by the setters show 4096.
    const std::vector<std::string> expected = {
        "JoinTreeRoot 0x" + hexOf(tree.j2) + ": operatorType=2,parent=0x0",
        "  +-fromSubJoinTree 0x" + hexOf(j1) + ": operatorType=1,parent=0x" + hexOf(tree.j2),
        "  |   +-LinkTreeRoot 0x" + hexOf(link) + ": operatorType=4",
        "  |   |   +-fromSubLinkTree 0x" + hexOf(link->fromSubTree) + ": operatorType=4096",
        "  |   |   +-toSubLinkTree 0x" + hexOf(link->toSubTree) + ": operatorType=4096",
        "  |   +-fromSubJoinTree 0x" + hexOf(j1->fromSubTree) + ": operatorType=0,parent=0x" +
            hexOf(j1) + ",table=db.T1",
        "  |   +-toSubLinkTree 0x" + hexOf(j1->toSubTree) + ": operatorType=0,parent=0x" +
            hexOf(j1) + ",table=db.T2",
        "  +-toSubLinkTree 0x" + hexOf(tree.j2->toSubTree) + ": operatorType=0,parent=0x" +
            hexOf(tree.j2) + ",table=db.T3",
    };
    EXPECT_EQ(texts(joinTreeDumpLines(tree.j2)), expected);
    // Dumped by itself at depth 0, the link tree's first line has no indentation; inside the join
    // dump the same text follows "  |   +-".
    EXPECT_EQ(texts(linkTreeDumpLines(link, 0))[0],
              "LinkTreeRoot 0x" + hexOf(link) + ": operatorType=4");
}

}  // namespace
