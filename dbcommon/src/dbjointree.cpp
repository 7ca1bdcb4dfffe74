/*
 * Builds, copies, walks and prints two linked binary trees: a join tree, whose leaves point at
 * tables, and link trees of operators over field or constant values, which hang from join nodes.
 * Attaching an operand turns a node of undecided kind into an operator and sets the child's
 * parent, which the upward searches rely on. The walks hand out one result per call and keep their
 * position in flags inside the nodes, so a repeat walk needs resetWalk first; the first... methods
 * do that themselves. Operator walks use visited, while field and table walks use fromVisited and
 * toVisited. Nodes own their subtrees, link trees, values and texts, but merely point at tables.
 */
#include "dbcommon/dbjointree.h"

#include <cinttypes>
#include <cstdio>
#include <new>

#include "dbassert.h"
#include "dbcommon/dbstrings.h"
#include "ovlov/logger_facade.h"

namespace {

constexpr const char* kSourceFile = "dbjointree.cpp";

// Null is neither operator nor leaf, so callers can pass an empty child slot without checking it.
// A node may also be neither kind while nothing has fixed its nodeKind, which is why many callers
// test both.
bool isOperator(const auto* node) {
    return node != nullptr && node->nodeKind == DbOperatorNode;
}

bool isLeaf(const auto* node) {
    return node != nullptr && node->nodeKind == DbLeafNode;
}

// The type must equal one of these single bits exactly: 8 passes, while a combination such as 12
// (4 + 8) does not.
bool isComparison(std::uint32_t type) {
    return type == 4 || type == 8 || type == 16 || type == 32 || type == 64 || type == 128;
}

SWCharString textOf(const WCHAR* text) {
    return SWCharString(text);
}

// A null newText is stored as an empty string, so text becomes null through release or clearTexts
// rather than through this call. The copy is made before the old buffer is freed, because newText
// may point into that buffer.
void storeText(WCHAR*& text, const WCHAR* newText) {
    WCHAR* copy = duplicateWide(newText != nullptr ? newText : u"");
    delete[] text;
    text = copy;
}

// Relies on parent being null at the top and on each attach setting it below. The node itself is
// returned when it has no parent.
template <class Node>
Node* rootOf(Node* node) {
    while (node->parent != nullptr) node = node->parent;
    return node;
}

// The operator walk shared by both trees: post-order, one node per call.
template <class Node>
unsigned nextOperator(Node* root, Node** out, bool leftRequired) {
    // The result is cleared first, so on any outcome but success the caller sees null and no stale
    // node.
    if (out != nullptr) *out = nullptr;
    // In post-order the root comes last, so its flag alone marks the end of the walk.
    if (root->visited) return kDbNothingMore;
    const unsigned wrongKind = leftRequired ? kDbJoinTreeMisuse : kDbLinkTreeMisuse;
    // Each call descends from the root again and lets the flags steer it. For a root with
    // operators L and R on its two sides, the calls give L, R, the root and then kDbNothingMore.
    Node* node = root;
    for (;;) {
        if (!isOperator(node)) return wrongKind;
        Node* left = node->fromSubTree;
        if (left == nullptr && leftRequired) {
            DB_REPORT("FALSE");
            return kDbInvalidArgument;
        }
        // An unvisited operator on the left is entered before the right side is looked at; this is
        // what puts operands ahead of the operator that uses them.
        if (isOperator(left) && !left->visited) {
            node = left;
            continue;
        }
        Node* right = node->toSubTree;
        // A leaf, an empty slot or an operator already handed out on the right leaves nothing
        // below to do, so this node is next.
        if (!isOperator(right) || right->visited) {
            node->visited = 1;
            if (out != nullptr) *out = node;
            return kDbSuccess;
        }
        node = right;
    }
}

SWCharString hex(const void* address) {
    // Room for the 16 digits of a 64-bit address and the terminator. The 0x prefix is added by the
    // callers.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(address));
    return SWCharString::fromUtf8(buffer);
}

SWCharString decimal(std::uint64_t number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRIu64, number);
    return SWCharString::fromUtf8(buffer);
}

// Four characters a depth: "  | " for each ancestor's group, "  +-" for the node's own.
SWCharString indentation(int depth) {
    // Depth 0 gives no indentation, depth 1 gives "  +-" and depth 3 gives "  |   |   +-".
    SWCharString text;
    for (int i = 1; i < depth; ++i) text += u"  | ";
    if (depth > 0) text += u"  +-";
    return text;
}

SWCharString nodeLine(int depth, const char16_t* label, const void* node, std::uint32_t type) {
    return indentation(depth) + label + u" 0x" + hex(node) + u": operatorType=" + decimal(type);
}

// Writes a node before its operands, from side first. An empty slot adds no line, so the label is
// what tells a lone right operand from a left one.
void linkLines(std::vector<SWCharString>& lines, const DbLinkTreeNode* node, int depth,
               const char16_t* label) {
    if (node == nullptr) return;
    lines.push_back(nodeLine(depth, label, node, node->operatorType));
    linkLines(lines, node->fromSubTree, depth + 1, u"fromSubLinkTree");
    linkLines(lines, node->toSubTree, depth + 1, u"toSubLinkTree");
}

// The link tree of a node is listed between the node's own line and its operands, one level
// deeper, so it reads as the condition of that join. The table name is added for leaves alone,
// with null passed on when the leaf has no table.
void joinLines(std::vector<SWCharString>& lines, const DbJoinTreeNode* node, int depth,
               const char16_t* label) {
    if (node == nullptr) return;
    SWCharString line = nodeLine(depth, label, node, node->operatorType);
    line += u",parent=0x" + hex(node->parent);
    if (isLeaf(node))
        line +=
            u",table=" + textOf(node->table != nullptr ? node->table->fullyQualifiedName : nullptr);
    lines.push_back(line);
    linkLines(lines, node->linkTree, depth + 1, u"LinkTreeRoot");
    joinLines(lines, node->fromSubTree, depth + 1, u"fromSubJoinTree");
    // The right operand is labelled so in the traces that drivers compare.
    joinLines(lines, node->toSubTree, depth + 1, u"toSubLinkTree");
}

void writeLines(const std::vector<SWCharString>& lines, int traceLevel) {
    for (const SWCharString& line : lines)
        LogTrace(kSourceFile, __LINE__, line.c_str(), traceLevel);
}

}  // namespace

// ---- Link tree ------------------------------------------------------------------------------

DbLinkTreeNode::DbLinkTreeNode(const DbLinkTreeNode* source) {
    // A null source leaves the node in its default state. Texts and walk flags are not taken over,
    // so the copy starts with its own.
    if (source == nullptr) return;
    nodeKind = source->nodeKind;
    operatorType = source->operatorType;
    if (isLeaf(source)) {
        if (source->value != nullptr) value = new (std::nothrow) DbValue(source->value);
        return;
    }
    struct Side {
        const DbLinkTreeNode* child;
        bool from;
    };
    // Both sides go through operandClass, which decides how the child is rebuilt: a field or
    // constant becomes a new leaf around a copied DbValue, an operator is copied recursively. A
    // leaf that is neither is left out, and its slot stays empty.
    for (const Side side : {Side{source->fromSubTree, true}, Side{source->toSubTree, false}}) {
        std::uint32_t operand = DbLinkOperandUndetermined;
        const unsigned r = source->operandClass(side.child, &operand);
        if (r != kDbSuccess) {
            if (side.from) continue;
            return;
        }
        if (operand == DbLinkOperandField || operand == DbLinkOperandConstant) {
            auto* copy = new (std::nothrow) DbValue(side.child->value);
            if (copy == nullptr) continue;
            // The setter takes the value over only on success; after a failure it still belongs to
            // this code and must be freed here.
            if ((side.from ? setFromValue(copy) : setToValue(copy)) != kDbSuccess) delete copy;
        } else if (operand == DbLinkOperandOperator) {
            auto* copy = new (std::nothrow) DbLinkTreeNode(side.child);
            if (copy == nullptr) continue;
            // The recursive constructor does not know its parent, so the link is set here; getRoot
            // on a copied inner node would otherwise stop too early.
            copy->parent = this;
            (side.from ? fromSubTree : toSubTree) = copy;
        }
    }
}

// Frees what the node owns, including its value. The pointers are nulled afterwards so that a
// second call deletes nothing twice.
void DbLinkTreeNode::release() {
    delete fromSubTree;
    delete toSubTree;
    delete value;
    delete[] text;
    fromSubTree = toSubTree = nullptr;
    value = nullptr;
    text = nullptr;
}

SWCharString DbLinkTreeNode::getText() const {
    return textOf(text);
}

void DbLinkTreeNode::setText(const WCHAR* newText) {
    storeText(text, newText);
}

// Takes ownership of node on success only. An occupied slot is refused rather than replaced, and a
// leaf cannot gain operands. The kind is changed after all checks, so a refused call leaves the
// node as it was.
unsigned DbLinkTreeNode::attach(DbLinkTreeNode*& slot, DbLinkTreeNode* node) {
    if (node == nullptr || slot != nullptr || isLeaf(this)) return kDbLinkTreeMisuse;
    nodeKind = DbOperatorNode;
    slot = node;
    node->parent = this;
    return kDbSuccess;
}

unsigned DbLinkTreeNode::setFromSubTree(DbLinkTreeNode* node) {
    return attach(fromSubTree, node);
}

unsigned DbLinkTreeNode::setToSubTree(DbLinkTreeNode* node) {
    return attach(toSubTree, node);
}

// The out pointer is optional; with null the call merely checks that this node is an operator.
unsigned DbLinkTreeNode::getFromSubTree(DbLinkTreeNode** node) const {
    if (!isOperator(this)) return kDbLinkTreeMisuse;
    if (node != nullptr) *node = fromSubTree;
    return kDbSuccess;
}

unsigned DbLinkTreeNode::getToSubTree(DbLinkTreeNode** node) const {
    if (!isOperator(this)) return kDbLinkTreeMisuse;
    if (node != nullptr) *node = toSubTree;
    return kDbSuccess;
}

// An empty slot is a success with a null value, whereas a child that is not a leaf is misuse. The
// value handed out still belongs to the leaf.
unsigned DbLinkTreeNode::valueOf(const DbLinkTreeNode* child, DbValue** out) const {
    if (!isOperator(this)) return kDbLinkTreeMisuse;
    if (child == nullptr) {
        if (out != nullptr) *out = nullptr;
        return kDbSuccess;
    }
    if (!isLeaf(child)) return kDbLinkTreeMisuse;
    if (out != nullptr) *out = child->value;
    return kDbSuccess;
}

unsigned DbLinkTreeNode::getFromValue(DbValue** out) const {
    return valueOf(fromSubTree, out);
}

unsigned DbLinkTreeNode::getToValue(DbValue** out) const {
    return valueOf(toSubTree, out);
}

// Works once per leaf: a value already present is not replaced, so it cannot be lost. On success
// the leaf owns newValue and release deletes it.
unsigned DbLinkTreeNode::setValue(DbValue* newValue) {
    if (!isLeaf(this) || value != nullptr) return kDbLinkTreeMisuse;
    value = newValue;
    return kDbSuccess;
}

// Wraps the value in a new leaf, so that operands are nodes whether they are values or operators.
// When this fails, for a leaf, an occupied slot or lack of memory, newValue stays with the caller.
unsigned DbLinkTreeNode::attachValue(DbLinkTreeNode*& slot, DbValue* newValue) {
    if (isLeaf(this)) return kDbLinkTreeMisuse;
    nodeKind = DbOperatorNode;
    if (slot != nullptr) return kDbLinkTreeMisuse;
    auto* leaf = new (std::nothrow) DbLinkTreeNode();
    if (leaf == nullptr) return kDbNoMemory;
    leaf->nodeKind = DbLeafNode;
    leaf->value = newValue;
    leaf->parent = this;
    slot = leaf;
    return kDbSuccess;
}

unsigned DbLinkTreeNode::setFromValue(DbValue* newValue) {
    return attachValue(fromSubTree, newValue);
}

unsigned DbLinkTreeNode::setToValue(DbValue* newValue) {
    return attachValue(toSubTree, newValue);
}

unsigned DbLinkTreeNode::operandClass(const DbLinkTreeNode* child, std::uint32_t* out) const {
    std::uint32_t dummy = 0;
    // With a null out the result goes to a local, so the code below can write it without further
    // checks.
    std::uint32_t& result = out != nullptr ? *out : dummy;
    // Set before any return, so a failure reports Undetermined. A child that is neither operator
    // nor leaf also ends with Undetermined, but with kDbSuccess.
    result = DbLinkOperandUndetermined;
    if (!isOperator(this)) return kDbLinkTreeMisuse;
    if (child == nullptr) {
        result = DbLinkOperandNone;
    } else if (isOperator(child)) {
        result = DbLinkOperandOperator;
    } else if (isLeaf(child)) {
        // The field test comes first, so a field value is never classed as a constant, whatever
        // hasSingleValue says. A leaf with a null value fails both tests and gives kDbBadLinkLeaf.
        if (isFieldInfoValue(child->value))
            result = DbLinkOperandField;
        else if (child->value != nullptr && child->value->hasSingleValue())
            result = DbLinkOperandConstant;
        else
            return kDbBadLinkLeaf;
    }
    return kDbSuccess;
}

unsigned DbLinkTreeNode::getFromClass(std::uint32_t* out) const {
    return operandClass(fromSubTree, out);
}

unsigned DbLinkTreeNode::getToClass(std::uint32_t* out) const {
    return operandClass(toSubTree, out);
}

DbLinkTreeNode* DbLinkTreeNode::getRoot() {
    return rootOf(this);
}

unsigned DbLinkTreeNode::nextOperatorNode(DbLinkTreeNode** node) {
    return nextOperator(this, node, false);
}

// Mode 1 clears the visited flags from this node down, after which the walk starts with the
// deepest operator on the left.
unsigned DbLinkTreeNode::firstOperatorNode(DbLinkTreeNode** node) {
    resetWalk(1);
    return nextOperatorNode(node);
}

// Runs the operator walk and drops operators that are not comparisons. It shares the visited flags
// with nextOperatorNode, so mixing the two calls skips nodes. At the end found is null, and node
// receives that null along with the result code.
unsigned DbLinkTreeNode::nextComparisonNode(DbLinkTreeNode** node) {
    for (;;) {
        DbLinkTreeNode* found = nullptr;
        const unsigned r = nextOperatorNode(&found);
        if (r != kDbSuccess || isComparison(found->operatorType)) {
            if (node != nullptr) *node = found;
            return r;
        }
    }
}

unsigned DbLinkTreeNode::firstComparisonNode(DbLinkTreeNode** node) {
    resetWalk(1);
    return nextComparisonNode(node);
}

// Handles one operand of nextField. An empty slot is reported as kDbLinkTreeMisuse, which
// nextField passes on at once; the side is marked beforehand, so the next call moves past it.
unsigned DbLinkTreeNode::walkSide(DbLinkTreeNode* child, DbBool& sideVisited, bool wanted,
                                  unsigned side, DbFieldInfo** field) {
    if (child == nullptr) {
        sideVisited = 1;
        return kDbLinkTreeMisuse;
    }
    // The side is marked only once the subtree yields no more. Until then later calls enter it
    // again, and it resumes from its own flags.
    if (isOperator(child)) {
        // The side filter holds for the leaves of every operator below as well.
        if (child->nextField(side, field) == kDbSuccess) return kDbSuccess;
        sideVisited = 1;
        return kDbNothingMore;
    }
    // A leaf gives at most one field, so it is marked whether or not it matches. Constants and
    // leaves on an unwanted side end in kDbNothingMore.
    sideVisited = 1;
    if (wanted && isLeaf(child) && isFieldInfoValue(child->value)) {
        if (field != nullptr) *field = getFieldInfoValue(child->value);
        return kDbSuccess;
    }
    return kDbNothingMore;
}

// The from side is used up before the to side starts. With field A on the left, field B on the
// right and side DbFromSide, the first call gives A; the second finds the right side unwanted,
// marks it and returns kDbNothingMore. A side that is neither constant gives both A and B.
unsigned DbLinkTreeNode::nextField(unsigned side, DbFieldInfo** field) {
    if (!isOperator(this)) return kDbLinkTreeMisuse;
    if (!fromVisited) {
        const unsigned r = walkSide(fromSubTree, fromVisited, side != DbToSide, side, field);
        if (r != kDbNothingMore) return r;
    }
    if (toVisited) return kDbNothingMore;
    return walkSide(toSubTree, toVisited, side != DbFromSide, side, field);
}

unsigned DbLinkTreeNode::firstField(unsigned side, DbFieldInfo** field) {
    resetWalk(0);
    return nextField(side, field);
}

// The walk has already moved on when a field without a table is reported as misuse, so the next
// call continues with the following field.
unsigned DbLinkTreeNode::nextFieldTable(unsigned side, DbTableInfo** table) {
    DbFieldInfo* field = nullptr;
    const unsigned r = nextField(side, &field);
    if (r != kDbSuccess) return r;
    if (field->table == nullptr) return kDbLinkTreeMisuse;
    if (table != nullptr) *table = field->table;
    return kDbSuccess;
}

unsigned DbLinkTreeNode::firstFieldTable(unsigned side, DbTableInfo** table) {
    resetWalk(0);
    return nextFieldTable(side, table);
}

// Mode 0 clears the flags of the field walk, any other mode those of the operator walk. The two
// are kept apart so that one walk can restart without disturbing the other. Leaves are passed over
// because the walks never read flags in them.
unsigned DbLinkTreeNode::resetWalk(unsigned mode) {
    if (mode == 0)
        fromVisited = toVisited = 0;
    else
        visited = 0;
    for (DbLinkTreeNode* child : {fromSubTree, toSubTree}) {
        if (isOperator(child)) child->resetWalk(mode);
    }
    return kDbSuccess;
}

// Leaves text null on the operators, unlike setText with null, which stores an empty string.
unsigned DbLinkTreeNode::clearTexts() {
    delete[] text;
    text = nullptr;
    for (DbLinkTreeNode* child : {fromSubTree, toSubTree}) {
        if (isOperator(child)) child->clearTexts();
    }
    return kDbSuccess;
}

// ---- Join tree ------------------------------------------------------------------------------

DbJoinTreeNode::DbJoinTreeNode(const DbJoinTreeNode* source) {
    // A null source leaves a default node. The copy shares the source's DbTableInfo objects, so
    // these must outlive both trees, while link trees are duplicated.
    if (source == nullptr) return;
    nodeKind = source->nodeKind;
    operatorType = source->operatorType;
    // A leaf at the top of the copy keeps its table, as the leaves below do.
    if (isLeaf(source)) table = source->table;
    if (isOperator(source)) {
        struct Side {
            const DbJoinTreeNode* child;
            DbJoinTreeNode** slot;
        };
        for (const Side side :
             {Side{source->fromSubTree, &fromSubTree}, Side{source->toSubTree, &toSubTree}}) {
            if (isLeaf(side.child)) {
                // Leaf operands are rebuilt through attachTable, which also sets their parent.
                attachTable(*side.slot, side.child->table);
            } else if (isOperator(side.child)) {
                auto* copy = new (std::nothrow) DbJoinTreeNode(side.child);
                if (copy == nullptr) continue;
                copy->parent = this;
                *side.slot = copy;
            }
        }
    }
    if (source->linkTree != nullptr) {
        // setLinkTree is used so that joinNode in the copied root points at this node and not at
        // the source.
        if (auto* copy = new (std::nothrow) DbLinkTreeNode(source->linkTree)) setLinkTree(copy);
    }
}

// The table is not deleted here, because the node does not own it.
void DbJoinTreeNode::release() {
    delete fromSubTree;
    delete toSubTree;
    delete linkTree;
    delete[] text;
    fromSubTree = toSubTree = nullptr;
    linkTree = nullptr;
    text = nullptr;
}

SWCharString DbJoinTreeNode::getText() const {
    return textOf(text);
}

void DbJoinTreeNode::setText(const WCHAR* newText) {
    storeText(text, newText);
}

// Takes over the tree that release later deletes. Only the root receives joinNode, so an inner
// link node has to go through getRoot to find its join.
void DbJoinTreeNode::setLinkTree(DbLinkTreeNode* root) {
    linkTree = root;
    if (root != nullptr) root->joinNode = this;
}

unsigned DbJoinTreeNode::getFromSubTree(DbJoinTreeNode** node) const {
    if (!isOperator(this)) return kDbJoinTreeMisuse;
    if (node != nullptr) *node = fromSubTree;
    return kDbSuccess;
}

unsigned DbJoinTreeNode::getToSubTree(DbJoinTreeNode** node) const {
    if (!isOperator(this)) return kDbJoinTreeMisuse;
    if (node != nullptr) *node = toSubTree;
    return kDbSuccess;
}

// An empty slot succeeds with a null table. An operator child has no single table and is answered
// with misuse.
unsigned DbJoinTreeNode::tableOf(const DbJoinTreeNode* child, DbTableInfo** out) const {
    if (!isOperator(this)) return kDbJoinTreeMisuse;
    if (child == nullptr) {
        if (out != nullptr) *out = nullptr;
        return kDbSuccess;
    }
    if (!isLeaf(child)) return kDbJoinTreeMisuse;
    if (out != nullptr) *out = child->table;
    return kDbSuccess;
}

unsigned DbJoinTreeNode::getFromTable(DbTableInfo** out) const {
    return tableOf(fromSubTree, out);
}

unsigned DbJoinTreeNode::getToTable(DbTableInfo** out) const {
    return tableOf(toSubTree, out);
}

// Unlike the link tree version, a child that is neither operator nor leaf is an error here, with
// DbJoinOperandUnknown left in the result.
unsigned DbJoinTreeNode::operandClass(const DbJoinTreeNode* child, std::uint32_t* out) const {
    std::uint32_t dummy = 0;
    std::uint32_t& result = out != nullptr ? *out : dummy;
    result = DbJoinOperandUnknown;
    if (!isOperator(this)) return kDbJoinTreeMisuse;
    if (child == nullptr)
        result = DbJoinOperandNone;
    else if (isOperator(child))
        result = DbJoinOperandOperator;
    else if (isLeaf(child))
        result = DbJoinOperandTable;
    else
        return kDbJoinTreeMisuse;
    return kDbSuccess;
}

unsigned DbJoinTreeNode::getFromClass(std::uint32_t* out) const {
    return operandClass(fromSubTree, out);
}

unsigned DbJoinTreeNode::getToClass(std::uint32_t* out) const {
    return operandClass(toSubTree, out);
}

// A leaf that already has a table refuses another one; the check is on the pointer, so setting
// null leaves it open for a later call.
unsigned DbJoinTreeNode::setTable(DbTableInfo* newTable) {
    if (!isLeaf(this) || table != nullptr) return kDbJoinTreeMisuse;
    table = newTable;
    return kDbSuccess;
}

// The table may be null, since the new leaf stores the pointer unchecked and without taking
// ownership. An occupied slot is refused, in contrast to setToSubTree, which replaces.
unsigned DbJoinTreeNode::attachTable(DbJoinTreeNode*& slot, DbTableInfo* newTable) {
    if (isLeaf(this)) return kDbJoinTreeMisuse;
    nodeKind = DbOperatorNode;
    if (slot != nullptr) return kDbJoinTreeMisuse;
    auto* leaf = new (std::nothrow) DbJoinTreeNode();
    if (leaf == nullptr) return kDbNoMemory;
    leaf->nodeKind = DbLeafNode;
    leaf->table = newTable;
    leaf->parent = this;
    slot = leaf;
    return kDbSuccess;
}

unsigned DbJoinTreeNode::setFromTable(DbTableInfo* newTable) {
    return attachTable(fromSubTree, newTable);
}

unsigned DbJoinTreeNode::setToTable(DbTableInfo* newTable) {
    return attachTable(toSubTree, newTable);
}

unsigned DbJoinTreeNode::setToSubTree(DbJoinTreeNode* node) {
    if (isLeaf(this)) return kDbJoinTreeMisuse;
    nodeKind = DbOperatorNode;
    // Passing the subtree already in place must not delete it, hence the comparison. A null node
    // empties the slot.
    if (node != toSubTree) {
        // The node owns its subtrees: the one replaced goes.
        delete toSubTree;
        toSubTree = node;
    }
    if (node != nullptr) node->parent = this;
    return kDbSuccess;
}

DbJoinTreeNode* DbJoinTreeNode::getRoot() {
    return rootOf(this);
}

// Climbs from the parent upwards, so a node does not count as its own ancestor. When node is not
// found, inFromSubTree is left untouched and should be read only if found is 1.
void DbJoinTreeNode::isAncestor(const DbJoinTreeNode* node, DbBool* found,
                                DbBool* inFromSubTree) const {
    if (found != nullptr) *found = 0;
    if (node == nullptr) return;
    // Trails one step behind above, so at the match it is the child through which the climb came.
    // Comparing it with fromSubTree tells the side, even when this node lies several levels down.
    const DbJoinTreeNode* below = this;
    for (const DbJoinTreeNode* above = parent; above != nullptr; above = above->parent) {
        if (above == node) {
            if (found != nullptr) *found = 1;
            if (inFromSubTree != nullptr) *inFromSubTree = above->fromSubTree == below ? 1 : 0;
            return;
        }
        below = above;
    }
}

unsigned DbJoinTreeNode::nextOperatorNode(DbJoinTreeNode** node) {
    return nextOperator(this, node, true);
}

unsigned DbJoinTreeNode::firstOperatorNode(DbJoinTreeNode** node) {
    resetWalk(1);
    return nextOperatorNode(node);
}

// Gives the tables from left to right: for A joined with B, and that joined with C, the calls
// yield A, B, C and then kDbNothingMore. A leaf without a table still counts as a result, so
// success can come with a null table.
unsigned DbJoinTreeNode::nextTable(DbTableInfo** out) {
    if (!fromVisited) {
        DbJoinTreeNode* left = fromSubTree;
        if (left == nullptr) {
            fromVisited = 1;
        } else if (isLeaf(left)) {
            fromVisited = 1;
            if (out != nullptr) *out = left->table;
            return kDbSuccess;
        } else if (isOperator(left)) {
            // fromVisited stays clear while the left subtree still yields tables, so that the next
            // call returns to it.
            if (left->nextTable(out) == kDbSuccess) return kDbSuccess;
            fromVisited = 1;
        } else {
            return kDbJoinTreeMisuse;
        }
    }
    if (toVisited) return kDbNothingMore;
    DbJoinTreeNode* right = toSubTree;
    if (right == nullptr) {
        toVisited = 1;
        return kDbNothingMore;
    }
    if (isLeaf(right)) {
        toVisited = 1;
        if (out != nullptr) *out = right->table;
        return kDbSuccess;
    }
    if (!isOperator(right)) return kDbJoinTreeMisuse;
    if (right->nextTable(out) == kDbSuccess) return kDbSuccess;
    toVisited = 1;
    return kDbNothingMore;
}

// Modes are those of the link tree. A child of undecided kind stops the reset with misuse, and
// flags not yet reached keep their old state. Link trees below the join nodes keep their own walk
// positions.
unsigned DbJoinTreeNode::resetWalk(unsigned mode) {
    if (mode == 0)
        fromVisited = toVisited = 0;
    else
        visited = 0;
    for (DbJoinTreeNode* child : {fromSubTree, toSubTree}) {
        if (child == nullptr || isLeaf(child)) continue;
        if (!isOperator(child)) return kDbJoinTreeMisuse;
        if (const unsigned r = child->resetWalk(mode); r != kDbSuccess) return r;
    }
    return kDbSuccess;
}

// Also clears the texts in the link tree of each operator it reaches, and stops with misuse at a
// child of undecided kind.
unsigned DbJoinTreeNode::clearTexts() {
    delete[] text;
    text = nullptr;
    if (linkTree != nullptr) linkTree->clearTexts();
    for (DbJoinTreeNode* child : {fromSubTree, toSubTree}) {
        if (child == nullptr || isLeaf(child)) continue;
        if (!isOperator(child)) return kDbJoinTreeMisuse;
        if (const unsigned r = child->clearTexts(); r != kDbSuccess) return r;
    }
    return kDbSuccess;
}

// ---- Values and dumps -----------------------------------------------------------------------

bool isFieldInfoValue(const DbValue* value) {
    return value != nullptr && value->valueKind == DbFieldInfoValueKind;
}

// The cast is sound only because valueKind has been checked first; any other kind, or a null
// value, gives null. The pointer returned is the one held by the value, not a copy.
DbFieldInfo* getFieldInfoValue(const DbValue* value) {
    return isFieldInfoValue(value) ? static_cast<DbFieldInfo*>(value->value) : nullptr;
}

// A depth above 0 indents the whole tree, so it can be placed under other output. A null root
// gives an empty list.
std::vector<SWCharString> linkTreeDumpLines(const DbLinkTreeNode* root, int depth) {
    std::vector<SWCharString> lines;
    linkLines(lines, root, depth, u"LinkTreeRoot");
    return lines;
}

std::vector<SWCharString> joinTreeDumpLines(const DbJoinTreeNode* root) {
    std::vector<SWCharString> lines;
    joinLines(lines, root, 0, u"JoinTreeRoot");
    return lines;
}

void dumpLinkTree(const DbLinkTreeNode* root, int depth, int traceLevel) {
    writeLines(linkTreeDumpLines(root, depth), traceLevel);
}

void dumpJoinTree(const DbJoinTreeNode* root, int traceLevel) {
    writeLines(joinTreeDumpLines(root), traceLevel);
}
