#include "list_source.h"

#include <sqlite3.h>

#include "enterprise/property_names.h"
#include "enterprise/repository_model.h"
#include "repository_reader.h"
#include "win32/text.h"

namespace standin {

namespace {

using enterprise::Property;
using enterprise::PropertyValue;

std::string utf8(std::u16string_view text) {
    return win32::toUtf8(std::u16string(text));
}

std::u16string textOf(const Property* p) {
    if (p == nullptr) return u"";
    if (const auto* t = std::get_if<std::u16string>(&p->value)) return *t;
    return u"";
}

std::int32_t numberOf(const Property* p, std::int32_t fallback) {
    if (p == nullptr) return fallback;
    if (const auto* n = std::get_if<std::int32_t>(&p->value)) return *n;
    return fallback;
}

const Property* entry(const Property* bag, std::u16string_view name) {
    return bag == nullptr ? nullptr : bag->find(name);
}

std::u16string numberText(std::size_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// The texts "1" ... n of a numbered bag.
std::vector<std::u16string> numbered(const Property* bag) {
    std::vector<std::u16string> out;
    const std::int32_t total = numberOf(entry(bag, WP_ZP_TOTAL_W), 0);
    for (std::int32_t i = 1; i <= total; ++i) out.push_back(textOf(entry(bag, numberText(i))));
    return out;
}

std::u16string trim(std::u16string_view s) {
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    return std::u16string(s);
}

// An SQL identifier in double quotes, each quote inside doubled.
std::string identifier(std::u16string_view name) {
    std::string out = "\"";
    for (char c : utf8(name)) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

bool sameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::u16string ListDefinition::attribute(std::u16string_view key) const {
    std::u16string_view rest = connectionAttributes;
    while (!rest.empty()) {
        const std::size_t semi = rest.find(u';');
        std::u16string_view pair = rest.substr(0, semi);
        rest = semi == std::u16string_view::npos ? std::u16string_view() : rest.substr(semi + 1);
        const std::size_t eq = pair.find(u'=');
        if (eq != std::u16string_view::npos && sameTextIgnoringCase(trim(pair.substr(0, eq)), key))
            return trim(pair.substr(eq + 1));
    }
    return u"";
}

std::u16string ListDefinition::serverName() const {
    std::u16string server = attribute(u"Server");
    return server.empty() ? attribute(u"Database") : server;
}

struct ListRepository::Impl {
    explicit Impl(const std::filesystem::path& file) : reader(file) {}

    std::shared_ptr<const enterprise::detail::ObjectData> object(const std::u16string& cuid) {
        enterprise::detail::Query query;
        query.form = enterprise::detail::Query::Form::ByCuid;
        query.cuids = {cuid};
        auto found = reader.run(query);
        return found.empty() ? nullptr : found.front();
    }

    WireField field(const std::u16string& cuid) {
        WireField f;
        auto o = object(cuid);
        if (!o) throw ListError("the repository lacks the field " + utf8(cuid));
        f.name = textOf(entry(&o->top, WP_ZP_NAME_W));
        f.description = textOf(entry(&o->top, WP_ZP_DESCRIPTION_W));
        const Property* meta = entry(&o->top, WP_ZP_METADATA_PROPERTIES_W);
        f.heading = textOf(entry(meta, WP_ZP_METADATA_FIELD_HEADINGTEXT_W));
        f.tableAlias = textOf(entry(meta, WP_ZP_METADATA_TABLEALIAS_W));
        std::vector<std::u16string> columns = numbered(entry(&o->top, WP_ZP_METADATA_CHILDREN_W));
        if (!columns.empty()) {
            if (auto column = object(columns.front())) {
                const Property* cmeta = entry(&column->top, WP_ZP_METADATA_PROPERTIES_W);
                f.type = numberOf(entry(cmeta, WP_ZP_METADATA_TYPE_W), f.type);
                f.length = numberOf(entry(cmeta, WP_ZP_METADATA_LENGTH_W), f.length);
            }
        }
        return f;
    }

    enterprise::detail::RepositoryReader reader;
};

ListRepository::ListRepository(const std::filesystem::path& file) {
    try {
        m_impl = std::make_unique<Impl>(file);
    } catch (const enterprise::RepositoryError& e) {
        throw ListError(e.what());
    }
}

ListRepository::~ListRepository() = default;

bool ListRepository::knowsToken(std::u16string_view token) {
    try {
        return m_impl->reader.knowsToken(token);
    } catch (const enterprise::RepositoryError& e) {
        throw ListError(e.what());
    }
}

std::optional<ListDefinition> ListRepository::find(const std::u16string& cuid) {
    try {
        auto o = m_impl->object(cuid);
        if (o && o->kind == enterprise::kKindInstance) {
            const std::u16string parent = textOf(entry(&o->top, WP_ZP_PARENT_CUID_W));
            o = parent.empty() ? nullptr : m_impl->object(parent);
        }
        if (!o || o->kind != enterprise::kKindLov) return std::nullopt;
        ListDefinition list;
        list.cuid = o->cuid;
        const Property* meta = entry(&o->top, WP_ZP_METADATA_PROPERTIES_W);
        list.connectionAttributes = textOf(entry(meta, WP_ZP_METADATA_QHCONN_ATTRIBUTES_W));
        const Property* sorts = entry(meta, WP_ZP_METADATA_LOV_FIELD_SORTS_W);
        const Property* descs = entry(&o->top, WP_ZP_METADATA_LOV_FIELD_DESC_W);
        const std::vector<std::u16string> levels =
            numbered(entry(&o->top, WP_ZP_METADATA_CHILDREN_W));
        for (std::size_t k = 0; k < levels.size(); ++k) {
            ListLevel level;
            level.field = m_impl->field(levels[k]);
            level.sortOrder = numberOf(entry(sorts, numberText(k)), 0);
            const Property* d = entry(descs, numberText(k + 1));
            for (const std::u16string& c : numbered(entry(d, WP_ZP_METADATA_CHILDREN_W)))
                level.descriptions.push_back(m_impl->field(c));
            list.levels.push_back(std::move(level));
        }
        return list;
    } catch (const enterprise::RepositoryError& e) {
        throw ListError(e.what());
    }
}

DataFile::DataFile(const std::filesystem::path& file) {
    const int rc =
        sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw ListError("cannot open the data of the server: " + std::string(sqlite3_errstr(rc)));
    }
    // A double-quoted name that is no column must fail, not read as a text.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

DataFile::~DataFile() {
    sqlite3_close_v2(m_db);
}

namespace {

class Query {
public:
    Query(sqlite3* db, const std::string& sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, nullptr) !=
            SQLITE_OK)
            throw ListError(std::string("the list's query is refused: ") + sqlite3_errmsg(db));
    }
    ~Query() { sqlite3_finalize(m_stmt); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void bind(int index, std::u16string_view text) {
        sqlite3_bind_text16(m_stmt, index, text.data(), static_cast<int>(text.size() * 2),
                            SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw ListError(std::string("reading the list failed: ") + sqlite3_errmsg(m_db));
    }
    CellValue cell(int column) {
        switch (sqlite3_column_type(m_stmt, column)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_column_int64(m_stmt, column);
                if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<std::int32_t>(v);
                return static_cast<double>(v);
            }
            case SQLITE_FLOAT:
                return sqlite3_column_double(m_stmt, column);
            case SQLITE_NULL:
                return std::monostate();
            default: {
                const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(m_stmt, column));
                const int bytes = sqlite3_column_bytes16(m_stmt, column);
                return p ? std::u16string(p, static_cast<std::size_t>(bytes) / 2) : u"";
            }
        }
    }
    int columns() const { return sqlite3_column_count(m_stmt); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace

std::vector<DeclaredParameter> DataFile::parameters() {
    Query exists(m_db,
                 "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'ovlov_parameters'");
    if (!exists.step()) return {};
    Query q(m_db, "SELECT name, description, column_name FROM ovlov_parameters ORDER BY rowid");
    std::vector<DeclaredParameter> out;
    auto text = [](const CellValue& v) {
        const auto* s = std::get_if<std::u16string>(&v);
        return s ? *s : std::u16string();
    };
    while (q.step()) out.push_back({text(q.cell(0)), text(q.cell(1)), text(q.cell(2))});
    return out;
}

std::vector<Row> DataFile::distinctValues(const std::u16string& table,
                                          const std::vector<std::u16string>& columns,
                                          const std::vector<Filter>& filters,
                                          std::int32_t sortOrder, std::size_t limit) {
    if (columns.empty()) throw ListError("no field was requested");
    std::string sql = "SELECT DISTINCT ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + identifier(columns[i]);
    sql += " FROM " + identifier(table);
    for (std::size_t i = 0; i < filters.size(); ++i)
        sql += (i ? " AND " : " WHERE ") + identifier(filters[i].first) + " = ?" +
               std::to_string(i + 1);
    if (sortOrder == 1 || sortOrder == 2)
        sql += " ORDER BY " + identifier(columns.front()) + (sortOrder == 1 ? " ASC" : " DESC");
    if (limit > 0) sql += " LIMIT ?" + std::to_string(filters.size() + 1);
    Query q(m_db, sql);
    for (std::size_t i = 0; i < filters.size(); ++i)
        q.bind(static_cast<int>(i + 1), filters[i].second);
    if (limit > 0) q.bind(static_cast<int>(filters.size() + 1), static_cast<std::int64_t>(limit));
    std::vector<Row> rows;
    while (q.step()) {
        Row row;
        for (int c = 0; c < q.columns(); ++c) row.push_back(q.cell(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace standin
