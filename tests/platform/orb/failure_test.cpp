#include "orb/failure.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <omniORB4/minorCode.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "orb/orb.h"

namespace {

struct Case {
    const char* name;
    std::shared_ptr<CORBA::Exception> exception;
    bool communication;
};

class Judged : public testing::TestWithParam<Case> {};

TEST_P(Judged, AsTheSystemSeesIt) {
    EXPECT_EQ(orb::isCommunicationFailure(*GetParam().exception), GetParam().communication);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Judged,
    testing::Values(
        Case{"commFailure", std::make_shared<CORBA::COMM_FAILURE>(0, CORBA::COMPLETED_MAYBE), true},
        Case{"transient", std::make_shared<CORBA::TRANSIENT>(0, CORBA::COMPLETED_NO), true},
        Case{"timeout", std::make_shared<CORBA::TIMEOUT>(0, CORBA::COMPLETED_MAYBE), true},
        Case{"objectNotExist", std::make_shared<CORBA::OBJECT_NOT_EXIST>(0, CORBA::COMPLETED_NO),
             false},
        Case{"unknown", std::make_shared<CORBA::UNKNOWN>(0, CORBA::COMPLETED_NO), false},
        Case{"noImplement", std::make_shared<CORBA::NO_IMPLEMENT>(0, CORBA::COMPLETED_NO), false},
        Case{"marshal", std::make_shared<CORBA::MARSHAL>(0, CORBA::COMPLETED_YES), false},
        Case{"userException", std::make_shared<CORBA::ORB::InvalidName>(), false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ReasonText, NamesKindMinorAndCompletion) {
    EXPECT_EQ(orb::reasonText(CORBA::TRANSIENT(omni::TRANSIENT_ConnectFailed, CORBA::COMPLETED_NO))
                  .toUtf8(),
              "TRANSIENT (TRANSIENT_ConnectFailed, completed NO)");
    EXPECT_EQ(orb::reasonText(CORBA::COMM_FAILURE(0, CORBA::COMPLETED_MAYBE)).toUtf8(),
              "COMM_FAILURE (minor 0, completed MAYBE)");
    EXPECT_EQ(orb::reasonText(CORBA::ORB::InvalidName()).toUtf8(), "InvalidName");
}

// The real ORB's reports, without a server: a loopback port where nothing listens, and an
// address that is not loopback, which the ORB must not even try.
class RealOrb : public testing::Test {
protected:
    void SetUp() override {
        int argc = 0;
        orb::OBProperties::init(argc, nullptr, true);
        m_orb = orb::CORBA_ORB_init(argc, nullptr, "", "");
    }
    void TearDown() override { orb::OBRelease(m_orb); }

    // The exception of a first call on the object named by the text.
    std::string callFails(const std::string& corbaloc, bool& communication) {
        CORBA::Object_var object = m_orb->string_to_object(corbaloc.c_str());
        try {
            object->_non_existent();
        } catch (const CORBA::SystemException& e) {
            communication = orb::isCommunicationFailure(e);
            return orb::reasonText(e).toUtf8();
        }
        return "no exception";
    }

    CORBA::ORB_ptr m_orb = CORBA::ORB::_nil();
};

TEST_F(RealOrb, NobodyListeningIsTransient) {
    // A port that was free a moment ago.
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(s);
    bool communication = false;
    EXPECT_EQ(callFails("corbaloc::127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/Key",
                        communication),
              "TRANSIENT (TRANSIENT_ConnectFailed, completed NO)");
    EXPECT_TRUE(communication);
}

TEST_F(RealOrb, OnlyLoopbackIsEverContacted) {
    bool communication = false;
    EXPECT_EQ(callFails("corbaloc::192.0.2.1:2809/Key", communication),
              "TRANSIENT (TRANSIENT_NoUsableProfile, completed NO)");
    EXPECT_TRUE(communication);
}

}  // namespace
