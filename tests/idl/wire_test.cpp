// The wire form of the modules as the peer sees it: TypeCodes, repository ids, member names
// and the layout of a few records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "dbdll_defaults.h"
#include "kti_names.h"
#include "orb/orb.h"
#include "orb/wide_text.h"

namespace {

using namespace KTI;

// Wide strings in memory streams need the ORB's code sets.
class Wire : public testing::Test {
protected:
    static void SetUpTestSuite() {
        int argc = 0;
        orb::OBProperties::init(argc, nullptr, true);
        s_orb = orb::CORBA_ORB_init(argc, nullptr, "", "");
    }
    static void TearDownTestSuite() { orb::OBRelease(s_orb); }
    static CORBA::ORB_ptr s_orb;
};

CORBA::ORB_ptr Wire::s_orb = CORBA::ORB::_nil();

const unsigned char* bytes(const cdrMemoryStream& s) {
    return static_cast<const unsigned char*>(s.bufPtr());
}

uint32_t readULong(const cdrMemoryStream& s, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes(s) + at, 4);
    return v;
}

TEST_F(Wire, RecursiveMembersPointBackToTheirStruct) {
    struct Case {
        const char* name;
        CORBA::TypeCode_ptr tc;
        size_t offsetAt;  // where the indirection's offset lies, counted from the struct
    };
    const Case cases[] = {
        {"ErrorInfo", KTIovlov::_tc_ErrorInfo, 100},
        {"JavaServerErrorInfo", KTIjavaserver::_tc_JavaServerErrorInfo, 124},
        {"DbErrorInfo", KTIdbdll::_tc_DbErrorInfo, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cdrMemoryStream s;
        CORBA::TypeCode::marshalTypeCode(c.tc, s);
        ASSERT_EQ(readULong(s, 0), static_cast<uint32_t>(CORBA::tk_struct));
        EXPECT_EQ(bytes(s)[8], 1);  // encapsulation in little-endian order
        size_t at = 0;
        for (size_t i = 0; i + 8 <= s.bufSize(); i += 4) {
            if (readULong(s, i) == 0xFFFFFFFFu) {
                at = i + 4;
                break;
            }
        }
        ASSERT_NE(at, 0u) << "no indirection";
        const int32_t offset = static_cast<int32_t>(readULong(s, at));
        EXPECT_EQ(offset, -static_cast<int32_t>(at));
        if (c.offsetAt) {
            EXPECT_EQ(at, c.offsetAt);
        }
    }
}

TEST_F(Wire, RepositoryIdsAndAliases) {
    struct Case {
        CORBA::TypeCode_ptr tc;
        const char* id;
        CORBA::TCKind kind;
    };
    const Case cases[] = {
        {KTIovlov::_tc_ovlov, "IDL:KTI/KTIovlov/ovlov:1.0", CORBA::tk_objref},
        {KTIovlov::_tc_SeqOctet, "IDL:KTI/KTIovlov/SeqOctet:1.0", CORBA::tk_alias},
        {KTIovlov::_tc_SeqXMLGroupPaths, "IDL:KTI/KTIovlov/SeqXMLGroupPaths:1.0", CORBA::tk_alias},
        {KTIovlov::_tc_ErrorInfo_TYPE, "IDL:KTI/KTIovlov/ErrorInfo_TYPE:1.0", CORBA::tk_alias},
        {KTIjavaserver::_tc_JavaServer, "IDL:KTI/KTIjavaserver/JavaServer:1.0", CORBA::tk_objref},
        {KTIjavaserver::_tc_JavaServerError, "IDL:KTI/KTIjavaserver/JavaServerError:1.0",
         CORBA::tk_enum},
        {KTIdbdll::_tc_DbDLL, "IDL:KTI/KTIdbdll/DbDLL:1.0", CORBA::tk_objref},
        {KTIdbdll::_tc_SeqOctet, "IDL:KTI/KTIdbdll/SeqOctet:1.0", CORBA::tk_alias},
        {KTIdbdll::_tc_DbValue_TYPE, "IDL:KTI/KTIdbdll/DbValue_TYPE:1.0", CORBA::tk_alias},
        {KTIdbdll::_tc_DbQueryDefinition_TYPE1, "IDL:KTI/KTIdbdll/DbQueryDefinition_TYPE1:1.0",
         CORBA::tk_alias},
        {KTIdbdll::_tc_ColDesc, "IDL:KTI/KTIdbdll/ColDesc:1.0", CORBA::tk_alias},
        {KTIdbdll::_tc_datum_value, "IDL:KTI/KTIdbdll/datum_value:1.0", CORBA::tk_union},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_STREQ(c.tc->id(), c.id);
        EXPECT_EQ(c.tc->kind(), c.kind);
    }
    EXPECT_STREQ(KTIjavaserver::_tc_JavaServer->name(), "JavaServer");

    // Members name the aliases, and the names are spelled as the peer spells them.
    CORBA::TypeCode_var value = KTIdbdll::_tc_DbProperty->member_type(5);
    EXPECT_STREQ(value->id(), "IDL:KTI/KTIdbdll/DbValue_TYPE:1.0");
    CORBA::TypeCode_var binary = KTIdbdll::_tc_DbTableInfo->member_type(13);
    EXPECT_EQ(binary->kind(), CORBA::tk_sequence);
    EXPECT_STREQ(KTIdbdll::_tc_DbTableInfo->member_name(11), "maintainPre9Behaviour");
    EXPECT_STREQ(KTIdbdll::_tc_DbIndexInfo->member_name(4), "primaryKey");
    EXPECT_STREQ(KTIdbdll::_tc_DbInitializationInfo->member_name(6), "OEMMode");
    EXPECT_STREQ(KTIdbdll::_tc_DbRelationshipInfo->member_name(3), "manditory");
    EXPECT_EQ(KTIdbdll::_tc_DbError->member_count(), 49u);
    EXPECT_STREQ(KTIdbdll::_tc_DbError->member_name(40), "DBErr_InvalidJoinType");
    EXPECT_EQ(KTIdbdll::_tc_datum_value->member_count(), 23u);
    EXPECT_STREQ(KTIdbdll::_tc_datum_value->member_name(8), "bool");
    EXPECT_STREQ(KTIdbdll::_tc_datum_value->member_name(22), "null");
    // The translator names the enum itself as the discriminator, not its alias.
    CORBA::TypeCode_var discriminator = KTIdbdll::_tc_datum_value->discriminator_type();
    EXPECT_STREQ(discriminator->id(), "IDL:KTI/KTIdbdll/col_type:1.0");
}

TEST_F(Wire, OneOctetBooleansAndAlignment) {
    KTIdbdll::DbMatchLogonInfoOptions options{7, true};
    cdrMemoryStream a;
    options >>= a;
    EXPECT_EQ(a.bufSize(), 5u);

    // Six flags straight after structSize, then maxNTables at the next 4-byte boundary.
    KTIdbdll::DbFetchTableOptions fetch;
    fetch.structSize = 1;
    KTIdbdll::setDefaultDbFetchTableOptions(fetch);
    fetch.includeView = true;
    fetch.includeAlias = true;
    fetch.maxNTables = 0x01020304;
    cdrMemoryStream b;
    fetch >>= b;
    const unsigned char flags[] = {0, 1, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(bytes(b) + 4, flags, 6), 0);
    EXPECT_EQ(readULong(b, 12), 0x01020304u);

    KTIdbdll::datum_value null;
    null.null(true);
    cdrMemoryStream c;
    null >>= c;
    EXPECT_EQ(c.bufSize(), 5u);
    EXPECT_EQ(readULong(c, 0), static_cast<uint32_t>(KTIdbdll::ct_null));
}

TEST_F(Wire, NestedReportsSurviveMarshallingAndAnys) {
    KTIdbdll::DbErrorInfo report;
    report.errCode = KTIdbdll::DbErr_LogonFailed;
    report.errmsg = orb::wstringDup(u"top \U0001F600");
    report.nativeCode = -1;
    report.childError.length(1);
    report.childError[0].errCode = KTIdbdll::DbErr_VendorError;
    report.childError[0].errmsg = orb::wstringDup(u"child");
    report.childError[0].nativeCode = 1017;
    report.childError[0].childError.length(1);
    report.childError[0].childError[0].errCode = KTIdbdll::DbErr_NoError;
    report.childError[0].childError[0].nativeCode = 0;

    cdrMemoryStream s;
    report >>= s;
    EXPECT_EQ(readULong(s, 0), 1u);  // the child count comes first
    KTIdbdll::DbErrorInfo back;
    back <<= s;
    EXPECT_EQ(orb::fromWString(back.errmsg), u"top \U0001F600");
    ASSERT_EQ(back.childError.length(), 1u);
    EXPECT_EQ(back.childError[0].nativeCode, 1017);
    ASSERT_EQ(back.childError[0].childError.length(), 1u);
    EXPECT_EQ(back.childError[0].childError[0].childError.length(), 0u);

    CORBA::Any any;
    any <<= report;
    const KTIdbdll::DbErrorInfo* first = nullptr;
    const KTIdbdll::DbErrorInfo* second = nullptr;
    ASSERT_TRUE(any >>= first);
    ASSERT_TRUE(any >>= second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->childError[0].childError.length(), 1u);
    const KTIovlov::ErrorInfo* wrongType = nullptr;
    EXPECT_FALSE(any >>= wrongType);
}

}  // namespace
