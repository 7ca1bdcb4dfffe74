#include "dbcommon/dbapi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbcommon/dbstrings.h"

namespace {

WCHAR* w(const char16_t* text) {
    return duplicateWide(text);
}

// A copy holds its own string with the same text, or null where the source has none.
void expectCopied(const WCHAR* copy, const WCHAR* source, const char* what) {
    if (source == nullptr) {
        EXPECT_EQ(copy, nullptr) << what;
        return;
    }
    ASSERT_NE(copy, nullptr) << what;
    EXPECT_NE(copy, source) << what;
    EXPECT_EQ(std::u16string(copy), std::u16string(source)) << what;
}

WCHAR** strings(std::initializer_list<const char16_t*> texts) {
    auto** array = new WCHAR*[texts.size()];
    std::size_t i = 0;
    for (const char16_t* t : texts) array[i++] = w(t);
    return array;
}

unsigned char* bytes(std::initializer_list<unsigned char> b) {
    auto* buffer = new unsigned char[b.size()];
    std::copy(b.begin(), b.end(), buffer);
    return buffer;
}

void addStringProperty(DbProperties& properties, const char16_t* name, const char16_t* value) {
    DbProperty p;
    p.propertyName = w(name);
    p.dataType = stringValue;
    p.value->setSingleValue(stringValue, const_cast<char16_t*>(value), true);
    ASSERT_TRUE(properties.addProperty(&p));
}

// A table with every member set, of the given structSize.
std::unique_ptr<DbTableInfo> fullTable(std::uint32_t structSize) {
    auto t = std::make_unique<DbTableInfo>();
    t->structSize = structSize;
    t->tableName = w(u"Orders");
    t->description = w(u"All orders");
    t->fullyQualifiedName = w(u"db.dbo.Orders");
    t->nQualifiers = 2;
    t->qualifiers = strings({u"db", u"dbo"});
    t->tableType = 2;
    t->alias = w(u"o");
    t->isFlat = 1;
    t->isLinkable = 1;
    t->externalIndexes = w(u"idx");
    t->maintainPre9Behaviour = 1;
    t->fileName = w(u"/data/orders.db");
    t->binaryData = bytes({1, 2, 3});
    t->binaryDataLength = 3;
    t->qualifiersDescription = strings({u"database", u"owner"});
    t->isStoredProcedureTable = 1;
    t->hasQualifiersDescription = 1;
    addStringProperty(*t->properties, u"DSN", u"orders");
    return t;
}

TEST(TableInfo, DefaultsAndCopyFromNothing) {
    for (const DbTableInfo* t : {new DbTableInfo(), new DbTableInfo(nullptr)}) {
        EXPECT_EQ(t->structSize, 76u);
        EXPECT_EQ(t->tableType, 1u);
        EXPECT_EQ(t->canFreeBinaryData, 1);
        ASSERT_NE(t->properties, nullptr);
        EXPECT_EQ(t->properties->count, 0u);
        EXPECT_EQ(t->tableName, nullptr);
        delete t;
    }
}

TEST(TableInfo, CopiesTakeVersionedMembersFromLargeEnoughSources) {
    const struct {
        std::uint32_t size;
        bool externalIndexes, pre9, fileName, binary, descriptions, flag66, flag68, properties;
    } cases[] = {
        {39, false, false, false, false, false, false, false, false},
        {40, true, false, false, false, false, false, false, false},
        {42, true, true, false, false, false, false, false, false},
        {48, true, true, true, false, false, false, false, false},
        {58, true, true, true, true, false, false, false, false},
        {64, true, true, true, true, true, false, false, false},
        {66, true, true, true, true, true, true, false, false},
        {68, true, true, true, true, true, true, true, false},
        {76, true, true, true, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        const auto source = fullTable(c.size);
        const DbTableInfo copy(source.get());
        SCOPED_TRACE(c.size);
        EXPECT_EQ(copy.structSize, 76u);
        expectCopied(copy.tableName, source->tableName, "tableName");
        expectCopied(copy.description, source->description, "description");
        expectCopied(copy.fullyQualifiedName, source->fullyQualifiedName, "fullyQualifiedName");
        expectCopied(copy.alias, source->alias, "alias");
        ASSERT_EQ(copy.nQualifiers, 2u);
        expectCopied(copy.qualifiers[1], source->qualifiers[1], "qualifier");
        EXPECT_EQ(copy.tableType, 2u);
        EXPECT_EQ(copy.isFlat + copy.isLinkable, 2);
        expectCopied(copy.externalIndexes, c.externalIndexes ? source->externalIndexes : nullptr,
                     "externalIndexes");
        EXPECT_EQ(copy.maintainPre9Behaviour, c.pre9 ? 1 : 0);
        expectCopied(copy.fileName, c.fileName ? source->fileName : nullptr, "fileName");
        EXPECT_EQ(copy.binaryDataLength, c.binary ? 3u : 0u);
        EXPECT_EQ(copy.binaryData != nullptr, c.binary);
        if (c.binary) {
            EXPECT_NE(copy.binaryData, source->binaryData);
            EXPECT_EQ(copy.binaryData[2], 3);
        }
        EXPECT_EQ(copy.qualifiersDescription != nullptr, c.descriptions);
        if (c.descriptions)
            expectCopied(copy.qualifiersDescription[0], source->qualifiersDescription[0],
                         "description 0");
        EXPECT_EQ(copy.isStoredProcedureTable, c.flag66 ? 1 : 0);
        EXPECT_EQ(copy.hasQualifiersDescription, c.flag68 ? 1 : 0);
        ASSERT_NE(copy.properties, nullptr);
        ASSERT_EQ(copy.properties->count, c.properties ? 1u : 0u);
        if (c.properties) {
            EXPECT_NE(copy.properties->items[0], source->properties->items[0]);
            EXPECT_EQ(copy.properties->items[0]->value->getString(), u"orders");
        }
    }
}

TEST(TableInfo, ACopyOwnsItsBytesAndABorrowedBufferIsNeverFreed) {
    unsigned char borrowed[3] = {7, 8, 9};
    DbTableInfo source;
    source.binaryData = borrowed;
    source.binaryDataLength = 3;
    source.canFreeBinaryData = 0;
    {
        const DbTableInfo copy(&source);
        EXPECT_EQ(copy.canFreeBinaryData, 1);
        ASSERT_NE(copy.binaryData, nullptr);
        EXPECT_NE(copy.binaryData, borrowed);
        EXPECT_EQ(copy.binaryData[0], 7);
    }                  // the copy frees its own buffer
    source.release();  // and the source leaves the borrowed one alone
    EXPECT_EQ(borrowed[2], 9);
    EXPECT_EQ(source.properties, nullptr);
}

TEST(TableInfo, QualifiersWithoutAnArrayCopyAsEmptyEntries) {
    DbTableInfo source;
    source.nQualifiers = 2;  // but no array
    const DbTableInfo copy(&source);
    ASSERT_EQ(copy.nQualifiers, 2u);
    ASSERT_NE(copy.qualifiers, nullptr);
    EXPECT_EQ(copy.qualifiers[0], nullptr);
    EXPECT_EQ(copy.qualifiers[1], nullptr);
    source.nQualifiers = 0;
}

TEST(FieldAndParameterInfo, CopyTheirVersionedTrailingMembers) {
    for (std::uint32_t size : {47u, 48u, 52u}) {
        DbFieldInfo field;
        DbTableInfo table;
        field.structSize = size;
        field.table = &table;
        field.fieldKind = 2;
        field.name = w(u"Amount");
        field.expression = w(u"{Orders.Amount}");
        field.description = w(u"the amount");
        field.fieldType = numberValue;
        field.nBytesInField = 8;
        field.attributes = 3;
        field.precision = 15;
        field.nativeTypeName = w(u"DOUBLE");
        field.scale = 2;
        const DbFieldInfo copy(&field);
        EXPECT_EQ(copy.structSize, 52u);
        EXPECT_EQ(copy.table, &table);  // a reference
        EXPECT_EQ(copy.fieldKind, 2u);
        expectCopied(copy.name, field.name, "name");
        expectCopied(copy.expression, field.expression, "expression");
        expectCopied(copy.description, field.description, "description");
        EXPECT_EQ(copy.fieldType + copy.nBytesInField + copy.attributes + copy.precision,
                  6u + 8 + 3 + 15);
        expectCopied(copy.nativeTypeName, size >= 48 ? field.nativeTypeName : nullptr,
                     "native type");
        EXPECT_EQ(copy.scale, size >= 52 ? 2u : 0u) << size;
    }
}

TEST(FieldAndParameterInfo, ParametersCopyTheirSevenTrailingMembersByVersion) {
    // The seven 16-bit members after the default value, with the size that brings each.
    const auto trailing = [](DbParameterInfo& p) {
        return std::vector<std::int16_t*>{&p.allowDiscreteValues,
                                          &p.isPartOfGroup,
                                          reinterpret_cast<std::int16_t*>(&p.groupNumber),
                                          &p.isMutuallyExclusiveGroup,
                                          &p.isRadioButton,
                                          &p.isCheckBox,
                                          &p.isEditable};
    };
    DbParameterInfo defaults;
    const std::vector<std::int16_t> defaultValues = {0, 0, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(*trailing(defaults)[i], defaultValues[i]) << i;

    for (std::uint32_t size : {44u, 45u, 46u, 50u, 51u, 58u, 60u}) {
        DbParameterInfo parameter;
        parameter.structSize = size;
        parameter.name = w(u"Region");
        parameter.allowRanges = 1;
        parameter.defaultValue = new DbValue(stringValue, const_cast<char16_t*>(u"North"), true);
        for (std::int16_t* member : trailing(parameter)) *member = 7;
        DbParameterInfo copy(&parameter);
        SCOPED_TRACE(size);
        EXPECT_EQ(copy.structSize, 60u);
        expectCopied(copy.name, parameter.name, "name");
        EXPECT_EQ(copy.allowRanges, 1);
        ASSERT_NE(copy.defaultValue, nullptr);
        EXPECT_NE(copy.defaultValue, parameter.defaultValue);
        EXPECT_EQ(copy.defaultValue->getString(), u"North");
        for (std::size_t i = 0; i < 7; ++i) {
            const bool taken = size >= 46 + 2 * i;
            EXPECT_EQ(*trailing(copy)[i], taken ? 7 : defaultValues[i]) << i;
        }
    }
}

TEST(LogonInfo, CopiesPropertiesAlwaysAndTheRestByVersion) {
    for (std::uint32_t size : {17u, 18u, 24u}) {
        DbLogonInfo source;
        source.structSize = size;
        addStringProperty(*source.logonProperties, u"Server", u"db1");
        source.binaryData = bytes({4, 5});
        source.binaryDataLength = 2;
        source.enterpriseSessionManager =
            new DbValue(stringValue, const_cast<char16_t*>(u"session"), true);
        const DbLogonInfo copy(&source);
        SCOPED_TRACE(size);
        EXPECT_EQ(copy.structSize, 24u);
        ASSERT_EQ(copy.logonProperties->count, 1u);
        EXPECT_NE(copy.logonProperties, source.logonProperties);
        EXPECT_EQ(copy.logonProperties->items[0]->value->getString(), u"db1");
        EXPECT_EQ(copy.binaryDataLength, size >= 18 ? 2u : 0u);
        EXPECT_EQ(copy.binaryData != nullptr, size >= 18);
        EXPECT_EQ(copy.enterpriseSessionManager != nullptr, size >= 24);
        if (size >= 24) {
            EXPECT_EQ(copy.enterpriseSessionManager->getString(), u"session");
        }
    }
    const DbLogonInfo fromNull(nullptr);
    ASSERT_NE(fromNull.logonProperties, nullptr);
    EXPECT_EQ(fromNull.logonProperties->count, 0u);
}

TEST(KeysAndLinks, CopyDeepAndStartWithAnEmptyLink) {
    DbForeignKeyInfo key;
    EXPECT_EQ(key.joinType, 1u);
    EXPECT_EQ(key.linkOperator, 4u);
    ASSERT_NE(key.linkInfo, nullptr);
    key.primaryKeyName = w(u"PK");
    key.linkInfo->fromTableName = w(u"Orders");
    key.linkInfo->toTableName = w(u"Customers");
    key.linkInfo->nFields = 2;
    key.linkInfo->fromFieldNames = strings({u"CustomerId", u"Region"});
    key.linkInfo->toFieldNames = strings({u"Id", u"Region"});
    key.joinType = 3;
    const DbForeignKeyInfo copy(&key);
    expectCopied(copy.primaryKeyName, key.primaryKeyName, "primary key");
    EXPECT_EQ(copy.foreignKeyName, nullptr);
    ASSERT_NE(copy.linkInfo, key.linkInfo);
    ASSERT_EQ(copy.linkInfo->nFields, 2u);
    expectCopied(copy.linkInfo->fromFieldNames[0], key.linkInfo->fromFieldNames[0], "from");
    expectCopied(copy.linkInfo->toFieldNames[1], key.linkInfo->toFieldNames[1], "to");
    EXPECT_EQ(copy.joinType, 3u);
    const DbForeignKeyInfo fromNull(nullptr);
    ASSERT_NE(fromNull.linkInfo, nullptr);
    EXPECT_EQ(fromNull.joinType, 0u);
    EXPECT_EQ(fromNull.linkOperator, 0u);

    // A link that has a count but only one of its arrays copies as an empty link.
    DbTableLinkInfo half;
    half.nFields = 1;
    half.fromFieldNames = strings({u"a"});
    const DbTableLinkInfo halfCopy(&half);
    EXPECT_EQ(halfCopy.nFields, 1u);
    EXPECT_EQ(halfCopy.toFieldNames[0], nullptr);
    expectCopied(halfCopy.fromFieldNames[0], half.fromFieldNames[0], "from");

    DbIndexInfo index;
    index.name = w(u"ix");
    index.nColumns = 1;
    index.columnNames = strings({u"Id"});
    index.primaryKey = 1;
    const DbIndexInfo indexCopy(&index);
    EXPECT_EQ(indexCopy.structSize, 24u);
    ASSERT_EQ(indexCopy.nColumns, 1u);
    expectCopied(indexCopy.columnNames[0], index.columnNames[0], "column");
    EXPECT_EQ(indexCopy.primaryKey, 1);

    DbRelationshipValue relation;
    relation.relationshipInfo = new DbRelationshipInfo();
    relation.relationshipInfo->relationshipName = w(u"owns");
    relation.relationshipInfo->manditory = 1;
    relation.parentName = w(u"Customers");
    const DbRelationshipValue relationCopy(&relation);
    ASSERT_NE(relationCopy.relationshipInfo, nullptr);
    expectCopied(relationCopy.relationshipInfo->relationshipName,
                 relation.relationshipInfo->relationshipName, "relationship");
    EXPECT_EQ(relationCopy.relationshipInfo->manditory, 1);
    ASSERT_NE(relationCopy.relationshipInfo->linkInfo, nullptr);
    expectCopied(relationCopy.parentName, relation.parentName, "parent");
}

DbRangeInfo* rangeInfo(std::int32_t bound) {
    auto* info = new DbRangeInfo();
    info->field = new DbFieldInfo();
    info->field->name = w(u"Amount");
    info->selectionOperator = 3;
    info->value = new DbValue(int32sValue, &bound, true);
    return info;
}

DbFieldRangeNode* leaf(std::int32_t bound) {
    auto* node = new DbFieldRangeNode();
    node->nodeKind = DbFieldRange_RangeInfoNode;
    node->rangeInfo = rangeInfo(bound);
    return node;
}

// A node of the kind whose children are leaves of the bounds.
void fill(DbFieldRangeNode& node, std::uint32_t kind, std::initializer_list<std::int32_t> bounds) {
    node.nodeKind = kind;
    for (std::int32_t bound : bounds) ASSERT_EQ(node.addChild(leaf(bound), false), kDbSuccess);
}

std::int32_t boundOf(const DbFieldRangeNode* node) {
    return node->rangeInfo->value->getInt32(-1);
}

TEST(RangeNodes, EveryKindCopiesAndReleasesAllItHolds) {
    // Children added to a node of any kind (the kind is not changed by adding), and range
    // info on any kind: copies keep both and release frees both (sanitizer build).
    for (std::uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u, 9u}) {
        SCOPED_TRACE(kind);
        DbFieldRangeNode node;
        node.nodeKind = kind;
        ASSERT_EQ(node.addChild(leaf(1), false), kDbSuccess);
        DbFieldRangeNode* second = leaf(2);
        ASSERT_EQ(node.addChild(second, true), kDbSuccess);
        delete second;
        node.rangeInfo = rangeInfo(3);
        EXPECT_EQ(node.nodeKind, kind);

        const DbFieldRangeNode copy(&node);
        EXPECT_EQ(copy.structSize, 20u);
        EXPECT_EQ(copy.nodeKind, kind);
        ASSERT_EQ(copy.nRangeNodes, 2u);
        EXPECT_NE(copy.rangeNodes[0], node.rangeNodes[0]);
        EXPECT_EQ(boundOf(copy.rangeNodes[0]), 1);
        EXPECT_EQ(boundOf(copy.rangeNodes[1]), 2);
        ASSERT_NE(copy.rangeInfo, nullptr);
        EXPECT_NE(copy.rangeInfo, node.rangeInfo);
        EXPECT_EQ(boundOf(&copy), 3);
        EXPECT_EQ(std::u16string(copy.rangeInfo->field->name), u"Amount");
    }
    DbFieldRangeNode node;
    EXPECT_EQ(node.addChild(nullptr, true), kDbInvalidArgument);
    EXPECT_EQ(node.combine(nullptr, DbFieldRange_AndNode), kDbInvalidArgument);
}

TEST(RangeNodes, RangeInfoCopiesItsValueOnlyWithItsField) {
    DbRangeInfo info;
    std::int32_t five = 5;
    info.value = new DbValue(int32sValue, &five, true);
    const DbRangeInfo withoutField(&info);
    EXPECT_EQ(withoutField.field, nullptr);
    EXPECT_EQ(withoutField.value, nullptr);
    info.field = new DbFieldInfo();
    const DbRangeInfo withField(&info);
    ASSERT_NE(withField.value, nullptr);
    EXPECT_EQ(withField.value->getInt32(0), 5);
    EXPECT_EQ(withField.selectionOperator, 1u);
}

TEST(RangeNodes, CombineMovesTheOldContentUnderANodeOfTheNewKind) {
    // and + and under "and": the other node's children are added directly.
    DbFieldRangeNode a;
    fill(a, DbFieldRange_AndNode, {1});
    DbFieldRangeNode b;
    fill(b, DbFieldRange_AndNode, {2, 3});
    ASSERT_EQ(a.combine(&b, DbFieldRange_AndNode), kDbSuccess);
    EXPECT_EQ(a.nodeKind, unsigned(DbFieldRange_AndNode));
    ASSERT_EQ(a.nRangeNodes, 3u);
    EXPECT_EQ(boundOf(a.rangeNodes[2]), 3);
    EXPECT_EQ(b.nRangeNodes, 2u);  // the other node is copied, not taken

    // or under "and": the or-node's content moves into a new first child.
    DbFieldRangeNode o;
    fill(o, DbFieldRange_OrNode, {4, 5});
    ASSERT_EQ(o.combine(&b, DbFieldRange_AndNode), kDbSuccess);
    EXPECT_EQ(o.nodeKind, unsigned(DbFieldRange_AndNode));
    EXPECT_EQ(o.rangeInfo, nullptr);
    ASSERT_EQ(o.nRangeNodes, 3u);
    EXPECT_EQ(o.rangeNodes[0]->nodeKind, unsigned(DbFieldRange_OrNode));
    ASSERT_EQ(o.rangeNodes[0]->nRangeNodes, 2u);
    EXPECT_EQ(boundOf(o.rangeNodes[0]->rangeNodes[1]), 5);
    EXPECT_EQ(boundOf(o.rangeNodes[1]), 2);

    // A leaf under "or" with another leaf: both become children, the other as a copy.
    DbFieldRangeNode* l = leaf(6);
    DbFieldRangeNode* m = leaf(7);
    ASSERT_EQ(l->combine(m, DbFieldRange_OrNode), kDbSuccess);
    ASSERT_EQ(l->nRangeNodes, 2u);
    EXPECT_EQ(boundOf(l->rangeNodes[0]), 6);
    EXPECT_EQ(boundOf(l->rangeNodes[1]), 7);
    EXPECT_NE(l->rangeNodes[1], m);
    delete m;

    // A node combined with itself doubles its children.
    ASSERT_EQ(l->combine(l, DbFieldRange_OrNode), kDbSuccess);
    ASSERT_EQ(l->nRangeNodes, 4u);
    EXPECT_EQ(boundOf(l->rangeNodes[3]), 7);
    delete l;
}

TEST(QueryRecords, CopyTheirFieldsAndVersionedOptions) {
    DbFieldInfo field;
    field.name = w(u"Region");
    const DbSortFieldInfo sort(&field, 0);
    EXPECT_EQ(sort.structSize, 16u);
    EXPECT_EQ(sort.ascending, 0);
    ASSERT_NE(sort.field, nullptr);
    expectCopied(sort.field->name, field.name, "sort field");
    const DbSortFieldInfo sortCopy(&sort);
    expectCopied(sortCopy.field->name, sort.field->name, "sort copy");
    EXPECT_EQ(DbSortFieldInfo().ascending, 1);

    const DbGroupFieldInfo group(&field);
    const DbGroupFieldInfo groupCopy(&group);
    expectCopied(groupCopy.field->name, group.field->name, "group copy");

    DbTopNInfo topN;
    EXPECT_EQ(topN.numToDo, -1);
    EXPECT_EQ(topN.doTopN, 1);
    topN.groupField = new DbFieldInfo(&field);
    topN.numToDo = 5;
    topN.includeOthers = 1;
    const DbTopNInfo topNCopy(&topN);
    expectCopied(topNCopy.groupField->name, topN.groupField->name, "top N group");
    EXPECT_EQ(topNCopy.summaryField, nullptr);
    EXPECT_EQ(topNCopy.numToDo, 5);
    EXPECT_EQ(topNCopy.includeOthers, 1);

    for (std::uint32_t size : {15u, 16u, 20u, 22u, 24u, 26u, 28u}) {
        DbQueryOptions options;
        options.structSize = size;
        options.maxRecordsToRead = 100;
        options.bookmarksRequired = 1;
        options.rangeInfoAddedFromLinkInfo = 1;
        options.queryMods = new DbQueryModifications();
        options.queryMods->overrideWhere = 1;
        options.queryMods->wherePrefix = w(u"(");
        options.queryMods->whereSuffix = w(u")");
        options.useRobustPlan = 1;
        options.maintainPre9Behaviour = 1;
        options.linkOrderingEnforced = 1;
        const DbQueryOptions copy(&options);
        SCOPED_TRACE(size);
        EXPECT_EQ(copy.structSize, 28u);
        EXPECT_EQ(copy.maxRecordsToRead, 100u);
        EXPECT_EQ(copy.bookmarksRequired, 1);
        EXPECT_EQ(copy.rangeInfoAddedFromLinkInfo, size >= 16 ? 1 : 0);
        EXPECT_EQ(copy.queryMods != nullptr, size >= 20);
        if (copy.queryMods != nullptr) {
            EXPECT_EQ(copy.queryMods->overrideWhere, 1u);
            expectCopied(copy.queryMods->wherePrefix, options.queryMods->wherePrefix, "prefix");
            expectCopied(copy.queryMods->whereSuffix, options.queryMods->whereSuffix, "suffix");
            EXPECT_EQ(copy.queryMods->fromPrefix, nullptr);
        }
        EXPECT_EQ(copy.useRobustPlan, size >= 22 ? 1 : 0);
        EXPECT_EQ(copy.maintainPre9Behaviour, size >= 24 ? 1 : 0);
        EXPECT_EQ(copy.linkOrderingEnforced, size >= 26 ? 1 : 0);
    }
}

TEST(FieldBindings, BindByNameOrByOrdinal) {
    DbFieldBindingInfo binding;
    EXPECT_EQ(binding.bindingMethod, 1u);
    EXPECT_EQ(binding.fieldType, 255u);
    binding.fieldOrdinal = 3;
    binding.setFieldName(u"Amount");
    EXPECT_EQ(binding.bindingMethod, 2u);
    EXPECT_EQ(binding.fieldOrdinal, 0u);
    binding.setFieldName(binding.fieldName);  // its own name
    EXPECT_EQ(std::u16string(binding.fieldName), u"Amount");
    binding.caseSensitive = 1;
    const DbFieldBindingInfo copy(&binding);
    expectCopied(copy.fieldName, binding.fieldName, "name");
    EXPECT_EQ(copy.caseSensitive, 1);
    binding.setFieldOrdinal(4);
    EXPECT_EQ(binding.bindingMethod, 1u);
    EXPECT_EQ(binding.fieldOrdinal, 4u);
    EXPECT_EQ(binding.fieldName, nullptr);
}

TEST(ServerFunctions, CopyTheWholeTree) {
    DbServerFunctionSupportInfo support;
    support.nCategories = 2;
    support.categories = new DbServerFunctionCategory*[2]();
    auto* category = new DbServerFunctionCategory();
    support.categories[0] = category;  // the second slot stays empty
    category->categoryName = w(u"Text");
    category->nFunctions = 1;
    category->serverFunctions = new DbServerFunctionInfo*[1];
    auto* function = new DbServerFunctionInfo();
    category->serverFunctions[0] = function;
    function->functionName = w(u"UPPER");
    function->returnType = stringValue;
    function->nArguments = 1;
    function->arguments = new DbServerFnArgumentInfo*[1];
    function->arguments[0] = new DbServerFnArgumentInfo();
    function->arguments[0]->argumentName = w(u"text");
    function->arguments[0]->dataType = stringValue;
    function->moreInfo = new DbServerFnAdditionalInfo();
    function->moreInfo->nTypes = 1;
    function->moreInfo->typeMapList = new DBTypeMappingInfo*[1];
    function->moreInfo->typeMapList[0] = new DBTypeMappingInfo();
    function->moreInfo->typeMapList[0]->nativeTypeName = w(u"VARCHAR");
    function->moreInfo->typeIndex = 0;

    const DbServerFunctionSupportInfo copy(&support);
    ASSERT_EQ(copy.nCategories, 2u);
    EXPECT_EQ(copy.categories[1], nullptr);
    const auto* c = copy.categories[0];
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, category);
    expectCopied(c->categoryName, category->categoryName, "category");
    ASSERT_EQ(c->nFunctions, 1u);
    const auto* f = c->serverFunctions[0];
    expectCopied(f->functionName, function->functionName, "function");
    EXPECT_EQ(f->returnType, unsigned(stringValue));
    ASSERT_EQ(f->nArguments, 1u);
    expectCopied(f->arguments[0]->argumentName, function->arguments[0]->argumentName, "argument");
    ASSERT_NE(f->moreInfo, nullptr);
    ASSERT_EQ(f->moreInfo->nTypes, 1u);
    expectCopied(f->moreInfo->typeMapList[0]->nativeTypeName,
                 function->moreInfo->typeMapList[0]->nativeTypeName, "mapping");
}

TEST(OptionRecords, HaveTheirDefaultsAndCopy) {
    DbMatchLogonInfoOptions match;
    EXPECT_EQ(match.structSize, 16u);
    EXPECT_EQ(match.matchAuthenticationProps, 1);
    match.matchAuthenticationProps = 0;
    EXPECT_EQ(DbMatchLogonInfoOptions(&match).matchAuthenticationProps, 0);
    EXPECT_EQ(DbMatchLogonInfoOptions(nullptr).matchAuthenticationProps, 1);
    DbFetchTableInfoOptions fetch;
    EXPECT_EQ(fetch.structSize, 8u);
    fetch.tableType = 2;
    EXPECT_EQ(DbFetchTableInfoOptions(&fetch).tableType, 2u);
}

}  // namespace
