// The secret sweep: searches files for the forms in which a secret could have been written
// (its text in any letter case as UTF-8, UTF-16 and UTF-32 in either byte order; its UTF-8
// and UTF-16 bytes as base64, at any alignment and through line breaks, and as hex digits,
// with or without separators).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sweep {

// One form of one secret: the bytes to look for in one view of a file.
struct Pattern {
    enum class View {
        Folded,  // the file's bytes, ASCII letters lower-cased
        Base64,  // only the base64 characters of the file, URL-safe ones as standard ones
        Hex,     // only the hex digits of the file, lower-cased
    };
    std::string secret;  // what it is ("the logon token"), never the secret itself
    std::string form;    // how it is written ("UTF-16LE", "base64 of UTF-8"...)
    View view;
    std::string bytes;
};

// The forms of a secret given as ASCII text (the sentinels are: letters, digits, '-').
std::vector<Pattern> patternsOf(const std::string& secret, const std::string& text);

// The forms of the suite's sentinel secrets (tests/support/sentinel.h).
std::vector<Pattern> sentinelPatterns();

struct Hit {
    std::filesystem::path file;
    std::uint64_t offset;  // of the first byte of the form in the file
    std::string secret;
    std::string form;
};

struct Result {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::vector<std::filesystem::path> exempt;  // secret inputs, passed over
    std::vector<std::filesystem::path> unreadable;
    std::vector<Hit> hits;
};

// True for a file that holds a secret on purpose: its name ends with `exemptSuffix`.
bool isSecretInput(const std::filesystem::path& file, const std::string& exemptSuffix);

// Every hit of one buffer, offsets into it.
std::vector<Hit> searchBuffer(const std::string& data, const std::vector<Pattern>& patterns);

// Sweeps the files (and every regular file under the folders, links not followed) given.
Result sweepPaths(const std::vector<std::filesystem::path>& paths,
                  const std::vector<Pattern>& patterns, const std::string& exemptSuffix);

}  // namespace sweep
