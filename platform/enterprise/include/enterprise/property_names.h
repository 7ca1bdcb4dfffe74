// Names of the repository's properties, of its query language's columns and of the object
// kinds that the repository stores. Property names are matched without regard to case.
#pragma once

// Properties of every object's own bag. The first group are the object's columns: the query
// language selects by them, and every object's bag shows them (when they are set).
inline constexpr const char16_t* WP_ZP_CUID_W = u"ZP_CUID";
inline constexpr const char16_t* WP_ZP_KIND_W = u"ZP_KIND";
inline constexpr const char16_t* WP_ZP_NAME_W = u"ZP_NAME";
inline constexpr const char16_t* WP_ZP_PARENT_CUID_W = u"ZP_PARENT_CUID";
inline constexpr const char16_t* WP_ZP_INSTANCE_OBJECT_W = u"ZP_INSTANCE_OBJECT";
inline constexpr const char16_t* WP_ZP_SCHEDULE_STATUS_W = u"ZP_SCHEDULE_STATUS";
inline constexpr const char16_t* WP_ZP_ENDTIME_W = u"ZP_ENDTIME";

inline constexpr const char16_t* WP_ZP_DESCRIPTION_W = u"ZP_DESCRIPTION";
// The bag of stored files: entries "ZP_FILE1", "ZP_FILE2", ... hold the file names.
inline constexpr const char16_t* WP_ZP_FILES_W = u"ZP_FILES";
inline constexpr const char16_t* WP_ZP_METADATA_PROPERTIES_W = u"ZP_METADATA_PROPERTIES";
// Numbered bags ("1", "2", ... and the total-count entry WP_ZP_TOTAL_W) of CUIDs.
inline constexpr const char16_t* WP_ZP_METADATA_CHILDREN_W = u"ZP_METADATA_CHILDREN";
inline constexpr const char16_t* WP_ZP_METADATA_ALL_DESCENDANTS_W = u"ZP_METADATA_ALL_DESCENDANTS";
inline constexpr const char16_t* WP_ZP_TOTAL_W = u"ZP_TOTAL";
// A LOV's description fields: entry j (numbered) holds WP_ZP_METADATA_LOV_FIELD_W (a bag
// naming the level's field by WP_ZP_CUID_W) and a numbered WP_ZP_METADATA_CHILDREN_W bag.
inline constexpr const char16_t* WP_ZP_METADATA_LOV_FIELD_DESC_W = u"ZP_METADATA_LOV_FIELD_DESC";
inline constexpr const char16_t* WP_ZP_METADATA_LOV_FIELD_W = u"ZP_METADATA_LOV_FIELD";

// Properties of an object's meta bag (WP_ZP_METADATA_PROPERTIES_W).
inline constexpr const char16_t* WP_ZP_METADATA_QHCONN_ATTRIBUTES_W =
    u"ZP_METADATA_QHCONN_ATTRIBUTES";
inline constexpr const char16_t* WP_ZP_METADATA_QHCONN_KIND_W = u"ZP_METADATA_QHCONN_KIND";
// Entries "0", "1", ...: the sort order of each level, from the first.
inline constexpr const char16_t* WP_ZP_METADATA_LOV_FIELD_SORTS_W = u"ZP_METADATA_LOV_FIELD_SORTS";
inline constexpr const char16_t* WP_ZP_METADATA_FIELD_HEADINGTEXT_W =
    u"ZP_METADATA_FIELD_HEADINGTEXT";
inline constexpr const char16_t* WP_ZP_METADATA_TABLEALIAS_W = u"ZP_METADATA_TABLEALIAS";
inline constexpr const char16_t* WP_ZP_METADATA_SUMOPERATION_W = u"ZP_METADATA_SUMOPERATION";
inline constexpr const char16_t* WP_ZP_METADATA_LENGTH_W = u"ZP_METADATA_LENGTH";
inline constexpr const char16_t* WP_ZP_METADATA_TYPE_W = u"ZP_METADATA_TYPE";

namespace enterprise {

// The table that the query language reads, and its word for an object's whole bag.
inline constexpr const char16_t* kAppObjectsTable = u"ZT_APPOBJECTS";
inline constexpr const char16_t* kStaticProperties = u"STATIC";

// Object kinds. Field and column objects also offer ITOVField.
inline constexpr const char16_t* kKindLov = u"LOV";
inline constexpr const char16_t* kKindField = u"Field";
inline constexpr const char16_t* kKindColumn = u"Column";
inline constexpr const char16_t* kKindInstance = u"Instance";

}  // namespace enterprise
