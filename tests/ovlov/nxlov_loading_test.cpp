// Loading a LOV object from a SQLite repository into an NX data source, seen through its
// schema tree: log-on with a token or a session, the definition forms, levels that cannot
// be had, required properties, the stored-file flag, and CUIDs that hold quotes or that are
// part of other CUIDs.
#include "NXLOVDataSource.h"
#include "lovrepository.h"
#include "nx_repository.h"

namespace {

using namespace nxtest;
using enterprise::LovSpec;
using enterprise::RepositoryObject;

// The text that describeSchema gives for the full LOV: a line per level, ended by a newline, with
// the level's description fields after bars. The sort numbers 1, 2 and 0 all differ, so a sort
// order that slips to a neighbouring level changes the text.
const std::string kGeography =
    "Country sort=1 [Country in Countries, 'Country heading', 11/64] | CountryCode [CountryCode "
    "in Countries, 'CountryCode heading', 11/2]\n"
    "Region sort=2 [Region in Regions, 'Region heading', 11/64] | RegionCode [RegionCode in "
    "Regions, 'RegionCode heading', 11/8] | Population [Population in Regions, 'Population "
    "heading', 7/8]\n"
    "City sort=0 [City in Cities, 'City heading', 11/80]\n";

// Country and City only: the Region level is left out of the fields, the description fields
// and the sort entries alike.
const std::string kWithoutRegion =
    "Country sort=1 [Country in Countries, 'Country heading', 11/64] | CountryCode [CountryCode "
    "in Countries, 'CountryCode heading', 11/2]\n"
    "City sort=0 [City in Cities, 'City heading', 11/80]\n";

// Loads through get_Schema, so that a failed log-on or a failed load shows up as the result of
// that call.
class NXLOVLoading : public RepositoryTest {
protected:
    // The schema of the data source, or the failure of get_Schema.
    std::string schemaOf(ILOVDataSource* source, HRESULT* result = nullptr) {
        ATL::CComPtr<ILOVField> root;
        const HRESULT hr = source->get_Schema(&root);
        // Handed out before the failure check, so that a caller can test the exact code as well as
        // the text "failed".
        if (result != nullptr) *result = hr;
        if (FAILED(hr)) return "failed";
        // A successful call may still leave no root, as for connection kind 2; that case gets a
        // text of its own and describeSchema is not given a null pointer.
        return root ? describeSchema(root) : "no schema";
    }
};

TEST_F(NXLOVLoading, AFullThreeLevelLOV) {
    // The token has to be in the repository before the schema is asked for: with an unknown one
    // get_Schema returns ENT_E_LOGON_FAILED.
    addToken(nxtest::kServerToken);
    addLov(geographyLov());
    ATL::CComPtr<ILOVDataSource> source =
        dataSource(nxtest::kLogonToken.c_str(), u"oxcuid:///LOV1");
    ASSERT_TRUE(source);
    EXPECT_EQ(schemaOf(source), kGeography);
    // Built once, then only read.
    ATL::CComPtr<ILOVField> first, second;
    ASSERT_EQ(source->get_Schema(&first), S_OK);
    ASSERT_EQ(source->get_Schema(&second), S_OK);
    // The pointers are compared, not the texts: a tree built anew for the second call would read
    // the same but be another object.
    EXPECT_EQ(first.p, second.p);
    // A null out pointer is accepted here, unlike the null token of put_EnterpriseToken, which
    // gives E_POINTER.
    EXPECT_EQ(source->get_Schema(nullptr), S_OK);
}

TEST_F(NXLOVLoading, TheDefinitionNamesTheLOVByItsCuid) {
    addToken(nxtest::kServerToken);
    addLov(geographyLov(u"LOV1"));
    LovSpec other = geographyLov(u"LOV2");
    // Cut to its first level, so that the number of levels tells which of the two LOVs was loaded.
    other.levels.resize(1);
    addLov(other);
    struct Case {
        const char16_t* definition;
        std::size_t levels;  // 0: the load fails
    } cases[] = {
        {u"oxcuid:///LOV1", 3}, {u"LOV1", 3}, {u"oxcuid:///LOV2", 1},
        {u"a/b/LOV2", 1},       {u"LOV3", 0}, {u"oxcuid:///", 0},
    };
    for (const Case& c : cases) {
        ATL::CComPtr<ILOVDataSource> source = dataSource(nxtest::kLogonToken.c_str(), c.definition);
        HRESULT hr = S_OK;
        const std::string schema = schemaOf(source, &hr);
        if (c.levels == 0) {
            // Any failure will do here; the test does not fix which code an unknown or empty CUID
            // gives.
            EXPECT_TRUE(FAILED(hr)) << narrow(c.definition);
            continue;
        }
        // The schema text has one newline per level, so LOV1 counts 3 and LOV2 counts 1.
        EXPECT_EQ(static_cast<std::size_t>(std::count(schema.begin(), schema.end(), '\n')),
                  c.levels)
            << narrow(c.definition) << "\n"
            << schema;
    }
}

TEST_F(NXLOVLoading, TheTokenIsGivenTheServerSuffixUnlessItHasOne) {
    const std::u16string& token = nxtest::kLogonToken;
    const std::u16string other = testsupport::kSentinelOtherTokenW;
    struct Case {
        std::u16string given;
        bool loads;
    } cases[] = {
        {token, true},              // stored with SERVER appended
        {token + u"server", true},  // kept as it is: the suffix is there, in any case
        {token + u"SERVER", true},
        {u"", true},                 // stored as SERVER
        {other + u"SERVER", false},  // not <other>SERVERSERVER
        {other, false},
    };
    addLov(geographyLov());
    // The last token is stored to catch a suffix added twice. Given other + "SERVER", a second
    // suffix would make other + "SERVERSERVER", which is known here, and the case would load
    // instead of failing. The bare other becomes other + "SERVER", which is not stored, and fails
    // as well.
    for (const std::u16string& known :
         {token + u"SERVER", token + u"server", std::u16string(u"SERVER"), other + u"SERVERSERVER"})
        addToken(known);
    // The loop variable must stay a reference into the array: the case number below is worked out
    // from its address, which a copy would not have.
    for (const Case& c : cases) {
        ATL::CComPtr<ILOVDataSource> source = dataSource(c.given.c_str(), u"LOV1");
        HRESULT hr = S_OK;
        schemaOf(source, &hr);
        const auto at = &c - cases;  // the case, never the token
        // A refused token must give the log-on error itself; any other failure would mean that the
        // load broke at another step.
        if (c.loads)
            EXPECT_EQ(hr, S_OK) << "case " << at;
        else
            EXPECT_EQ(hr, enterprise::ENT_E_LOGON_FAILED) << "case " << at;
    }
    // Without a token nothing is tried at all.
    ATL::CComPtr<ILOVDataSource> source = dataSource(nullptr, u"LOV1");
    HRESULT hr = S_OK;
    schemaOf(source, &hr);
    // A missing token differs from an empty one: the empty one is completed to "SERVER" and tried,
    // while here the call ends with E_UNEXPECTED instead of a log-on error.
    EXPECT_EQ(hr, E_UNEXPECTED);
    // Null is refused, although an empty string is a valid argument.
    EXPECT_EQ(source->put_EnterpriseToken(nullptr), E_POINTER);
}

TEST_F(NXLOVLoading, ASessionGivesItsTokenAndItsQueryService) {
    addToken(nxtest::kServerToken);
    addLov(geographyLov());
    ATL::CComPtr<ISessionMgr> manager;
    ASSERT_EQ(CoCreateInstance(CLSID_SessionMgr, nullptr, CLSCTX_ALL, IID_ISessionMgr,
                               reinterpret_cast<void**>(&manager)),
              S_OK);
    ATL::CComPtr<IEnterpriseSession> session;
    // The session manager is given the stored token as it is; the suffix is the data source's
    // doing, not the session's.
    ASSERT_EQ(manager->LogonWithToken(ATL::CComBSTR(nxtest::kServerToken.c_str()), &session), S_OK);

    // Made without a token, so the schema read below can come only by way of the session.
    ATL::CComPtr<ILOVDataSource> source = dataSource(nullptr, u"LOV1");
    EXPECT_EQ(source->put_Session(ATL::CComVariant(static_cast<IDispatch*>(session.p))), S_OK);
    EXPECT_EQ(schemaOf(source), kGeography);

    ATL::CComVariant number(42);
    // A variant that holds no object is refused, whether it carries a number or is empty.
    EXPECT_EQ(source->put_Session(number), E_INVALIDARG);
    EXPECT_EQ(source->put_Session(ATL::CComVariant()), E_INVALIDARG);
    ATL::CComVariant none(static_cast<IUnknown*>(nullptr));
    // A null object pointer is still of an object type and is accepted, in contrast to the empty
    // variant above.
    EXPECT_EQ(source->put_Session(none), S_OK);
}

TEST_F(NXLOVLoading, ARepositoryObjectAsTheDefinition) {
    addToken(nxtest::kServerToken);
    addLov(geographyLov(u"LOV7"));
    ATL::CComPtr<ISessionMgr> manager;
    ASSERT_EQ(CoCreateInstance(CLSID_SessionMgr, nullptr, CLSCTX_ALL, IID_ISessionMgr,
                               reinterpret_cast<void**>(&manager)),
              S_OK);
    ATL::CComPtr<IEnterpriseSession> session;
    ASSERT_EQ(manager->LogonWithToken(ATL::CComBSTR(nxtest::kServerToken.c_str()), &session), S_OK);
    ATL::CComPtr<IUnknown> service;
    // The query service is asked for by name and comes back as a plain IUnknown, hence the
    // QueryInterface that follows.
    ASSERT_EQ(session->GetService(ATL::CComBSTR(u""), ATL::CComBSTR(u"Archivon"), &service), S_OK);
    ATL::CComPtr<IArchivon> archivon;
    ASSERT_EQ(service.QueryInterface(&archivon), S_OK);
    ATL::CComPtr<IArchinodes> result;
    ASSERT_EQ(archivon->Query(ATL::CComBSTR(objectByCuidQuery(u"LOV7").c_str()), &result), S_OK);
    ATL::CComPtr<IArchinode> lov;
    // Query results are counted from 1, so this is the first and here the sought object. The
    // record's own collections, read in a later test, start at 0.
    ASSERT_EQ(result->get_Item(ATL::CComVariant(1), &lov), S_OK);

    // No definition is given at creation, so that the object put next is the one source of the
    // CUID.
    ATL::CComPtr<ILOVDataSource> source = dataSource(nxtest::kLogonToken.c_str(), nullptr);
    EXPECT_EQ(source->put_Definition(ATL::CComVariant(static_cast<IDispatch*>(lov.p))), S_OK);
    ATL::CComVariant definition;
    ASSERT_EQ(source->get_Definition(&definition), S_OK);
    // The object is not handed back: the definition reads as the text of its CUID. The type has to
    // be checked first, because bstrVal is a union member that means something just for VT_BSTR.
    ASSERT_EQ(definition.vt, VT_BSTR);
    EXPECT_EQ(textOf(definition.bstrVal), "LOV7");
    EXPECT_EQ(schemaOf(source), kGeography);
}

TEST_F(NXLOVLoading, ALevelWhoseFieldObjectIsMissingIsLeftOutEverywhere) {
    addToken(nxtest::kServerToken);
    std::vector<RepositoryObject> objects = enterprise::buildLovObjects(geographyLov());
    // Takes away the field object of the second level while the LOV object goes on naming it, so
    // the load meets a reference that leads nowhere.
    std::erase_if(objects, [](const RepositoryObject& o) { return o.cuid == u"LOV1.region"; });
    addObjects(objects);
    EXPECT_EQ(schemaOf(dataSource(nxtest::kLogonToken.c_str(), u"LOV1")), kWithoutRegion);
}

// A level whose field cannot be built counts as missing too, so that the later levels keep
// their own sort orders and description fields.
TEST_F(NXLOVLoading, ALevelWhoseFieldCannotBeBuiltIsLeftOutEverywhere) {
    addToken(nxtest::kServerToken);
    const std::u16string alias =
        std::u16string(WP_ZP_METADATA_PROPERTIES_W) + u"/" + WP_ZP_METADATA_TABLEALIAS_W;
    // Three ways to spoil the Region field: its table alias alone, the whole set of properties
    // that holds the alias, and its name.
    for (const std::u16string& broken :
         {alias, std::u16string(WP_ZP_METADATA_PROPERTIES_W), std::u16string(WP_ZP_NAME_W)}) {
        std::vector<RepositoryObject> objects = enterprise::buildLovObjects(geographyLov());
        for (RepositoryObject& o : objects) {
            if (o.cuid != u"LOV1.region") continue;
            // The name is a member of the object and not an entry in its properties, so
            // removeProperty cannot take it away.
            if (broken == WP_ZP_NAME_W)
                o.name.reset();
            else
                removeProperty(o.properties, broken);
        }
        // Each case starts from a fresh repository. The stored token goes with the file, so it has
        // to be added again before the data source can log on.
        std::filesystem::remove(repositoryFile());
        addToken(nxtest::kServerToken);
        addObjects(objects);
        EXPECT_EQ(schemaOf(dataSource(nxtest::kLogonToken.c_str(), u"LOV1")), kWithoutRegion)
            << narrow(broken.c_str());
    }
    // An object that is no field (here another LOV) cannot stand for a level either.
    LovSpec spec = geographyLov();
    // Region now points at the CUID "LOV9", under which a whole LOV is stored in place of a field.
    spec.levels[1].field.cuid = u"LOV9";
    LovSpec other = geographyLov(u"LOV9");
    std::filesystem::remove(repositoryFile());
    addToken(nxtest::kServerToken);
    std::vector<RepositoryObject> objects = enterprise::buildLovObjects(spec);
    // The field that buildLovObjects made under "LOV9" has to go first, or two objects would share
    // the CUID. The first object built for the other LOV, the LOV itself, then takes its place.
    std::erase_if(objects, [](const RepositoryObject& o) { return o.cuid == u"LOV9"; });
    objects.push_back(enterprise::buildLovObjects(other).front());
    addObjects(objects);
    EXPECT_EQ(schemaOf(dataSource(nxtest::kLogonToken.c_str(), u"LOV1")), kWithoutRegion);
}

TEST_F(NXLOVLoading, ARequiredPropertyMissingFailsTheLoadEveryTime) {
    const std::u16string meta = std::u16string(WP_ZP_METADATA_PROPERTIES_W) + u"/";
    // Paths into the LOV object's properties, with "/" between the steps. The numbers are level
    // indexes from 0: "1" is Region's sort entry and "2" is City's description entry. City has no
    // description fields, yet the list that would hold them must exist.
    const std::u16string required[] = {
        WP_ZP_DESCRIPTION_W,
        WP_ZP_METADATA_PROPERTIES_W,
        meta + WP_ZP_METADATA_QHCONN_ATTRIBUTES_W,
        meta + WP_ZP_METADATA_QHCONN_KIND_W,
        meta + WP_ZP_METADATA_LOV_FIELD_SORTS_W,
        WP_ZP_FILES_W,
        WP_ZP_METADATA_CHILDREN_W,
        meta + WP_ZP_METADATA_LOV_FIELD_SORTS_W + u"/1",
        std::u16string(WP_ZP_METADATA_LOV_FIELD_DESC_W) + u"/2/" + WP_ZP_METADATA_CHILDREN_W,
    };
    for (const std::u16string& missing : required) {
        std::filesystem::remove(repositoryFile());
        addToken(nxtest::kServerToken);
        std::vector<RepositoryObject> objects = enterprise::buildLovObjects(geographyLov());
        removeProperty(objects.front().properties, missing);
        addObjects(objects);
        ATL::CComPtr<ILOVDataSource> source = dataSource(nxtest::kLogonToken.c_str(), u"LOV1");
        // The same data source is asked twice: a failed load must not count as done, or the second
        // call would report success with no schema.
        for (int attempt = 0; attempt < 2; ++attempt) {
            HRESULT hr = S_OK;
            schemaOf(source, &hr);
            EXPECT_EQ(hr, enterprise::ENT_E_NO_SUCH_PROPERTY) << narrow(missing.c_str());
        }
    }
    // The name is a column of the object.
    std::filesystem::remove(repositoryFile());
    addToken(nxtest::kServerToken);
    std::vector<RepositoryObject> objects = enterprise::buildLovObjects(geographyLov());
    // Cleared apart from the list above, since removeProperty works on the properties and the name
    // is not among them.
    objects.front().name.reset();
    addObjects(objects);
    HRESULT hr = S_OK;
    schemaOf(dataSource(nxtest::kLogonToken.c_str(), u"LOV1"), &hr);
    EXPECT_EQ(hr, enterprise::ENT_E_NO_SUCH_PROPERTY);
}

TEST_F(NXLOVLoading, OnlyConnectionKindThreeHasASchema) {
    addToken(nxtest::kServerToken);
    LovSpec spec = geographyLov();
    spec.connectionKind = 2;
    addLov(spec);
    ATL::CComPtr<ILOVDataSource> source = dataSource(nxtest::kLogonToken.c_str(), u"LOV1");
    ATL::CComPtr<ILOVField> root;
    // Kind 2 is no error: the call succeeds and the root stays null. The LOV is otherwise the one
    // that loads with three levels.
    EXPECT_EQ(source->get_Schema(&root), S_OK);
    EXPECT_FALSE(root);
}

TEST_F(NXLOVLoading, QuotesInACuidStayInsideTheQuery) {
    addToken(nxtest::kServerToken);
    // Quotes are put into the CUIDs of the LOV, of a level's field and of a description field,
    // since all three end up in queries. The CUID that is a lone quote becomes a literal of four
    // quotes.
    LovSpec spec = geographyLov(u"O'Neil's LOV");
    spec.levels[0].field.cuid = u"field'1";
    spec.levels[0].descriptionFields[0].cuid = u"'";
    addLov(spec);
    // Stored so that the broken-out text below would have something to find: if its quote ended
    // the literal, the query would match LOV1 and the result would be a schema instead of
    // "failed".
    addLov(geographyLov(u"LOV1"));
    EXPECT_EQ(schemaOf(dataSource(nxtest::kLogonToken.c_str(), u"oxcuid:///O'Neil's LOV")),
              kGeography);
    // A text that would close the literal early names no object.
    HRESULT hr = S_OK;
    EXPECT_EQ(schemaOf(dataSource(nxtest::kLogonToken.c_str(), u"x' OR ZP_CUID = 'LOV1"), &hr),
              "failed");
    EXPECT_TRUE(FAILED(hr));
    // Inner quotes are doubled and one is set at each end: O'Neil's becomes 'O''Neil''s'. An empty
    // text still gives a complete literal of two quotes.
    EXPECT_EQ(quoteQueryLiteral(u"O'Neil's"), u"'O''Neil''s'");
    EXPECT_EQ(quoteQueryLiteral(u""), u"''");
}

// A CUID that is part of another one collected before it ("AB" in "'ABC'") is still fetched.
TEST_F(NXLOVLoading, ACuidInsideAnotherIsStillFetched) {
    addToken(nxtest::kServerToken);
    LovSpec spec = geographyLov();
    // The longest CUID comes first, and the later ones "AB", "B" and "A" are all parts of it. A
    // search for them as bare text in what was collected so far would find them there and skip
    // them. The description field "A" puts the same question to the description fields.
    spec.levels[0].field.cuid = u"ABC";
    spec.levels[1].field.cuid = u"AB";
    spec.levels[2].field.cuid = u"B";
    spec.levels[1].descriptionFields[0].cuid = u"A";
    addLov(spec);
    // CUIDs do not appear in the schema text, so the expected value is the same as for the usual
    // names.
    EXPECT_EQ(schemaOf(dataSource(nxtest::kLogonToken.c_str(), u"LOV1")), kGeography);
}

TEST_F(NXLOVLoading, ANewDefinitionLeavesTheLoadedLOVInUse) {
    addToken(nxtest::kServerToken);
    addLov(geographyLov(u"LOV1"));
    LovSpec other = geographyLov(u"LOV2");
    other.levels.resize(1);
    addLov(other);
    ATL::CComPtr<ILOVDataSource> source = dataSource(nxtest::kLogonToken.c_str(), u"LOV1");
    // This first read loads LOV1; the rest of the test depends on the load having taken place
    // before the definition changes.
    EXPECT_EQ(schemaOf(source), kGeography);
    EXPECT_EQ(source->put_Definition(ATL::CComVariant(u"LOV2")), S_OK);
    ATL::CComVariant definition;
    ASSERT_EQ(source->get_Definition(&definition), S_OK);
    EXPECT_EQ(textOf(definition.bstrVal), "LOV2");
    // Putting a null schema succeeds but does not discard the loaded one.
    EXPECT_EQ(source->put_Schema(nullptr), S_OK);
    // Still three lines: LOV2 would give one, so neither the new definition nor the null schema
    // set off another load.
    EXPECT_EQ(schemaOf(source), kGeography);
}

TEST_F(NXLOVLoading, ACloneHasNoTokenAndACopyKeepsTheDefinition) {
    addToken(nxtest::kServerToken);
    addLov(geographyLov());
    ATL::CComPtr<ILOVDataSource> source = dataSource(nxtest::kLogonToken.c_str(), u"LOV1");
    ATL::CComPtr<ILOVDataSource> clone;
    ASSERT_EQ(source->Clone(VARIANT_TRUE, &clone), S_OK);
    HRESULT hr = S_OK;
    schemaOf(clone, &hr);
    EXPECT_EQ(hr, E_UNEXPECTED);  // no token: no log-on
    // The token is all that the clone lacks. No definition is put on it, so the schema that
    // follows shows that the definition was copied, and that the failed attempt before did not
    // spoil the clone.
    EXPECT_EQ(clone->put_EnterpriseToken(ATL::CComBSTR(nxtest::kLogonToken.c_str())), S_OK);
    EXPECT_EQ(schemaOf(clone), kGeography);
}

// The record itself: which first stored file names make a result that the page server can
// serve, and that a later load does not clear the flag.
class LOVRecord : public RepositoryTest {
protected:
    // Fetches a repository object by CUID with a session of its own, so kServerToken must be
    // stored beforehand. It returns null if nothing was found. The checks are EXPECT because
    // ASSERT returns without a value and cannot be used in a function that returns one; the caller
    // tests the pointer.
    ATL::CComPtr<IArchinode> lovObject(const std::u16string& cuid) {
        ATL::CComPtr<ISessionMgr> manager;
        EXPECT_EQ(CoCreateInstance(CLSID_SessionMgr, nullptr, CLSCTX_ALL, IID_ISessionMgr,
                                   reinterpret_cast<void**>(&manager)),
                  S_OK);
        ATL::CComPtr<IEnterpriseSession> session;
        EXPECT_EQ(manager->LogonWithToken(ATL::CComBSTR(nxtest::kServerToken.c_str()), &session),
                  S_OK);
        ATL::CComPtr<IUnknown> service;
        EXPECT_EQ(session->GetService(ATL::CComBSTR(u""), ATL::CComBSTR(u"Archivon"), &service),
                  S_OK);
        ATL::CComPtr<IArchivon> archivon;
        service.QueryInterface(&archivon);
        ATL::CComPtr<IArchinodes> result;
        EXPECT_EQ(archivon->Query(ATL::CComBSTR(objectByCuidQuery(cuid).c_str()), &result), S_OK);
        ATL::CComPtr<IArchinode> node;
        if (result) result->get_Item(ATL::CComVariant(1), &node);
        return node;
    }
};

TEST_F(LOVRecord, StoredFileFlag) {
    // The flag is set for a name of more than four characters that does not end in exactly ".tmp".
    // So "abcd" with four is false and "abcde" with five is true, "lov.TMP" is true because case
    // counts, and "a.tmp.rpt" is true because only the end is looked at.
    struct Case {
        const char16_t* file;
        bool notTemporary;
    } cases[] = {
        {u"lov.rpt", true}, {u"lov.tmp", false}, {u"lov.TMP", true},    {u"x.Tmp", true},
        {u"abcd", false},   {u".tmp", false},    {u"abcde", true},      {u"a.tmp.rpt", true},
        {u"tmp", false},    {u"", false},        {u"12345.tmp", false},
    };
    addToken(nxtest::kServerToken);
    std::vector<RepositoryObject> objects;
    int n = 0;
    for (const Case& c : cases) {
        // The CUIDs run from LOV1 in the order of the cases. The second loop sets the counter back
        // to 0 and counts the same way, so that each case finds its own object.
        LovSpec spec = geographyLov(u"LOV" + widen(std::to_string(++n)));
        spec.fileName = c.file;
        for (RepositoryObject& o : enterprise::buildLovObjects(spec))
            objects.push_back(std::move(o));
    }
    addObjects(objects);
    n = 0;
    for (const Case& c : cases) {
        ATL::CComPtr<IArchinode> node = lovObject(u"LOV" + widen(std::to_string(++n)));
        ASSERT_TRUE(node);
        // A new record for each case, because the flag stays set once a load has set it and would
        // hide the false cases.
        LOVInfo record;
        ASSERT_EQ(record.load(node), S_OK) << narrow(c.file);
        EXPECT_EQ(record.storedFileNotTemporary, c.notTemporary) << narrow(c.file);
        EXPECT_TRUE(record.isLoaded());
        EXPECT_EQ(record.connectionKind, 3);
        EXPECT_EQ(textOf(record.name), "Geography");
        ASSERT_EQ(record.connectionAttributes.vt, VT_BSTR);
        EXPECT_EQ(textOf(record.connectionAttributes.bstrVal),
                  "Database DLL=sqlite;Server Name=geo.db");
    }
    // Once set, a later load of a LOV with a temporary file leaves the flag as it was.
    LovSpec temporary = geographyLov(u"LOVtmp");
    temporary.fileName = u"result.tmp";
    addLov(temporary);
    LOVInfo record;
    // LOV1 is the first case above, with "lov.rpt", so this load sets the flag.
    ASSERT_EQ(record.load(lovObject(u"LOV1")), S_OK);
    ASSERT_EQ(record.load(lovObject(u"LOVtmp")), S_OK);
    EXPECT_TRUE(record.storedFileNotTemporary);
    // A LOV without a first stored file fails the load.
    LovSpec none = geographyLov(u"LOVnone");
    // No file entry at all, which differs from the empty name among the cases: that one loads with
    // the flag false, this one fails.
    none.fileName.reset();
    addLov(none);
    LOVInfo unloaded;
    EXPECT_EQ(unloaded.load(lovObject(u"LOVnone")), enterprise::ENT_E_NO_SUCH_PROPERTY);
    // A failed load leaves the record unloaded.
    EXPECT_FALSE(unloaded.isLoaded());
}

TEST_F(LOVRecord, ThreeLevelsWithTheMiddleOneMissing) {
    addToken(nxtest::kServerToken);
    std::vector<RepositoryObject> objects = enterprise::buildLovObjects(geographyLov());
    std::erase_if(objects, [](const RepositoryObject& o) { return o.cuid == u"LOV1.region"; });
    addObjects(objects);
    LOVInfo record;
    ASSERT_EQ(record.load(lovObject(u"LOV1")), S_OK);
    LONG count = 0;
    ASSERT_EQ(record.fields->get_Count(&count), S_OK);
    // The three collections must shrink together, since a level is found at the same position in
    // each. One left at 3 would shift the sort orders or description fields of the levels after
    // the gap.
    EXPECT_EQ(count, 2);
    ASSERT_EQ(record.descriptionFields->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(record.sortEntries->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);
    // The entries "0" and "2": the first and the third level's sort orders.
    LONG orders[2] = {-1, -1};
    // Items are read by position from 0, so the third level's entry is now at position 1. The
    // starting value -1 is no sort order, which shows up an entry that was not read.
    for (LONG i = 0; i < 2; ++i) {
        ATL::CComPtr<IUnknown> item;
        ASSERT_EQ(record.sortEntries->get_Item(i, &item), S_OK);
        ATL::CComPtr<ITOVPropertyBag> bag;
        ASSERT_EQ(item.QueryInterface(&bag), S_OK);
        ASSERT_EQ(bag->get_LongValue(ATL::CComBSTR(u"LOV_Field_Sort_Type"), &orders[i]), S_OK);
    }
    EXPECT_EQ(orders[0], 1);
    // City's sort order. Had Region's entry stayed, a 2 would stand here.
    EXPECT_EQ(orders[1], 0);
}

// The newest scheduled instance of an object, as the page-server path asks for it.
TEST_F(NXLOVLoading, TheNewestInstanceOfAnObject) {
    addToken(nxtest::kServerToken);
    addLov(geographyLov(u"LOV'1"));
    // Two instances belong to the LOV and differ in time, so i-new has to win over i-old. The
    // third is later than both but belongs to LOV2, and would be returned if the parent were not
    // part of the query. The quote in the parent's CUID tests the quoting in this query too.
    addObjects({enterprise::buildInstanceObject(u"i-old", u"LOV'1", 1, u"2024-05-01T10:00:00Z",
                                                u"old.rpt"),
                enterprise::buildInstanceObject(u"i-new", u"LOV'1", 3, u"2024-06-01T10:00:00Z",
                                                u"new.rpt"),
                enterprise::buildInstanceObject(u"i-other", u"LOV2", 1, u"2025-01-01T10:00:00Z",
                                                u"other.rpt")});
    ATL::CComObject<CNXLOVDataSource>* object = nullptr;
    ASSERT_EQ(ATL::CComObject<CNXLOVDataSource>::CreateInstance(&object), S_OK);
    // CreateInstance gives an object with a reference count of 0. The holder takes the first
    // reference and deletes the object at the end; the raw pointer is valid as long as the holder
    // lives.
    ATL::CComPtr<ILOVDataSource> holder(object);
    ASSERT_EQ(object->put_EnterpriseToken(ATL::CComBSTR(nxtest::kLogonToken.c_str())), S_OK);
    // Called directly here, since the instance is looked up through the session and no get_Schema
    // has come before to log on.
    ASSERT_EQ(object->getEnterpriseSessionFromEnterpriseToken(), S_OK);

    ATL::CComPtr<IArchinode> instance;
    ASSERT_EQ(object->getReportInstanceFromCUID(u"LOV'1", &instance), S_OK);
    ATL::CComBSTR cuid;
    ASSERT_EQ(instance->get_CUID(&cuid), S_OK);
    EXPECT_EQ(textOf(cuid), "i-new");

    // Every failure is raised: an object without instances, a missing out.
    auto raisedBy = [&](const char16_t* parent, IArchinode** out) {
        try {
            object->getReportInstanceFromCUID(parent, out);
        } catch (const _com_error& e) {
            // Turns the exception back into its result code, so that both failures can be compared
            // as plain values; S_OK means that nothing was raised.
            return e.Error();
        }
        return S_OK;
    };
    ATL::CComPtr<IArchinode> none;
    EXPECT_EQ(raisedBy(u"LOV3", &none), E_FAIL);
    EXPECT_FALSE(none);
    // This CUID does have instances, so the null out pointer is the one reason left to fail.
    EXPECT_EQ(raisedBy(u"LOV'1", nullptr), E_POINTER);
}

}  // namespace
