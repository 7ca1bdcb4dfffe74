// A repository for the tests of the NX data source: a SQLite store of the test's own, filled
// with logon tokens and lists of values, the platform's modules registered, and readers of
// the schema tree that a data source builds.
#pragma once

#include <algorithm>
#include <sstream>

#include "enterprise/enterprise_errors.h"
#include "enterprise/lov_builder.h"
#include "enterprise/property_names.h"
#include "enterprise/repository_setting.h"
#include "enterprise/repository_writer.h"
#include "nx_fixture.h"
#include "sentinel.h"
#include "typelib/enterprise.h"

namespace nxtest {

// The suite's logon token, and the form in which the NX data source hands it to the
// repository (with "SERVER" appended), which is the form the repository knows.
inline const std::u16string kLogonToken = testsupport::kSentinelTokenW;
inline const std::u16string kServerToken = kLogonToken + u"SERVER";

inline const std::string kEnterpriseModulePath = OVENTERPRISE_PATH;
inline const std::string kReportModelModulePath = OVREPORTMODEL_PATH;

// A field spec with its table alias, name and everything else derived from its CUID.
inline enterprise::LovFieldSpec field(const std::u16string& cuid, const std::u16string& name,
                                      const std::u16string& table, std::int32_t type = 11,
                                      std::int32_t length = 64) {
    enterprise::LovFieldSpec f;
    f.cuid = cuid;
    f.name = name;
    f.description = name + u" description";
    f.headingText = name + u" heading";
    f.tableAlias = table;
    f.type = type;
    f.length = length;
    return f;
}

inline enterprise::LovLevelSpec level(enterprise::LovFieldSpec f, std::int32_t sort,
                                      std::vector<enterprise::LovFieldSpec> descriptions = {}) {
    enterprise::LovLevelSpec l;
    l.field = std::move(f);
    l.sortOrder = sort;
    l.descriptionFields = std::move(descriptions);
    return l;
}

// Country > Region > City, with description fields on the first two levels.
inline enterprise::LovSpec geographyLov(const std::u16string& cuid = u"LOV1") {
    enterprise::LovSpec spec;
    spec.cuid = cuid;
    spec.name = u"Geography";
    spec.description = u"Countries, regions and cities";
    spec.connectionAttributes = u"Database DLL=sqlite;Server Name=geo.db";
    spec.fileName = u"geography.rpt";
    spec.levels = {
        level(field(cuid + u".country", u"Country", u"Countries"), 1,
              {field(cuid + u".countryCode", u"CountryCode", u"Countries", 11, 2)}),
        level(field(cuid + u".region", u"Region", u"Regions"), 2,
              {field(cuid + u".regionCode", u"RegionCode", u"Regions", 11, 8),
               field(cuid + u".population", u"Population", u"Regions", 7, 8)}),
        level(field(cuid + u".city", u"City", u"Cities", 11, 80), 0),
    };
    return spec;
}

// The property of that name in a bag (a path of names: "meta/ZP_...").
inline enterprise::Property* propertyAt(enterprise::Property& bag, std::u16string_view path) {
    enterprise::Property* current = &bag;
    while (current != nullptr && !path.empty()) {
        const auto slash = path.find(u'/');
        current = current->find(path.substr(0, slash));
        path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
    }
    return current;
}

inline void removeProperty(enterprise::Property& bag, std::u16string_view path) {
    const auto slash = path.rfind(u'/');
    enterprise::Property* parent =
        slash == std::u16string_view::npos ? &bag : propertyAt(bag, path.substr(0, slash));
    ASSERT_NE(parent, nullptr);
    ASSERT_TRUE(parent->remove(slash == std::u16string_view::npos ? path : path.substr(slash + 1)));
}

// Each test with a repository of its own, named in its registry, and the modules registered.
class RepositoryTest : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        registerModules();
        ASSERT_EQ(
            enterprise::writeRepositoryPath(HKEY_CURRENT_USER, widen(repositoryFile().string())),
            ERROR_SUCCESS);
    }

    std::filesystem::path repositoryFile() const { return m_dir.path() / "repository.db"; }
    const testsupport::TempDir& dir() const { return m_dir; }

    void addToken(const std::u16string& token) {
        enterprise::RepositoryWriter writer(repositoryFile());
        writer.addLogonToken(token);
    }
    void addObjects(const std::vector<enterprise::RepositoryObject>& objects) {
        enterprise::RepositoryWriter writer(repositoryFile());
        writer.addObjects(objects);
    }
    void addLov(const enterprise::LovSpec& spec) { addObjects(enterprise::buildLovObjects(spec)); }

    // An NX data source with the token and the definition given.
    ATL::CComPtr<ILOVDataSource> dataSource(const char16_t* token, const char16_t* definition) {
        ATL::CComPtr<ILOVDataSource> source = createDataSource(CLSID_NXLOVDataSource);
        if (!source) return source;
        if (token != nullptr) {
            EXPECT_EQ(source->put_EnterpriseToken(ATL::CComBSTR(token)), S_OK);
        }
        if (definition != nullptr) {
            ATL::CComVariant text(definition);
            EXPECT_EQ(source->put_Definition(text), S_OK);
        }
        return source;
    }

private:
    testsupport::TempDir m_dir;
};

inline std::string textOf(BSTR text) {
    return narrow(text, true);
}

// One node of a schema tree: its name, and for a level its sort order, then its field's name,
// table alias, heading, type and length.
inline std::string describeNode(ILOVField* node, bool level) {
    std::ostringstream out;
    ATL::CComBSTR name;
    node->get_Name(&name);
    out << textOf(name);
    if (level) {
        LOVDSSortOrderEnum order = LOVDSSortOrderNoSort;
        node->get_SortOrder(&order);
        out << " sort=" << order;
    }
    ATL::CComPtr<ITOVField> f;
    node->get_Field(&f);
    if (!f) return out.str() + " (no field)";
    ATL::CComBSTR fieldName, heading;
    f->get_Name(&fieldName);
    f->get_HeadingText(&heading);
    OvFieldValueTypeEnum type = ovFieldValueTypeUnknownField;
    LONG length = 0;
    f->get_Type(&type);
    f->get_Length(&length);
    ATL::CComBSTR table;
    ATL::CComPtr<ITOVDatabaseField> databaseField;
    if (SUCCEEDED(f.QueryInterface(&databaseField))) databaseField->get_TableAlias(&table);
    out << " [" << textOf(fieldName) << " in " << textOf(table) << ", '" << textOf(heading) << "', "
        << type << "/" << length << "]";
    return out.str();
}

// The whole tree: one line per level, "level: siblings".
inline std::string describeSchema(ILOVField* root) {
    std::ostringstream out;
    ATL::CComPtr<ILOVField> levelNode = root;
    while (levelNode) {
        out << describeNode(levelNode, true);
        ATL::CComPtr<ILOVField> sibling;
        levelNode->get_Sibling(&sibling);
        while (sibling) {
            out << " | " << describeNode(sibling, false);
            ATL::CComPtr<ILOVField> next;
            sibling->get_Sibling(&next);
            sibling = next;
        }
        out << "\n";
        ATL::CComPtr<ILOVField> child;
        levelNode->get_Child(&child);
        levelNode = child;
    }
    return out.str();
}

}  // namespace nxtest
