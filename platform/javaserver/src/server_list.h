// The stand-in's server list: the settings of its real-list mode, named by
// JAVASERVER_STANDIN_SERVERS. UTF-8 text, one entry a line; blank lines and lines starting
// with '#' are skipped; values hold no blanks.
//   repository <path>       the repository database (default: the enterprise setting)
//   rowset-size <n>         records in one rowset (default 100, at least 1)
//   batch-size <n>          records in one batch of a rowset (default 0: one batch)
//   server <name> file=<path> [user=<name> password-sha256=<hex>]
//                           a server that a list's connection names ("Server=" of its
//                           connection attributes, else "Database="), the SQLite file that
//                           holds its tables, and the logon it requires: the user name and
//                           the SHA-256 digest (64 hexadecimal digits) of the password's
//                           UTF-8 bytes. Without user= no logon is required.
// Relative paths are taken from the list's folder. Server names are compared ignoring case.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct ServerEntry {
    std::string name;
    std::filesystem::path file;
    std::optional<std::string> user;
    std::string passwordSha256;  // lower-case hex
};

struct ServerList {
    std::optional<std::filesystem::path> repository;
    std::size_t rowsetSize = 100;
    std::size_t batchSize = 0;
    std::vector<ServerEntry> servers;

    // False with a message naming the line.
    static bool parse(std::string_view text, const std::filesystem::path& folder, ServerList& list,
                      std::string& error);
    static bool load(const std::filesystem::path& file, ServerList& list, std::string& error);

    const ServerEntry* find(std::string_view name) const;
};

}  // namespace standin
