// The check of an IOR file's text before the ORB reads it: the references servers write pass,
// and so do their line ends; texts that are no stringified reference, and references whose
// structure the ORB's reader cannot decode (it loses the memory of each of those), are
// refused and never reach it.
#include "ior_text.h"

#include <gtest/gtest.h>

#include <string>

#include "javaserver.h"
#include "orb/orb.h"

namespace {

struct Case {
    const char* what;
    bool accepted;
    const char* text;
};

// Little-endian encapsulations: IIOP 1.0 and 1.2 profiles (with ORB type, code sets, an
// alternate address and an unknown component), a multiple-components profile, an unknown
// profile; then profiles and components the ORB's reader cannot decode.
const Case kReferences[] = {
    {"iiop10", true,
     "IOR:010000000100000000000000010000000000000022000000010100000a0000003132372e"
     "302e302e3100f90a0a0000004a617661536572766572"},
    {"iiop12comps", true,
     "IOR:010000002500000049444c3a4b54492f4b54496a6176617365727665722f4a6176615365"
     "727665723a312e3000000000010000000000000071000000010102000a0000003132372e302e"
     "302e3100f90a0a0000004a617661536572766572000004000000000000000800000001000000"
     "0054544101000000140000000100000001000105000000000901010000000000030000000c00"
     "00000100000002000000680005004d0000000100000005"},
    {"multi", true,
     "IOR:010000000100000000000000020000000000000022000000010100000a0000003132372e"
     "302e302e3100f90a0a0000004a61766153657276657200000100000011000000010000000100"
     "00004d0000000100000001"},
    {"otherprofile", true,
     "IOR:010000000100000000000000020000000900000003000000010203000000000022000000"
     "010100000a0000003132372e302e302e3100f90a0a0000004a617661536572766572"},
    {"version ff", false,
     "IOR:0100000001000000000000000100000000000000220000000101ff000a0000003132372e"
     "302e302e3100f90a0a0000004a617661536572766572"},
    {"version 2.0", false,
     "IOR:010000000100000000000000010000000000000022000000010200000a0000003132372e"
     "302e302e3100f90a0a0000004a617661536572766572"},
    {"octets after the key", false,
     "IOR:010000000100000000000000010000000000000026000000010100000a0000003132372e"
     "302e302e3100f90a0a0000004a61766153657276657200000000"},
    {"1.2 without components", false,
     "IOR:010000000100000000000000010000000000000022000000010102000a0000003132372e"
     "302e302e3100f90a0a0000004a617661536572766572"},
    {"octets after the components", false,
     "IOR:01000000010000000000000001000000000000002a000000010101000a0000003132372e"
     "302e302e3100f90a0a0000004a6176615365727665720000000000000000"},
    {"host without NUL", false,
     "IOR:010000000100000000000000010000000000000022000000010100000a0000003132372e"
     "302e302e3131f90a0a0000004a617661536572766572"},
    {"short ORB type", false,
     "IOR:010000000100000000000000010000000000000032000000010102000a0000003132372e"
     "302e302e3100f90a0a0000004a61766153657276657200000100000000000000020000000100"},
    {"short code sets", false,
     "IOR:01000000010000000000000001000000000000003c000000010102000a0000003132372e"
     "302e302e3100f90a0a0000004a617661536572766572000001000000010000000c0000000100"
     "00000500000063000000"},
    {"alternate address without NUL", false,
     "IOR:01000000010000000000000001000000000000003c000000010102000a0000003132372e"
     "302e302e3100f90a0a0000004a617661536572766572000001000000030000000c0000000100"
     "00000200000068680500"},
    {"security mechanisms", false,
     "IOR:010000000100000000000000010000000000000031000000010102000a0000003132372e"
     "302e302e3100f90a0a0000004a617661536572766572000001000000210000000100000001"},
    {"local socket", false,
     "IOR:010000000100000000000000010000000000000031000000010102000a0000003132372e"
     "302e302e3100f90a0a0000004a617661536572766572000001000000015454410100000001"},
    {"persistent id", false,
     "IOR:010000000100000000000000010000000000000031000000010102000a0000003132372e"
     "302e302e3100f90a0a0000004a617661536572766572000001000000025454410100000001"},
    {"octets after multiple components", false,
     "IOR:010000000100000000000000020000000000000022000000010100000a0000003132372e"
     "302e302e3100f90a0a0000004a61766153657276657200000100000015000000010000000100"
     "00004d000000010000000100000000"},
};

const Case kOtherTexts[] = {
    {"no text", false, ""},
    {"the prefix alone, no encapsulation", false, "IOR:"},
    {"an odd number of digits", false, "IOR:0"},
    {"no hex digits", false, "IOR:not-a-reference"},
    {"a naming-service address", false, "corbaname::127.0.0.1:2809#JavaServer"},
    {"an object address", false, "corbaloc::127.0.0.1:2809/JavaServer"},
    {"a byte order that is neither", false,
     "IOR:020000000100000000000000010000000000000022000000010100000a0000003132372e"
     "302e302e3100f90a0a0000004a617661536572766572"},
    {"text after the digits", false,
     "IOR:010000000100000000000000010000000000000022000000010100000a0000003132372e"
     "302e302e3100f90a0a0000004a617661536572766572 x"},
};

std::string withEnding(const char* text, const char* ending) {
    return std::string(text) + ending;
}

TEST(IorText, OnlyWellFormedReferencesPass) {
    for (const Case& c : kReferences)
        EXPECT_EQ(javaserver::isIorText(c.text), c.accepted) << c.what;
    for (const Case& c : kOtherTexts)
        EXPECT_EQ(javaserver::isIorText(c.text), c.accepted) << c.what;
    EXPECT_FALSE(javaserver::isIorText(nullptr));
    // A server may end the file with a line end; the prefix may come in any case.
    const char* plain = kReferences[0].text;
    for (const char* ending : {"\n", "\r\n", " \t\n"})
        EXPECT_TRUE(javaserver::isIorText(withEnding(plain, ending).c_str())) << ending;
    std::string lower = plain;
    lower.replace(0, 4, "ior:");
    EXPECT_TRUE(javaserver::isIorText(lower.c_str()));
}

// Through the launcher's own conversion and a real ORB: what passes becomes a reference,
// what is refused gives nil without the ORB seeing it (under LeakSanitizer, the refused
// references of the table are the ones that would leak).
TEST(IorText, TheLauncherHandsTheOrbOnlyWhatPasses) {
    int argc = 0;
    CORBA::ORB_ptr orb = orb::CORBA_ORB_init(argc, nullptr, "", "4.2");
    ASSERT_FALSE(CORBA::is_nil(orb));
    for (const Case& c : kReferences) {
        CORBA::Object_var object = javaserver::referenceOfText(orb, c.text);
        EXPECT_EQ(!CORBA::is_nil(object), c.accepted) << c.what;
    }
    for (const Case& c : kOtherTexts) {
        CORBA::Object_var object = javaserver::referenceOfText(orb, c.text);
        EXPECT_TRUE(CORBA::is_nil(object)) << c.what;
    }
    EXPECT_TRUE(
        CORBA::is_nil(javaserver::referenceOfText(CORBA::ORB::_nil(), kReferences[0].text)));
    orb::OBRelease(orb);
}

}  // namespace
