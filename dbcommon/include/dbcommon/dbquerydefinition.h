// The query definition: the tables of a query, its required fields, join tree, selection
// trees, sort and group fields, parameters with their input values and top-N limits. It owns
// all of them; the fields, leaves and selections of a copy refer to the copy's own tables.
#pragma once

#include <cstdint>
#include <vector>

#include "dbcommon/dbapi.h"
#include "dbcommon/dbjointree.h"
#include "vevid/swcharstring.h"

struct DbQueryDefinition {
    std::uint32_t structSize = 72;
    std::uint32_t nTables = 0;
    DbTableInfo** tables = nullptr;
    std::uint32_t nRequiredFields = 0;
    DbFieldInfo** requiredFields = nullptr;
    DbJoinTreeNode* joinTreeRoot = nullptr;
    DbFieldRangeNode* rangeInfoTree = nullptr;
    DbFieldRangeNode* groupRangeInfoTree = nullptr;
    std::uint32_t nSortFields = 0;
    DbSortFieldInfo** sortFields = nullptr;
    std::uint32_t nGroupFields = 0;
    DbGroupFieldInfo** groupFields = nullptr;
    std::uint32_t nParameters = 0;
    DbParameterInfo** parameters = nullptr;
    DbValue** parameterInputValues = nullptr;  // nParameters entries
    std::uint32_t selectDistinctRecords = 0;
    std::uint32_t nTopNInfos = 0;  // copied from 68
    DbTopNInfo** topNInfos = nullptr;

    DbQueryDefinition() = default;
    // A deep copy; null gives an empty definition.
    explicit DbQueryDefinition(const DbQueryDefinition* source);
    ~DbQueryDefinition() { release(); }
    DbQueryDefinition(const DbQueryDefinition&) = delete;
    DbQueryDefinition& operator=(const DbQueryDefinition&) = delete;
    void release();

private:
    // The copy's table that stands for a table of the source: the one at the same position,
    // else the first with the same alias; the reference itself when there is none.
    DbTableInfo* copiedTable(const DbQueryDefinition* source, DbTableInfo* table) const;
    void repointField(const DbQueryDefinition* source, DbFieldInfo* field) const;
    void repointRanges(const DbQueryDefinition* source, DbFieldRangeNode* node) const;
    void repointJoinTree(const DbQueryDefinition* source, DbJoinTreeNode* node) const;
    void repointLinkTree(const DbQueryDefinition* source, DbLinkTreeNode* node) const;
};

// Writes the definition to the trace at level 22, when that level is enabled.
void dumpQueryDefinition(const DbQueryDefinition* definition);
// The lines of that dump, the join tree's last.
std::vector<SWCharString> queryDefinitionDumpLines(const DbQueryDefinition* definition);
