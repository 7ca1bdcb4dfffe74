// ovstandin-data: makes a SQLite data file for the stand-in's servers from SQL texts.
//   ovstandin-data <database> <sql file>...
// The file is made anew (an existing one is replaced); the texts run in one transaction.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ovstandin-data <database> <sql file>...\n");
        return 2;
    }
    const std::filesystem::path database = argv[1];
    const std::filesystem::path temporary = database.string() + ".new";
    std::filesystem::remove(temporary);
    sqlite3* db = nullptr;
    if (sqlite3_open(temporary.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s: %s\n", temporary.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    std::string sql = "BEGIN;\n";
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i]);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            sqlite3_close(db);
            std::filesystem::remove(temporary);
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        sql += text.str() + "\n";
    }
    sql += "COMMIT;\n";
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) std::fprintf(stderr, "the SQL failed: %s\n", message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        std::filesystem::remove(temporary);
        return 1;
    }
    std::filesystem::rename(temporary, database);
    return 0;
}
