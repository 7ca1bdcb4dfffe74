/*
 * Turns the text of a server list into a ServerList and looks servers up in it. load reads the
 * whole file and gives parse the text with the file's folder, against which relative paths are
 * resolved. parse works line by line and stops at the first bad one; what earlier lines set stays
 * in the list, so a caller must test the result before using it. parse refuses repeated servers
 * through find, so both use the same comparison of names.
 */
#include "server_list.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace standin {

namespace {

// Folds case byte by byte, so in the default C locale only ASCII letters match across case. The
// casts are needed because tolower is undefined for negative char values, which UTF-8 bytes can
// be.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The whole text must be digits: "12x" stops at the x and is refused, as are a sign and a number
// too large for size_t.
bool parseCount(const std::string& text, std::size_t& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool isDigest(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

bool ServerList::parse(std::string_view text, const std::filesystem::path& folder, ServerList& list,
                       std::string& error) {
    // Clears what a reused list held before, so no old server or setting survives.
    list = ServerList();
    std::istringstream in{std::string(text)};
    std::string line;
    // The count goes up in the loop header, so lines skipped by continue are numbered too and
    // messages match the file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        auto fail = [&](const std::string& why) {
            error = "server list line " + std::to_string(number) + ": " + why;
            return false;
        };
        // The test for no tokens has to come first, since tokens[0] does not exist on a blank
        // line.
        if (tokens.empty() || tokens[0][0] == '#') continue;
        const std::string& keyword = tokens[0];
        auto path = [&](const std::string& value) {
            std::filesystem::path p(value);
            return p.is_absolute() ? p : folder / p;
        };
        if (keyword == "repository" || keyword == "rowset-size" || keyword == "batch-size") {
            if (tokens.size() != 2) return fail(keyword + " takes one value");
            if (keyword == "repository") {
                list.repository = path(tokens[1]);
            } else {
                std::size_t n = 0;
                // batch-size 0 is allowed and means one batch; a rowset of 0 records is not.
                if (!parseCount(tokens[1], n) || (keyword == "rowset-size" && n == 0))
                    return fail("not a count: " + tokens[1]);
                (keyword == "rowset-size" ? list.rowsetSize : list.batchSize) = n;
            }
        } else if (keyword == "server") {
            if (tokens.size() < 2) return fail("a server needs a name");
            ServerEntry entry;
            entry.name = tokens[1];
            for (std::size_t i = 2; i < tokens.size(); ++i) {
                // Splits at the first '=', so a value may itself contain one.
                const std::size_t eq = tokens[i].find('=');
                if (eq == std::string::npos) return fail("not key=value: " + tokens[i]);
                const std::string key = tokens[i].substr(0, eq);
                const std::string value = tokens[i].substr(eq + 1);
                if (key == "file") {
                    entry.file = path(value);
                } else if (key == "user") {
                    entry.user = value;
                } else if (key == "password-sha256") {
                    if (!isDigest(value)) return fail("password-sha256 takes 64 hex digits");
                    entry.passwordSha256 = value;
                    for (char& c : entry.passwordSha256)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                } else {
                    return fail("unknown key " + key);
                }
            }
            if (entry.file.empty()) return fail("server " + entry.name + " names no file");
            // True when just one of the two was given: user= alone compares true with false and
            // fails.
            if (entry.user.has_value() != !entry.passwordSha256.empty())
                return fail("user= and password-sha256= go together");
            if (list.find(entry.name)) return fail("server " + entry.name + " named twice");
            list.servers.push_back(std::move(entry));
        } else {
            return fail("unknown keyword " + keyword);
        }
    }
    return true;
}

bool ServerList::load(const std::filesystem::path& file, ServerList& list, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the server list " + file.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // For a bare file name parent_path is empty, so relative paths stay relative to the working
    // directory.
    return parse(text.str(), file.parent_path(), list, error);
}

// The pointer leads into servers and is invalid once that vector grows or goes away.
const ServerEntry* ServerList::find(std::string_view name) const {
    for (const ServerEntry& s : servers)
        if (sameName(s.name, name)) return &s;
    return nullptr;
}

}  // namespace standin
