// Calls through the generated client code and the real ORB into a server in another process.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbdll_defaults.h"
#include "kti_names.h"
#include "orb/failure.h"
#include "orb/oci_config.h"
#include "orb/orb.h"
#include "orb/wide_text.h"
#include "sentinel.h"
#include "test_server_process.h"
#include "test_server_protocol.h"
#include "vevid/registry.h"
#include "win32/registry.h"

namespace {

using namespace KTI;
using orb::fromWString;
using orb::toWString;
using orb::wstringDup;

// The client start-up in the steps the launcher takes.
CORBA::ORB_ptr startClientOrb() {
    // The command line is empty, with argc 0 and no argv, so the configuration comes from the
    // defaults and the stored settings alone.
    vevid::CParamLineArgs args;
    vevid::CompanyRegistry settings(u"VKQ");
    int argc = 0;
    // Puts the properties back to their defaults before the settings are read. They are shared by
    // the whole process, so a timeout from an earlier start-up would otherwise remain.
    orb::OBProperties::init(argc, nullptr, true);
    OCI_Config::Initialize_BeforeORBInit(args, settings, OCI_Config::kClientProcess);
    CORBA::ORB_ptr orb = orb::CORBA_ORB_init(argc, nullptr, "", "omniORB 4.2");
    OCI_Config::Initialize_BeforeBOAInit(args, settings);
    // The variable releases its reference on return. The ORB goes back as a plain pointer, and the
    // caller has to give it to orb::OBRelease.
    PortableServer::POA_var boa = orb::BOA_init(orb, argc, nullptr, "");
    orb::ORB_conc_model(orb, static_cast<int>(orb::OrbConcModel::Threaded));
    orb::BOA_conc_model(boa, static_cast<int>(orb::BoaConcModel::ThreadPool));
    OCI_Config::Initialize_AfterORBBOAInit(args, settings, orb, boa);
    return orb;
}

// The narrowed reference belongs to the caller, and the callers keep it in a _var. The untyped one
// is released on return.
KTI_KTIjavaserver_JavaServer_ptr connect(CORBA::ORB_ptr orb, const std::string& ior) {
    CORBA::Object_var object = orb->string_to_object(ior.c_str());
    return KTI_KTIjavaserver_JavaServer::_narrow(object);
}

// Works on the size of the string and not on a terminator. The cast maps a char of -1, which is
// "\xff" where char is signed, to octet 255.
KTIovlov::SeqOctet octets(const std::string& bytes) {
    KTIovlov::SeqOctet seq;
    seq.length(static_cast<CORBA::ULong>(bytes.size()));
    for (CORBA::ULong i = 0; i < seq.length(); ++i) seq[i] = static_cast<CORBA::Octet>(bytes[i]);
    return seq;
}

// One server process serves the whole suite, while each test gets a fresh client ORB and proxy.
// Tests here must therefore leave the server running and must not call shutdownServer or use the
// special arguments; the Failures tests start servers of their own for that.
class RoundTrip : public testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<idltest::ServerProcess>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        m_orb = startClientOrb();
        m_server = connect(m_orb, s_server->ior());
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // m_server without checking it again.
        ASSERT_FALSE(CORBA::is_nil(m_server));
    }
    void TearDown() override {
        // The proxy has to go before its ORB. Left alone, it would be released by the destructor
        // of the fixture, which runs after TearDown.
        m_server = KTI_KTIjavaserver_JavaServer::_nil();
        orb::OBRelease(m_orb);
    }

    static std::unique_ptr<idltest::ServerProcess> s_server;
    CORBA::ORB_ptr m_orb = CORBA::ORB::_nil();
    KTI_KTIjavaserver_JavaServer_var m_server;
};

std::unique_ptr<idltest::ServerProcess> RoundTrip::s_server;

TEST_F(RoundTrip, InitSessionReportsNestedErrors) {
    struct Case {
        const char16_t* implementation;
        KTIjavaserver::JavaServerError code;
        // The number of direct children of the root report; it also decides whether the nested
        // levels are checked.
        CORBA::ULong children;
    };
    const Case cases[] = {
        {u"com.example.KTIovlovImpl", KTIjavaserver::JavaServerErr_NoError, 0},
        {idltest::kFailingImplementation, KTIjavaserver::JavaServerErr_CannotInstantiateImpl, 1},
    };
    for (const Case& c : cases) {
        // UTF-16 text does not print readably in a trace, so the length of the name identifies the
        // case: 24 for the first one.
        SCOPED_TRACE(testing::Message() << fromWString(toWString(c.implementation).in()).size());
        m_server->ping();
        KTI_KTIjavaserver_JavaServerErrorInfo_var err;
        // The converted strings are temporaries that live to the end of this full expression, so
        // the pointers from in() stay valid for the whole call.
        const CORBA::ULong result =
            m_server->initSession(toWString(c.implementation).in(), toWString(u"ovlov").in(), err);
        EXPECT_EQ(result, 7u);
        EXPECT_EQ(err->errCode, c.code);
        EXPECT_EQ(fromWString(err->errmsg), std::u16string(c.implementation) + u"|ovlov");
        // Fatal on purpose: the children are indexed below, and a missing one must end the test
        // first.
        ASSERT_EQ(err->childError.length(), c.children);
        if (c.children) {
            const auto& child = err->childError[0];
            EXPECT_EQ(fromWString(child.errmsg), u"class not found");
            ASSERT_EQ(child.childError.length(), 1u);
            EXPECT_EQ(fromWString(child.childError[0].errmsg), idltest::kNonBmp);
            EXPECT_EQ(child.childError[0].childError.length(), 0u);
        }
    }
}

TEST_F(RoundTrip, InitializationExCarriesWideTextAndANestedReport) {
    // Mixes a character within Latin-1, one outside it and text beyond the basic plane, so a
    // conversion through a narrower character set loses something.
    const std::u16string token = std::u16string(testsupport::kSentinelTokenW) + u"\u00F6\u20AC" +
                                 std::u16string(idltest::kNonBmp);
    const std::u16string cuid = u"Ab\u4E2D\u6587";
    CORBA::Long handle = 0;
    KTI_KTIovlov_ErrorInfo_var err;
    const CORBA::Long result = m_server->initializationEx(
        toWString(token).in(), toWString(cuid).in(), toWString(u"ovlov").in(), handle, err);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(handle, idltest::kSessionHandle);

    // Every level decodes in full, texts outside the basic plane included.
    std::u16string text = token + u"|" + cuid + u"|ovlov";
    // Walks down the report without copying; err owns all levels and has to outlive this pointer.
    const KTIovlov::ErrorInfo* level = &err.in();
    // The bound is inclusive, as the root counts as depth 0: there are kErrorDepth + 1 levels, and
    // only the last has no child.
    for (int depth = 0; depth <= idltest::kErrorDepth; ++depth) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(level->errCode, idltest::kMissingConnectionInfo + depth);
        EXPECT_EQ(fromWString(level->errmsg), text);
        const CORBA::ULong children = level->childError.length();
        ASSERT_EQ(children, depth < idltest::kErrorDepth ? 1u : 0u);
        if (children) level = &level->childError[0];
        // Grows the expected text in the same way as fillErrorTree does on the server; the two
        // have to be changed together.
        text += u"/" + std::u16string(idltest::kNonBmp);
    }
}

TEST_F(RoundTrip, GroupPathsRowsetsAndSchemaTravelAsOctets) {
    KTI_KTIovlov_SeqXMLGroupPaths paths;
    paths.length(3);
    paths[0] = octets("[a]");
    paths[1] = octets("[bb]");
    // A control character and a byte above 0x7F, which is not valid UTF-8 and so shows any
    // treatment of the path as text.
    paths[2] = octets("\x01\xff");
    KTI_KTIovlov_ErrorInfo_var err;
    // The three path lengths plus the four bytes of "meta", 13 in all.
    EXPECT_EQ(m_server->createRowsets(1, paths, octets("meta"), err), 3 + 4 + 2 + 4);
    ASSERT_EQ(err->childError.length(), 3u);
    EXPECT_EQ(fromWString(err->childError[1].errmsg), u"[bb]");
    EXPECT_EQ(fromWString(err->childError[2].errmsg), u"\u0001\u00FF");

    struct Case {
        CORBA::Long size;
        bool more;
    };
    // The size is passed as the session handle. The cases lie on both sides of the limit for more
    // rowsets, which is above 1, and include an empty rowset.
    for (const Case& c : {Case{1000, true}, Case{1, false}, Case{0, false}}) {
        SCOPED_TRACE(c.size);
        KTI_KTIovlov_SeqOctet_var rowset;
        // Starts as the opposite of the expected value, so the check fails if the reply does not
        // set it.
        CORBA::Boolean more = !c.more;
        KTI_KTIovlov_ErrorInfo_var rowErr;
        EXPECT_EQ(m_server->getNextRowset(c.size, rowset, more, rowErr), 0);
        EXPECT_EQ(bool(more), c.more);
        ASSERT_EQ(rowset->length(), static_cast<CORBA::ULong>(c.size));
        for (CORBA::ULong i = 0; i < rowset->length(); ++i) ASSERT_EQ(rowset[i], i % 251) << i;
    }

    KTI_KTIovlov_SeqOctet_var schema;
    KTI_KTIovlov_ErrorInfo_var schemaErr;
    EXPECT_EQ(m_server->getDbSchema(1, schema, schemaErr), 0);
    ASSERT_EQ(schema->length(), 256u);
    // The highest octet has to arrive as 255, neither negative nor cut to seven bits.
    EXPECT_EQ(schema[255], 255);
}

TEST_F(RoundTrip, JavaServerIsAnOvlovAndADbDLL) {
    // Narrowing to a base gives the same object without asking the server.
    KTI_KTIovlov_ovlov_var lov = KTI_KTIovlov_ovlov::_narrow(m_server);
    ASSERT_FALSE(CORBA::is_nil(lov));
    EXPECT_TRUE(lov->_is_equivalent(m_server));
    // A real call through the base reference, which the server answers by echoing the argument.
    EXPECT_EQ(lov->putBatchSize(1, 77), 77);

    KTI_KTIdbdll_DbDLL_var driver = KTI_KTIdbdll_DbDLL::_narrow(m_server);
    ASSERT_FALSE(CORBA::is_nil(driver));
    CORBA::ULong value = 0;
    KTIdbdll::DbErrorInfo_var err;
    EXPECT_EQ(driver->DbGetInfo(3, KTIdbdll::DbInfo_CanHandleParameterizedCommand, value, err), 0u);
    // The server multiplies the enumerator's value, 35, by ten, so this also pins its position in
    // the enum.
    EXPECT_EQ(value, 350u);

    // A plain reference narrows through the server's answer.
    CORBA::Object_var plain = m_orb->string_to_object(s_server->ior().c_str());
    KTI_KTIjavaserver_JavaServer_var again = KTI_KTIjavaserver_JavaServer::_narrow(plain);
    EXPECT_FALSE(CORBA::is_nil(again));
    // Narrowing a nil reference gives nil again and raises no exception.
    EXPECT_TRUE(CORBA::is_nil(KTI_KTIjavaserver_JavaServer::_narrow(CORBA::Object::_nil())));
}

TEST_F(RoundTrip, DriverRecordsInOutAndInout) {
    // Records start from their defaults: omniORB refuses to send an enum out of range.
    KTIdbdll::DbLogonInfo logon;
    KTIdbdll::setDefaultDbLogonInfo(logon);
    logon.structSize = 64;
    logon.logonProperties = wstringDup(u"Server=\u00C5");
    logon.binaryData.length(3);
    for (CORBA::ULong i = 0; i < 3; ++i) logon.binaryData[i] = static_cast<CORBA::Octet>(i + 1);
    // Deliberately wrong for three bytes: the server replaces it with the true length, which is
    // checked below as 3.
    logon.binaryDataLength = 99;
    logon.canFreeBinaryData = true;
    logon.enterpriseSessionManager.structSize = 16;
    logon.enterpriseSessionManager.valueKind = KTIdbdll::DbSingleValueKind;
    logon.enterpriseSessionManager.dataType = KTIdbdll::int32sValue;
    // The cast selects the type stored in the Any. Extraction further down succeeds only for that
    // same type, so both the type and the value are tested.
    logon.enterpriseSessionManager.value <<= static_cast<CORBA::Long>(-12345);

    KTIdbdll::DbLogonInfo_var out;
    CORBA::ULong number4 = 20;
    KTIdbdll::DbErrorInfo_var err;
    EXPECT_EQ(m_server->DbLogonServer(logon, out, toWString(u"t2").in(),
                                      toWString(idltest::kNonBmp).in(), number4, err),
              5u);
    // The server doubles the value and adds one: 20 * 2 + 1.
    EXPECT_EQ(number4, 41u);
    EXPECT_EQ(out->structSize, 64u);
    EXPECT_EQ(fromWString(out->logonProperties),
              u"Server=\u00C5|t2|" + std::u16string(idltest::kNonBmp));
    ASSERT_EQ(out->binaryData.length(), 3u);
    EXPECT_EQ(out->binaryData[2], 3);
    EXPECT_EQ(out->binaryDataLength, 3u);
    CORBA::Long manager = 0;
    ASSERT_TRUE(out->enterpriseSessionManager.value >>= manager);
    EXPECT_EQ(manager, -12345);

    // A deep copy, so that changing a byte in it later leaves logon as it was.
    KTIdbdll::DbLogonInfo other(logon);
    KTIdbdll::SeqDbMatchLogonInfoOptions options;
    options.length(2);
    for (CORBA::ULong i = 0; i < 2; ++i) options[i] = KTIdbdll::DbMatchLogonInfoOptions{4, true};
    CORBA::Boolean matched = false;
    EXPECT_EQ(m_server->DbMatchLogonInfo(logon, other, L"", L"", L"", options, matched), 2u);
    EXPECT_TRUE(matched);
    // The lengths stay equal, so the server has to find the difference by comparing bytes. matched
    // is true from the call before, so false can come only from the new reply.
    other.binaryData[0] = 9;
    EXPECT_EQ(m_server->DbMatchLogonInfo(logon, other, L"", L"", L"", options, matched), 2u);
    EXPECT_FALSE(matched);

    KTIdbdll::DbFieldInfo field;
    KTIdbdll::setDefaultDbFieldInfo(field);
    field.structSize = 8;
    field.expression = wstringDup(u"a+b");
    field.table.qualifiers.length(1);
    field.table.qualifiers[0] = wstringDup(u"dbo");
    KTIdbdll::SeqDbTableInfos tables;
    tables.length(2);
    // Each element needs its own defaults, since growing the sequence does not give the enums
    // inside valid values.
    KTIdbdll::setDefaultDbTableInfo(tables[0]);
    KTIdbdll::setDefaultDbTableInfo(tables[1]);
    KTIdbdll::DbErrorInfo_var parseErr;
    EXPECT_EQ(m_server->DbParseExpressionOnServer(1, field, 0, tables, parseErr), 0u);
    EXPECT_EQ(fromWString(field.expression), u"(a+b)");
    EXPECT_EQ(field.nBytesInField, 2u);
    // The server appends to the list of the inout record, so the sequence has to come back longer
    // than it was sent.
    ASSERT_EQ(field.table.qualifiers.length(), 2u);
    EXPECT_EQ(fromWString(field.table.qualifiers[1]), u"added");

    KTIdbdll::DbFieldBindingInfo binding;
    binding.structSize = 28;
    binding.fieldName = wstringDup(u"");
    binding.bindingMethod = KTIdbdll::BindFieldByOrdinal;
    binding.fieldOrdinal = 3;
    binding.caseSensitive = false;
    binding.occurence = 2;
    binding.fieldType = KTIdbdll::numberValue;
    // Zeroed at the start, so the non-zero values checked below must come from the reply.
    KTIdbdll::DbBindingHandle handle{};
    KTIdbdll::DbErrorInfo_var bindErr;
    EXPECT_EQ(m_server->DbBindToFieldEx(1, binding, handle, bindErr), 0u);
    // Ordinal 3 times 8.
    EXPECT_EQ(handle.offset, 24u);
    EXPECT_EQ(handle.dataType, KTIdbdll::numberValue);
    EXPECT_EQ(handle.size, 2u);
}

TEST_F(RoundTrip, DriverErrorReportsAndRowsOfUnions) {
    KTIdbdll::DbInitializationInfo init;
    KTIdbdll::setDefaultDbInitializationInfo(init);
    init.structSize = 28;
    // The server uses this number as the root error code, so the three levels carry 10, 11 and 12.
    init.runtimeLocation = 10;
    init.inThreadSafeMode = true;
    init.productCode = KTIdbdll::DbProduct_Edition1;
    init.OEMMode = KTIdbdll::DbOEMMode_RegularRetail;
    KTIdbdll::DbErrorInfo_var err;
    EXPECT_EQ(m_server->DbInitialize(init, L"", err), 28u);
    const KTIdbdll::DbErrorInfo* level = &err.in();
    // Counts down as fillDbErrorTree does, while the codes go up: depth 2 has code 10 and native
    // code -10, depth 0 has 12 and -12.
    for (int depth = 2; depth >= 0; --depth) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(static_cast<CORBA::ULong>(level->errCode), 10u + (2 - depth));
        EXPECT_EQ(level->nativeCode, -static_cast<CORBA::Long>(10 + (2 - depth)));
        EXPECT_EQ(fromWString(level->errmsg), u"level " + std::u16string(1, u'0' + depth));
        ASSERT_EQ(level->childError.length(), depth > 0 ? 1u : 0u);
        if (depth > 0) level = &level->childError[0];
    }

    KTIdbdll::SeqRowData_var rows;
    CORBA::ULong count = 0;
    CORBA::Boolean more = true;
    KTIdbdll::DbErrorInfo_var readErr;
    EXPECT_EQ(m_server->DbReadNRecords(1, 3, rows, count, more, readErr), 0u);
    EXPECT_EQ(count, 3u);
    EXPECT_FALSE(more);
    ASSERT_EQ(rows->length(), 3u);
    for (CORBA::ULong r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const KTIdbdll::RowData& row = rows[r];
        ASSERT_EQ(row.length(), 4u);
        // The discriminator is checked first, and fatally, because only the active arm of a union
        // may be read.
        ASSERT_EQ(row[0]._d(), KTIdbdll::ct_string);
        EXPECT_EQ(fromWString(row[0].text()),
                  std::u16string(idltest::kNonBmp) + std::u16string(1, u'a' + r));
        ASSERT_EQ(row[1]._d(), KTIdbdll::ct_blob);
        ASSERT_EQ(row[1].blob().length(), r + 1);
        // The last byte of a blob of r + 1 bytes; for row 2 it is 0xF2.
        EXPECT_EQ(row[1].blob()[r], 0xF0 + r);
        ASSERT_EQ(row[2]._d(), KTIdbdll::ct_number);
        EXPECT_EQ(row[2].number(), 2.5 * r);
        ASSERT_EQ(row[3]._d(), KTIdbdll::ct_null);
        EXPECT_TRUE(row[3].null());
    }
}

// Calls that fail in the transport: each kind is a communication failure for the system.
class Failures : public testing::Test {
protected:
    void SetUp() override { m_orb = startClientOrb(); }
    void TearDown() override {
        // Back to the defaults for whatever runs next in this process.
        int argc = 0;
        orb::OBProperties::init(argc, nullptr, true);
        // Has to follow init, so that the default timeouts take effect and not those of the test,
        // and comes before the ORB is released.
        orb::applyTimeouts();
        orb::OBRelease(m_orb);
    }
    CORBA::ORB_ptr m_orb = CORBA::ORB::_nil();
};

// Expected is named by the caller and Call is deduced. The check passes only if the call throws
// Expected, the ORB helper classes it as a communication failure, and its text begins with name.
// Other CORBA exceptions are reported as failures with their own text.
template <typename Expected, typename Call>
void expectCommunicationFailure(Call call, const char* name) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const Expected& e) {
        EXPECT_TRUE(orb::isCommunicationFailure(e));
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // "begins with".
        EXPECT_EQ(orb::reasonText(e).toUtf8().rfind(name, 0), 0u) << orb::reasonText(e).toUtf8();
    } catch (const CORBA::Exception& e) {
        ADD_FAILURE() << "unexpected " << orb::reasonText(e).toUtf8();
    }
}

TEST_F(Failures, ServerThatHasGoneIsTransient) {
    idltest::ServerProcess server;
    KTI_KTIjavaserver_JavaServer_var proxy = connect(m_orb, server.ior());
    ASSERT_FALSE(CORBA::is_nil(proxy));
    // Opens the connection, so that the next ping after the shutdown meets an existing connection
    // and not a new one.
    proxy->ping();
    proxy->shutdownServer();
    // Waits for the process to end, so the calls below cannot reach a server that is still
    // shutting down.
    EXPECT_EQ(server.wait(), 0);

    // On the connection still open, the failure comes as either kind, depending on what
    // the socket has seen by then.
    try {
        proxy->ping();
        ADD_FAILURE() << "no exception";
    } catch (const CORBA::SystemException& e) {
        EXPECT_TRUE(orb::isCommunicationFailure(e)) << orb::reasonText(e).toUtf8();
    }

    // A new process that finds the server's reference: the server is gone. (The narrow
    // itself asks nothing: the reference names the interface already.)
    proxy = KTI_KTIjavaserver_JavaServer::_nil();
    // Releasing the ORB drops its open connection. The new one has to connect from scratch and is
    // refused, which gives one definite kind of failure.
    orb::OBRelease(m_orb);
    m_orb = startClientOrb();
    proxy = connect(m_orb, server.ior());
    ASSERT_FALSE(CORBA::is_nil(proxy));
    expectCommunicationFailure<CORBA::TRANSIENT>([&] { proxy->ping(); },
                                                 "TRANSIENT (TRANSIENT_ConnectFailed");
}

TEST_F(Failures, ServerKilledMidCallIsCommFailure) {
    idltest::ServerProcess server;
    KTI_KTIjavaserver_JavaServer_var proxy = connect(m_orb, server.ior());
    ASSERT_FALSE(CORBA::is_nil(proxy));
    // The request has been delivered and the connection breaks before the reply, so the client
    // cannot know whether the call was carried out. That is COMM_FAILURE and not TRANSIENT.
    expectCommunicationFailure<CORBA::COMM_FAILURE>(
        [&] {
            KTI_KTIovlov_ErrorInfo_var err;
            proxy->setMaximumRecords(1, idltest::kDieMidCall, err);
        },
        "COMM_FAILURE");
    // A process ended by a signal gives -1 here, whereas an orderly shutdown gives 0.
    EXPECT_EQ(server.wait(), -1);
}

TEST_F(Failures, CallTimeOutFromTheSettingsIsACommunicationFailure) {
    // The settings location of the ORB helper, read again by the next start-up.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tolvane\\Suite 12.0\\VKQ", 0, nullptr,
                              0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // In milliseconds. The DWORD type matches REG_DWORD, and its size is passed along with the
    // value.
    const DWORD timeout = 200;
    ASSERT_EQ(RegSetValueExW(key, orb::kCallTimeoutValue, 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&timeout), sizeof timeout),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // SetUp started m_orb before the value was written, so a second start-up is needed to read it.
    // The call below goes through m_orb and still times out: the timeout holds for the process and
    // not for one ORB.
    CORBA::ORB_ptr second = startClientOrb();
    // Shows that the value was read before the hanging call depends on it; the server never
    // answers that call, so the client's timeout has to end it.
    EXPECT_EQ(orb::OBProperties::current().callTimeoutMs, 200u);

    idltest::ServerProcess server;
    KTI_KTIjavaserver_JavaServer_var proxy = connect(m_orb, server.ior());
    ASSERT_FALSE(CORBA::is_nil(proxy));
    expectCommunicationFailure<CORBA::TIMEOUT>(
        [&] {
            KTI_KTIovlov_ErrorInfo_var err;
            proxy->setMaximumRecords(1, idltest::kHangMidCall, err);
        },
        "TIMEOUT");
    orb::OBRelease(second);
}

}  // namespace
