#include "dbdll_defaults.h"

#include <initializer_list>

namespace KTI {
namespace KTIdbdll {

namespace {

// Assigning a constant text copies it and frees the member's old string.
const CORBA::WChar* const kEmpty = L"";

template <typename Seq>
void setOctets(Seq& sequence, std::initializer_list<CORBA::Octet> octets) {
    Seq fresh;
    fresh.length(static_cast<CORBA::ULong>(octets.size()));
    CORBA::ULong i = 0;
    for (CORBA::Octet o : octets) fresh[i++] = o;
    sequence = fresh;
}

}  // namespace

void setDefaultDbValue(DbValue& value) {
    value.valueKind = DbSingleValueKind;
    value.dataType = stringValue;
    value.value = CORBA::Any();
}

void setDefaultDbInitializationInfo(DbInitializationInfo& info) {
    info.runtimeLocation = 30;
    info.dllSearchPath = kEmpty;
    info.tempFilePath = kEmpty;
    info.inThreadSafeMode = true;
    info.productCode = DbProduct_Edition1;
    info.OEMMode = DbOEMMode_RegularRetail;
}

void setDefaultDbLogonInfo(DbLogonInfo& info) {
    info.logonProperties = kEmpty;
    // Two octets with a length of 1, as the driver layer has always written them.
    setOctets(info.binaryData, {0x41, 0x43});
    info.binaryDataLength = 1;
    info.canFreeBinaryData = true;
    setDefaultDbValue(info.enterpriseSessionManager);
}

void setDefaultSeqWstring(SeqWstring& sequence) {
    sequence.length(0);
}

void setDefaultDbTableInfo(DbTableInfo& info) {
    info.tableName = kEmpty;
    info.description = kEmpty;
    info.fullyQualifiedName = kEmpty;
    info.nQualifiers = 0;
    setDefaultSeqWstring(info.qualifiers);
    info.tableType = TableType_BaseTable;
    info.alias = kEmpty;
    info.isFlat = false;
    info.isLinkable = false;
    info.externalIndexes = kEmpty;
    info.maintainPre9Behaviour = false;
    info.fileName = kEmpty;
    setOctets(info.binaryData, {0x41});
    info.binaryDataLength = 1;
    info.canFreeBinaryData = true;
    info.qualifiersDescription = kEmpty;
}

void setDefaultDbFieldInfo(DbFieldInfo& info) {
    setDefaultDbTableInfo(info.table);
    info.fieldKind = DbFieldKind_Database;
    info.name = kEmpty;
    info.expression = kEmpty;
    info.summaryOp = NoOp;
    info.description = kEmpty;
    info.fieldType = stringValue;
    info.nBytesInField = 0;
    info.attributes = 0;
    info.precision = 0;
}

void setDefaultDbParameterInfo(DbParameterInfo& info) {
    info.name = kEmpty;
    info.description = kEmpty;
    info.paramDirection = UnknownParameterDirection;
    info.dataType = stringValue;
    info.nBytesInField = 0;
    info.attributes = 0;
    info.precision = 0;
    info.nullable = true;
    info.allowMultipleValues = true;
    info.allowRanges = true;
    setDefaultDbValue(info.defaultValue);
    info.allowDiscreteValues = true;
    info.isPartOfGroup = true;
    info.groupNumber = 0;
    info.isMutuallyExclusiveGroup = false;
    info.isRadioButton = false;
    info.isCheckBox = false;
}

void setDefaultDbTableLinkInfo(DbTableLinkInfo& info) {
    info.fromTableName = kEmpty;
    info.toTableName = kEmpty;
    info.nFields = 0;
    info.fromFieldNames = kEmpty;
    info.toFieldNames = kEmpty;
}

void setDefaultDbFetchTableOptions(DbFetchTableOptions& options) {
    options.includeBaseTable = false;
    options.includeView = false;
    options.includeSystemTable = false;
    options.includeSynonym = false;
    options.includeStoredProcedure = false;
    options.includeAlias = false;
    options.maxNTables = 0;
    options.matchTableName = kEmpty;
    options.matchOwnerName = kEmpty;
    options.countNTablesFirst = false;
    options.nTablesThreshold = 0;
}

void setDefaultDbFetchTableInfoOptions(DbFetchTableInfoOptions& options) {
    options.tableType = TableType_BaseTable;
}

void setDefaultDbTopNInfo(DbTopNInfo& info) {
    setDefaultDbFieldInfo(info.groupField);
    setDefaultDbFieldInfo(info.summaryField);
    info.doTopN = false;
    info.numToDo = 0;
    info.includeTies = false;
    info.includeOthers = false;
}

void setDefaultDbGroupFieldInfo(DbGroupFieldInfo& info) {
    setDefaultDbFieldInfo(info.field);
}

void setDefaultDbRangeInfo(DbRangeInfo& info) {
    setDefaultDbFieldInfo(info.field);
    info.selectionOperator = dbSelectIfEqual;
    setDefaultDbValue(info.value);
}

void setDefaultDbFieldRangeNode(DbFieldRangeNode& node) {
    node.nodeKind = DbFieldRange_UnknownNode;
    node.rangeNodes = kEmpty;
    setDefaultDbRangeInfo(node.rangeInfo);
}

void setDefaultDbQueryModifications(DbQueryModifications& mods) {
    mods.overrideFrom = false;
    mods.fromPrefix = kEmpty;
    mods.fromSuffix = kEmpty;
    mods.overrideWhere = false;
    mods.wherePrefix = kEmpty;
    mods.whereSuffix = kEmpty;
    mods.overrideOrderBy = false;
    mods.orderByPrefix = kEmpty;
    mods.orderBySuffix = kEmpty;
}

void setDefaultDbQueryOptions(DbQueryOptions& options) {
    options.maxRecordsToRead = 50;
    options.asyncExecution = false;
    options.scrollableCursorRequired = false;
    options.bookmarksRequired = false;
    options.rangeInfoAddedFromLinkInfo = false;
    setDefaultDbQueryModifications(options.queryMods);
    options.useRobustPlan = false;
    options.maintainPre9Behaviour = false;
    options.linkOrderingEnforced = false;
}

void setDefaultDbRelationshipInfo(DbRelationshipInfo& info) {
    info.relationshipName = kEmpty;
    setDefaultDbTableLinkInfo(info.linkInfo);
    info.manditory = false;
}

void setDefaultDbRelationshipValue(DbRelationshipValue& value) {
    setDefaultDbRelationshipInfo(value.relationshipInfo);
    value.parentRowsetHandle = 0;
}

}  // namespace KTIdbdll
}  // namespace KTI
