#include "report_query.h"

#include <openssl/crypto.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>

#include "server_list.h"
#include "sha256.h"
#include "sqlite_db.h"
#include "win32/text.h"

namespace reportengine {

namespace {

using enterprise::detail::Database;

std::string utf8(std::u16string_view text) {
    return win32::toUtf8(std::u16string(text));
}

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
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

std::u16string textOf(const ATL::CComBSTR& b) {
    return std::u16string(bstrView(b.m_str));
}

// Compares every byte, so that the time does not tell how much of a digest matched; the
// password's UTF-8 copy is wiped.
bool passwordMatches(BSTR password, const std::string& digest) {
    std::string bytes = utf8(bstrView(password));
    const std::string actual = enterprise::detail::sha256Hex(bytes);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    if (actual.size() != digest.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < actual.size(); ++i)
        diff |= static_cast<unsigned char>(actual[i] ^ digest[i]);
    return diff == 0;
}

standin::ServerList serverList() {
    const char* path = std::getenv(kServerListVariable);
    if (path == nullptr || *path == '\0')
        fail(E_FAIL, u"The report engine has no server list (OVREPORTENGINE_SERVERS).");
    standin::ServerList list;
    std::string error;
    if (!standin::ServerList::load(path, list, error))
        fail(E_FAIL, u"The report engine's server list cannot be read.");
    return list;
}

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement prepare(Database& db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), static_cast<int>(sql.size()), &s, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(s);
        fail(E_FAIL, u"The report's query does not fit its database.");
    }
    return Statement(s);
}

bool step(Database&, sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(E_FAIL, u"The report's database could not be read.");
}

std::u16string columnText(sqlite3_stmt* s, int column) {
    const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(s, column));
    if (p == nullptr) return {};
    return std::u16string(p, static_cast<std::size_t>(sqlite3_column_bytes16(s, column)) / 2);
}

bool hasTable(Database& db, std::u16string_view name) {
    Statement s =
        prepare(db, "SELECT 1 FROM sqlite_schema WHERE type IN ('table','view') AND name = ?1");
    sqlite3_bind_text16(s.get(), 1, name.data(), static_cast<int>(name.size() * 2),
                        SQLITE_TRANSIENT);
    return step(db, s.get());
}

std::vector<ReportParameter> declaredParameters(Database& db) {
    std::vector<ReportParameter> out;
    if (!hasTable(db, u"ovlov_parameters")) return out;
    Statement s =
        prepare(db, "SELECT name, description, column_name FROM ovlov_parameters ORDER BY rowid");
    while (step(db, s.get())) {
        ReportParameter p;
        p.field = createObject<ITOVParameterField>(CLSID_TOVParameterField);
        check(p.field->put_Name(ATL::CComBSTR(columnText(s.get(), 0).c_str())));
        check(p.field->put_Description(ATL::CComBSTR(columnText(s.get(), 1).c_str())));
        check(p.field->put_Type(ovFieldValueTypeStringField));
        p.column = columnText(s.get(), 2);
        out.push_back(p);
    }
    return out;
}

// One value bound to a statement parameter: texts and numbers as they are, anything else as
// its text.
void bindValue(sqlite3_stmt* s, int index, const VARIANT& value) {
    ATL::CComVariant v;
    check(VariantCopyInd(&v, &value));
    switch (v.vt) {
        case VT_I1:
        case VT_I2:
        case VT_I4:
        case VT_UI1:
        case VT_UI2:
        case VT_INT:
            check(v.ChangeType(VT_I4));
            sqlite3_bind_int(s, index, v.lVal);
            return;
        case VT_R4:
        case VT_R8:
            check(v.ChangeType(VT_R8));
            sqlite3_bind_double(s, index, v.dblVal);
            return;
        case VT_EMPTY:
        case VT_NULL:
            sqlite3_bind_null(s, index);
            return;
        default:
            check(VariantChangeTypeEx(&v, &v, 0x0409, 0, VT_BSTR));
            sqlite3_bind_text16(s, index, v.bstrVal, static_cast<int>(SysStringByteLen(v.bstrVal)),
                                SQLITE_TRANSIENT);
    }
}

ATL::CComVariant valueOf(sqlite3_stmt* s, int column) {
    switch (sqlite3_column_type(s, column)) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 n = sqlite3_column_int64(s, column);
            if (n >= INT32_MIN && n <= INT32_MAX) return ATL::CComVariant(static_cast<LONG>(n));
            return ATL::CComVariant(static_cast<double>(n));
        }
        case SQLITE_FLOAT:
            return ATL::CComVariant(sqlite3_column_double(s, column));
        case SQLITE_NULL: {
            ATL::CComVariant v;
            v.vt = VT_NULL;
            return v;
        }
        default:
            return ATL::CComVariant(columnText(s, column).c_str());
    }
}

struct TableRef {
    std::u16string name;
    std::u16string alias;
};

// A field's column in SQL: "alias"."column", the alias being one of the report's tables.
std::string columnOf(ITOVField* field, const std::vector<TableRef>& tables) {
    ATL::CComQIPtr<ITOVDatabaseField> db(field);
    if (!db) fail(E_INVALIDARG, u"A report field must come from a database table.");
    ATL::CComBSTR alias, column;
    check(db->get_TableAlias(&alias));
    check(db->get_DatabaseFieldName(&column));
    if (column.Length() == 0) check(db->get_Name(&column));
    for (const auto& t : tables)
        if (sameIgnoringCase(t.alias, bstrView(alias)))
            return identifier(t.alias) + "." + identifier(bstrView(column));
    fail(E_INVALIDARG, u"A report field names a table that the report does not hold.");
}

// Join types as the engine knows them: 0 equal, 1 left outer, 2 right outer, 3 full outer,
// 4 greater, 5 greater or equal, 6 less, 7 less or equal, 8 not equal.
const char* joinKeyword(LONG type) {
    switch (type) {
        case 1:
            return " LEFT OUTER JOIN ";
        case 2:
            return " RIGHT OUTER JOIN ";
        case 3:
            return " FULL OUTER JOIN ";
        default:
            return " INNER JOIN ";
    }
}
const char* joinOperator(LONG type) {
    switch (type) {
        case 4:
            return " > ";
        case 5:
            return " >= ";
        case 6:
            return " < ";
        case 7:
            return " <= ";
        case 8:
            return " <> ";
        default:
            return " = ";
    }
}

std::vector<std::u16string> texts(ITOVStrings* list) {
    std::vector<std::u16string> out;
    if (list == nullptr) return out;
    LONG count = 0;
    check(list->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComBSTR t;
        check(list->get_Item(i, &t));
        out.push_back(textOf(t));
    }
    return out;
}

// The value of a group path element "Field[value]": after the first "[", up to the final "]".
std::u16string elementValue(const VARIANT& element) {
    ATL::CComVariant text;
    check(VariantChangeTypeEx(&text, &element, 0x0409, 0, VT_BSTR));
    const std::u16string s(bstrView(text.bstrVal));
    const std::size_t open = s.find(u'[');
    if (open == std::u16string::npos || s.size() < open + 2 || s.back() != u']')
        fail(E_INVALIDARG, u"A group path element is written Field[value].");
    return s.substr(open + 1, s.size() - open - 2);
}

}  // namespace

void addTable(ReportState& report, ITOVTable* table) {
    ATL::CComBSTR name, alias;
    check(table->get_Name(&name));
    check(table->get_Alias(&alias));
    if (name.Length() == 0) fail(E_INVALIDARG, u"A table to add needs its name.");
    ATL::CComPtr<ITOVConnectionInfo> info;
    check(table->get_ConnectionInfo(&info));
    if (!info) fail(kLogonFailed, u"The table has no connection to log on with.");
    ATL::CComPtr<ITOVPropertyBag> attributes;
    check(info->get_Attributes(&attributes));
    ATL::CComBSTR server;
    if (attributes) check(attributes->get_StringValue(ATL::CComBSTR(u"Server Name"), &server));
    const standin::ServerList list = serverList();
    const standin::ServerEntry* entry = list.find(utf8(bstrView(server)));
    if (entry == nullptr) fail(E_FAIL, u"The table's server is not in the engine's server list.");
    if (entry->user) {
        ATL::CComBSTR user, password;
        check(info->get_UserName(&user));
        check(info->get_Password(&password));
        const bool ok = utf8(bstrView(user)) == *entry->user &&
                        passwordMatches(password, entry->passwordSha256);
        if (!ok) fail(kLogonFailed, u"The database logon failed.");
    }
    std::vector<ReportParameter> parameters;
    try {
        Database db(entry->file, Database::Mode::ReadOnly);
        if (!hasTable(db, bstrView(name))) fail(E_INVALIDARG, u"The table is not in its database.");
        parameters = declaredParameters(db);
    } catch (const enterprise::RepositoryError&) {
        fail(E_FAIL, u"The table's database cannot be opened.");
    }
    ATL::CComPtr<ITOVTables> tables;
    check(report.database->get_Tables(&tables));
    std::lock_guard<std::mutex> lock(report.lock);
    LONG count = 0;
    check(tables->get_Count(&count));
    if (count > 0 && report.file != entry->file)
        fail(E_INVALIDARG, u"The tables of one report come from one database.");
    if (count == 0) {
        report.file = entry->file;
        report.parameters = parameters;
    }
    check(tables->Add(table));
}

ATL::CComPtr<ITOVCursor> runCursor(ReportState& report, ITOVGroupPath* path,
                                   ITOVRowsetMetadata* metadata) {
    // What the query needs, taken under the report's lock.
    std::vector<TableRef> tables;
    std::vector<ATL::CComPtr<ITOVTableJoin>> joins;
    std::vector<ReportGroup> groups;
    std::vector<ReportParameter> parameters;
    std::filesystem::path file;
    LONG limit = 0;
    ATL::CComPtr<ITOVTables> tableList;
    check(report.database->get_Tables(&tableList));
    {
        std::lock_guard<std::mutex> lock(report.lock);
        joins = report.joins;
        groups = report.groups;
        parameters = report.parameters;
        file = report.file;
        limit = report.recordLimit;
    }
    for (const auto& t : itemsOf<ITOVTable>(tableList.p)) {
        ATL::CComBSTR name, alias;
        check(t->get_Name(&name));
        check(t->get_Alias(&alias));
        // A table without alias is known by its name.
        tables.push_back({textOf(name), alias.Length() > 0 ? textOf(alias) : textOf(name)});
    }
    if (tables.empty()) fail(E_UNEXPECTED, u"The report holds no table.");

    // The values that parameters filter: every parameter needs a current value.
    std::string where;
    std::vector<ATL::CComVariant> bound;
    auto addCondition = [&](const std::string& condition) {
        where += where.empty() ? " WHERE " : " AND ";
        where += condition;
    };
    for (const auto& p : parameters) {
        ATL::CComPtr<ITOVValues> values;
        check(p.field->get_CurrentValues(&values));
        LONG count = 0;
        if (values) check(values->get_Count(&count));
        if (count == 0) fail(kParameterValuesMissing, u"A report parameter has no value.");
        if (p.column.empty()) continue;
        std::string any;
        for (LONG i = 0; i < count; ++i) {
            ATL::CComPtr<ITOVValue> value;
            check(values->get_Item(i, &value));
            std::string one;
            if (ATL::CComQIPtr<ITOVParameterRangeValue> range(value); range) {
                ATL::CComVariant begin, end;
                OvRangeValueBoundTypeEnum lower = ovRangeValueBoundTypeNoBound;
                OvRangeValueBoundTypeEnum upper = ovRangeValueBoundTypeNoBound;
                check(range->get_BeginValue(&begin));
                check(range->get_EndValue(&end));
                check(range->get_LowerBoundType(&lower));
                check(range->get_UpperBoundType(&upper));
                one = "1";
                if (lower != ovRangeValueBoundTypeNoBound) {
                    bound.push_back(begin);
                    one += " AND " + identifier(p.column) +
                           (lower == ovRangeValueBoundTypeInclusive ? " >= ?" : " > ?");
                }
                if (upper != ovRangeValueBoundTypeNoBound) {
                    bound.push_back(end);
                    one += " AND " + identifier(p.column) +
                           (upper == ovRangeValueBoundTypeInclusive ? " <= ?" : " < ?");
                }
            } else {
                ATL::CComVariant v;
                check(value->get_Value(&v));
                bound.push_back(v);
                one = identifier(p.column) + " = ?";
            }
            any += (any.empty() ? "(" : " OR (") + one + ")";
        }
        addCondition("(" + any + ")");
    }

    // The group of the path's level, and the values of the levels above it.
    LONG level = 0;
    check(path->get_Count(&level));
    if (level > static_cast<LONG>(groups.size()))
        fail(E_INVALIDARG, u"The group path is deeper than the report's groups.");
    for (LONG i = 0; i < level; ++i) {
        ATL::CComVariant element;
        check(path->get_Item(i, &element));
        ATL::CComPtr<ITOVField> field;
        check(groups[static_cast<std::size_t>(i)].group->get_ConditionField(&field));
        addCondition(columnOf(field, tables) + " = ?");
        bound.push_back(ATL::CComVariant(elementValue(element).c_str()));
    }

    ATL::CComPtr<ITOVFields> fields;
    check(metadata->get_Fields(&fields));
    std::string select;
    for (const auto& f : itemsOf<ITOVField>(fields.p))
        select += (select.empty() ? "" : ", ") + columnOf(f, tables);
    if (select.empty()) fail(E_INVALIDARG, u"The rowset metadata names no field.");

    // The tables, each joined once to those before it.
    std::string from = identifier(tables[0].name) + " AS " + identifier(tables[0].alias);
    std::vector<bool> in(tables.size(), false);
    in[0] = true;
    auto indexOf = [&](std::u16string_view alias) -> std::size_t {
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (sameIgnoringCase(tables[i].alias, alias)) return i;
        fail(E_INVALIDARG, u"A join names a table that the report does not hold.");
    };
    for (bool progress = true; progress;) {
        progress = false;
        for (const auto& j : joins) {
            ATL::CComBSTR sourceAlias, targetAlias;
            ATL::CComPtr<ITOVStrings> sourceNames, targetNames;
            LONG type = 0;
            check(j->get_SourceTableAlias(&sourceAlias));
            check(j->get_TargetTableAlias(&targetAlias));
            check(j->get_SourceFieldNames(&sourceNames));
            check(j->get_TargetFieldNames(&targetNames));
            check(j->get_JoinType(&type));
            const std::size_t s = indexOf(bstrView(sourceAlias));
            const std::size_t t = indexOf(bstrView(targetAlias));
            if (in[s] == in[t]) continue;
            const std::size_t added = in[s] ? t : s;
            const auto from1 = texts(sourceNames);
            const auto to1 = texts(targetNames);
            if (from1.size() != to1.size() || from1.empty())
                fail(E_INVALIDARG, u"A join links as many source fields as target fields.");
            std::string on;
            for (std::size_t k = 0; k < from1.size(); ++k)
                on += (k == 0 ? "" : " AND ") + identifier(tables[s].alias) + "." +
                      identifier(from1[k]) + joinOperator(type) + identifier(tables[t].alias) +
                      "." + identifier(to1[k]);
            // A left join read from its target's side is a right join, and back.
            LONG kind = type;
            if (added == s && (type == 1 || type == 2)) kind = 3 - type;
            from += joinKeyword(kind) + identifier(tables[added].name) + " AS " +
                    identifier(tables[added].alias) + " ON " + on;
            in[added] = true;
            progress = true;
        }
    }
    for (std::size_t i = 1; i < tables.size(); ++i)
        if (!in[i])
            from +=
                " CROSS JOIN " + identifier(tables[i].name) + " AS " + identifier(tables[i].alias);

    std::string sql = "SELECT DISTINCT " + select + " FROM " + from + where;
    if (level < static_cast<LONG>(groups.size())) {
        ATL::CComPtr<ITOVField> field;
        const ReportGroup& g = groups[static_cast<std::size_t>(level)];
        check(g.group->get_ConditionField(&field));
        sql += " ORDER BY " + columnOf(field, tables) + (g.direction == 1 ? " DESC" : " ASC");
    }
    if (limit > 0) sql += " LIMIT " + std::to_string(limit);

    auto records = createObject<ITOVRecords>(CLSID_TOVRecords);
    try {
        Database db(file, Database::Mode::ReadOnly);
        Statement s = prepare(db, sql);
        for (std::size_t i = 0; i < bound.size(); ++i)
            bindValue(s.get(), static_cast<int>(i + 1), bound[i]);
        const int columns = sqlite3_column_count(s.get());
        while (step(db, s.get())) {
            auto record = createObject<ITOVRecord>(CLSID_TOVRecord);
            for (int c = 0; c < columns; ++c) check(record->Add(valueOf(s.get(), c)));
            check(records->Add(record));
        }
    } catch (const enterprise::RepositoryError&) {
        fail(E_FAIL, u"The report's database cannot be opened.");
    }
    auto store = createObject<ITOVRecordStore>(CLSID_TOVRecordStore);
    check(store->AppendRecords(records));
    return ATL::CComPtr<ITOVCursor>(store);
}

}  // namespace reportengine
