// No logon token in any trace: the module loads with the logger writing everything and the
// utility library's tracer and assertions on, and runs log-ons that succeed and fail, loads
// that fail, a session, copies and clones with the token given.
#include <cstdlib>

#include "facade_fixture.h"
#include "nx_repository.h"
#include "sentinel.h"

namespace {

using namespace nxtest;

// The wide form goes into the COM calls and the narrow form is what the traces are searched for,
// so both must spell the same token. The same holds for the second pair.
constexpr const char16_t* kToken = testsupport::kSentinelTokenW;
constexpr const char* kTokenText = testsupport::kSentinelToken;
constexpr const char16_t* kUnknownToken = testsupport::kSentinelOtherTokenW;
constexpr const char* kUnknownTokenText = testsupport::kSentinelOtherToken;

class NoTokenInTraces : public RepositoryTest {
protected:
    // The settings must be in place before the module is loaded: this test's registration is
    // the process's first load of it.
    void SetUp() override {
        // The base's SetUp is not called: COM, the settings, the registrations and the repository
        // path are all set up here, in that order.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        setenv("OVLOV_VEVID_TRACE", traceFile().c_str(), 1);
        setenv("OVLOV_VEVID_ASSERTS", "1", 1);
        ovlovtest::setCommonFiles(ovlovtest::kLoggerDir);
        ovlovtest::setString(HKEY_CURRENT_USER, logger::kSettingsKey, u"LogFile",
                             widen(logFile().string()));
        ovlovtest::setDword(HKEY_CURRENT_USER, logger::kSettingsKey, u"LoggingLevel", 50);
        ovlovtest::setDword(HKEY_CURRENT_USER, logger::kSettingsKey, u"AssertsEnabled", 1);
        for (const std::string& path : {kModulePath, kEnterpriseModulePath, kReportModelModulePath})
            ASSERT_EQ(registerModule(path), S_OK) << path;
        ASSERT_EQ(
            enterprise::writeRepositoryPath(HKEY_CURRENT_USER, widen(repositoryFile().string())),
            ERROR_SUCCESS);
    }
    void TearDown() override {
        // The variable names a file in this test's directory, so it is cleared before the base
        // tears the test down.
        unsetenv("OVLOV_VEVID_TRACE");
        RepositoryTest::TearDown();
    }

    std::filesystem::path traceFile() const { return dir().path() / "trace.log"; }
    std::filesystem::path logFile() const { return dir().path() / "logger.log"; }
};

TEST_F(NoTokenInTraces, WhateverTheDataSourceDoesWithIt) {
    // The repository knows the token with SERVER appended, while the data sources are given the
    // bare one. A search for the bare token finds both forms.
    addToken(std::u16string(kToken) + u"SERVER");
    addLov(geographyLov(u"LOV1"));
    std::vector<enterprise::RepositoryObject> broken =
        enterprise::buildLovObjects(geographyLov(u"LOV2"));
    // LOV2 is a good object but for this one property. Its log-on therefore succeeds and the
    // failure comes later, while the object is loaded.
    removeProperty(broken.front().properties, WP_ZP_FILES_W);
    addObjects(broken);

    ATL::CComPtr<ILOVField> schema;
    ATL::CComPtr<ILOVDataSource> good = dataSource(kToken, u"LOV1");
    EXPECT_EQ(good->get_Schema(&schema), S_OK);
    ATL::CComPtr<ILOVDataSource> clone;
    EXPECT_EQ(good->Clone(VARIANT_TRUE, &clone), S_OK);
    EXPECT_EQ(good->CopyTo(clone, VARIANT_FALSE), S_OK);

    ATL::CComPtr<ILOVDataSource> failedLoad = dataSource(kToken, u"LOV2");
    // The pointer is emptied first because CComPtr's operator& expects a null pointer; an
    // interface still held would be overwritten without its Release.
    schema.Release();
    EXPECT_EQ(failedLoad->get_Schema(&schema), enterprise::ENT_E_NO_SUCH_PROPERTY);

    // This token was not added to the repository, so the log-on itself is refused, although LOV1
    // exists.
    ATL::CComPtr<ILOVDataSource> refused = dataSource(kUnknownToken, u"LOV1");
    EXPECT_EQ(refused->get_Schema(&schema), enterprise::ENT_E_LOGON_FAILED);

    ATL::CComPtr<ISessionMgr> manager;
    ASSERT_EQ(CoCreateInstance(CLSID_SessionMgr, nullptr, CLSCTX_ALL, IID_ISessionMgr,
                               reinterpret_cast<void**>(&manager)),
              S_OK);
    ATL::CComPtr<IEnterpriseSession> session;
    ASSERT_EQ(manager->LogonWithToken(ATL::CComBSTR((std::u16string(kToken) + u"SERVER").c_str()),
                                      &session),
              S_OK);
    // No token is given here: the data source works through the session opened above with the full
    // token.
    ATL::CComPtr<ILOVDataSource> bySession = dataSource(nullptr, u"LOV1");
    EXPECT_EQ(bySession->put_Session(ATL::CComVariant(static_cast<IDispatch*>(session.p))), S_OK);
    schema.Release();
    EXPECT_EQ(bySession->get_Schema(&schema), S_OK);

    // Everything is released before the files are read, so that whatever is written during the
    // releases is searched too.
    good.Release();
    clone.Release();
    failedLoad.Release();
    refused.Release();
    bySession.Release();
    session.Release();
    manager.Release();

    const std::string trace = ovlovtest::readFile(traceFile());
    const std::string log = ovlovtest::readFile(logFile());
    // The channels did write: the log-ons, the refused one's assertion, the failures.
    EXPECT_TRUE(ovlovtest::contains(trace, "NXLOV: log on to enterprise.")) << trace;
    EXPECT_TRUE(ovlovtest::contains(trace, "NXLOV: failed to log on to enterprise. - ")) << trace;
    // The checks above matter for this loop: an empty trace would pass a search for absent text
    // without proving anything.
    for (const std::string& text : {trace, log}) {
        EXPECT_FALSE(ovlovtest::contains(text, kTokenText)) << text;
        EXPECT_FALSE(ovlovtest::contains(text, kUnknownTokenText)) << text;
    }
}

}  // namespace
