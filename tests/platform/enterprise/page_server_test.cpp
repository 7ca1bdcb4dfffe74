// The page server as the data source uses it: the session's report factory opens a stored
// result by its address, the document's data interface gives rowsets of it, and the request
// objects carry the host's answers; all created through activation over a real repository.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "atl/atlbase.h"
#include "com_server_support.h"
#include "enterprise/enterprise_errors.h"
#include "enterprise/lov_builder.h"
#include "enterprise/repository_description.h"
#include "enterprise/repository_setting.h"
#include "enterprise/repository_writer.h"
#include "sentinel.h"
#include "test_support.h"
#include "typelib/enterprise.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;
using namespace enterprise;

namespace {

constexpr const char16_t* kToken = testsupport::kSentinelTokenW;

// Two instances of a list of places; the one whose CUID holds "/" and "?" has the rows.
const std::string kDescription = "token " + std::string(testsupport::kSentinelToken) + R"(
lov L.places
  name Places
  level F.country
    name Country
  level F.city
    name City
instance I/places?1
  parent L.places
  status 1
  ended 2024-05-01T10:00:00Z
  result Country | City | Code
  row France | Paris | 75
  row France | Lyon | 69
  row France | Paris | 75
  row Spain | Madrid | 28
  row Spain | Seville | 41
instance I.empty
  parent L.places
  status 1
  ended 2024-04-01T10:00:00Z
)";

std::string text(const VARIANT& v) {
    return v.vt == VT_BSTR ? win32::toUtf8(v.bstrVal) : "<not a text>";
}

class PageServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(servertest::runRegistration(ENTERPRISE_SERVER, true), S_OK);
        ASSERT_EQ(servertest::runRegistration(REPORTMODEL_SERVER, true), S_OK);
        const std::filesystem::path file = m_dir.path() / "repository.db";
        {
            RepositoryWriter writer(file);
            loadDescription(writer, kDescription, "test");
        }
        ASSERT_EQ(writeRepositoryPath(HKEY_LOCAL_MACHINE, file.u16string()), ERROR_SUCCESS);
        CComPtr<ISessionMgr> manager;
        ASSERT_EQ(CoCreateInstance(CLSID_SessionMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ISessionMgr,
                                   reinterpret_cast<void**>(&manager)),
                  S_OK);
        ASSERT_EQ(manager->LogonWithToken(CComBSTR(kToken), &m_session), S_OK);
        CComPtr<IUnknown> service;
        ASSERT_EQ(m_session->GetService(CComBSTR(u""), CComBSTR(u"WQReportFactory"), &service),
                  S_OK);
        m_factory = CComQIPtr<IWQReportFactory>(service);
        ASSERT_TRUE(m_factory);
    }
    void TearDown() override {
        m_factory.Release();
        m_session.Release();
        CoUninitialize();
    }

    HRESULT open(const std::u16string& address, CComPtr<IUnknown>& document) {
        return m_factory->OpenDocument(CComVariant(address.c_str()), &document);
    }

    CComPtr<DataInterface> data() {
        CComPtr<IUnknown> document;
        EXPECT_EQ(open(u"oxcuid:///I%2Fplaces%3F1", document), S_OK);
        return CComQIPtr<DataInterface>(document);
    }

    template <class Q>
    static CComPtr<Q> create(const CLSID& clsid) {
        CComPtr<Q> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Q),
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        return object;
    }

    static CComPtr<ITOVRowsetMetadata> resultFields(const std::vector<const char16_t*>& names) {
        CComPtr<ITOVRowsetMetadata> meta = create<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata);
        CComPtr<ITOVFields> fields;
        EXPECT_EQ(meta->get_Fields(&fields), S_OK);
        for (const char16_t* name : names) {
            CComPtr<ITOVField> field = create<ITOVField>(CLSID_TOVDatabaseField);
            EXPECT_EQ(field->put_Name(CComBSTR(name)), S_OK);
            EXPECT_EQ(fields->Add(field), S_OK);
        }
        return meta;
    }

    static CComPtr<ITOVGroupPath> path(const std::vector<const char16_t*>& elements) {
        CComPtr<ITOVGroupPath> p = create<ITOVGroupPath>(CLSID_TOVGroupPath);
        for (const char16_t* e : elements) EXPECT_EQ(p->Add(CComVariant(e)), S_OK);
        return p;
    }

    // Every record of the rowset, values joined by ",", records by ";".
    static std::string rows(ITOVCursor* cursor) {
        std::string out;
        HRESULT hr = cursor->MoveFirst();
        while (hr == S_OK) {
            CComPtr<ITOVRecord> record;
            if (cursor->get_CurrentRecord(&record) != S_OK || !record) return "<no record>";
            LONG count = 0;
            record->get_Count(&count);
            if (!out.empty()) out += ";";
            for (LONG i = 0; i < count; ++i) {
                CComVariant v;
                record->get_Item(i, &v);
                out += (i ? "," : "") + text(v);
            }
            VARIANT_BOOL more = VARIANT_FALSE;
            if (cursor->MoveNext(&more) != S_OK || more == VARIANT_FALSE) break;
        }
        return out;
    }

    testsupport::TempDir m_dir;
    CComPtr<IEnterpriseSession> m_session;
    CComPtr<IWQReportFactory> m_factory;
};

TEST_F(PageServer, OpensADocumentOnlyByAnAddressThatNamesOneObject) {
    const struct {
        std::u16string address;
        HRESULT expected;
        bool data;
    } cases[] = {
        {u"oxcuid:///I%2Fplaces%3F1", S_OK, true},
        {u"oxcuid:///I%2fplaces%3f1", S_OK, true},
        {u"oxcuid:///I.empty", S_OK, false},   // an instance without a stored result
        {u"oxcuid:///L.places", S_OK, false},  // the list itself
        {u"oxcuid:///I/places?1", E_INVALIDARG, false},
        {u"oxcuid:///I%2Fplaces%3", E_INVALIDARG, false},
        {u"oxcuid:///I%zzplaces", E_INVALIDARG, false},
        {u"oxcuid:///", E_INVALIDARG, false},
        {u"file:///I.empty", E_INVALIDARG, false},
        {u"oxcuid:///I.none", ENT_E_NO_SUCH_DOCUMENT, false},
    };
    for (const auto& c : cases) {
        CComPtr<IUnknown> document;
        EXPECT_EQ(open(c.address, document), c.expected) << win32::toUtf8(c.address);
        EXPECT_EQ(static_cast<bool>(document), c.expected == S_OK);
        EXPECT_EQ(static_cast<bool>(CComQIPtr<DataInterface>(document)), c.data);
        EXPECT_EQ(static_cast<bool>(CComQIPtr<IWQMissingInfo>(document)), c.data);
    }
    CComPtr<IUnknown> document;
    EXPECT_EQ(m_factory->OpenDocument(CComVariant(7), &document), E_INVALIDARG);
    EXPECT_EQ(m_factory->OpenDocument(CComVariant(u"oxcuid:///I.empty"), nullptr), E_POINTER);
}

TEST_F(PageServer, GivesTheDistinctRecordsOfAGroupPathUpToTheMaximum) {
    CComPtr<DataInterface> source = data();
    ASSERT_TRUE(source);
    CComPtr<IWQRowsetRequest> request = create<IWQRowsetRequest>(CLSID_WQRowsetRequest);
    ASSERT_TRUE(request);
    const struct {
        std::vector<const char16_t*> path;
        std::vector<const char16_t*> fields;
        LONG maximum;
        HRESULT expected;
        std::string rows;
    } cases[] = {
        {{}, {u"Country"}, 0, S_OK, "France;Spain"},
        {{u"Country[France]"}, {u"City", u"Code"}, 0, S_OK, "Paris,75;Lyon,69"},
        {{u"[Spain]"}, {u"city"}, 0, S_OK, "Madrid;Seville"},
        {{u"Country[Spain]", u"City[Seville]"}, {u"Code"}, 0, S_OK, "41"},
        {{u"Country[Italy]"}, {u"City"}, 0, S_OK, ""},
        {{}, {u"City"}, 2, S_OK, "Paris;Lyon"},
        {{}, {u"Town"}, 0, E_INVALIDARG, ""},
        {{u"Town[Paris]"}, {u"City"}, 0, E_INVALIDARG, ""},
        {{u"France"}, {u"City"}, 0, E_INVALIDARG, ""},
        {{}, {}, 0, E_INVALIDARG, ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(source->SetMaximumRecords(c.maximum), S_OK);
        CComPtr<ITOVCursor> cursor;
        EXPECT_EQ(
            source->createRowsetCursor(request, path(c.path), resultFields(c.fields), &cursor),
            c.expected)
            << c.rows;
        if (c.expected == S_OK && cursor) {
            EXPECT_EQ(rows(cursor), c.rows);
        } else {
            EXPECT_FALSE(cursor);
            EXPECT_NE(servertest::takeErrorDescription(), "<none>");
        }
    }
    EXPECT_EQ(source->SetMaximumRecords(-1), E_INVALIDARG);
    CComPtr<ITOVCursor> cursor;
    EXPECT_EQ(source->createRowsetCursor(nullptr, path({}), resultFields({u"City"}), &cursor),
              E_POINTER);
    EXPECT_EQ(source->createRowsetCursor(request, path({}), resultFields({u"City"}), nullptr),
              E_POINTER);
}

TEST_F(PageServer, RequestObjectsCarryTheAnswersAndAStoredResultMissesNothing) {
    CComPtr<IWQRequestContext> context = create<IWQRequestContext>(CLSID_WQRequestContext);
    CComPtr<IWQMissingInfoRequest> question =
        create<IWQMissingInfoRequest>(CLSID_WQMissingInfoRequest);
    ASSERT_TRUE(context && question);
    CComPtr<ITOVConnectionInfos> infos = create<ITOVConnectionInfos>(CLSID_TOVConnectionInfos);
    CComPtr<ITOVFields> fields = create<ITOVFields>(CLSID_TOVFields);
    EXPECT_EQ(context->put_ConnectionInfos(infos), S_OK);
    EXPECT_EQ(context->put_ParameterFields(fields), S_OK);
    CComPtr<ITOVConnectionInfos> infosBack;
    CComPtr<ITOVFields> fieldsBack;
    EXPECT_EQ(context->get_ConnectionInfos(&infosBack), S_OK);
    EXPECT_EQ(context->get_ParameterFields(&fieldsBack), S_OK);
    EXPECT_EQ(infosBack.p, infos.p);
    EXPECT_EQ(fieldsBack.p, fields.p);
    EXPECT_EQ(question->put_Options(0), S_OK);
    EXPECT_EQ(question->putref_RequestContext(context), S_OK);

    CComQIPtr<IWQMissingInfo> missing(data());
    ASSERT_TRUE(missing);
    CComPtr<ITOVFields> parameters;
    CComPtr<ITOVConnectionInfos> connections;
    ASSERT_EQ(missing->GetMissingParameters(question, &parameters), S_OK);
    ASSERT_EQ(missing->GetMissingConnections(question, &connections), S_OK);
    LONG count = -1;
    EXPECT_EQ(parameters->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_EQ(connections->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    parameters.Release();
    EXPECT_EQ(missing->GetMissingParameters(nullptr, &parameters), E_POINTER);
}

TEST(PageServerDescription, RefusesRowsThatDoNotFitTheResult) {
    testsupport::TempDir dir;
    RepositoryWriter writer(dir.path() / "r.db");
    for (const char* text :
         {"instance I\nparent L\nrow a\n", "instance I\nparent L\nresult A | B\nrow a\n",
          "instance I\nparent L\nresult A | | B\n", "instance I\nparent L\nresult A\nresult B\n"}) {
        EXPECT_THROW(loadDescription(writer, text, "test"), RepositoryError) << text;
    }
}

}  // namespace
