/*
 * Builds the byte patterns in which a secret may appear and searches whole files for them.
 * patternsOf turns one text into patterns, each tied to a view; searchBuffer derives the same
 * views from a buffer with viewOf, so pattern and data are normalised alike, and originalOffset
 * leads a match back to its place in the file. sweepPaths gathers the files, sets the exempt ones
 * aside and adds the file name to what searchBuffer finds. A change to how a view normalises bytes
 * has to be made in viewOf, originalOffset and patternsOf together.
 */
#include "sweep.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "sentinel.h"

namespace sweep {

namespace {

// Works on ASCII alone, whatever the locale, and maps one byte to one byte, so offsets in the
// folded view equal offsets in the file.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Takes the standard and the URL-safe alphabet. The padding sign '=' is left out, so viewOf drops
// it just like line breaks.
bool isBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '-' || c == '_';
}

// The text's characters as code units of `width` bytes, little- or big-endian.
std::string units(const std::string& text, int width, bool bigEndian) {
    std::string out;
    for (char c : text) {
        std::string unit(static_cast<std::size_t>(width), '\0');
        // The character goes into the low byte and the rest stay zero, which is right for ASCII
        // text: 'a' at width 2 gives 61 00 little-endian and 00 61 big-endian.
        unit[bigEndian ? unit.size() - 1 : 0] = c;
        out += unit;
    }
    return out;
}

std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Encodes full groups of three bytes and drops a rest of one or two, because the characters
    // for such a rest would depend on the bytes that follow the secret in the stream. "abc" gives
    // "YWJj", and so does "abcd".
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(v >> shift) & 63];
    }
    return out;
}

std::string hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// One view of a buffer: its bytes as the view sees them, and which bytes it keeps.
std::string viewOf(const std::string& data, Pattern::View view) {
    std::string out;
    // Just a first guess at the size; the string grows if the filtered views keep more than a
    // quarter.
    out.reserve(view == Pattern::View::Folded ? data.size() : data.size() / 4);
    for (char c : data) {
        switch (view) {
            case Pattern::View::Folded:
                out += lower(c);
                break;
            case Pattern::View::Base64:
                if (isBase64(c)) out += c == '-' ? '+' : c == '_' ? '/' : c;
                break;
            case Pattern::View::Hex:
                if (isHexDigit(c)) out += lower(c);
                break;
        }
    }
    return out;
}

// The offset in the buffer of the byte a view shows at `index`.
std::uint64_t originalOffset(const std::string& data, Pattern::View view, std::size_t index) {
    if (view == Pattern::View::Folded) return index;
    // The filtered views drop bytes, so the kept ones are counted again from the start. In "x: 4A
    // 6b" the hex view is "4a6b", and its index 2 is the '6' at offset 6.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const bool keeps = view == Pattern::View::Base64 ? isBase64(data[i]) : isHexDigit(data[i]);
        // The count goes up for kept bytes alone, and is compared before it is raised, so index 0
        // means the first kept byte.
        if (keeps && kept++ == index) return i;
    }
    return data.size();
}

}  // namespace

std::vector<Pattern> patternsOf(const std::string& secret, const std::string& text) {
    using View = Pattern::View;
    // viewOf lower-cases the data of the folded view, so a pattern with a capital letter in it
    // could never match there.
    std::string folded;
    std::transform(text.begin(), text.end(), std::back_inserter(folded), lower);
    std::vector<Pattern> out{
        {secret, "UTF-8", View::Folded, folded},
        {secret, "UTF-16LE", View::Folded, units(folded, 2, false)},
        {secret, "UTF-16BE", View::Folded, units(folded, 2, true)},
        {secret, "UTF-32LE", View::Folded, units(folded, 4, false)},
        {secret, "UTF-32BE", View::Folded, units(folded, 4, true)},
    };
    // These use the text as given, since letter case changes the encoded bytes. They therefore
    // find the secret in its own spelling, not in other letter cases.
    const std::pair<const char*, std::string> encodings[] = {
        {"UTF-8", text}, {"UTF-16LE", units(text, 2, false)}, {"UTF-16BE", units(text, 2, true)}};
    for (const auto& [name, bytes] : encodings) {
        // Wherever the secret starts in an encoded stream, the groups of three bytes from its
        // first, second or third byte on encode to the same characters.
        for (std::size_t skip = 0; skip < 3; ++skip)
            out.push_back({secret, std::string("base64 of ") + name, View::Base64,
                           base64(bytes.substr(skip))});
        // Hex needs no shifted variants, as a byte is two digits wherever it stands. One text thus
        // yields 5 + 3 * (3 + 1) = 17 patterns.
        out.push_back({secret, std::string("hex of ") + name, View::Hex, hex(bytes)});
    }
    return out;
}

std::vector<Pattern> sentinelPatterns() {
    std::vector<Pattern> out;
    // The first of each pair is a label that travels through Pattern into Hit, so that a report
    // can name the secret without containing it.
    for (const auto& [what, text] :
         {std::pair{"the logon token", testsupport::kSentinelToken},
          std::pair{"the password", testsupport::kSentinelPassword},
          std::pair{"the other logon token", testsupport::kSentinelOtherToken},
          std::pair{"the other password", testsupport::kSentinelOtherPassword}}) {
        for (Pattern& p : patternsOf(what, text)) out.push_back(std::move(p));
    }
    return out;
}

bool isSecretInput(const std::filesystem::path& file, const std::string& exemptSuffix) {
    const std::string name = file.filename().string();
    // The name has to be longer than the suffix: "token.secret" is exempt, a file called just
    // ".secret" is swept. An empty suffix exempts nothing.
    return !exemptSuffix.empty() && name.size() > exemptSuffix.size() &&
           name.compare(name.size() - exemptSuffix.size(), exemptSuffix.size(), exemptSuffix) == 0;
}

std::vector<Hit> searchBuffer(const std::string& data, const std::vector<Pattern>& patterns) {
    std::vector<Hit> hits;
    for (Pattern::View view : {Pattern::View::Folded, Pattern::View::Base64, Pattern::View::Hex}) {
        const std::string seen = viewOf(data, view);
        for (const Pattern& pattern : patterns) {
            // An empty pattern would match at every position. base64 returns one when fewer than
            // three bytes are left, as for a four-letter text with two skipped.
            if (pattern.view != view || pattern.bytes.empty()) continue;
            const std::boyer_moore_horspool_searcher searcher(pattern.bytes.begin(),
                                                              pattern.bytes.end());
            for (auto at = seen.begin();;) {
                const auto found = std::search(at, seen.end(), searcher);
                if (found == seen.end()) break;
                const auto index = static_cast<std::size_t>(found - seen.begin());
                // The file stays empty here, because a buffer has no name; sweepPaths fills it in.
                hits.push_back(
                    {{}, originalOffset(data, view, index), pattern.secret, pattern.form});
                // Going on one byte after the start of the match, not after its end, also finds
                // overlapping matches: "aa" in "aaa" hits at 0 and 1.
                at = found + 1;
            }
        }
    }
    return hits;
}

Result sweepPaths(const std::vector<std::filesystem::path>& paths,
                  const std::vector<Pattern>& patterns, const std::string& exemptSuffix) {
    namespace fs = std::filesystem;
    Result result;
    std::vector<fs::path> files;
    for (const fs::path& path : paths) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (fs::is_regular_file(status)) {
            files.push_back(path);
        } else if (fs::is_directory(status)) {
            for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end;
                 it.increment(ec)) {
                if (it->is_regular_file(ec) && !it->is_symlink(ec)) files.push_back(it->path());
            }
        }
        // When an error ends the walk of a folder, the folder is reported, yet the files gathered
        // before the error are still swept.
        if (ec || !fs::exists(status)) result.unreadable.push_back(path);
    }
    // Directory order is unspecified, so sorting keeps the report stable. Duplicates stay: a file
    // reached through two of the paths is read and counted twice.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        if (isSecretInput(file, exemptSuffix)) {
            result.exempt.push_back(file);
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in.is_open()) {
            result.unreadable.push_back(file);
            continue;
        }
        std::ostringstream content;
        // The file is read whole, so no match can be cut at a block border. An empty file inserts
        // nothing and leaves an empty string, which counts as a swept file of 0 bytes.
        content << in.rdbuf();
        const std::string data = content.str();
        ++result.files;
        result.bytes += data.size();
        for (Hit& hit : searchBuffer(data, patterns)) {
            hit.file = file;
            result.hits.push_back(std::move(hit));
        }
    }
    return result;
}

}  // namespace sweep
