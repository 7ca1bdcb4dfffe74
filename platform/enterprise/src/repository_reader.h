// Reads a repository database, opened read-only: whether it knows a logon token, and the
// objects that a query selects.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "enterprise/repository_model.h"
#include "query_parser.h"
#include "sqlite_db.h"

namespace enterprise::detail {

// An object as a query returns it: its own bag holds its columns, then its stored
// properties (only the selected entries when the query names them).
struct ObjectData {
    std::u16string cuid;
    std::u16string kind;
    Property top{u"", {}, true, {}};
};
using ObjectList = std::vector<std::shared_ptr<const ObjectData>>;

class RepositoryReader {
public:
    explicit RepositoryReader(const std::filesystem::path& file);

    bool knowsToken(std::u16string_view token);
    ObjectList run(const Query& query);
    // The stored result of the object with that CUID; none when it has none (or no such
    // object exists).
    std::optional<StoredResult> storedResult(std::u16string_view cuid);
    bool hasObject(std::u16string_view cuid);

private:
    struct Row {
        std::int64_t id = 0;
        std::shared_ptr<ObjectData> object;
        std::optional<std::u16string> endTime;
    };
    void readRows(Statement& s, std::vector<Row>& rows, const Query& query);
    void readProperties(Row& row, const Query& query);

    Database m_db;
};

}  // namespace enterprise::detail
