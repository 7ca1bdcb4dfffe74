// Records of the database-driver interface. Each begins with structSize, a marker written by
// its constructor; a copy takes a versioned member only from a source whose marker reaches
// the threshold beside it. Strings are owned arrays of WCHAR, duplicated on copy; arrays of
// pointers are sized by the count before them, and a slot that could not be copied is null.
// Copies are deep except for a field's table, which is a reference.
#pragma once

#include <cstdint>

#include "dbcommon/dbvalue.h"
#include "dbcommon/propcoll.h"

struct DbTableInfo {
    // A version marker and not sizeof: with eight-byte pointers the struct is larger than 76
    // bytes. Code that compares it with the thresholds below depends on this literal.
    std::uint32_t structSize = 76;
    WCHAR* tableName = nullptr;
    WCHAR* description = nullptr;
    WCHAR* fullyQualifiedName = nullptr;
    // Sizes both qualifiers and qualifiersDescription, so the count and the two arrays have to be
    // changed together.
    std::uint32_t nQualifiers = 0;
    WCHAR** qualifiers = nullptr;
    std::uint32_t tableType = 1;  // base table
    WCHAR* alias = nullptr;
    DbBool isFlat = 0;
    DbBool isLinkable = 0;
    // The thresholds add up: a source marked 58 supplies the members from here to binaryData and
    // its length, but not qualifiersDescription (64) or the members after it.
    WCHAR* externalIndexes = nullptr;     // copied from 40
    DbBool maintainPre9Behaviour = 0;     // from 42
    WCHAR* fileName = nullptr;            // from 48
    unsigned char* binaryData = nullptr;  // from 58, with its length
    std::uint32_t binaryDataLength = 0;
    DbBool canFreeBinaryData = 1;             // never copied: a copy owns its buffer
    WCHAR** qualifiersDescription = nullptr;  // from 64, nQualifiers entries
    DbBool isStoredProcedureTable = 0;        // from 66
    DbBool hasQualifiersDescription = 0;      // from 68
    DbProperties* properties = nullptr;       // from 76; never null after construction or copy

    // Not defaulted, unlike the constructors of most records here, because properties must point
    // to an object from the start.
    DbTableInfo();
    // Takes a pointer and is explicit, so a deep copy has to be written out, as in DbTableInfo
    // copy(&other); passing a record by value does not compile.
    explicit DbTableInfo(const DbTableInfo* source);
    ~DbTableInfo() { release(); }
    // A memberwise copy would leave two records owning the same strings and arrays, and both
    // destructors would release them. The same holds for the other records that delete these two
    // members.
    DbTableInfo(const DbTableInfo&) = delete;
    DbTableInfo& operator=(const DbTableInfo&) = delete;
    void release();
};

struct DbFieldInfo {
    std::uint32_t structSize = 52;
    // The table must outlive this record and every copy of it, since a copy points to the same
    // table. This also goes for the field copies held by ranges, sort fields, group fields and
    // top-N records.
    DbTableInfo* table = nullptr;  // not owned
    std::uint32_t fieldKind = 1;   // database field
    WCHAR* name = nullptr;
    WCHAR* expression = nullptr;
    std::uint32_t summaryOp = 0;
    WCHAR* description = nullptr;
    // The "nothing yet" type is 255 and not 0, because 0 is a real type, int8sValue. A zero-filled
    // record would claim to hold signed bytes.
    std::uint32_t fieldType = undefinedValueType;
    std::uint32_t nBytesInField = 0;
    std::uint32_t attributes = 0;
    std::uint32_t precision = 0;
    WCHAR* nativeTypeName = nullptr;  // from 48
    std::uint32_t scale = 0;          // from 52

    DbFieldInfo() = default;
    explicit DbFieldInfo(const DbFieldInfo* source);
    ~DbFieldInfo() { release(); }
    DbFieldInfo(const DbFieldInfo&) = delete;
    DbFieldInfo& operator=(const DbFieldInfo&) = delete;
    void release();
};

struct DbParameterInfo {
    // Lies above the highest threshold below, 58, so a record built here passes on all of its
    // members. A source marked 52 supplies allowDiscreteValues to isMutuallyExclusiveGroup, but
    // not isRadioButton or what follows it.
    std::uint32_t structSize = 60;
    WCHAR* name = nullptr;
    WCHAR* description = nullptr;
    std::uint32_t paramDirection = 0;
    std::uint32_t dataType = undefinedValueType;
    std::uint32_t nBytesInField = 0;
    std::uint32_t attributes = 0;
    std::uint32_t precision = 0;
    DbBool nullable = 0;
    DbBool allowMultipleValues = 0;
    DbBool allowRanges = 0;
    DbValue* defaultValue = nullptr;
    DbBool allowDiscreteValues = 0;       // from 46
    DbBool isPartOfGroup = 0;             // from 48
    std::uint16_t groupNumber = 0;        // from 50
    DbBool isMutuallyExclusiveGroup = 0;  // from 52
    DbBool isRadioButton = 0;             // from 54
    DbBool isCheckBox = 0;                // from 56
    // The one flag of this record that starts out true; a source marked below 58 has no say in it.
    DbBool isEditable = 1;                // from 58

    DbParameterInfo() = default;
    explicit DbParameterInfo(const DbParameterInfo* source);
    ~DbParameterInfo() { release(); }
    DbParameterInfo(const DbParameterInfo&) = delete;
    DbParameterInfo& operator=(const DbParameterInfo&) = delete;
    void release();
};

struct DbLogonInfo {
    std::uint32_t structSize = 24;
    DbProperties* logonProperties = nullptr;  // never null after construction or copy
    // The pointer and binaryDataLength belong together and share the threshold 18: a source marked
    // 18 supplies them, but not enterpriseSessionManager, which needs 24.
    unsigned char* binaryData = nullptr;      // from 18, with its length
    std::uint32_t binaryDataLength = 0;
    DbBool canFreeBinaryData = 1;                 // never copied
    DbValue* enterpriseSessionManager = nullptr;  // from 24

    DbLogonInfo();
    explicit DbLogonInfo(const DbLogonInfo* source);
    ~DbLogonInfo() { release(); }
    DbLogonInfo(const DbLogonInfo&) = delete;
    DbLogonInfo& operator=(const DbLogonInfo&) = delete;
    void release();
};

struct DbIndexInfo {
    std::uint32_t structSize = 24;
    WCHAR* name = nullptr;
    std::uint32_t nColumns = 0;
    // Holds nColumns entries. After a copy that ran out of memory an entry can be null, so test
    // each one before reading it.
    WCHAR** columnNames = nullptr;
    DbBool primaryKey = 0;
    DbBool uniqueValues = 0;

    DbIndexInfo() = default;
    explicit DbIndexInfo(const DbIndexInfo* source);
    ~DbIndexInfo() { release(); }
    DbIndexInfo(const DbIndexInfo&) = delete;
    DbIndexInfo& operator=(const DbIndexInfo&) = delete;
    void release();
};

struct DbTableLinkInfo {
    std::uint32_t structSize = 24;
    WCHAR* fromTableName = nullptr;
    WCHAR* toTableName = nullptr;
    // One count for both arrays below: entry i of fromFieldNames goes with entry i of
    // toFieldNames. Adding a field means growing both arrays before raising the count.
    std::uint32_t nFields = 0;
    WCHAR** fromFieldNames = nullptr;
    WCHAR** toFieldNames = nullptr;

    DbTableLinkInfo() = default;
    explicit DbTableLinkInfo(const DbTableLinkInfo* source);
    ~DbTableLinkInfo() { release(); }
    DbTableLinkInfo(const DbTableLinkInfo&) = delete;
    DbTableLinkInfo& operator=(const DbTableLinkInfo&) = delete;
    void release();
};

struct DbForeignKeyInfo {
    std::uint32_t structSize = 24;
    WCHAR* primaryKeyName = nullptr;
    WCHAR* foreignKeyName = nullptr;
    DbTableLinkInfo* linkInfo = nullptr;  // owned, never null after construction or copy
    std::uint32_t joinType = 1;
    std::uint32_t linkOperator = 4;

    // Starts with joinType 1 and linkOperator 4, whereas a copy from a null source has 0 in both,
    // so the two ways of getting an "empty" key are not interchangeable.
    DbForeignKeyInfo();
    // A null source gives an empty link and joinType and linkOperator 0.
    explicit DbForeignKeyInfo(const DbForeignKeyInfo* source);
    ~DbForeignKeyInfo() { release(); }
    DbForeignKeyInfo(const DbForeignKeyInfo&) = delete;
    DbForeignKeyInfo& operator=(const DbForeignKeyInfo&) = delete;
    void release();
};

struct DbRelationshipInfo {
    std::uint32_t structSize = 20;
    WCHAR* relationshipName = nullptr;
    // Because this is owned, a link taken from elsewhere must be copied before it is stored here;
    // otherwise two owners would release it.
    DbTableLinkInfo* linkInfo = nullptr;  // owned, never null after construction or copy
    DbBool manditory = 0;

    DbRelationshipInfo();
    explicit DbRelationshipInfo(const DbRelationshipInfo* source);
    ~DbRelationshipInfo() { release(); }
    DbRelationshipInfo(const DbRelationshipInfo&) = delete;
    DbRelationshipInfo& operator=(const DbRelationshipInfo&) = delete;
    void release();
};

// A relationship with the names of the two rowsets it joins.
struct DbRelationshipValue {
    std::uint32_t structSize = 16;
    DbRelationshipInfo* relationshipInfo = nullptr;  // owned copy
    WCHAR* parentName = nullptr;
    WCHAR* childName = nullptr;

    // Leaves relationshipInfo null, although the linkInfo inside a DbRelationshipInfo never is.
    // Test the outer pointer before going through it to the link.
    DbRelationshipValue() = default;
    explicit DbRelationshipValue(const DbRelationshipValue* source);
    ~DbRelationshipValue() { release(); }
    DbRelationshipValue(const DbRelationshipValue&) = delete;
    DbRelationshipValue& operator=(const DbRelationshipValue&) = delete;
    void release();
};

struct DbRangeInfo {
    std::uint32_t structSize = 16;
    DbFieldInfo* field = nullptr;  // owned copy
    std::uint32_t selectionOperator = 1;
    // Null in a default-built range, as is field, so a range is complete only once both have been
    // set.
    DbValue* value = nullptr;  // owned copy

    DbRangeInfo() = default;
    explicit DbRangeInfo(const DbRangeInfo* source);
    ~DbRangeInfo() { release(); }
    DbRangeInfo(const DbRangeInfo&) = delete;
    DbRangeInfo& operator=(const DbRangeInfo&) = delete;
    void release();
};

// Kinds of a range node.
enum DbFieldRangeNodeKind : std::uint32_t {
    DbFieldRange_UnknownNode = 0,
    DbFieldRange_AndNode = 1,
    DbFieldRange_OrNode = 2,
    DbFieldRange_RangeInfoNode = 3,
    DbFieldRange_InvalidNode = 4,
    DbFieldRange_UnknownNode5 = 5,  // accepted, treated as unknown
};

// A tree of conditions: and/or nodes keep their operands in rangeNodes, and a node of kind 3 is a
// leaf with its condition in rangeInfo. For example, (a and b) or c is an or node with two
// children, an and node over a and b, and the leaf c.
struct DbFieldRangeNode {
    std::uint32_t structSize = 20;
    std::uint32_t nodeKind = DbFieldRange_UnknownNode;
    std::uint32_t nRangeNodes = 0;
    // Holds nRangeNodes entries. As every node owns its children, a node may hang under one parent
    // only and never below itself; otherwise it would be released more than once.
    DbFieldRangeNode** rangeNodes = nullptr;  // owned children
    DbRangeInfo* rangeInfo = nullptr;         // owned

    DbFieldRangeNode() = default;
    explicit DbFieldRangeNode(const DbFieldRangeNode* source);
    ~DbFieldRangeNode() { release(); }
    DbFieldRangeNode(const DbFieldRangeNode&) = delete;
    DbFieldRangeNode& operator=(const DbFieldRangeNode&) = delete;
    void release();

    // Appends a deep copy of the node (copy set) or the node itself, whose ownership passes:
    // kDbSuccess, kDbInvalidArgument for a null node, kDbNoMemory.
    unsigned addChild(DbFieldRangeNode* node, bool copy);
    // Makes this node one of the kind (1 and, 2 or) holding its old content and the other
    // node (or the other node's children when it is of the same kind).
    unsigned combine(const DbFieldRangeNode* other, std::uint32_t kind);
};

struct DbSortFieldInfo {
    std::uint32_t structSize = 16;
    DbFieldInfo* field = nullptr;  // owned copy
    DbBool ascending = 1;

    DbSortFieldInfo() = default;
    // Copies the field, so the caller keeps its own; the table the field points to is still
    // shared.
    DbSortFieldInfo(const DbFieldInfo* fieldToCopy, DbBool ascendingOrder);
    explicit DbSortFieldInfo(const DbSortFieldInfo* source);
    ~DbSortFieldInfo() { release(); }
    DbSortFieldInfo(const DbSortFieldInfo&) = delete;
    DbSortFieldInfo& operator=(const DbSortFieldInfo&) = delete;
    void release();
};

struct DbGroupFieldInfo {
    std::uint32_t structSize = 8;
    DbFieldInfo* field = nullptr;  // owned copy

    DbGroupFieldInfo() = default;
    // This constructor and the next both take a single pointer, so a bare nullptr is ambiguous and
    // does not compile; a null argument needs a typed pointer.
    explicit DbGroupFieldInfo(const DbFieldInfo* fieldToCopy);
    explicit DbGroupFieldInfo(const DbGroupFieldInfo* source);
    ~DbGroupFieldInfo() { release(); }
    DbGroupFieldInfo(const DbGroupFieldInfo&) = delete;
    DbGroupFieldInfo& operator=(const DbGroupFieldInfo&) = delete;
    void release();
};

struct DbTopNInfo {
    std::uint32_t structSize = 32;
    // The two fields are separate copies even when they describe the same field, so a change to
    // one does not reach the other.
    DbFieldInfo* groupField = nullptr;    // owned copy
    DbFieldInfo* summaryField = nullptr;  // owned copy
    DbBool doTopN = 1;
    // Signed, unlike the counts in the other records, because it starts at -1; comparing it with
    // an unsigned count would turn that into a huge number.
    std::int32_t numToDo = -1;
    DbBool includeTies = 0;
    DbBool includeOthers = 0;

    DbTopNInfo() = default;
    explicit DbTopNInfo(const DbTopNInfo* source);
    ~DbTopNInfo() { release(); }
    DbTopNInfo(const DbTopNInfo&) = delete;
    DbTopNInfo& operator=(const DbTopNInfo&) = delete;
    void release();
};

// The only record without structSize.
struct DbQueryModifications {
    // Three groups of the same shape follow, each an override value with a prefix and a suffix.
    // With no marker in this record, a copy cannot tell an older source from a newer one if
    // members are added.
    std::uint32_t overrideFrom = 0;
    WCHAR* fromPrefix = nullptr;
    WCHAR* fromSuffix = nullptr;
    std::uint32_t overrideWhere = 0;
    WCHAR* wherePrefix = nullptr;
    WCHAR* whereSuffix = nullptr;
    std::uint32_t overrideOrderBy = 0;
    WCHAR* orderByPrefix = nullptr;
    WCHAR* orderBySuffix = nullptr;

    DbQueryModifications() = default;
    explicit DbQueryModifications(const DbQueryModifications* source);
    ~DbQueryModifications() { release(); }
    DbQueryModifications(const DbQueryModifications&) = delete;
    DbQueryModifications& operator=(const DbQueryModifications&) = delete;
    void release();
};

struct DbQueryOptions {
    std::uint32_t structSize = 28;
    std::uint32_t maxRecordsToRead = 0;
    DbBool asyncExecution = 0;
    DbBool scrollableCursorRequired = 0;
    DbBool bookmarksRequired = 0;
    DbBool rangeInfoAddedFromLinkInfo = 0;      // from 16
    // Null when there are no modifications. The record it points to has no marker, so the marker
    // here decides: a source marked 20 supplies it, one marked 16 supplies only
    // rangeInfoAddedFromLinkInfo.
    DbQueryModifications* queryMods = nullptr;  // from 20, owned
    DbBool useRobustPlan = 0;                   // from 22
    DbBool maintainPre9Behaviour = 0;           // from 24
    DbBool linkOrderingEnforced = 0;            // from 26

    DbQueryOptions() = default;
    explicit DbQueryOptions(const DbQueryOptions* source);
    ~DbQueryOptions() { release(); }
    DbQueryOptions(const DbQueryOptions&) = delete;
    DbQueryOptions& operator=(const DbQueryOptions&) = delete;
    void release();
};

struct DbFieldBindingInfo {
    std::uint32_t structSize = 36;
    // Tells which of fieldOrdinal and fieldName identifies the field. A new record binds by
    // ordinal, so filling in fieldName alone, without changing the method, does not make it a
    // binding by name.
    std::uint32_t bindingMethod = 1;  // 1 by ordinal, 2 by name
    std::uint32_t fieldOrdinal = 0;
    WCHAR* fieldName = nullptr;
    DbBool caseSensitive = 0;
    std::uint32_t occurence = 0;
    std::uint32_t bindingOffset = 0;
    std::uint32_t bindingLength = 0;
    std::uint32_t fieldType = undefinedValueType;

    DbFieldBindingInfo() = default;
    explicit DbFieldBindingInfo(const DbFieldBindingInfo* source);
    ~DbFieldBindingInfo() { release(); }
    DbFieldBindingInfo(const DbFieldBindingInfo&) = delete;
    DbFieldBindingInfo& operator=(const DbFieldBindingInfo&) = delete;
    void release();

    void setFieldName(const WCHAR* name);
    void setFieldOrdinal(std::uint32_t ordinal);
};

struct DbServerFnArgumentInfo {
    std::uint32_t structSize = 16;
    WCHAR* argumentName = nullptr;
    std::uint32_t dataType = undefinedValueType;

    DbServerFnArgumentInfo() = default;
    explicit DbServerFnArgumentInfo(const DbServerFnArgumentInfo* source);
    ~DbServerFnArgumentInfo() { release(); }
    DbServerFnArgumentInfo(const DbServerFnArgumentInfo&) = delete;
    DbServerFnArgumentInfo& operator=(const DbServerFnArgumentInfo&) = delete;
    void release();
};

struct DBTypeMappingInfo {
    std::uint32_t structSize = 16;
    WCHAR* nativeTypeName = nullptr;
    std::uint32_t mappedType = undefinedValueType;

    DBTypeMappingInfo() = default;
    explicit DBTypeMappingInfo(const DBTypeMappingInfo* source);
    ~DBTypeMappingInfo() { release(); }
    DBTypeMappingInfo(const DBTypeMappingInfo&) = delete;
    DBTypeMappingInfo& operator=(const DBTypeMappingInfo&) = delete;
    void release();
};

struct DbServerFnAdditionalInfo {
    std::uint32_t structSize = 20;
    std::uint32_t nTypes = 0;
    // Holds nTypes owned entries; it is null while the count is 0, and single entries can be null
    // after a copy that ran short of memory.
    DBTypeMappingInfo** typeMapList = nullptr;
    std::uint32_t typeIndex = 0;

    DbServerFnAdditionalInfo() = default;
    explicit DbServerFnAdditionalInfo(const DbServerFnAdditionalInfo* source);
    ~DbServerFnAdditionalInfo() { release(); }
    DbServerFnAdditionalInfo(const DbServerFnAdditionalInfo&) = delete;
    DbServerFnAdditionalInfo& operator=(const DbServerFnAdditionalInfo&) = delete;
    void release();
};

struct DbServerFunctionInfo {
    std::uint32_t structSize = 32;
    WCHAR* functionName = nullptr;
    std::uint32_t returnType = undefinedValueType;
    std::uint32_t nArguments = 0;
    DbServerFnArgumentInfo** arguments = nullptr;
    // May be null, so test it before reading the type list behind it.
    DbServerFnAdditionalInfo* moreInfo = nullptr;  // owned, copied when present
    std::uint32_t flags = 0;

    DbServerFunctionInfo() = default;
    explicit DbServerFunctionInfo(const DbServerFunctionInfo* source);
    ~DbServerFunctionInfo() { release(); }
    DbServerFunctionInfo(const DbServerFunctionInfo&) = delete;
    DbServerFunctionInfo& operator=(const DbServerFunctionInfo&) = delete;
    void release();
};

struct DbServerFunctionCategory {
    std::uint32_t structSize = 16;
    WCHAR* categoryName = nullptr;
    std::uint32_t nFunctions = 0;
    // Holds nFunctions entries, each owning its own arguments and additional information.
    DbServerFunctionInfo** serverFunctions = nullptr;

    DbServerFunctionCategory() = default;
    explicit DbServerFunctionCategory(const DbServerFunctionCategory* source);
    ~DbServerFunctionCategory() { release(); }
    DbServerFunctionCategory(const DbServerFunctionCategory&) = delete;
    DbServerFunctionCategory& operator=(const DbServerFunctionCategory&) = delete;
    void release();
};

// The root of a tree that goes from categories to functions to arguments. Copying it duplicates
// every level, so the copy stays valid after the source is gone.
struct DbServerFunctionSupportInfo {
    std::uint32_t structSize = 12;
    std::uint32_t nCategories = 0;
    DbServerFunctionCategory** categories = nullptr;

    DbServerFunctionSupportInfo() = default;
    explicit DbServerFunctionSupportInfo(const DbServerFunctionSupportInfo* source);
    ~DbServerFunctionSupportInfo() { release(); }
    DbServerFunctionSupportInfo(const DbServerFunctionSupportInfo&) = delete;
    DbServerFunctionSupportInfo& operator=(const DbServerFunctionSupportInfo&) = delete;
    void release();
};

// Options of a logon match: whether user and password take part.
struct DbMatchLogonInfoOptions {
    // Larger than the record itself, which takes 8 bytes, so it must never serve as a length for
    // copying memory.
    std::uint32_t structSize = 16;
    DbBool matchAuthenticationProps = 1;

    // No release and no deleted copies here or in DbFetchTableInfoOptions: neither record owns a
    // pointer, so the built-in copy is enough. Adding an owned member would call for both.
    DbMatchLogonInfoOptions() = default;
    explicit DbMatchLogonInfoOptions(const DbMatchLogonInfoOptions* source);
};

// Options of a table-information fetch: the table type asked for.
struct DbFetchTableInfoOptions {
    std::uint32_t structSize = 8;
    std::uint32_t tableType = 0;

    DbFetchTableInfoOptions() = default;
    explicit DbFetchTableInfoOptions(const DbFetchTableInfoOptions* source);
};
