#include "dbcommon/dbapi.h"

#include <cstring>
#include <new>

#include "dbassert.h"
#include "dbcommon/dbstrings.h"

namespace {

constexpr const char* kSourceFile = "dbapi.cpp";

// An array of count copies of the source's texts (null entries stay null); null when count is
// 0 or memory runs out.
WCHAR** copyStrings(WCHAR* const* source, std::uint32_t count) {
    if (count == 0) return nullptr;
    auto** copy = new (std::nothrow) WCHAR*[count]();
    if (copy == nullptr || source == nullptr) return copy;
    for (std::uint32_t i = 0; i < count; ++i) copy[i] = duplicateWide(source[i]);
    return copy;
}

void freeStrings(WCHAR**& strings, std::uint32_t count) {
    if (strings != nullptr) {
        for (std::uint32_t i = 0; i < count; ++i) delete[] strings[i];
        delete[] strings;
    }
    strings = nullptr;
}

void freeString(WCHAR*& text) {
    delete[] text;
    text = nullptr;
}

// Copies of the source's records; count is 0 when the array cannot be allocated.
template <class T>
T** copyRecords(T* const* source, std::uint32_t sourceCount, std::uint32_t& count) {
    count = 0;
    if (source == nullptr || sourceCount == 0) return nullptr;
    auto** copy = new (std::nothrow) T*[sourceCount]();
    if (copy == nullptr) return nullptr;
    count = sourceCount;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (source[i] != nullptr) copy[i] = new (std::nothrow) T(source[i]);
    }
    return copy;
}

template <class T>
void freeRecords(T**& records, std::uint32_t& count) {
    if (records != nullptr) {
        for (std::uint32_t i = 0; i < count; ++i) delete records[i];
        delete[] records;
    }
    records = nullptr;
    count = 0;
}

template <class T>
T* copyRecord(const T* source) {
    return source != nullptr ? new (std::nothrow) T(source) : nullptr;
}

template <class T>
void freeRecord(T*& record) {
    delete record;
    record = nullptr;
}

// A new buffer with the bytes, or null (and length 0) when there are none or no memory.
unsigned char* copyBytes(const unsigned char* data, std::uint32_t length,
                         std::uint32_t& copiedLength) {
    copiedLength = 0;
    if (data == nullptr || length == 0) return nullptr;
    auto* copy = new (std::nothrow) unsigned char[length];
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, data, length);
    copiedLength = length;
    return copy;
}

}  // namespace

// ---- DbTableInfo ----------------------------------------------------------------------------

DbTableInfo::DbTableInfo() : properties(new (std::nothrow) DbProperties()) {}

DbTableInfo::DbTableInfo(const DbTableInfo* source) {
    if (source != nullptr) {
        tableName = duplicateWide(source->tableName);
        description = duplicateWide(source->description);
        fullyQualifiedName = duplicateWide(source->fullyQualifiedName);
        if (source->nQualifiers > 0) {
            DB_ASSERT(source->qualifiers != nullptr, "otherTable->qualifiers != NULL");
            qualifiers = copyStrings(source->qualifiers, source->nQualifiers);
            if (qualifiers != nullptr) nQualifiers = source->nQualifiers;
        }
        tableType = source->tableType;
        alias = duplicateWide(source->alias);
        isFlat = source->isFlat;
        isLinkable = source->isLinkable;
        if (source->structSize >= 40) externalIndexes = duplicateWide(source->externalIndexes);
        if (source->structSize >= 42) maintainPre9Behaviour = source->maintainPre9Behaviour;
        if (source->structSize >= 48) fileName = duplicateWide(source->fileName);
        if (source->structSize >= 58)
            binaryData = copyBytes(source->binaryData, source->binaryDataLength, binaryDataLength);
        if (source->structSize >= 64 && nQualifiers > 0 && source->qualifiersDescription != nullptr)
            qualifiersDescription = copyStrings(source->qualifiersDescription, nQualifiers);
        if (source->structSize >= 66) isStoredProcedureTable = source->isStoredProcedureTable;
        if (source->structSize >= 68) hasQualifiersDescription = source->hasQualifiersDescription;
        if (source->structSize >= 76 && source->properties != nullptr)
            properties = new (std::nothrow) DbProperties(source->properties);
    }
    if (properties == nullptr) properties = new (std::nothrow) DbProperties();
}

void DbTableInfo::release() {
    freeString(tableName);
    freeString(description);
    freeString(fullyQualifiedName);
    freeStrings(qualifiers, nQualifiers);
    freeStrings(qualifiersDescription, nQualifiers);
    nQualifiers = 0;
    freeString(alias);
    freeString(externalIndexes);
    freeString(fileName);
    if (canFreeBinaryData) delete[] binaryData;
    binaryData = nullptr;
    binaryDataLength = 0;
    freeRecord(properties);
}

// ---- DbFieldInfo, DbParameterInfo -----------------------------------------------------------

DbFieldInfo::DbFieldInfo(const DbFieldInfo* source) {
    if (source == nullptr) return;
    table = source->table;
    fieldKind = source->fieldKind;
    name = duplicateWide(source->name);
    expression = duplicateWide(source->expression);
    summaryOp = source->summaryOp;
    description = duplicateWide(source->description);
    fieldType = source->fieldType;
    nBytesInField = source->nBytesInField;
    attributes = source->attributes;
    precision = source->precision;
    if (source->structSize >= 48) nativeTypeName = duplicateWide(source->nativeTypeName);
    if (source->structSize >= 52) scale = source->scale;
}

void DbFieldInfo::release() {
    freeString(name);
    freeString(expression);
    freeString(description);
    freeString(nativeTypeName);
}

DbParameterInfo::DbParameterInfo(const DbParameterInfo* source) {
    if (source == nullptr) return;
    name = duplicateWide(source->name);
    description = duplicateWide(source->description);
    paramDirection = source->paramDirection;
    dataType = source->dataType;
    nBytesInField = source->nBytesInField;
    attributes = source->attributes;
    precision = source->precision;
    nullable = source->nullable;
    allowMultipleValues = source->allowMultipleValues;
    allowRanges = source->allowRanges;
    defaultValue = copyRecord(source->defaultValue);
    if (source->structSize >= 46) allowDiscreteValues = source->allowDiscreteValues;
    if (source->structSize >= 48) isPartOfGroup = source->isPartOfGroup;
    if (source->structSize >= 50) groupNumber = source->groupNumber;
    if (source->structSize >= 52) isMutuallyExclusiveGroup = source->isMutuallyExclusiveGroup;
    if (source->structSize >= 54) isRadioButton = source->isRadioButton;
    if (source->structSize >= 56) isCheckBox = source->isCheckBox;
    if (source->structSize >= 58) isEditable = source->isEditable;
}

void DbParameterInfo::release() {
    freeString(name);
    freeString(description);
    freeRecord(defaultValue);
}

// ---- DbLogonInfo ----------------------------------------------------------------------------

DbLogonInfo::DbLogonInfo() : logonProperties(new (std::nothrow) DbProperties()) {
    DB_ASSERT(logonProperties != nullptr, "logonProperties != NULL");
}

DbLogonInfo::DbLogonInfo(const DbLogonInfo* source)
    : logonProperties(new (std::nothrow)
                          DbProperties(source != nullptr ? source->logonProperties : nullptr)) {
    DB_ASSERT(logonProperties != nullptr, "logonProperties != NULL");
    if (source == nullptr) return;
    if (source->structSize >= 18)
        binaryData = copyBytes(source->binaryData, source->binaryDataLength, binaryDataLength);
    if (source->structSize >= 24)
        enterpriseSessionManager = copyRecord(source->enterpriseSessionManager);
}

void DbLogonInfo::release() {
    freeRecord(logonProperties);
    if (canFreeBinaryData) delete[] binaryData;
    binaryData = nullptr;
    binaryDataLength = 0;
    freeRecord(enterpriseSessionManager);
}

// ---- Indexes, links, keys, relationships ----------------------------------------------------

DbIndexInfo::DbIndexInfo(const DbIndexInfo* source) {
    if (source == nullptr) return;
    name = duplicateWide(source->name);
    columnNames = copyStrings(source->columnNames, source->nColumns);
    nColumns = columnNames != nullptr ? source->nColumns : 0;
    primaryKey = source->primaryKey;
    uniqueValues = source->uniqueValues;
}

void DbIndexInfo::release() {
    freeString(name);
    freeStrings(columnNames, nColumns);
    nColumns = 0;
}

DbTableLinkInfo::DbTableLinkInfo(const DbTableLinkInfo* source) {
    if (source == nullptr) return;
    fromTableName = duplicateWide(source->fromTableName);
    toTableName = duplicateWide(source->toTableName);
    if (source->nFields > 0) {
        WCHAR** from = copyStrings(source->fromFieldNames, source->nFields);
        WCHAR** to = copyStrings(source->toFieldNames, source->nFields);
        if (from != nullptr && to != nullptr) {
            fromFieldNames = from;
            toFieldNames = to;
            nFields = source->nFields;
        } else {
            freeStrings(from, source->nFields);
            freeStrings(to, source->nFields);
        }
    }
}

void DbTableLinkInfo::release() {
    freeString(fromTableName);
    freeString(toTableName);
    freeStrings(fromFieldNames, nFields);
    freeStrings(toFieldNames, nFields);
    nFields = 0;
}

DbForeignKeyInfo::DbForeignKeyInfo() : linkInfo(new (std::nothrow) DbTableLinkInfo()) {}

DbForeignKeyInfo::DbForeignKeyInfo(const DbForeignKeyInfo* source) {
    if (source == nullptr) {
        linkInfo = new (std::nothrow) DbTableLinkInfo();
        joinType = 0;
        linkOperator = 0;
        return;
    }
    primaryKeyName = duplicateWide(source->primaryKeyName);
    foreignKeyName = duplicateWide(source->foreignKeyName);
    linkInfo = new (std::nothrow) DbTableLinkInfo(source->linkInfo);
    joinType = source->joinType;
    linkOperator = source->linkOperator;
}

void DbForeignKeyInfo::release() {
    freeString(primaryKeyName);
    freeString(foreignKeyName);
    freeRecord(linkInfo);
}

DbRelationshipInfo::DbRelationshipInfo() : linkInfo(new (std::nothrow) DbTableLinkInfo()) {}

DbRelationshipInfo::DbRelationshipInfo(const DbRelationshipInfo* source) {
    if (source != nullptr) {
        relationshipName = duplicateWide(source->relationshipName);
        manditory = source->manditory;
    }
    linkInfo = new (std::nothrow) DbTableLinkInfo(source != nullptr ? source->linkInfo : nullptr);
}

void DbRelationshipInfo::release() {
    freeString(relationshipName);
    freeRecord(linkInfo);
}

DbRelationshipValue::DbRelationshipValue(const DbRelationshipValue* source) {
    if (source == nullptr) return;
    relationshipInfo = copyRecord(source->relationshipInfo);
    parentName = duplicateWide(source->parentName);
    childName = duplicateWide(source->childName);
}

void DbRelationshipValue::release() {
    freeRecord(relationshipInfo);
    freeString(parentName);
    freeString(childName);
}

// ---- Ranges ---------------------------------------------------------------------------------

DbRangeInfo::DbRangeInfo(const DbRangeInfo* source) {
    if (source == nullptr) return;
    field = copyRecord(source->field);
    selectionOperator = source->selectionOperator;
    if (source->value != nullptr && field != nullptr) value = copyRecord(source->value);
}

void DbRangeInfo::release() {
    freeRecord(field);
    freeRecord(value);
}

namespace {

bool isKnownNodeKind(std::uint32_t kind) {
    return kind <= DbFieldRange_UnknownNode5;
}

}  // namespace

DbFieldRangeNode::DbFieldRangeNode(const DbFieldRangeNode* source) {
    if (source == nullptr) return;
    nodeKind = source->nodeKind;
    if (!isKnownNodeKind(nodeKind)) DB_REPORT("FALSE");
    // Children and range info are taken whatever the kind says, so that a copy holds all the
    // source holds.
    rangeNodes = copyRecords(source->rangeNodes, source->nRangeNodes, nRangeNodes);
    rangeInfo = copyRecord(source->rangeInfo);
}

void DbFieldRangeNode::release() {
    if (!isKnownNodeKind(nodeKind)) DB_REPORT("FALSE");
    freeRecords(rangeNodes, nRangeNodes);
    freeRecord(rangeInfo);
}

unsigned DbFieldRangeNode::addChild(DbFieldRangeNode* node, bool copy) {
    if (node == nullptr) return kDbInvalidArgument;
    DbFieldRangeNode* child = node;
    if (copy) {
        child = new (std::nothrow) DbFieldRangeNode(node);
        if (child == nullptr) return kDbNoMemory;
    }
    auto** grown = new (std::nothrow) DbFieldRangeNode*[nRangeNodes + 1];
    if (grown == nullptr) {
        if (copy) delete child;
        return kDbNoMemory;
    }
    for (std::uint32_t i = 0; i < nRangeNodes; ++i) grown[i] = rangeNodes[i];
    grown[nRangeNodes] = child;
    delete[] rangeNodes;
    rangeNodes = grown;
    ++nRangeNodes;
    return kDbSuccess;
}

unsigned DbFieldRangeNode::combine(const DbFieldRangeNode* other, std::uint32_t kind) {
    if (other == nullptr) return kDbInvalidArgument;
    if (nodeKind != kind) {
        auto* moved = new (std::nothrow) DbFieldRangeNode();
        if (moved == nullptr) return kDbNoMemory;
        moved->nodeKind = nodeKind;
        moved->nRangeNodes = nRangeNodes;
        moved->rangeNodes = rangeNodes;
        moved->rangeInfo = rangeInfo;
        const std::uint32_t oldKind = nodeKind;
        nodeKind = kind;
        nRangeNodes = 0;
        rangeNodes = nullptr;
        rangeInfo = nullptr;
        const unsigned result = addChild(moved, false);
        if (result != kDbSuccess) {
            // Give the node its content back rather than lose it.
            nodeKind = oldKind;
            nRangeNodes = moved->nRangeNodes;
            rangeNodes = moved->rangeNodes;
            rangeInfo = moved->rangeInfo;
            moved->nRangeNodes = 0;
            moved->rangeNodes = nullptr;
            moved->rangeInfo = nullptr;
            delete moved;
            return result;
        }
    }
    if (other->nodeKind == kind) {
        // Counted first: other may be this node, whose array grows below.
        const std::uint32_t n = other->nRangeNodes;
        for (std::uint32_t i = 0; i < n; ++i) {
            const unsigned result = addChild(other->rangeNodes[i], true);
            if (result != kDbSuccess) return result;
        }
        return kDbSuccess;
    }
    return addChild(const_cast<DbFieldRangeNode*>(other), true);
}

// ---- Sorting, grouping, top N ---------------------------------------------------------------

DbSortFieldInfo::DbSortFieldInfo(const DbFieldInfo* fieldToCopy, DbBool ascendingOrder)
    : field(copyRecord(fieldToCopy)), ascending(ascendingOrder) {}

DbSortFieldInfo::DbSortFieldInfo(const DbSortFieldInfo* source) {
    if (source == nullptr) return;
    field = copyRecord(source->field);
    ascending = source->ascending;
}

void DbSortFieldInfo::release() {
    freeRecord(field);
}

DbGroupFieldInfo::DbGroupFieldInfo(const DbFieldInfo* fieldToCopy)
    : field(copyRecord(fieldToCopy)) {}

DbGroupFieldInfo::DbGroupFieldInfo(const DbGroupFieldInfo* source) {
    if (source != nullptr) field = copyRecord(source->field);
}

void DbGroupFieldInfo::release() {
    freeRecord(field);
}

DbTopNInfo::DbTopNInfo(const DbTopNInfo* source) {
    if (source == nullptr) return;
    groupField = copyRecord(source->groupField);
    summaryField = copyRecord(source->summaryField);
    doTopN = source->doTopN;
    numToDo = source->numToDo;
    includeTies = source->includeTies;
    includeOthers = source->includeOthers;
}

void DbTopNInfo::release() {
    freeRecord(groupField);
    freeRecord(summaryField);
}

// ---- Query options --------------------------------------------------------------------------

DbQueryModifications::DbQueryModifications(const DbQueryModifications* source) {
    if (source == nullptr) return;
    overrideFrom = source->overrideFrom;
    fromPrefix = duplicateWide(source->fromPrefix);
    fromSuffix = duplicateWide(source->fromSuffix);
    overrideWhere = source->overrideWhere;
    wherePrefix = duplicateWide(source->wherePrefix);
    whereSuffix = duplicateWide(source->whereSuffix);
    overrideOrderBy = source->overrideOrderBy;
    orderByPrefix = duplicateWide(source->orderByPrefix);
    orderBySuffix = duplicateWide(source->orderBySuffix);
}

void DbQueryModifications::release() {
    freeString(fromPrefix);
    freeString(fromSuffix);
    freeString(wherePrefix);
    freeString(whereSuffix);
    freeString(orderByPrefix);
    freeString(orderBySuffix);
}

DbQueryOptions::DbQueryOptions(const DbQueryOptions* source) {
    if (source == nullptr) return;
    maxRecordsToRead = source->maxRecordsToRead;
    asyncExecution = source->asyncExecution;
    scrollableCursorRequired = source->scrollableCursorRequired;
    bookmarksRequired = source->bookmarksRequired;
    if (source->structSize >= 16) rangeInfoAddedFromLinkInfo = source->rangeInfoAddedFromLinkInfo;
    if (source->structSize >= 20) queryMods = copyRecord(source->queryMods);
    if (source->structSize >= 22) useRobustPlan = source->useRobustPlan;
    if (source->structSize >= 24) maintainPre9Behaviour = source->maintainPre9Behaviour;
    if (source->structSize >= 26) linkOrderingEnforced = source->linkOrderingEnforced;
}

void DbQueryOptions::release() {
    freeRecord(queryMods);
}

// ---- Field bindings -------------------------------------------------------------------------

DbFieldBindingInfo::DbFieldBindingInfo(const DbFieldBindingInfo* source) {
    if (source == nullptr) return;
    bindingMethod = source->bindingMethod;
    fieldOrdinal = source->fieldOrdinal;
    fieldName = duplicateWide(source->fieldName);
    caseSensitive = source->caseSensitive;
    occurence = source->occurence;
    bindingOffset = source->bindingOffset;
    bindingLength = source->bindingLength;
    fieldType = source->fieldType;
}

void DbFieldBindingInfo::release() {
    freeString(fieldName);
}

void DbFieldBindingInfo::setFieldName(const WCHAR* name) {
    WCHAR* copy = duplicateWide(name);
    freeString(fieldName);
    fieldName = copy;
    bindingMethod = 2;
    fieldOrdinal = 0;
}

void DbFieldBindingInfo::setFieldOrdinal(std::uint32_t ordinal) {
    freeString(fieldName);
    fieldOrdinal = ordinal;
    bindingMethod = 1;
}

// ---- Server functions -----------------------------------------------------------------------

DbServerFnArgumentInfo::DbServerFnArgumentInfo(const DbServerFnArgumentInfo* source) {
    if (source == nullptr) return;
    argumentName = duplicateWide(source->argumentName);
    dataType = source->dataType;
}

void DbServerFnArgumentInfo::release() {
    freeString(argumentName);
}

DBTypeMappingInfo::DBTypeMappingInfo(const DBTypeMappingInfo* source) {
    if (source == nullptr) return;
    nativeTypeName = duplicateWide(source->nativeTypeName);
    mappedType = source->mappedType;
}

void DBTypeMappingInfo::release() {
    freeString(nativeTypeName);
}

DbServerFnAdditionalInfo::DbServerFnAdditionalInfo(const DbServerFnAdditionalInfo* source) {
    if (source == nullptr) return;
    typeMapList = copyRecords(source->typeMapList, source->nTypes, nTypes);
    typeIndex = source->typeIndex;
}

void DbServerFnAdditionalInfo::release() {
    freeRecords(typeMapList, nTypes);
}

DbServerFunctionInfo::DbServerFunctionInfo(const DbServerFunctionInfo* source) {
    if (source == nullptr) return;
    functionName = duplicateWide(source->functionName);
    returnType = source->returnType;
    arguments = copyRecords(source->arguments, source->nArguments, nArguments);
    moreInfo = copyRecord(source->moreInfo);
    flags = source->flags;
}

void DbServerFunctionInfo::release() {
    freeString(functionName);
    freeRecords(arguments, nArguments);
    freeRecord(moreInfo);
}

DbServerFunctionCategory::DbServerFunctionCategory(const DbServerFunctionCategory* source) {
    if (source == nullptr) return;
    categoryName = duplicateWide(source->categoryName);
    serverFunctions = copyRecords(source->serverFunctions, source->nFunctions, nFunctions);
}

void DbServerFunctionCategory::release() {
    freeString(categoryName);
    freeRecords(serverFunctions, nFunctions);
}

DbServerFunctionSupportInfo::DbServerFunctionSupportInfo(
    const DbServerFunctionSupportInfo* source) {
    if (source == nullptr) return;
    categories = copyRecords(source->categories, source->nCategories, nCategories);
}

void DbServerFunctionSupportInfo::release() {
    freeRecords(categories, nCategories);
}

// ---- Small option records -------------------------------------------------------------------

DbMatchLogonInfoOptions::DbMatchLogonInfoOptions(const DbMatchLogonInfoOptions* source) {
    if (source != nullptr) matchAuthenticationProps = source->matchAuthenticationProps;
}

DbFetchTableInfoOptions::DbFetchTableInfoOptions(const DbFetchTableInfoOptions* source) {
    if (source != nullptr) tableType = source->tableType;
}
