#include "repository_reader.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "enterprise/property_names.h"
#include "schema.h"
#include "sha256.h"

namespace enterprise::detail {

namespace {

// Parameters of one statement for the CUID list form; longer lists take several.
constexpr std::size_t kCuidsPerStatement = 500;
// Bags nest a few levels deep; a deeper nesting means a damaged file.
constexpr int kMaxBagDepth = 64;

constexpr const char* kObjectColumns =
    "SELECT id, cuid, kind, name, parent_cuid, is_instance, schedule_status, end_time "
    "FROM objects WHERE ";

const char* orderClause(Query::Order order) {
    switch (order) {
        case Query::Order::EndTimeAscending:
            return " ORDER BY end_time ASC, id ASC";
        case Query::Order::EndTimeDescending:
            return " ORDER BY end_time DESC, id DESC";
        case Query::Order::ById:
            break;
    }
    return " ORDER BY id";
}

bool selected(const Query& q, std::u16string_view name) {
    if (q.columns.empty()) return true;
    return std::any_of(q.columns.begin(), q.columns.end(),
                       [&](const std::u16string& c) { return sameName(c, name); });
}

PropertyValue readValue(const Statement& s, const std::u16string& type, int column) {
    if (type == u"text") return s.columnText(column);
    if (type == u"long") return static_cast<std::int32_t>(s.columnInt(column));
    if (type == u"bool") return s.columnInt(column) != 0;
    if (type == u"double") return s.columnDouble(column);
    return std::monostate{};
}

}  // namespace

RepositoryReader::RepositoryReader(const std::filesystem::path& file)
    : m_db(file, Database::Mode::ReadOnly) {
    checkSchema(m_db);
}

bool RepositoryReader::knowsToken(std::u16string_view token) {
    if (token.empty()) return false;
    Statement s(m_db, "SELECT 1 FROM logon_tokens WHERE digest = ?1");
    s.bindText(1, tokenDigest(token));
    return s.step();
}

void RepositoryReader::readRows(Statement& s, std::vector<Row>& rows, const Query& query) {
    while (s.step()) {
        Row row;
        row.id = s.columnInt(0);
        auto object = std::make_shared<ObjectData>();
        object->cuid = s.columnText(1);
        object->kind = s.columnText(2);
        Property& top = object->top;
        const auto column = [&](const char16_t* name, PropertyValue value) {
            if (selected(query, name)) top.add(name, std::move(value));
        };
        column(WP_ZP_CUID_W, object->cuid);
        column(WP_ZP_KIND_W, object->kind);
        if (!s.isNull(3)) column(WP_ZP_NAME_W, s.columnText(3));
        if (!s.isNull(4)) column(WP_ZP_PARENT_CUID_W, s.columnText(4));
        column(WP_ZP_INSTANCE_OBJECT_W, static_cast<std::int32_t>(s.columnInt(5)));
        if (!s.isNull(6))
            column(WP_ZP_SCHEDULE_STATUS_W, static_cast<std::int32_t>(s.columnInt(6)));
        row.endTime = s.columnOptionalText(7);
        if (row.endTime) column(WP_ZP_ENDTIME_W, *row.endTime);
        row.object = std::move(object);
        rows.push_back(std::move(row));
    }
}

void RepositoryReader::readProperties(Row& row, const Query& query) {
    Statement s(m_db,
                "SELECT id, bag_id, name, value_type, value, is_bag FROM properties "
                "WHERE object_id = ?1 ORDER BY position, id");
    s.bindInt(1, row.id);
    std::vector<std::pair<std::int64_t, Property>> entries;
    // The entries of each bag (NULL: the object's own), in position order.
    std::map<std::optional<std::int64_t>, std::vector<std::size_t>> byBag;
    while (s.step()) {
        Property p;
        p.name = s.columnText(2);
        p.value = readValue(s, s.columnText(3), 4);
        p.isBag = s.columnInt(5) != 0;
        std::optional<std::int64_t> bag;
        if (!s.isNull(1)) bag = s.columnInt(1);
        byBag[bag].push_back(entries.size());
        entries.emplace_back(s.columnInt(0), std::move(p));
    }
    const auto fill = [&](auto& self, Property& target, std::optional<std::int64_t> bag,
                          int depth) -> void {
        if (depth > kMaxBagDepth) throw RepositoryError("repository database: bags nest too deep");
        const auto it = byBag.find(bag);
        if (it == byBag.end()) return;
        for (std::size_t index : it->second) {
            auto& [id, p] = entries[index];
            if (depth == 0 && !selected(query, p.name)) continue;
            target.bag.push_back(std::move(p));
            Property& added = target.bag.back();
            if (added.isBag) self(self, added, id, depth + 1);
        }
    };
    fill(fill, row.object->top, std::nullopt, 0);
}

ObjectList RepositoryReader::run(const Query& query) {
    std::vector<Row> rows;
    switch (query.form) {
        case Query::Form::ByCuid:
        case Query::Form::Instances: {
            std::string sql = kObjectColumns;
            sql += query.form == Query::Form::ByCuid ? "cuid = ?1"
                                                     : "is_instance = ?2 AND parent_cuid = ?1";
            sql += orderClause(query.order);
            sql += " LIMIT ?3";
            Statement s(m_db, sql);
            s.bindText(1, query.cuids.at(0));
            if (query.form == Query::Form::Instances) s.bindInt(2, query.instanceFlag);
            s.bindInt(3, query.top.value_or(-1));
            readRows(s, rows, query);
            break;
        }
        case Query::Form::ByCuidList: {
            std::set<std::int64_t> seen;
            for (std::size_t first = 0; first < query.cuids.size(); first += kCuidsPerStatement) {
                const std::size_t n = std::min(kCuidsPerStatement, query.cuids.size() - first);
                std::string sql = kObjectColumns;
                sql += "cuid IN (";
                for (std::size_t i = 0; i < n; ++i) sql += i == 0 ? "?" : ", ?";
                sql += ")";
                Statement s(m_db, sql);
                for (std::size_t i = 0; i < n; ++i)
                    s.bindText(static_cast<int>(i + 1), query.cuids[first + i]);
                std::vector<Row> chunk;
                readRows(s, chunk, query);
                for (Row& r : chunk)
                    if (seen.insert(r.id).second) rows.push_back(std::move(r));
            }
            // The same order as a single statement would give.
            std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
                if (query.order == Query::Order::ById || a.endTime == b.endTime) {
                    return query.order == Query::Order::EndTimeDescending ? a.id > b.id
                                                                          : a.id < b.id;
                }
                // No end time sorts first, as in SQLite.
                return query.order == Query::Order::EndTimeAscending ? a.endTime < b.endTime
                                                                     : a.endTime > b.endTime;
            });
            if (query.top && rows.size() > static_cast<std::size_t>(*query.top))
                rows.resize(static_cast<std::size_t>(*query.top));
            break;
        }
    }
    ObjectList result;
    result.reserve(rows.size());
    for (Row& row : rows) {
        readProperties(row, query);
        result.push_back(std::move(row.object));
    }
    return result;
}

std::optional<StoredResult> RepositoryReader::storedResult(std::u16string_view cuid) {
    Statement fields(m_db,
                     "SELECT f.name FROM result_fields f JOIN objects o ON o.id = f.object_id "
                     "WHERE o.cuid = ?1 ORDER BY f.position");
    fields.bindText(1, cuid);
    StoredResult result;
    while (fields.step()) result.fields.push_back(fields.columnText(0));
    if (result.fields.empty()) return std::nullopt;
    Statement values(m_db,
                     "SELECT v.row, v.value FROM result_values v JOIN objects o "
                     "ON o.id = v.object_id WHERE o.cuid = ?1 ORDER BY v.row, v.position");
    values.bindText(1, cuid);
    std::int64_t current = 0;
    while (values.step()) {
        const std::int64_t row = values.columnInt(0);
        if (row != current) {
            result.rows.emplace_back();
            current = row;
        }
        result.rows.back().push_back(values.columnOptionalText(1).value_or(u""));
    }
    return result;
}

bool RepositoryReader::hasObject(std::u16string_view cuid) {
    Statement s(m_db, "SELECT 1 FROM objects WHERE cuid = ?1");
    s.bindText(1, cuid);
    return s.step();
}

}  // namespace enterprise::detail
