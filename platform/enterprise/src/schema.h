// The repository's tables.
//
//   logon_tokens(digest)        SHA-256 of each known token's UTF-8 bytes, lower-case hex
//   objects(id, cuid, kind, name, parent_cuid, is_instance, schedule_status, end_time)
//   properties(id, object_id, bag_id, position, name, value_type, value, is_bag)
//       bag_id: the property whose nested bag holds this one; NULL: the object's own bag.
//       position orders a bag's entries; value_type is 'empty', 'text', 'long', 'bool' or
//       'double'; is_bag marks a property that has a nested bag (maybe empty).
//   result_fields(object_id, position, name)
//   result_values(object_id, row, position, value)
//       the stored result of a scheduled run: its fields in order from position 1, and each
//       row's value of each field (rows from 1; NULL: no value).
//
// PRAGMA user_version holds kSchemaVersion.
#pragma once

#include "sqlite_db.h"

namespace enterprise::detail {

inline constexpr int kSchemaVersion = 2;

// Creates the tables in an empty database.
void createSchema(Database& db);
// Fails unless the database holds this schema.
void checkSchema(Database& db);

}  // namespace enterprise::detail
