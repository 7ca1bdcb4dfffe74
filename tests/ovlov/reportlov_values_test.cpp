// The report data source's values: the report built over SQLite through the report engine,
// the cascading levels with their descriptions and sorts, the record limit, rebuilding on a
// new thread locale, and the logon and parameter round trips through the prompt groups.
#include "reportlov_fixture.h"
#include "win32/locale.h"

using namespace rltest;
using ATL::CComPtr;
using ATL::CComVariant;

namespace {

constexpr HRESULT kMissingInformation = static_cast<HRESULT>(0x80044001);

class ReportValues : public ReportTest {
protected:
    CComPtr<ILOVDataSource> source(const char16_t* server = u"geo", LONG kind = 1,
                                   LONG linkOperator = 0) {
        auto s = nxtest::createDataSource(CLSID_ReportLOVDataSource);
        CComVariant def(static_cast<IDispatch*>(definition(server, kind, linkOperator).p));
        EXPECT_EQ(s->put_Definition(def), S_OK);
        EXPECT_EQ(s->put_Schema(schema()), S_OK);
        return s;
    }
    static std::string values(ILOVDataSource* s, ILOVContext* c, ITOVStrings* n) {
        CComPtr<ITOVCursor> cursor;
        const HRESULT hr = s->GetValues(c, n, &cursor);
        if (FAILED(hr)) return "failed " + std::to_string(hr);
        return walk(cursor);
    }
};

TEST_F(ReportValues, LevelsGiveTheirDistinctValuesWithDescriptionsInTheirSort) {
    auto s = source();
    EXPECT_EQ(values(s, nullptr, names({u"Country"})), "France;Germany;Japan");
    EXPECT_EQ(values(s, context(u"Country", u"France"), names({u"City", u"Population"})),
              "Paris|2100000;Nice|340000;Lyon|520000");
    EXPECT_EQ(values(s, nullptr, names({u"Nowhere"})), "failed " + std::to_string(E_INVALIDARG));
    EXPECT_EQ(values(s, nullptr, nullptr), "failed " + std::to_string(E_UNEXPECTED));
    CComPtr<ITOVCursor> cursor;
    EXPECT_EQ(s->GetValues(nullptr, names({u"Country"}), nullptr), E_POINTER);
}

// Brazil has no city: only an outer join from Country keeps it; a link on "not equal" pairs
// every country with the cities of the others.
TEST_F(ReportValues, JoinKindsAndLinkOperatorsDecideTheRows) {
    struct Case {
        LONG kind;
        LONG linkOperator;
        const char* countries;
    } cases[] = {{1, 0, "France;Germany;Japan"},
                 {2, 0, "Brazil;France;Germany;Japan"},
                 {1, 8, "Brazil;France;Germany;Japan"},
                 {4, 0, "France;Germany;Japan"}};
    for (const auto& c : cases)
        EXPECT_EQ(values(source(u"geo", c.kind, c.linkOperator), nullptr, names({u"Country"})),
                  c.countries)
            << c.kind << "/" << c.linkOperator;
}

TEST_F(ReportValues, TheLOVMaximumCutsTheValues) {
    setenv("TVX_OVLOVMAXSIZE", "2", 1);
    EXPECT_EQ(values(source(), nullptr, names({u"Country"})), "France;Germany");
}

TEST_F(ReportValues, WithoutDefinitionOrSchemaNoValues) {
    auto noDefinition = nxtest::createDataSource(CLSID_ReportLOVDataSource);
    noDefinition->put_Schema(schema());
    EXPECT_EQ(values(noDefinition, nullptr, names({u"Country"})),
              "failed " + std::to_string(E_POINTER));
    auto noSchema = source();
    noSchema->put_Schema(nullptr);
    EXPECT_EQ(values(noSchema, nullptr, names({u"Country"})),
              "failed " + std::to_string(E_UNEXPECTED));
}

// The report is built once per thread locale: a server list that changes after the first
// build is read again only when the locale changes.
TEST_F(ReportValues, ALocaleChangeRebuildsTheReport) {
    ASSERT_TRUE(SetThreadLocale(1033));
    auto s = source();
    EXPECT_EQ(values(s, nullptr, names({u"Country"})), "France;Germany;Japan");
    servers("server other file=places.db\n");
    EXPECT_EQ(values(s, nullptr, names({u"Country"})), "France;Germany;Japan");
    ASSERT_TRUE(SetThreadLocale(1031));
    EXPECT_EQ(values(s, nullptr, names({u"Country"})), "failed " + std::to_string(E_FAIL));
    ASSERT_TRUE(SetThreadLocale(1033));
}

TEST_F(ReportValues, ALogonIsAskedForAndTheAnswerGivesValues) {
    auto s = source(u"vault");
    EXPECT_EQ(values(s, nullptr, names({u"Country"})),
              "failed " + std::to_string(kMissingInformation));
    CComPtr<IPromptGroups> groups;
    ASSERT_EQ(s->GetMissingInfo(&groups), S_OK);
    // One group for the server that both tables share.
    ASSERT_EQ(mitest::countOf(groups), 1);
    auto group = mitest::groupAt(groups, 0);
    EXPECT_EQ(mitest::groupName(group).rfind("Logon:", 0), 0u);
    mitest::promptAt(group, 3)->put_Values(mitest::valueList({mitest::discreteValue(u"ana")}));
    mitest::promptAt(group, 4)->put_Values(
        mitest::valueList({mitest::discreteValue(kVaultPassword)}));
    ASSERT_EQ(s->SetMissingInfo(groups), S_OK);
    EXPECT_EQ(values(s, nullptr, names({u"Country"})), "France;Germany;Japan");
}

TEST_F(ReportValues, AParameterIsAskedForAndItsAnswerFiltersWithoutARebuild) {
    auto s = source(u"filtered");
    EXPECT_EQ(values(s, nullptr, names({u"Country"})),
              "failed " + std::to_string(kMissingInformation));
    CComPtr<IPromptGroups> groups;
    ASSERT_EQ(s->GetMissingInfo(&groups), S_OK);
    EXPECT_EQ(mitest::groupNames(groups),
              std::vector<std::string>{"Parameter:Code;stringField;Country code;"});
    // A server list changed now would fail a rebuild: the answer is applied to the report.
    servers("server other file=places.db\n");
    mitest::promptAt(mitest::groupAt(groups, 0), 0)
        ->put_Values(mitest::valueList({mitest::discreteValue(u"JP")}));
    ASSERT_EQ(s->SetMissingInfo(groups), S_OK);
    EXPECT_EQ(values(s, nullptr, names({u"Country"})), "Japan");
}

}  // namespace

namespace {

TEST_F(ReportValues, OnlyTheParametersStillWithoutValuesAreAskedForAgain) {
    auto s = source(u"twofold");
    EXPECT_EQ(values(s, nullptr, names({u"Country"})),
              "failed " + std::to_string(kMissingInformation));
    CComPtr<IPromptGroups> groups;
    ASSERT_EQ(s->GetMissingInfo(&groups), S_OK);
    ASSERT_EQ(mitest::groupNames(groups),
              (std::vector<std::string>{"Parameter:Code;stringField;Country code;",
                                        "Parameter:Land;stringField;Land code;"}));
    // Only the first is answered.
    mitest::promptAt(mitest::groupAt(groups, 0), 0)
        ->put_Values(mitest::valueList({mitest::discreteValue(u"FR")}));
    ASSERT_EQ(s->SetMissingInfo(mitest::groupSet({mitest::groupAt(groups, 0).p})), S_OK);
    EXPECT_EQ(values(s, nullptr, names({u"Country"})),
              "failed " + std::to_string(kMissingInformation));
    CComPtr<IPromptGroups> again;
    ASSERT_EQ(s->GetMissingInfo(&again), S_OK);
    EXPECT_EQ(mitest::groupNames(again),
              std::vector<std::string>{"Parameter:Land;stringField;Land code;"});
    mitest::promptAt(mitest::groupAt(again, 0), 0)
        ->put_Values(mitest::valueList({mitest::discreteValue(u"FR")}));
    ASSERT_EQ(s->SetMissingInfo(again), S_OK);
    EXPECT_EQ(values(s, nullptr, names({u"Country"})), "France");
}

}  // namespace
