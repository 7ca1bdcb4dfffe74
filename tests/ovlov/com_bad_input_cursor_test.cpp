// Bad input at the module's two cursors, each handed out by an NX data source made by
// activation of the registered module: the Java-server cursor over the stand-in Java server,
// the page-server cursor over a stored result. A null out pointer answers E_POINTER with an
// error object, and the open cursor goes on where it was; so does it after bad calls to its
// data source.
#include <functional>

#include "nx_pageserver_fixture.h"
#include "sentinel.h"

namespace {

using namespace nxpage;

// One bad call on a cursor: what it is, and the call.
struct BadMove {
    const char* what;
    std::function<HRESULT(ITOVCursor*)> call;
};

const BadMove kBadMoves[] = {
    {"get_CurrentRecord", [](ITOVCursor* c) { return c->get_CurrentRecord(nullptr); }},
    {"MoveNext", [](ITOVCursor* c) { return c->MoveNext(nullptr); }},
    {"get_CurrentRecordNumber", [](ITOVCursor* c) { return c->get_CurrentRecordNumber(nullptr); }},
    {"get_IsEOF", [](ITOVCursor* c) { return c->get_IsEOF(nullptr); }},
};

class BadCursorInput : public PageServerTest {
protected:
    // The geography LOV's data source, made by activation of the module.
    ATL::CComPtr<ILOVDataSource> activated() {
        ATL::CComPtr<ILOVDataSource> source = nxtest::createDataSource(CLSID_NXLOVDataSource);
        EXPECT_EQ(source->put_EnterpriseToken(ATL::CComBSTR(nxtest::kLogonToken.c_str())), S_OK);
        EXPECT_EQ(source->put_Definition(ATL::CComVariant(u"LOV1")), S_OK);
        return source;
    }

    // After the first record: each bad call is refused with its error object and moves
    // nothing, nor does a bad request to the data source; then the rest comes as it would.
    void expectTheCursorGoesOn(ILOVDataSource* source, ITOVCursor* cursor,
                               const std::vector<std::string>& rest, const char* cls) {
        VARIANT_BOOL more = VARIANT_FALSE;
        ASSERT_EQ(cursor->MoveNext(&more), S_OK);
        ASSERT_EQ(more, VARIANT_TRUE);
        const std::string first = currentValue(cursor);
        for (const BadMove& bad : kBadMoves) {
            SCOPED_TRACE(bad.what);
            SetErrorInfo(0, nullptr);
            EXPECT_EQ(bad.call(cursor), E_POINTER);
            EXPECT_EQ(errorDescription(), std::string("NULL Pointer@") + cls + "::" + bad.what +
                                              ": the out pointer is null");
            LONG number = 0;
            EXPECT_EQ(cursor->get_CurrentRecordNumber(&number), S_OK);
            EXPECT_EQ(number, 1);
            EXPECT_EQ(currentValue(cursor), first);
        }
        ATL::CComPtr<ITOVCursor> none;
        EXPECT_EQ(source->GetValues(nullptr, namesOf({}), &none), E_INVALIDARG);
        EXPECT_EQ(source->SetMissingInfo(nullptr), E_POINTER);
        EXPECT_FALSE(none);
        EXPECT_EQ(readAll(cursor), rest);
    }
};

TEST_F(BadCursorInput, TheJavaServerCursorGoesOnAfterBadCalls) {
    script("initializationEx handle=3\ngetDbSchema outhex=" + geographyDatabaseHex() +
           "\ngetNextRowset more=0 outhex=" + rowsetOf(3, "a") + "\n");
    ATL::CComPtr<ILOVDataSource> source = activated();
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK)
        << errorDescription();
    expectTheCursorGoesOn(source, cursor, {"a2", "a3"}, "ClovCursor");
    cursor.Release();
    // The module's own Java server ends with it.
    ATL::CComQIPtr<IJavaServer> javaServer(source);
    ASSERT_TRUE(javaServer);
    EXPECT_EQ(javaServer->ShutDown(), S_OK);
}

TEST_F(BadCursorInput, ThePageServerCursorGoesOnAfterBadCalls) {
    addInstance(u"I.good", 1, u"2024-02-01T00:00:00Z", geographyResult());
    ATL::CComPtr<ILOVDataSource> source = activated();
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK)
        << errorDescription();
    expectTheCursorGoesOn(source, cursor, {"Spain", "Italy", "Peru", "Chile"}, "CLovCursor2");
    EXPECT_TRUE(servantCalls().empty());
}

// A long text goes to the servant whole.
TEST_F(BadCursorInput, ALongTextReachesTheServantWhole) {
    script("initializationEx handle=5\n");
    ATL::CComPtr<ILOVDataSource> source = activated();
    ATL::CComQIPtr<ILOVReport> report(source);
    ASSERT_TRUE(report);
    const std::u16string instance(1u << 20, u'i');
    EXPECT_EQ(
        report->CreateDocument(ATL::CComBSTR(testsupport::kSentinelTokenW),
                               ATL::CComBSTR(static_cast<int>(instance.size()), instance.data())),
        S_OK);
    const std::vector<std::string> received = calls("initializationEx");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].find(std::string(instance.size(), 'i')), std::string::npos);
    EXPECT_EQ(received[0].find(std::string(instance.size() + 1, 'i')), std::string::npos);
    ATL::CComQIPtr<IJavaServer> javaServer(source);
    EXPECT_EQ(javaServer->ShutDown(), S_OK);
}

}  // namespace
