// Round trips of the servant operations that the data source calls, through the proxy that
// the launcher connected, and what the client sees when the server dies during a call.
#include <unistd.h>

#include <cstring>
#include <thread>

#include "call_log.h"
#include "launcher_fixture.h"
#include "orb/failure.h"
#include "orb/wide_text.h"
#include "sentinel.h"

namespace {

using namespace launchertest;
using KTI::KTIovlov::SeqOctet;

SeqOctet octets(const std::string& bytes) {
    SeqOctet seq;
    seq.length(static_cast<CORBA::ULong>(bytes.size()));
    if (!bytes.empty()) std::memcpy(seq.get_buffer(), bytes.data(), bytes.size());
    return seq;
}

std::string bytesOf(const SeqOctet& seq) {
    return std::string(reinterpret_cast<const char*>(seq.get_buffer()), seq.length());
}

std::string recorded(const std::string& bytes) {
    return standin::octetsText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::u16string u16(const CORBA::WChar* text) {
    return orb::fromWString(text);
}

const std::string kCuid = "Ärger-€-日本-𝄞";
const std::string kSchema = "<Database name=\"Straße\">𝄞</Database>";
const std::string kConnections = std::string("<ConnectionInfos><Logon user=\"ü\" password=\"") +
                                 testsupport::kSentinelPassword + "\"/></ConnectionInfos>";
const std::string kParams = "<Fields><Field name=\"Größe\"/></Fields>";

class LauncherCalls : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        script(
            "initializationEx handle=42\n"
            "getDbSchema session=42 out=\"" +
            escaped(kSchema) +
            "\"\n"
            "getConnectionInfosForMissingInfo session=42 out=\"" +
            escaped(kConnections) +
            "\"\n"
            "putConnectionInfosForMissingInfo session=42 result=1\n"
            "getParamsForMissingInfo session=42 out=\"" +
            escaped(kParams) +
            "\"\n"
            "putParamValuesForMissingInfo session=42 result=2\n"
            "setMaximumRecords session=42 result=3\n"
            "createRowsets session=42 result=4097 "
            "err=4097:\"Anmeldung für „Lager“ fehlt\"{-1:\"innen\"{7:\"tief 𝄞\"},3}\n"
            "getNextRowset session=42 outsize=1000 more=1\n"
            "getNextRowset session=42 out=\"letzte\" more=0 result=5\n"
            "terminationEx session=42 result=-1 err=-1:\"schon zu\"\n");
        ASSERT_EQ(start(), 1);
    }

    static std::string escaped(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    }
};

TEST_F(LauncherCalls, EveryOperationOfTheDataSourceRoundTrips) {
    CORBA::Long handle = 0;
    KTI_KTIovlov_ErrorInfo_var err;
    EXPECT_EQ(m_server->initializationEx(orb::toWString(testsupport::kSentinelTokenW).in(),
                                         orb::toWString(SWCharString::fromUtf8(kCuid).view()).in(),
                                         orb::toWString(u"ovlov").in(), handle, err.out()),
              0);
    EXPECT_EQ(handle, 42);
    EXPECT_EQ(err->errCode, 0);
    EXPECT_EQ(calls("initializationEx"),
              std::vector<std::string>{"enterpriseToken=\"****\" reportInstanceCuid=\"" + kCuid +
                                       "\" servantName=\"ovlov\""});

    KTI_KTIovlov_SeqOctet_var out;
    EXPECT_EQ(m_server->getDbSchema(handle, out.out(), err.out()), 0);
    EXPECT_EQ(bytesOf(out.in()), kSchema);

    EXPECT_EQ(m_server->getConnectionInfosForMissingInfo(handle, out.out(), err.out()), 0);
    EXPECT_EQ(bytesOf(out.in()), kConnections);
    EXPECT_EQ(m_server->putConnectionInfosForMissingInfo(handle, octets(kConnections), err.out()),
              1);
    EXPECT_EQ(
        calls("putConnectionInfosForMissingInfo"),
        std::vector<std::string>{"sessionHandle=42 connectionInfos=" + recorded(kConnections)});

    EXPECT_EQ(m_server->getParamsForMissingInfo(handle, out.out(), err.out()), 0);
    EXPECT_EQ(bytesOf(out.in()), kParams);
    EXPECT_EQ(m_server->putParamValuesForMissingInfo(handle, octets(kParams), err.out()), 2);
    EXPECT_EQ(calls("putParamValuesForMissingInfo"),
              std::vector<std::string>{"sessionHandle=42 paramValues=" + recorded(kParams)});

    EXPECT_EQ(m_server->setMaximumRecords(handle, 1000, err.out()), 3);
    EXPECT_EQ(calls("setMaximumRecords"),
              std::vector<std::string>{"sessionHandle=42 maxRecords=1000"});

    KTI_KTIovlov_SeqXMLGroupPaths groupPaths;
    groupPaths.length(2);
    groupPaths[0] = octets("<GroupPath>[Köln]</GroupPath>");
    groupPaths[1] = octets("<GroupPath>[Zürich]</GroupPath>");
    const std::string meta = "<Fields><Field name=\"Stadt\"/></Fields>";
    EXPECT_EQ(m_server->createRowsets(handle, groupPaths, octets(meta), err.out()), 4097);
    EXPECT_EQ(calls("createRowsets"),
              std::vector<std::string>{"sessionHandle=42 groupPaths=[" +
                                       recorded("<GroupPath>[Köln]</GroupPath>") + "," +
                                       recorded("<GroupPath>[Zürich]</GroupPath>") +
                                       "] rowsetMeta=" + recorded(meta)});
    EXPECT_EQ(err->errCode, 4097);
    EXPECT_EQ(u16(err->errmsg), u"Anmeldung für „Lager“ fehlt");
    ASSERT_EQ(err->childError.length(), 2u);
    EXPECT_EQ(err->childError[0].errCode, -1);
    EXPECT_EQ(u16(err->childError[0].errmsg), u"innen");
    ASSERT_EQ(err->childError[0].childError.length(), 1u);
    EXPECT_EQ(err->childError[0].childError[0].errCode, 7);
    EXPECT_EQ(u16(err->childError[0].childError[0].errmsg), u"tief 𝄞");
    EXPECT_EQ(err->childError[0].childError[0].childError.length(), 0u);
    EXPECT_EQ(err->childError[1].errCode, 3);
    EXPECT_EQ(u16(err->childError[1].errmsg), u"");

    CORBA::Boolean more = false;
    EXPECT_EQ(m_server->getNextRowset(handle, out.out(), more, err.out()), 0);
    EXPECT_EQ(out->length(), 1000u);
    EXPECT_TRUE(more);
    EXPECT_EQ(m_server->getNextRowset(handle, out.out(), more, err.out()), 5);
    EXPECT_EQ(bytesOf(out.in()), "letzte");
    EXPECT_FALSE(more);

    EXPECT_EQ(m_server->terminationEx(handle, err.out()), -1);
    EXPECT_EQ(err->errCode, -1);
    EXPECT_EQ(u16(err->errmsg), u"schon zu");

    const std::string record = readFile(standinLogFile());
    EXPECT_EQ(record.find(testsupport::kSentinelToken), std::string::npos);
    EXPECT_EQ(record.find(testsupport::kSentinelPassword), std::string::npos);
}

TEST_F(LauncherCalls, JavaServerReachedAsOvlovIsTheSameObject) {
    KTI_KTIovlov_ovlov_var servant = KTI_KTIovlov_ovlov::_duplicate(m_server.in());
    KTI_KTIovlov_ErrorInfo_var err;
    EXPECT_EQ(servant->setMaximumRecords(42, 7, err.out()), 3);
    EXPECT_EQ(calls("setMaximumRecords"),
              std::vector<std::string>{"sessionHandle=42 maxRecords=7"});
}

TEST_F(LauncherCalls, DriverOperationsAnswerNotImplemented) {
    CORBA::ULong value = 99;
    KTI::KTIdbdll::DbErrorInfo_TYPE_var err;
    EXPECT_EQ(m_server->DbGetInfo(1, KTI::KTIdbdll::DbInfoType_TYPE(), value, err.out()),
              static_cast<CORBA::ULong>(KTI::KTIdbdll::DbErr_NotImplemented));
    EXPECT_EQ(err->errCode, KTI::KTIdbdll::DbErr_NotImplemented);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(calls("DbGetInfo").size(), 1u);
}

// The server's death during a call: it crashed, was killed, or ended at its N-th call.
struct ServerLoss {
    const char* name;
    const char* script;
    bool kill;
    int callsAnswered;
};

void PrintTo(const ServerLoss& value, std::ostream* out) {
    *out << value.name;
}

class LauncherServerLost : public LauncherTest, public testing::WithParamInterface<ServerLoss> {};

TEST_P(LauncherServerLost, IsACommunicationFailure) {
    const ServerLoss& loss = GetParam();
    script(loss.script);
    ASSERT_EQ(start(), 1);
    std::thread killer;
    if (loss.kill) {
        killer = std::thread([this] {
            for (int i = 0; i < 500 && calls("getNextRowset").empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            TerminateProcess(CJavaServer::getJavaServer()->processInfo.hProcess, 9);
        });
    }
    int answered = 0;
    bool lost = false;
    for (int i = 0; i < 5 && !lost; ++i) {
        try {
            KTI_KTIovlov_SeqOctet_var rowset;
            KTI_KTIovlov_ErrorInfo_var err;
            CORBA::Boolean more = false;
            m_server->getNextRowset(1, rowset.out(), more, err.out());
            ++answered;
        } catch (const CORBA::SystemException& e) {
            lost = orb::isCommunicationFailure(e);
            if (!lost) ADD_FAILURE() << orb::reasonText(e).toUtf8();
        }
    }
    if (killer.joinable()) killer.join();
    EXPECT_TRUE(lost);
    EXPECT_EQ(answered, loss.callsAnswered);
    EXPECT_NE(waitForServerExit(), STILL_ACTIVE);
    m_server = KTI_KTIjavaserver_JavaServer::_nil();
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, LauncherServerLost,
    testing::Values(ServerLoss{"Crashed", "getNextRowset crash\n", false, 0},
                    ServerLoss{"Killed", "getNextRowset delay=20000\n", true, 0},
                    ServerLoss{"EndedAtItsThirdCall", "exit-at 3\n", false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
