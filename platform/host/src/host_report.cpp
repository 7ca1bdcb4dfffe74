#include "host_report.h"

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "atl/combstr.h"
#include "atl/comvariant.h"
#include "com/objbase.h"
#include "host_text.h"
#include "reportengine/reportengine.h"

namespace host {
namespace {

template <class T>
ATL::CComPtr<T> make(REFCLSID clsid) {
    ATL::CComPtr<T> made;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(T),
                                reinterpret_cast<void**>(&made))))
        made.Release();
    return made;
}

struct ColumnRef {
    std::string alias;
    std::string column;
};

bool splitColumn(const std::string& text, ColumnRef& ref) {
    const std::size_t dot = text.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == text.size()) return false;
    ref = {text.substr(0, dot), text.substr(dot + 1)};
    return true;
}

ATL::CComPtr<ITOVField> textField(const ColumnRef& ref) {
    auto field = make<ITOVDatabaseField>(CLSID_TOVDatabaseField);
    if (!field) return nullptr;
    field->put_TableAlias(bstr(ref.alias));
    field->put_Name(bstr(ref.column));
    field->put_DatabaseFieldName(bstr(ref.column));
    field->put_Type(ovFieldValueTypeStringField);
    return ATL::CComQIPtr<ITOVField>(field);
}

// The query definition and the levels as the file's lines build them.
class Builder {
public:
    bool start(std::string& error) {
        m_definition = make<ITOVQueryDefinition>(CLSID_TOVQueryDefinition);
        if (m_definition) m_definition->get_Tables(&m_tables);
        if (m_definition) m_definition->get_TableJoin(&m_joins);
        if (!m_tables || !m_joins) error = "cannot create the report engine's query definition";
        return m_tables && m_joins;
    }

    // One line, split into its words; false with what is wrong with it.
    bool add(const std::vector<std::string>& w, std::string& error) {
        const std::string& item = w[0];
        if (item == "table" && w.size() == 4) return addTable(w[1], w[2], w[3], error);
        if (item == "join" && (w.size() == 3 || w.size() == 4))
            return addJoin(w[1], w[2], w.size() == 4 ? w[3] : "inner", error);
        if (item == "level" && (w.size() == 3 || w.size() == 4))
            return addLevel(w[1], w[2], w.size() == 4 ? w[3] : "ascending", error);
        if (item == "description" && w.size() == 3) return addDescription(w[1], w[2], error);
        error = "expected a table, join, level or description line";
        return false;
    }

    bool finish(ILOVDataSource* source, std::string& error) {
        if (m_tableFields.empty() || !m_top) {
            error = "the definition needs a table and a level";
            return false;
        }
        HRESULT hr =
            source->put_Definition(ATL::CComVariant(static_cast<IDispatch*>(m_definition.p)));
        if (SUCCEEDED(hr)) hr = source->put_Schema(m_top);
        if (FAILED(hr)) {
            const std::string detail = errorDescription();
            error = "the report data source refused the definition" +
                    (detail.empty() ? std::string() : ": " + detail);
            return false;
        }
        return true;
    }

private:
    bool addTable(const std::string& name, const std::string& alias, const std::string& server,
                  std::string& error) {
        if (m_tableFields.count(alias) != 0) {
            error = "a second table with the alias " + alias;
            return false;
        }
        auto table = make<ITOVTable>(CLSID_TOVTable);
        auto connection = make<ITOVConnectionInfo>(CLSID_TOVConnectionInfo);
        auto attributes = make<ITOVPropertyBag>(CLSID_TOVPropertyBag);
        ATL::CComPtr<ITOVFields> fields;
        HRESULT hr = table && connection && attributes ? S_OK : E_FAIL;
        if (SUCCEEDED(hr)) hr = table->put_Name(bstr(name));
        if (SUCCEEDED(hr)) hr = table->put_Alias(bstr(alias));
        if (SUCCEEDED(hr)) hr = connection->put_Kind(1);
        if (SUCCEEDED(hr))
            hr = attributes->put_StringValue(ATL::CComBSTR(u"Server Name"), bstr(server));
        if (SUCCEEDED(hr)) hr = connection->put_Attributes(attributes);
        if (SUCCEEDED(hr)) hr = table->put_ConnectionInfo(connection);
        if (SUCCEEDED(hr)) hr = table->get_Fields(&fields);
        if (SUCCEEDED(hr)) hr = m_tables->Add(table);
        if (FAILED(hr) || !fields) {
            error = "cannot create the table " + name;
            return false;
        }
        m_tableFields[alias] = {fields, {}};
        return true;
    }

    // The field of a column of a table given above; the table lists each column it gives once.
    ATL::CComPtr<ITOVField> column(const std::string& text, std::string& error) {
        ColumnRef ref;
        if (!splitColumn(text, ref)) {
            error = "a field is written <alias>.<field>, not \"" + text + "\"";
            return nullptr;
        }
        auto table = m_tableFields.find(ref.alias);
        if (table == m_tableFields.end()) {
            error = "no table above has the alias " + ref.alias;
            return nullptr;
        }
        auto& [fields, columns] = table->second;
        ATL::CComPtr<ITOVField> field = textField(ref);
        if (field && columns.count(ref.column) == 0) {
            if (FAILED(fields->Add(textField(ref)))) field.Release();
            columns[ref.column] = true;
        }
        if (!field) error = "cannot create the field " + text;
        return field;
    }

    bool addJoin(const std::string& from, const std::string& to, const std::string& kindName,
                 std::string& error) {
        static const std::map<std::string, LONG> kinds{
            {"inner", 1}, {"left", 2}, {"right", 4}, {"full", 8}};
        const auto kind = kinds.find(kindName);
        if (kind == kinds.end()) {
            error = "a join is inner, left, right or full, not " + kindName;
            return false;
        }
        ATL::CComPtr<ITOVField> source = column(from, error);
        ATL::CComPtr<ITOVField> target = source ? column(to, error) : nullptr;
        if (!target) return false;
        auto join = make<ITOVQueryJoin>(CLSID_TOVQueryJoin);
        auto link = make<ITOVQueryLink>(CLSID_TOVQueryLink);
        ATL::CComPtr<ITOVQueryLinks> links;
        HRESULT hr = join && link ? S_OK : E_FAIL;
        if (SUCCEEDED(hr)) hr = join->put_SourceTableAlias(bstr(from.substr(0, from.find('.'))));
        if (SUCCEEDED(hr)) hr = join->put_TargetTableAlias(bstr(to.substr(0, to.find('.'))));
        if (SUCCEEDED(hr)) hr = join->put_JoinKind(kind->second);
        if (SUCCEEDED(hr)) hr = link->put_SourceField(source);
        if (SUCCEEDED(hr)) hr = link->put_TargetField(target);
        if (SUCCEEDED(hr)) hr = link->put_LinkOperator(0);
        if (SUCCEEDED(hr)) hr = join->get_Links(&links);
        if (SUCCEEDED(hr) && links) hr = links->Add(link);
        if (SUCCEEDED(hr)) hr = m_joins->Add(join);
        if (FAILED(hr) || !links) error = "cannot create the join";
        return SUCCEEDED(hr) && links;
    }

    ATL::CComPtr<ILOVField> node(const std::string& name, const std::string& field,
                                 LOVDSSortOrderEnum order, std::string& error) {
        ATL::CComPtr<ITOVField> reportField = column(field, error);
        if (!reportField) return nullptr;
        auto made = make<ILOVField>(CLSID_LOVField);
        HRESULT hr = made ? S_OK : E_FAIL;
        if (SUCCEEDED(hr)) hr = made->put_Name(bstr(name));
        if (SUCCEEDED(hr)) hr = made->put_Field(reportField);
        if (SUCCEEDED(hr)) hr = made->put_SortOrder(order);
        if (FAILED(hr)) {
            error = "cannot create the schema field " + name;
            made.Release();
        }
        return made;
    }

    bool addLevel(const std::string& name, const std::string& field, const std::string& orderName,
                  std::string& error) {
        static const std::map<std::string, LOVDSSortOrderEnum> orders{
            {"ascending", LOVDSSortOrderAscending},
            {"descending", LOVDSSortOrderDescending},
            {"none", LOVDSSortOrderNoSort}};
        const auto order = orders.find(orderName);
        if (order == orders.end()) {
            error = "a level's sort is ascending, descending or none, not " + orderName;
            return false;
        }
        ATL::CComPtr<ILOVField> level = node(name, field, order->second, error);
        if (!level) return false;
        if (m_level && FAILED(m_level->put_Child(level))) {
            error = "cannot add the level " + name;
            return false;
        }
        if (!m_top) m_top = level;
        m_level = level;
        m_last = level;
        return true;
    }

    bool addDescription(const std::string& name, const std::string& field, std::string& error) {
        if (!m_level) {
            error = "a description field belongs to a level above it";
            return false;
        }
        ATL::CComPtr<ILOVField> description = node(name, field, LOVDSSortOrderNoSort, error);
        if (!description) return false;
        if (FAILED(m_last->put_Sibling(description))) {
            error = "cannot add the description field " + name;
            return false;
        }
        m_last = description;
        return true;
    }

    ATL::CComPtr<ITOVQueryDefinition> m_definition;
    ATL::CComPtr<ITOVTables> m_tables;
    ATL::CComPtr<ITOVQueryJoins> m_joins;
    // Each table's fields by its alias, with the columns already in them.
    std::map<std::string, std::pair<ATL::CComPtr<ITOVFields>, std::map<std::string, bool>>>
        m_tableFields;
    ATL::CComPtr<ILOVField> m_top, m_level, m_last;
};

}  // namespace

bool makeReportSource(const std::string& file, ATL::CComPtr<ILOVDataSource>& source,
                      std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the report definition " + file;
        return false;
    }
    Builder builder;
    if (!builder.start(error)) return false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        if (!builder.add(w, error)) {
            error = file + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    CLSID clsid;
    const std::u16string progId = win32::fromUtf8(kReportProgId);
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ILOVDataSource,
                              reinterpret_cast<void**>(&source));
    if (FAILED(hr)) {
        error = std::string("cannot create ") + kReportProgId + " by COM activation";
        return false;
    }
    if (!builder.finish(source, error)) {
        error = file + ": " + error;
        return false;
    }
    return true;
}

}  // namespace host
