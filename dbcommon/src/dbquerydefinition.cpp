/*
 * Copies, releases and dumps a query definition with its tables, fields, join tree, range trees,
 * sort and group fields, parameters and top-N records. The copy constructor duplicates the tables
 * first, then walks each further structure that refers to a table and points it at the new
 * definition's table through copiedTable. The repoint methods do that walk and recurse where the
 * structure is a tree. For dumping, definitionLines builds the text up to the join tree, and the
 * two public functions add the join tree in their own way.
 */
#include "dbcommon/dbquerydefinition.h"

#include "dbassert.h"
#include "dbrecordarrays.h"
#include "ovlov/logger_facade.h"
#include "win32/wchar16.h"

namespace {

constexpr const char* kSourceFile = "dbapi.cpp";
constexpr int kDumpLevel = 22;

using dbcommon::detail::copyRecordArray;
using dbcommon::detail::freeRecordArray;

// Null matches null but no text, so two tables without an alias compare as equal.
bool sameText(const WCHAR* a, const WCHAR* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return wcscmp(a, b) == 0;
}

SWCharString number(std::uint64_t value) {
    return SWCharString::fromUtf8(std::to_string(value));
}

SWCharString signedNumber(std::int64_t value) {
    return SWCharString::fromUtf8(std::to_string(value));
}

SWCharString tableName(const DbTableInfo* table) {
    return table != nullptr ? SWCharString(table->fullyQualifiedName) : SWCharString(u"NULL");
}

SWCharString fieldName(const DbFieldInfo* field) {
    return field != nullptr ? SWCharString(field->name) : SWCharString(u"NULL");
}

SWCharString fieldTable(const DbFieldInfo* field) {
    return tableName(field != nullptr ? field->table : nullptr);
}

// A count line and the entries, or the line that says the array is missing.
template <class T, class Describe>
void dumpArray(std::vector<SWCharString>& lines, const char16_t* countLabel, std::uint32_t count,
               T* const* items, const char16_t* nullLine, const char16_t* entryLabel,
               Describe describe) {
    // The count is written even when the array is missing. With a count of 2 and a null second
    // entry, the table lines are "nTables = 2", "Table 0: Name=..." and "NULL".
    lines.push_back(countLabel + number(count));
    if (items == nullptr) {
        lines.push_back(nullLine);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (items[i] == nullptr) {
            lines.push_back(u"NULL");
            continue;
        }
        lines.push_back(entryLabel + number(i) + u": " + describe(*items[i]));
    }
}

}  // namespace

DbQueryDefinition::DbQueryDefinition(const DbQueryDefinition* source) {
    if (source == nullptr) return;
    structSize = source->structSize;
    // The tables must come first: the repoint calls below look up their targets in this array and
    // leave a pointer as it was when the array is null.
    tables = copyRecordArray(source->tables, source->nTables, nTables);
    requiredFields =
        copyRecordArray(source->requiredFields, source->nRequiredFields, nRequiredFields);
    // The loop uses the copy's own count, which copyRecordArray leaves at 0 when the array could
    // not be allocated, so a null array is not indexed.
    for (std::uint32_t i = 0; i < nRequiredFields; ++i) {
        DB_ASSERT(requiredFields[i] != nullptr, "requiredFields[reqFieldN] != NULL");
        repointField(source, requiredFields[i]);
    }
    if (source->joinTreeRoot != nullptr) {
        joinTreeRoot = new (std::nothrow) DbJoinTreeNode(source->joinTreeRoot);
        // A failed allocation leaves the root null, which repointJoinTree accepts; repointRanges
        // does the same for the two range trees.
        repointJoinTree(source, joinTreeRoot);
    }
    if (source->rangeInfoTree != nullptr) {
        rangeInfoTree = new (std::nothrow) DbFieldRangeNode(source->rangeInfoTree);
        repointRanges(source, rangeInfoTree);
    }
    if (source->groupRangeInfoTree != nullptr) {
        groupRangeInfoTree = new (std::nothrow) DbFieldRangeNode(source->groupRangeInfoTree);
        repointRanges(source, groupRangeInfoTree);
    }
    sortFields = copyRecordArray(source->sortFields, source->nSortFields, nSortFields);
    for (std::uint32_t i = 0; i < nSortFields; ++i)
        if (sortFields[i] != nullptr) repointField(source, sortFields[i]->field);
    groupFields = copyRecordArray(source->groupFields, source->nGroupFields, nGroupFields);
    for (std::uint32_t i = 0; i < nGroupFields; ++i)
        if (groupFields[i] != nullptr) repointField(source, groupFields[i]->field);
    parameters = copyRecordArray(source->parameters, source->nParameters, nParameters);
    if (parameters != nullptr && source->parameterInputValues != nullptr) {
        std::uint32_t valueCount = 0;
        // The length is the copied nParameters, not the source's, so the values line up with the
        // parameters. The definition keeps no separate count for them, hence the local that is
        // dropped.
        parameterInputValues =
            copyRecordArray(source->parameterInputValues, nParameters, valueCount);
    }
    selectDistinctRecords = source->selectDistinctRecords;
    // The top-N members are read from the source only if its structSize reaches 68. A source that
    // gives 64 has them left unread, and the copy keeps no top-N records.
    if (source->structSize >= 68) {
        topNInfos = copyRecordArray(source->topNInfos, source->nTopNInfos, nTopNInfos);
        for (std::uint32_t i = 0; i < nTopNInfos; ++i) {
            if (topNInfos[i] == nullptr) continue;
            repointField(source, topNInfos[i]->groupField);
            repointField(source, topNInfos[i]->summaryField);
        }
    }
}

// Pointers and counts are reset along with the memory, so the definition is left empty and a
// second call finds nothing to free.
void DbQueryDefinition::release() {
    freeRecordArray(tables, nTables);
    nTables = 0;
    freeRecordArray(requiredFields, nRequiredFields);
    nRequiredFields = 0;
    delete joinTreeRoot;
    joinTreeRoot = nullptr;
    delete rangeInfoTree;
    rangeInfoTree = nullptr;
    delete groupRangeInfoTree;
    groupRangeInfoTree = nullptr;
    freeRecordArray(sortFields, nSortFields);
    nSortFields = 0;
    freeRecordArray(groupFields, nGroupFields);
    nGroupFields = 0;
    // The input values go before the parameters, because their count depends on parameters being
    // non-null and freeRecordArray nulls that pointer. In the other order the count would be 0 and
    // the DbValue entries would leak.
    freeRecordArray(parameterInputValues, parameters != nullptr ? nParameters : 0);
    freeRecordArray(parameters, nParameters);
    nParameters = 0;
    freeRecordArray(topNInfos, nTopNInfos);
    nTopNInfos = 0;
}

// Finds the copy that stands for one of the source's tables, by address first and by alias second.
// If neither matches, the pointer comes back unchanged.
DbTableInfo* DbQueryDefinition::copiedTable(const DbQueryDefinition* source,
                                            DbTableInfo* table) const {
    if (table == nullptr || tables == nullptr) return table;
    // Copies keep their source's index, so a pointer equal to source->tables[1] becomes tables[1].
    // Going by address first keeps two tables with the same alias apart.
    for (std::uint32_t i = 0; i < nTables && i < source->nTables; ++i) {
        if (source->tables != nullptr && source->tables[i] == table && tables[i] != nullptr)
            return tables[i];
    }
    for (std::uint32_t i = 0; i < nTables; ++i) {
        DB_ASSERT(tables[i] != nullptr, "tables[nTable] != NULL");
        // Reached when the pointer is not in the source's array, as with a separate record of the
        // same table. The first table with an equal alias wins.
        if (tables[i] != nullptr && sameText(tables[i]->alias, table->alias)) return tables[i];
    }
    return table;
}

// The field record itself must already belong to the copy, since its table pointer is overwritten
// in place.
void DbQueryDefinition::repointField(const DbQueryDefinition* source, DbFieldInfo* field) const {
    if (field != nullptr) field->table = copiedTable(source, field->table);
}

void DbQueryDefinition::repointRanges(const DbQueryDefinition* source,
                                      DbFieldRangeNode* node) const {
    if (node == nullptr) return;
    // And/or nodes just hold children, so they recurse; a range node carries the field to repoint.
    switch (node->nodeKind) {
        case DbFieldRange_AndNode:
        case DbFieldRange_OrNode:
            for (std::uint32_t i = 0; i < node->nRangeNodes && node->rangeNodes != nullptr; ++i)
                repointRanges(source, node->rangeNodes[i]);
            break;
        case DbFieldRange_RangeInfoNode:
            if (node->rangeInfo != nullptr) {
                repointField(source, node->rangeInfo->field);
                // The range may compare against another field instead of a constant, and that
                // field refers to a table as well.
                repointField(source, getFieldInfoValue(node->rangeInfo->value));
            }
            break;
        // These two kinds are accepted without being repointed; a kind not listed here is
        // reported.
        case DbFieldRange_UnknownNode:
        case DbFieldRange_UnknownNode5:
            break;
        default:
            DB_REPORT("FALSE");
            break;
    }
}

void DbQueryDefinition::repointJoinTree(const DbQueryDefinition* source,
                                        DbJoinTreeNode* node) const {
    if (node == nullptr) return;
    // The table pointer is replaced on leaf nodes only. The link tree and both subtrees are
    // visited for every kind, and a null child ends the recursion.
    if (node->nodeKind == DbLeafNode) node->table = copiedTable(source, node->table);
    repointLinkTree(source, node->linkTree);
    repointJoinTree(source, node->fromSubTree);
    repointJoinTree(source, node->toSubTree);
}

void DbQueryDefinition::repointLinkTree(const DbQueryDefinition* source,
                                        DbLinkTreeNode* node) const {
    if (node == nullptr) return;
    // A link node's value can hold a field too, so it gets the same treatment before the walk goes
    // down both sides.
    repointField(source, getFieldInfoValue(node->value));
    repointLinkTree(source, node->fromSubTree);
    repointLinkTree(source, node->toSubTree);
}

namespace {

// The lines of the definition before its join tree.
std::vector<SWCharString> definitionLines(const DbQueryDefinition* def) {
    // The join tree is left out because dumpQueryDefinition logs it through dumpJoinTree, while
    // queryDefinitionDumpLines appends it as text. A null definition gives no lines.
    std::vector<SWCharString> lines;
    if (def == nullptr) return lines;
    dumpArray(lines, u"nTables = ", def->nTables, def->tables, u"tables is NULL", u"Table ",
              [](const DbTableInfo& t) {
                  SWCharString qualifiers;
                  for (std::uint32_t q = 0; q < t.nQualifiers && t.qualifiers != nullptr; ++q) {
                      // The separator goes between qualifiers only: two of them, a and b, give
                      // "a;b".
                      if (q > 0) qualifiers += u';';
                      qualifiers += SWCharString(t.qualifiers[q]);
                  }
                  return u"Name=" + SWCharString(t.tableName) + u",Alias=" + SWCharString(t.alias) +
                         u",Fully qualified name=" + SWCharString(t.fullyQualifiedName) +
                         u",Type=" + number(t.tableType) + u",Qualifiers=" + qualifiers;
              });
    dumpArray(lines, u"nRequiredFields = ", def->nRequiredFields, def->requiredFields,
              u"requiredFields is NULL", u"Field ", [](const DbFieldInfo& f) {
                  return u"Name=" + SWCharString(f.name) + u",Table=" + tableName(f.table) +
                         u",Type=" + number(f.fieldType) + u",nBytesInField=" +
                         number(f.nBytesInField) + u",expression=" + SWCharString(f.expression) +
                         u",SummaryOp=" + number(f.summaryOp);
              });
    dumpArray(lines, u"nGroupFields = ", def->nGroupFields, def->groupFields,
              u"groupFields is NULL", u"Group Field ", [](const DbGroupFieldInfo& g) {
                  return u"Field name=" + fieldName(g.field) + u",Table name for this table=" +
                         fieldTable(g.field);
              });
    dumpArray(lines, u"nSortFields = ", def->nSortFields, def->sortFields, u"sortFields is NULL",
              u"Sort Field ", [](const DbSortFieldInfo& s) {
                  return u"Field name=" + fieldName(s.field) + u",Table name=" +
                         fieldTable(s.field) + u",Ascending=" + signedNumber(s.ascending);
              });
    // ",nBytesInField" has no "=": the drivers' traces read it so.
    dumpArray(lines, u"nParameters = ", def->nParameters, def->parameters, u"parameters is NULL",
              u"Parameter ", [](const DbParameterInfo& p) {
                  return u"Parameter name=" + SWCharString(p.name) + u",nBytesInField" +
                         number(p.nBytesInField) + u",dataType=" + number(p.dataType);
              });
    dumpArray(lines, u"nTopNInfos = ", def->nTopNInfos, def->topNInfos, u"topNInfos is NULL",
              u"TopNInfo ", [](const DbTopNInfo& t) {
                  SWCharString text = u"Group field name=" + fieldName(t.groupField);
                  // The table part is dropped for a missing field, so the line then reads "Group
                  // field name=NULL,Summary field name=..." with no table in between.
                  if (t.groupField != nullptr)
                      text += u",Table name for this group field=" + fieldTable(t.groupField);
                  text += u",Summary field name=" + fieldName(t.summaryField);
                  if (t.summaryField != nullptr)
                      text += u",Table name for this summary field=" + fieldTable(t.summaryField);
                  return text + u",doTopN=" + signedNumber(t.doTopN) + u",numToDo=" +
                         signedNumber(t.numToDo) + u",includeTies=" + signedNumber(t.includeTies) +
                         u",includeOthers=" + signedNumber(t.includeOthers);
              });
    return lines;
}

}  // namespace

std::vector<SWCharString> queryDefinitionDumpLines(const DbQueryDefinition* def) {
    std::vector<SWCharString> lines = definitionLines(def);
    if (def != nullptr) {
        for (SWCharString& line : joinTreeDumpLines(def->joinTreeRoot))
            lines.push_back(std::move(line));
    }
    return lines;
}

void dumpQueryDefinition(const DbQueryDefinition* definition) {
    // The level is tested before definitionLines runs, so a disabled trace does not pay for
    // building the text.
    if (definition == nullptr || !LogIsEnabled(kDumpLevel)) return;
    for (const SWCharString& line : definitionLines(definition))
        LogTrace(kSourceFile, __LINE__, line.c_str(), kDumpLevel);
    dumpJoinTree(definition->joinTreeRoot, kDumpLevel);
}
