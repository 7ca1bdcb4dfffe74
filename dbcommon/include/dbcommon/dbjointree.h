// Join trees and link trees of a query. A join tree has join operators for inner nodes and
// table leaves; each join carries a link tree, the join condition, whose inner nodes are
// link operators and whose leaves are values: a field (kind field info) or a constant (kind
// single). Both trees have two operands per node; a node owns its subtrees, and a join node
// owns its link tree but only refers to its table.
//
// The walks hand out one node, table or field per call and keep their state in the nodes;
// they end with kDbNothingMore.
#pragma once

#include <cstdint>
#include <vector>

#include "dbcommon/dbapi.h"
#include "vevid/swcharstring.h"

enum DbTreeNodeKind : std::uint32_t {
    DbOperatorNode = 0,
    DbLeafNode = 1,  // a table leaf of a join tree, a value leaf of a link tree
    DbUndeterminedNode = 2,
};

// Operand classes of a join node.
enum DbJoinOperandClass : std::uint32_t {
    DbJoinOperandOperator = 0,
    DbJoinOperandTable = 1,
    DbJoinOperandNone = 2,
    DbJoinOperandUnknown = 3,
};

// Operand classes of a link node.
enum DbLinkOperandClass : std::uint32_t {
    DbLinkOperandOperator = 0,
    DbLinkOperandField = 1,
    DbLinkOperandConstant = 2,
    DbLinkOperandNone = 3,
    DbLinkOperandUndetermined = 4,
};

// Sides of the field walk.
enum DbLinkSide : unsigned {
    DbBothSides = 0,
    DbFromSide = 1,
    DbToSide = 2,
};

inline constexpr std::uint32_t kDbDefaultLinkOperator = 4096;

struct DbJoinTreeNode;

struct DbLinkTreeNode {
    std::uint32_t structSize = 56;
    std::uint32_t operatorType = kDbDefaultLinkOperator;
    DbLinkTreeNode* fromSubTree = nullptr;  // owned
    DbLinkTreeNode* toSubTree = nullptr;    // owned
    DbValue* value = nullptr;               // owned, a value leaf's only
    WCHAR* text = nullptr;                  // owned
    DbLinkTreeNode* parent = nullptr;
    DbJoinTreeNode* joinNode = nullptr;  // for a root: the join that owns it
    DbBool fromVisited = 0;
    DbBool toVisited = 0;
    DbBool visited = 0;
    std::uint32_t nodeKind = DbUndeterminedNode;

    DbLinkTreeNode() = default;
    // A deep copy of the source's tree (values included); null gives an undetermined node.
    explicit DbLinkTreeNode(const DbLinkTreeNode* source);
    ~DbLinkTreeNode() { release(); }
    DbLinkTreeNode(const DbLinkTreeNode&) = delete;
    DbLinkTreeNode& operator=(const DbLinkTreeNode&) = delete;
    // Releases the subtrees, the value and the text.
    void release();

    // A copy of the text (the empty text when none is set); setText stores a copy.
    SWCharString getText() const;
    void setText(const WCHAR* newText);

    // kDbLinkTreeMisuse when the slot is taken, the node is null or this node is a value leaf;
    // otherwise the node becomes an operator and owns the subtree.
    unsigned setFromSubTree(DbLinkTreeNode* node);
    unsigned setToSubTree(DbLinkTreeNode* node);
    unsigned getFromSubTree(DbLinkTreeNode** node) const;
    unsigned getToSubTree(DbLinkTreeNode** node) const;
    // The value of the leaf on that side (null for none); kDbLinkTreeMisuse for a node that is
    // not an operator or an operand that is not a value leaf.
    unsigned getFromValue(DbValue** out) const;
    unsigned getToValue(DbValue** out) const;
    // A value leaf without a value takes over the value.
    unsigned setValue(DbValue* newValue);
    // A new value leaf that takes over the value goes into the empty slot.
    unsigned setFromValue(DbValue* newValue);
    unsigned setToValue(DbValue* newValue);
    unsigned getFromClass(std::uint32_t* operandClass) const;
    unsigned getToClass(std::uint32_t* operandClass) const;
    DbLinkTreeNode* getRoot();

    // Post-order walk over the operator nodes (all, or the comparisons 4 to 128 only).
    unsigned nextOperatorNode(DbLinkTreeNode** node);
    unsigned firstOperatorNode(DbLinkTreeNode** node);
    unsigned nextComparisonNode(DbLinkTreeNode** node);
    unsigned firstComparisonNode(DbLinkTreeNode** node);
    // Left-to-right walk over the field leaves of one side (DbLinkSide) or both.
    unsigned nextField(unsigned side, DbFieldInfo** field);
    unsigned firstField(unsigned side, DbFieldInfo** field);
    unsigned nextFieldTable(unsigned side, DbTableInfo** table);
    unsigned firstFieldTable(unsigned side, DbTableInfo** table);
    // Mode 0 restarts the leaf walks, any other mode the operator walk.
    unsigned resetWalk(unsigned mode);
    // Frees the texts of this node and of the operator nodes below it.
    unsigned clearTexts();

private:
    unsigned operandClass(const DbLinkTreeNode* child, std::uint32_t* out) const;
    unsigned attach(DbLinkTreeNode*& slot, DbLinkTreeNode* node);
    unsigned attachValue(DbLinkTreeNode*& slot, DbValue* newValue);
    unsigned valueOf(const DbLinkTreeNode* child, DbValue** out) const;
    unsigned walkSide(DbLinkTreeNode* child, DbBool& sideVisited, bool wanted, unsigned side,
                      DbFieldInfo** field);
};

struct DbJoinTreeNode {
    std::uint32_t structSize = 56;
    std::uint32_t operatorType = 0;
    DbJoinTreeNode* fromSubTree = nullptr;  // owned
    DbJoinTreeNode* toSubTree = nullptr;    // owned
    DbTableInfo* table = nullptr;           // a table leaf's, never owned
    WCHAR* text = nullptr;                  // owned
    DbLinkTreeNode* linkTree = nullptr;     // owned
    DbJoinTreeNode* parent = nullptr;
    DbBool fromVisited = 0;
    DbBool toVisited = 0;
    DbBool visited = 0;
    std::uint32_t nodeKind = DbUndeterminedNode;
    // Kept for the driver, not interpreted here.
    std::uint32_t auxValue = 0;
    DbBool auxFlag = 0;

    DbJoinTreeNode() = default;
    // A copy of the source's tree: the same table references, copies of the link trees.
    explicit DbJoinTreeNode(const DbJoinTreeNode* source);
    ~DbJoinTreeNode() { release(); }
    DbJoinTreeNode(const DbJoinTreeNode&) = delete;
    DbJoinTreeNode& operator=(const DbJoinTreeNode&) = delete;
    // Releases the subtrees, the link tree and the text; the tables stay.
    void release();

    SWCharString getText() const;
    void setText(const WCHAR* newText);
    // Stores the link root (owned from now on) and points its joinNode at this node.
    void setLinkTree(DbLinkTreeNode* root);

    unsigned getFromSubTree(DbJoinTreeNode** node) const;
    unsigned getToSubTree(DbJoinTreeNode** node) const;
    unsigned getFromTable(DbTableInfo** out) const;
    unsigned getToTable(DbTableInfo** out) const;
    unsigned getFromClass(std::uint32_t* operandClass) const;
    unsigned getToClass(std::uint32_t* operandClass) const;
    // A table leaf without a table refers to the table.
    unsigned setTable(DbTableInfo* newTable);
    // A new table leaf goes into the empty slot.
    unsigned setFromTable(DbTableInfo* newTable);
    unsigned setToTable(DbTableInfo* newTable);
    // The subtree (owned from now on) replaces what the to slot held, which is released.
    unsigned setToSubTree(DbJoinTreeNode* node);
    DbJoinTreeNode* getRoot();
    // Whether node lies above this one, and whether the path came up through its from slot.
    void isAncestor(const DbJoinTreeNode* node, DbBool* found, DbBool* inFromSubTree) const;

    unsigned nextOperatorNode(DbJoinTreeNode** node);
    unsigned firstOperatorNode(DbJoinTreeNode** node);
    // Left-to-right walk over the tables of the leaves; start it with resetWalk(0).
    unsigned nextTable(DbTableInfo** out);
    unsigned resetWalk(unsigned mode);
    unsigned clearTexts();

private:
    unsigned operandClass(const DbJoinTreeNode* child, std::uint32_t* out) const;
    unsigned tableOf(const DbJoinTreeNode* child, DbTableInfo** out) const;
    unsigned attachTable(DbJoinTreeNode*& slot, DbTableInfo* newTable);
};

// The field of a value of kind field info; null for other kinds.
bool isFieldInfoValue(const DbValue* value);
DbFieldInfo* getFieldInfoValue(const DbValue* value);

// Diagnostic dumps: one trace per line at the given level.
void dumpJoinTree(const DbJoinTreeNode* root, int traceLevel);
void dumpLinkTree(const DbLinkTreeNode* root, int depth, int traceLevel);
// The lines that the dumps write.
std::vector<SWCharString> joinTreeDumpLines(const DbJoinTreeNode* root);
std::vector<SWCharString> linkTreeDumpLines(const DbLinkTreeNode* root, int depth);
