#include "schema.h"

#include <string>

namespace enterprise::detail {

namespace {

constexpr const char* kSchemaSql = R"sql(
CREATE TABLE logon_tokens (
    digest TEXT PRIMARY KEY NOT NULL
);
CREATE TABLE objects (
    id INTEGER PRIMARY KEY,
    cuid TEXT NOT NULL UNIQUE,
    kind TEXT NOT NULL,
    name TEXT,
    parent_cuid TEXT,
    is_instance INTEGER NOT NULL DEFAULT 0 CHECK (is_instance IN (0, 1)),
    schedule_status INTEGER,
    end_time TEXT
);
CREATE INDEX objects_by_parent ON objects (parent_cuid, is_instance, end_time);
CREATE TABLE properties (
    id INTEGER PRIMARY KEY,
    object_id INTEGER NOT NULL REFERENCES objects (id) ON DELETE CASCADE,
    bag_id INTEGER REFERENCES properties (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    value_type TEXT NOT NULL CHECK (value_type IN ('empty', 'text', 'long', 'bool', 'double')),
    value,
    is_bag INTEGER NOT NULL DEFAULT 0 CHECK (is_bag IN (0, 1))
);
CREATE INDEX properties_by_object ON properties (object_id, bag_id, position);
CREATE TABLE result_fields (
    object_id INTEGER NOT NULL REFERENCES objects (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (object_id, position)
);
CREATE TABLE result_values (
    object_id INTEGER NOT NULL REFERENCES objects (id) ON DELETE CASCADE,
    row INTEGER NOT NULL,
    position INTEGER NOT NULL,
    value TEXT,
    PRIMARY KEY (object_id, row, position)
);
PRAGMA user_version = 2;
)sql";

int userVersion(Database& db) {
    Statement s(db, "PRAGMA user_version");
    return s.step() ? static_cast<int>(s.columnInt(0)) : 0;
}

}  // namespace

void createSchema(Database& db) {
    static_assert(kSchemaVersion == 2, "kSchemaSql sets user_version");
    db.exec(kSchemaSql);
}

void checkSchema(Database& db) {
    const int version = userVersion(db);
    if (version != kSchemaVersion)
        throw RepositoryError("the file is not a repository database of schema version " +
                              std::to_string(kSchemaVersion) + " (it has version " +
                              std::to_string(version) + ")");
}

}  // namespace enterprise::detail
