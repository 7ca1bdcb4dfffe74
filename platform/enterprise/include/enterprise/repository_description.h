// Loads a text description of logon tokens, lists of values and instances into a
// repository. UTF-8 text, one entry a line: a keyword, blanks, and a value that runs to the
// end of the line (leading and trailing blanks dropped). Blank lines and lines starting with
// '#' are skipped; indentation means nothing.
//
//   token <text>                  a logon token the repository knows
//   lov <cuid>                    starts a list of values; then, for it:
//     name, description <text>      (before its first level)
//     connection-kind <integer>     default 3
//     connection-attributes <text>
//     file <name>                   its first stored file
//     descendant <cuid>             a further entry of its descendants bag
//   level <cuid>                  starts a level of the current list, with its field <cuid>:
//     sort <0|1|2>                  the level's sort order
//   describe <cuid>               starts a description field of the current level
//   (for the field of a level or a description field:)
//     name, description, heading, table <text>
//     type, length, sum-operation <integer>
//     column <cuid>                 the CUID of its column object
//   instance <cuid>               starts an instance; then parent <cuid>, status <integer>,
//                                 ended <ISO 8601 time>, file <name>, and its stored
//                                 result: result <field> | <field> ..., then one
//                                 row <value> | <value> ... a row
//
// A keyword applies to the innermost open entry that takes it: after "describe", "sort"
// still sets the level and "file" the list.
#pragma once

#include <filesystem>
#include <string_view>

#include "enterprise/repository_writer.h"

namespace enterprise {

// Adds everything the description names, in one transaction. A bad line throws
// RepositoryError naming the source and the line; then nothing is added.
void loadDescription(RepositoryWriter& writer, std::string_view text, std::string_view source);
void loadDescriptionFile(RepositoryWriter& writer, const std::filesystem::path& file);

}  // namespace enterprise
