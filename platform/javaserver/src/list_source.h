// Where the real lists come from: the list definitions in the repository store, and the
// SQLite data files of the servers. Both are opened read-only; every text that reaches SQL is
// bound or quoted as an identifier. Failures throw ListError with a message for the client.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wire_objects.h"

struct sqlite3;

namespace standin {

class ListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ASCII letters compared without regard to case, as names of aliases and servers are.
bool sameTextIgnoringCase(std::u16string_view a, std::u16string_view b);

struct ListLevel {
    WireField field;
    std::int32_t sortOrder = 0;  // 0 none, 1 ascending, 2 descending
    std::vector<WireField> descriptions;
};

struct ListDefinition {
    std::u16string cuid;
    std::u16string connectionAttributes;
    std::vector<ListLevel> levels;

    // The server that the connection names: its "Server=" attribute, else "Database=".
    std::u16string serverName() const;
    // The value of one "key=value;" attribute (key ignoring case), empty when absent.
    std::u16string attribute(std::u16string_view key) const;
};

class ListRepository {
public:
    explicit ListRepository(const std::filesystem::path& file);
    ~ListRepository();

    bool knowsToken(std::u16string_view token);
    // The list of that CUID, or the list whose instance it is; none when neither.
    std::optional<ListDefinition> find(const std::u16string& cuid);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

struct DeclaredParameter {
    std::u16string name;
    std::u16string description;
    std::u16string column;  // the column that the value filters; empty: none
};

// A column and the value it must hold.
using Filter = std::pair<std::u16string, std::u16string>;

class DataFile {
public:
    explicit DataFile(const std::filesystem::path& file);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // The rows of table "ovlov_parameters" (name, description, column_name), when it exists.
    std::vector<DeclaredParameter> parameters();
    // The distinct rows of these columns of the table that pass every filter, sorted by the
    // first column as sortOrder says, at most limit of them (0: all).
    std::vector<Row> distinctValues(const std::u16string& table,
                                    const std::vector<std::u16string>& columns,
                                    const std::vector<Filter>& filters, std::int32_t sortOrder,
                                    std::size_t limit);

private:
    ::sqlite3* m_db = nullptr;
};

}  // namespace standin
