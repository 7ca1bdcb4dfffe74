// Operations that put a record of the database-driver interface into its default state
// before a caller fills it. A text member becomes a new empty string (the old one is freed),
// an octet sequence is replaced by a new one, and structSize is never touched, neither in
// the record nor in the records nested in it.
#pragma once

#include "KTIdbdll.hh"

namespace KTI {
namespace KTIdbdll {

// Values, logon and initialisation.
void setDefaultDbValue(DbValue& value);
void setDefaultDbInitializationInfo(DbInitializationInfo& info);
void setDefaultDbLogonInfo(DbLogonInfo& info);

// Tables, fields, parameters and links.
void setDefaultSeqWstring(SeqWstring& sequence);
void setDefaultDbTableInfo(DbTableInfo& info);
void setDefaultDbFieldInfo(DbFieldInfo& info);
void setDefaultDbParameterInfo(DbParameterInfo& info);
void setDefaultDbTableLinkInfo(DbTableLinkInfo& info);
void setDefaultDbFetchTableOptions(DbFetchTableOptions& options);
void setDefaultDbFetchTableInfoOptions(DbFetchTableInfoOptions& options);

// Ranges, grouping and queries.
void setDefaultDbTopNInfo(DbTopNInfo& info);
void setDefaultDbGroupFieldInfo(DbGroupFieldInfo& info);
void setDefaultDbRangeInfo(DbRangeInfo& info);
void setDefaultDbFieldRangeNode(DbFieldRangeNode& node);
void setDefaultDbQueryModifications(DbQueryModifications& mods);
void setDefaultDbQueryOptions(DbQueryOptions& options);
void setDefaultDbRelationshipInfo(DbRelationshipInfo& info);
void setDefaultDbRelationshipValue(DbRelationshipValue& value);

}  // namespace KTIdbdll
}  // namespace KTI
