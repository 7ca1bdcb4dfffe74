// A small owning wrapper over SQLite: a connection and its prepared statements, with text
// bound and read as UTF-16. Every failure throws RepositoryError with SQLite's message.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "enterprise/repository_model.h"

namespace enterprise::detail {

class Statement;

class Database {
public:
    enum class Mode { ReadOnly, ReadWriteCreate };
    Database(const std::filesystem::path& file, Mode mode);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs statements without parameters or results (schema, transactions).
    void exec(const char* sql);
    sqlite3* handle() const { return m_db; }
    [[noreturn]] void fail(const char* what) const;

private:
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1.
    void bindText(int index, std::u16string_view text);
    void bindInt(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindNull(int index);
    // True while a row is there.
    bool step();
    void reset();

    bool isNull(int column) const;
    std::int64_t columnInt(int column) const;
    double columnDouble(int column) const;
    std::u16string columnText(int column) const;
    std::optional<std::u16string> columnOptionalText(int column) const;

private:
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace enterprise::detail
