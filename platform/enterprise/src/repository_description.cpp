#include "enterprise/repository_description.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "enterprise/lov_builder.h"
#include "win32/text.h"

namespace enterprise {

namespace {

struct InstanceSpec {
    std::u16string cuid;
    std::u16string parent;
    std::int32_t status = 1;
    std::u16string ended;
    std::optional<std::u16string> file;
    std::optional<StoredResult> result;
};

// "a | b | c": the texts between the bars, each trimmed.
std::vector<std::string_view> barSeparated(std::string_view text);

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> barSeparated(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t bar = text.find('|');
        parts.push_back(trim(text.substr(0, bar)));
        if (bar == std::string_view::npos) return parts;
        text.remove_prefix(bar + 1);
    }
}

class Parser {
public:
    Parser(std::string_view source) : m_source(source) {}

    void line(std::size_t number, std::string_view text) {
        m_line = number;
        text = trim(text);
        if (text.empty() || text.front() == '#') return;
        const std::size_t split = text.find_first_of(" \t");
        const std::string_view key = text.substr(0, split);
        const std::string_view value =
            split == std::string_view::npos ? std::string_view() : trim(text.substr(split));
        handle(key, value);
    }

    void finish() {
        if (m_lovs.empty() && m_instances.empty() && m_tokens.empty())
            throw RepositoryError(std::string(m_source) + ": the description names nothing");
    }

    void store(RepositoryWriter& writer) const {
        for (const std::u16string& t : m_tokens) writer.addLogonToken(t);
        for (const LovSpec& lov : m_lovs) writer.addObjects(buildLovObjects(lov));
        for (const InstanceSpec& i : m_instances) {
            RepositoryObject object =
                buildInstanceObject(i.cuid, i.parent, i.status, i.ended, i.file);
            object.storedResult = i.result;
            writer.addObject(object);
        }
    }

private:
    [[noreturn]] void fail(const std::string& message) const {
        throw RepositoryError(std::string(m_source) + ":" + std::to_string(m_line) + ": " +
                              message);
    }

    std::u16string text(std::string_view value) const { return win32::fromUtf8(value); }

    std::u16string required(std::string_view key, std::string_view value) const {
        if (value.empty()) fail(std::string(key) + " needs a value");
        return text(value);
    }

    std::int32_t integer(std::string_view key, std::string_view value) const {
        std::int32_t n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size())
            fail(std::string(key) + " needs an integer");
        return n;
    }

    LovSpec& lov() { return m_lovs.back(); }
    LovLevelSpec& level() { return lov().levels.back(); }
    LovFieldSpec& field() {
        return m_inDescription ? level().descriptionFields.back() : level().field;
    }

    void handle(std::string_view key, std::string_view value) {
        if (key == "token") {
            // The value is a secret: no message repeats it.
            if (value.empty()) fail("token needs a value");
            m_tokens.push_back(text(value));
            return;
        }
        if (key == "lov") {
            m_lovs.push_back(LovSpec{});
            lov().cuid = required(key, value);
            m_context = Context::Lov;
            m_inDescription = false;
            return;
        }
        if (key == "instance") {
            m_instances.push_back(InstanceSpec{});
            m_instances.back().cuid = required(key, value);
            m_context = Context::Instance;
            return;
        }
        if (key == "level") {
            if (m_context != Context::Lov && m_context != Context::Level)
                fail("level outside a lov");
            lov().levels.push_back(LovLevelSpec{});
            level().field.cuid = required(key, value);
            m_context = Context::Level;
            m_inDescription = false;
            return;
        }
        if (key == "describe") {
            if (m_context != Context::Level) fail("describe outside a level");
            level().descriptionFields.push_back(LovFieldSpec{});
            m_inDescription = true;
            field().cuid = required(key, value);
            return;
        }
        if (m_context == Context::Instance) {
            instanceKey(key, value);
            return;
        }
        if (m_context == Context::Level && fieldKey(key, value)) return;
        if (m_context == Context::Level && key == "sort") {
            const std::int32_t order = integer(key, value);
            if (order < 0 || order > 2) fail("sort must be 0, 1 or 2");
            level().sortOrder = order;
            return;
        }
        if (m_context != Context::None && lovKey(key, value)) return;
        fail("unexpected keyword " + std::string(key));
    }

    bool fieldKey(std::string_view key, std::string_view value) {
        LovFieldSpec& f = field();
        if (key == "name")
            f.name = text(value);
        else if (key == "description")
            f.description = text(value);
        else if (key == "heading")
            f.headingText = text(value);
        else if (key == "table")
            f.tableAlias = text(value);
        else if (key == "type")
            f.type = integer(key, value);
        else if (key == "length")
            f.length = integer(key, value);
        else if (key == "sum-operation")
            f.sumOperation = integer(key, value);
        else if (key == "column")
            f.columnCuid = required(key, value);
        else
            return false;
        return true;
    }

    bool lovKey(std::string_view key, std::string_view value) {
        LovSpec& l = lov();
        if (key == "name")
            l.name = text(value);
        else if (key == "description")
            l.description = text(value);
        else if (key == "connection-kind")
            l.connectionKind = integer(key, value);
        else if (key == "connection-attributes")
            l.connectionAttributes = text(value);
        else if (key == "file")
            l.fileName = required(key, value);
        else if (key == "descendant")
            l.extraDescendants.push_back(required(key, value));
        else
            return false;
        return true;
    }

    void instanceKey(std::string_view key, std::string_view value) {
        InstanceSpec& i = m_instances.back();
        if (key == "parent")
            i.parent = required(key, value);
        else if (key == "status")
            i.status = integer(key, value);
        else if (key == "ended")
            i.ended = required(key, value);
        else if (key == "file")
            i.file = required(key, value);
        else if (key == "result") {
            if (i.result) fail("an instance has one stored result");
            i.result.emplace();
            required(key, value);
            for (std::string_view field : barSeparated(value)) {
                if (field.empty()) fail("a field of a stored result needs a name");
                i.result->fields.push_back(win32::fromUtf8(field));
            }
        } else if (key == "row") {
            if (!i.result) fail("a row needs the stored result's fields (\"result\") first");
            std::vector<std::u16string> row;
            for (std::string_view v : barSeparated(value)) row.push_back(win32::fromUtf8(v));
            if (row.size() != i.result->fields.size())
                fail("a row needs one value for each field of the stored result");
            i.result->rows.push_back(std::move(row));
        } else
            fail("unexpected keyword " + std::string(key) + " in an instance");
    }

    enum class Context { None, Lov, Level, Instance };

    std::string_view m_source;
    std::size_t m_line = 0;
    Context m_context = Context::None;
    bool m_inDescription = false;
    std::vector<std::u16string> m_tokens;
    std::vector<LovSpec> m_lovs;
    std::vector<InstanceSpec> m_instances;
};

}  // namespace

void loadDescription(RepositoryWriter& writer, std::string_view text, std::string_view source) {
    Parser parser(source);
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        parser.line(++number, text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    parser.finish();
    writer.begin();
    try {
        parser.store(writer);
    } catch (...) {
        writer.rollback();
        throw;
    }
    writer.commit();
}

void loadDescriptionFile(RepositoryWriter& writer, const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw RepositoryError("cannot read " + file.string() + ": " + std::strerror(errno));
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n > 0) {
            content.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int error = n < 0 ? errno : 0;
        ::close(fd);
        if (error != 0)
            throw RepositoryError("cannot read " + file.string() + ": " + std::strerror(error));
        break;
    }
    loadDescription(writer, content, file.string());
}

}  // namespace enterprise
