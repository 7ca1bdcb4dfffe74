#include <gtest/gtest.h>

#include <string>

#include "dbdll_defaults.h"
#include "orb/wide_text.h"

namespace {

using namespace KTI::KTIdbdll;
using orb::fromWString;
using orb::wstringDup;

constexpr CORBA::ULong kSize = 0xABCD;

std::u16string text(const CORBA::WChar* w) {
    return fromWString(w);
}

template <typename Seq>
std::string octetsOf(const Seq& seq) {
    std::string result;
    for (CORBA::ULong i = 0; i < seq.length(); ++i) result.push_back(static_cast<char>(seq[i]));
    return result;
}

// A table record full of values that are not the defaults.
void scribble(DbTableInfo& t) {
    t.structSize = kSize;
    t.tableName = wstringDup(u"orders");
    t.description = wstringDup(u"d");
    t.fullyQualifiedName = wstringDup(u"db.orders");
    t.nQualifiers = 3;
    t.qualifiers.length(2);
    t.qualifiers[0] = wstringDup(u"q");
    t.tableType = TableType_View;
    t.alias = wstringDup(u"o");
    t.isFlat = t.isLinkable = t.maintainPre9Behaviour = true;
    t.externalIndexes = wstringDup(u"x");
    t.fileName = wstringDup(u"f");
    t.binaryData.length(9);
    t.binaryDataLength = 9;
    t.canFreeBinaryData = false;
    t.qualifiersDescription = wstringDup(u"qd");
}

void scribble(DbFieldInfo& f) {
    f.structSize = kSize;
    scribble(f.table);
    f.fieldKind = DbFieldKind_SqlExpression;
    f.name = wstringDup(u"n");
    f.expression = wstringDup(u"e");
    f.summaryOp = MaxOp;
    f.description = wstringDup(u"d");
    f.fieldType = numberValue;
    f.nBytesInField = f.attributes = f.precision = 5;
}

void scribble(DbValue& v) {
    v.structSize = kSize;
    v.valueKind = DbRangeValueKind;
    v.dataType = int32sValue;
    v.value <<= static_cast<CORBA::Long>(5);
}

void expectDefault(const DbValue& v) {
    EXPECT_EQ(v.structSize, kSize);
    EXPECT_EQ(v.valueKind, DbSingleValueKind);
    EXPECT_EQ(v.dataType, stringValue);
    CORBA::TypeCode_var type = v.value.type();
    EXPECT_EQ(type->kind(), CORBA::tk_null);
}

void expectDefault(const DbTableInfo& t) {
    EXPECT_EQ(t.structSize, kSize);
    EXPECT_EQ(text(t.tableName), u"");
    EXPECT_EQ(text(t.description), u"");
    EXPECT_EQ(text(t.fullyQualifiedName), u"");
    EXPECT_EQ(t.nQualifiers, 0u);
    EXPECT_EQ(t.qualifiers.length(), 0u);
    EXPECT_EQ(t.tableType, TableType_BaseTable);
    EXPECT_EQ(text(t.alias), u"");
    EXPECT_FALSE(t.isFlat);
    EXPECT_FALSE(t.isLinkable);
    EXPECT_EQ(text(t.externalIndexes), u"");
    EXPECT_FALSE(t.maintainPre9Behaviour);
    EXPECT_EQ(text(t.fileName), u"");
    EXPECT_EQ(octetsOf(t.binaryData), "A");
    EXPECT_EQ(t.binaryDataLength, 1u);
    EXPECT_TRUE(t.canFreeBinaryData);
    EXPECT_EQ(text(t.qualifiersDescription), u"");
}

void expectDefault(const DbFieldInfo& f) {
    EXPECT_EQ(f.structSize, kSize);
    expectDefault(f.table);
    EXPECT_EQ(f.fieldKind, DbFieldKind_Database);
    EXPECT_EQ(text(f.name), u"");
    EXPECT_EQ(text(f.expression), u"");
    EXPECT_EQ(f.summaryOp, NoOp);
    EXPECT_EQ(text(f.description), u"");
    EXPECT_EQ(f.fieldType, stringValue);
    EXPECT_EQ(f.nBytesInField, 0u);
    EXPECT_EQ(f.attributes, 0u);
    EXPECT_EQ(f.precision, 0u);
}

TEST(Defaults, InitializationInfo) {
    DbInitializationInfo info;
    info.structSize = kSize;
    info.runtimeLocation = 1;
    info.dllSearchPath = wstringDup(u"/x");
    info.tempFilePath = wstringDup(u"/t");
    info.inThreadSafeMode = false;
    info.productCode = DbProduct_Unknown;
    info.OEMMode = DbOEMMode_NRP;
    setDefaultDbInitializationInfo(info);
    EXPECT_EQ(info.structSize, kSize);
    EXPECT_EQ(info.runtimeLocation, 30u);
    EXPECT_EQ(text(info.dllSearchPath), u"");
    EXPECT_EQ(text(info.tempFilePath), u"");
    EXPECT_TRUE(info.inThreadSafeMode);
    EXPECT_EQ(info.productCode, 1);
    EXPECT_EQ(info.OEMMode, DbOEMMode_RegularRetail);
}

TEST(Defaults, LogonInfoHoldsTwoOctetsWithALengthOfOne) {
    DbLogonInfo info;
    info.structSize = kSize;
    info.logonProperties = wstringDup(u"User=a");
    info.binaryData.length(5);
    info.binaryDataLength = 5;
    info.canFreeBinaryData = false;
    scribble(info.enterpriseSessionManager);
    setDefaultDbLogonInfo(info);
    EXPECT_EQ(info.structSize, kSize);
    EXPECT_EQ(text(info.logonProperties), u"");
    EXPECT_EQ(octetsOf(info.binaryData), "AC");
    EXPECT_EQ(info.binaryDataLength, 1u);
    EXPECT_TRUE(info.canFreeBinaryData);
    expectDefault(info.enterpriseSessionManager);
}

TEST(Defaults, TableAndFieldRecordsNest) {
    DbTableInfo table;
    scribble(table);
    setDefaultDbTableInfo(table);
    expectDefault(table);

    DbFieldInfo field;
    scribble(field);
    setDefaultDbFieldInfo(field);
    expectDefault(field);
}

TEST(Defaults, TopNGroupRangeAndRangeNodeHoldDefaultFields) {
    DbTopNInfo topN;
    topN.structSize = kSize;
    scribble(topN.groupField);
    scribble(topN.summaryField);
    topN.doTopN = topN.includeTies = topN.includeOthers = true;
    topN.numToDo = 10;
    setDefaultDbTopNInfo(topN);
    EXPECT_EQ(topN.structSize, kSize);
    expectDefault(topN.groupField);
    expectDefault(topN.summaryField);
    EXPECT_FALSE(topN.doTopN);
    EXPECT_EQ(topN.numToDo, 0);
    EXPECT_FALSE(topN.includeTies);
    EXPECT_FALSE(topN.includeOthers);

    DbGroupFieldInfo group;
    group.structSize = kSize;
    scribble(group.field);
    setDefaultDbGroupFieldInfo(group);
    EXPECT_EQ(group.structSize, kSize);
    expectDefault(group.field);

    DbFieldRangeNode node;
    node.structSize = kSize;
    node.nodeKind = DbFieldRange_OrNode;
    node.rangeNodes = wstringDup(u"(a)");
    node.rangeInfo.structSize = kSize;
    scribble(node.rangeInfo.field);
    node.rangeInfo.selectionOperator = dbSelectIfLike;
    scribble(node.rangeInfo.value);
    setDefaultDbFieldRangeNode(node);
    EXPECT_EQ(node.structSize, kSize);
    EXPECT_EQ(node.nodeKind, DbFieldRange_UnknownNode);
    EXPECT_EQ(text(node.rangeNodes), u"");
    EXPECT_EQ(node.rangeInfo.structSize, kSize);
    expectDefault(node.rangeInfo.field);
    EXPECT_EQ(node.rangeInfo.selectionOperator, dbSelectIfEqual);
    expectDefault(node.rangeInfo.value);
}

TEST(Defaults, ParameterLinkAndFetchOptions) {
    DbParameterInfo param;
    param.structSize = kSize;
    param.name = wstringDup(u"p");
    param.paramDirection = OutputParameter;
    param.dataType = int8sValue;
    param.nullable = param.allowMultipleValues = param.allowRanges = false;
    param.allowDiscreteValues = param.isPartOfGroup = false;
    param.groupNumber = 4;
    param.isMutuallyExclusiveGroup = param.isRadioButton = param.isCheckBox = true;
    scribble(param.defaultValue);
    setDefaultDbParameterInfo(param);
    EXPECT_EQ(param.structSize, kSize);
    EXPECT_EQ(text(param.name), u"");
    EXPECT_EQ(param.paramDirection, UnknownParameterDirection);
    EXPECT_EQ(param.dataType, stringValue);
    EXPECT_TRUE(param.nullable && param.allowMultipleValues && param.allowRanges);
    EXPECT_TRUE(param.allowDiscreteValues);
    EXPECT_TRUE(param.isPartOfGroup);
    EXPECT_EQ(param.groupNumber, 0);
    EXPECT_FALSE(param.isMutuallyExclusiveGroup || param.isRadioButton || param.isCheckBox);
    expectDefault(param.defaultValue);

    DbFetchTableOptions fetch;
    fetch.structSize = kSize;
    fetch.includeView = fetch.countNTablesFirst = true;
    fetch.maxNTables = fetch.nTablesThreshold = 3;
    fetch.matchTableName = wstringDup(u"t%");
    setDefaultDbFetchTableOptions(fetch);
    EXPECT_EQ(fetch.structSize, kSize);
    EXPECT_FALSE(fetch.includeView || fetch.countNTablesFirst);
    EXPECT_EQ(fetch.maxNTables + fetch.nTablesThreshold, 0u);
    EXPECT_EQ(text(fetch.matchTableName), u"");

    DbFetchTableInfoOptions infoOptions{kSize, TableType_Synonym};
    setDefaultDbFetchTableInfoOptions(infoOptions);
    EXPECT_EQ(infoOptions.structSize, kSize);
    EXPECT_EQ(infoOptions.tableType, TableType_BaseTable);

    SeqWstring names;
    names.length(2);
    setDefaultSeqWstring(names);
    EXPECT_EQ(names.length(), 0u);
}

TEST(Defaults, QueryOptionsAndRelationships) {
    DbQueryOptions options;
    options.structSize = kSize;
    options.maxRecordsToRead = 1;
    options.asyncExecution = options.linkOrderingEnforced = true;
    options.queryMods.overrideWhere = true;
    options.queryMods.wherePrefix = wstringDup(u"1=1 AND ");
    setDefaultDbQueryOptions(options);
    EXPECT_EQ(options.structSize, kSize);
    EXPECT_EQ(options.maxRecordsToRead, 50u);
    EXPECT_FALSE(options.asyncExecution || options.scrollableCursorRequired ||
                 options.bookmarksRequired || options.rangeInfoAddedFromLinkInfo ||
                 options.useRobustPlan || options.maintainPre9Behaviour ||
                 options.linkOrderingEnforced);
    EXPECT_FALSE(options.queryMods.overrideWhere);
    EXPECT_EQ(text(options.queryMods.wherePrefix), u"");
    EXPECT_EQ(text(options.queryMods.orderBySuffix), u"");

    DbRelationshipValue relation;
    relation.structSize = kSize;
    relation.relationshipInfo.structSize = kSize;
    relation.relationshipInfo.relationshipName = wstringDup(u"r");
    relation.relationshipInfo.linkInfo.structSize = kSize;
    relation.relationshipInfo.linkInfo.nFields = 2;
    relation.relationshipInfo.linkInfo.fromTableName = wstringDup(u"a");
    relation.relationshipInfo.manditory = true;
    relation.parentRowsetHandle = 8;
    setDefaultDbRelationshipValue(relation);
    EXPECT_EQ(relation.structSize, kSize);
    EXPECT_EQ(relation.parentRowsetHandle, 0u);
    EXPECT_EQ(relation.relationshipInfo.structSize, kSize);
    EXPECT_EQ(text(relation.relationshipInfo.relationshipName), u"");
    EXPECT_FALSE(relation.relationshipInfo.manditory);
    EXPECT_EQ(relation.relationshipInfo.linkInfo.structSize, kSize);
    EXPECT_EQ(relation.relationshipInfo.linkInfo.nFields, 0u);
    EXPECT_EQ(text(relation.relationshipInfo.linkInfo.fromTableName), u"");
}

}  // namespace
