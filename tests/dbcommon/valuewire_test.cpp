// Value records in their wire form, sent to the IDL test server through a DbDLL operation of
// the real ORB and read back from it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbcommon/dbconvert.h"
#include "dbcommon/dbtypes.h"
#include "dbcommon/dbvaluewire.h"
#include "dbdll_defaults.h"
#include "kti_names.h"
#include "orb/orb.h"
#include "orb/wide_text.h"
#include "records_fixture.h"
#include "test_server_process.h"

namespace {

namespace wire = KTI::KTIdbdll;

// One server process serves the whole suite, while each test gets its own ORB and its own
// reference to the DbDLL object.
class ValueWire : public testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<idltest::ServerProcess>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        int argc = 0;
        m_orb = orb::CORBA_ORB_init(argc, nullptr, "", "omniORB 4.2");
        CORBA::Object_var object = m_orb->string_to_object(s_server->ior().c_str());
        m_dll = KTI_KTIdbdll_DbDLL::_narrow(object);
        // Narrowing gives nil when the object is of another type. A fatal failure in SetUp keeps
        // the test body from running and using the nil reference.
        ASSERT_FALSE(CORBA::is_nil(m_dll));
    }
    void TearDown() override {
        // The reference is given up before the ORB it was obtained from is released.
        m_dll = KTI_KTIdbdll_DbDLL::_nil();
        orb::OBRelease(m_orb);
    }

    // The values as the server received and returned them.
    wire::SeqDbValues_var roundTrip(const wire::SeqDbValues& values) {
        // The table and the empty parameter list only fill the signature. The values travel as the
        // input values of this call, and the read call below asks for the same number of them
        // back.
        wire::DbTableInfo table;
        wire::setDefaultDbTableInfo(table);
        wire::SeqDbParameterInfos parameters;
        CORBA::ULong received = 0;
        wire::SeqDbFieldInfos_var fields;
        wire::DbErrorInfo_var err;
        EXPECT_EQ(m_dll->DbFetchTableFields(1, table, 0, parameters, values, received, fields.out(),
                                            err.out()),
                  0u);
        EXPECT_EQ(received, values.length());
        wire::SeqDbValues_var back;
        CORBA::ULong count = 0;
        CORBA::Boolean more = true;
        EXPECT_EQ(
            m_dll->DbReadNRecordValues(1, values.length(), back.out(), count, more, err.out()), 0u);
        return back;
    }

    static std::unique_ptr<idltest::ServerProcess> s_server;
    CORBA::ORB_ptr m_orb = CORBA::ORB::_nil();
    KTI_KTIdbdll_DbDLL_var m_dll;
};

// The static member needs this definition outside the class. It stays empty until the suite's
// setup starts the server.
std::unique_ptr<idltest::ServerProcess> ValueWire::s_server;

// Callers name T where the literal has another type: without it, -5 would be passed as an int
// while the record is declared as an 8-bit value.
template <class T>
DbValue* single(unsigned type, T data) {
    return new DbValue(type, &data, true);
}

// An Any that holds something else gives a marker text, so the comparison fails with a readable
// message and no unset pointer is read. The Any keeps ownership of the extracted text.
std::u16string wireText(const CORBA::Any& any) {
    const CORBA::WChar* text = nullptr;
    return (any >>= text) ? orb::fromWString(text) : u"<not a wstring>";
}

// The position in the list is the only link between a record and its check further down, so a new
// record belongs at the end or the later indexes must move.
TEST_F(ValueWire, EveryValueTypeTravels) {
    const DbDateTimeValue date(2024, 2, 29, 13, 30, 0, 0);
    DbDecimalValue decimal;
    ASSERT_TRUE(textToDecimal(u"12345.678", decimal.decimal));
    DbCurrencyValue money;
    money.setValue(25000);
    std::vector<std::unique_ptr<DbValue>> records;
    records.emplace_back(single<std::int8_t>(int8sValue, -5));
    records.emplace_back(single<std::uint8_t>(int8uValue, 200));
    records.emplace_back(single<std::int16_t>(int16sValue, -300));
    records.emplace_back(single<std::uint16_t>(int16uValue, 60000));
    records.emplace_back(single<std::int32_t>(int32sValue, -70000));
    records.emplace_back(single<std::uint32_t>(int32uValue, 4000000000u));
    records.emplace_back(single<double>(numberValue, 2.5));
    records.emplace_back(single<DbBool>(booleanValue, 0x0100));  // true in its high byte
    records.emplace_back(single<DbBool>(booleanValue, 0));
    records.emplace_back(single(dateValue, date));
    // The second character lies outside the basic plane and takes two UTF-16 units, so the text
    // also checks that surrogate pairs survive.
    records.emplace_back(new DbValue(stringValue, const_cast<char16_t*>(u"a\U0001F600"), true));
    records.emplace_back(single(decimalValue, decimal));
    // Minus 2 to the power of 40 does not fit in 32 bits, and the next record has all 64 bits set,
    // so a narrowing or a wrong sign on the way would be noticed.
    records.emplace_back(single<std::int64_t>(int64sValue, -(std::int64_t(1) << 40)));
    records.emplace_back(single<std::uint64_t>(int64uValue, ~std::uint64_t(0)));
    records.emplace_back(single(currencyValue, money));
    records.emplace_back(new DbValue(memoValue, const_cast<char16_t*>(u"memo"), true));

    wire::SeqDbValues values;
    values.length(static_cast<CORBA::ULong>(records.size()));
    for (CORBA::ULong i = 0; i < values.length(); ++i) {
        // The copy must leave structSize alone; the odd number makes an overwrite visible.
        values[i].structSize = 77;
        EXPECT_EQ(copyDbValueToWire(values[i], records[i].get()), kDbSuccess) << i;
        EXPECT_EQ(values[i].structSize, 77u);
    }
    wire::SeqDbValues_var back = roundTrip(values);
    ASSERT_EQ(back->length(), values.length());
    for (CORBA::ULong i = 0; i < back->length(); ++i) {
        // Kind and type come back unchanged for every record, including those whose content does
        // not travel.
        EXPECT_EQ(back[i].valueKind, wire::DbSingleValueKind);
        EXPECT_EQ(static_cast<unsigned>(back[i].dataType), records[i]->dataType) << i;
    }

    CORBA::Short s = 0;
    CORBA::Octet o = 0;
    CORBA::UShort us = 0;
    CORBA::Long l = 0;
    CORBA::ULong ul = 0;
    CORBA::Double d = 0;
    CORBA::Boolean b = false;
    CORBA::LongLong ll = 0;
    CORBA::ULongLong ull = 0;
    // Extraction from an Any succeeds only for the exact type it holds, so these calls also pin
    // the wire types: the signed 8-bit value arrives as a Short, the unsigned one as an Octet.
    ASSERT_TRUE(back[0].value >>= s);
    EXPECT_EQ(s, -5);
    ASSERT_TRUE(back[1].value >>= CORBA::Any::to_octet(o));
    EXPECT_EQ(o, 200);
    ASSERT_TRUE(back[2].value >>= s);
    EXPECT_EQ(s, -300);
    ASSERT_TRUE(back[3].value >>= us);
    EXPECT_EQ(us, 60000);
    ASSERT_TRUE(back[4].value >>= l);
    EXPECT_EQ(l, -70000);
    ASSERT_TRUE(back[5].value >>= ul);
    EXPECT_EQ(ul, 4000000000u);
    ASSERT_TRUE(back[6].value >>= d);
    EXPECT_EQ(d, 2.5);
    // Boolean and Octet need these wrappers because their C++ types cannot be told apart reliably
    // by overloading.
    ASSERT_TRUE(back[7].value >>= CORBA::Any::to_boolean(b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(back[8].value >>= CORBA::Any::to_boolean(b));
    EXPECT_FALSE(b);
    ASSERT_TRUE(back[9].value >>= d);
    // A date travels as a double, the variant form of the same moment.
    EXPECT_EQ(d, date.toVariantDate());
    EXPECT_EQ(wireText(back[10].value), u"a\U0001F600");
    // A decimal travels as its text, so all its digits arrive exactly.
    EXPECT_EQ(wireText(back[11].value), u"12345.678");
    ASSERT_TRUE(back[12].value >>= ll);
    EXPECT_EQ(ll, -(CORBA::LongLong(1) << 40));
    ASSERT_TRUE(back[13].value >>= ull);
    EXPECT_EQ(ull, ~CORBA::ULongLong(0));
    EXPECT_EQ(wireText(back[14].value), u"");  // currency: an empty text, its type kept
    EXPECT_EQ(wireText(back[15].value), u"");
}

// A null record and a record without data count as success, while ranges, field infos, parameters
// and raw pointers are refused. On the wire all six look the same: a single string value with an
// empty Any.
TEST_F(ValueWire, ValuesWithoutAWireFormAreRefusedAndTravelAsTheDefault) {
    std::unique_ptr<DbTableInfo> t(dbtest::newTable(u"T", u"T"));
    std::unique_ptr<DbFieldInfo> f(dbtest::newField(u"x", t.get()));
    DbParameterInfo p;
    std::int32_t n = 1;
    DbValue bound(int32sValue, &n, true);
    void* pointer = &n;
    struct Case {
        std::unique_ptr<DbValue> record;
        unsigned result;
    };
    // Declared after the table, field, parameter and bound that the records are built from, so the
    // records are destroyed before them.
    std::vector<Case> cases;
    cases.push_back({nullptr, kDbSuccess});
    cases.push_back({std::make_unique<DbValue>(int32sValue), kDbSuccess});  // no data
    cases.push_back(
        {std::make_unique<DbValue>(int32sValue, &bound, 1, &bound, 1), kDbNotSupported});
    cases.push_back({std::make_unique<DbValue>(f.get()), kDbNotSupported});
    cases.push_back({std::make_unique<DbValue>(&p), kDbNotSupported});
    cases.push_back({std::make_unique<DbValue>(rawPointerValue, &pointer, true), kDbNotSupported});

    wire::SeqDbValues values;
    values.length(static_cast<CORBA::ULong>(cases.size()));
    for (CORBA::ULong i = 0; i < values.length(); ++i) {
        // Kind, type and content are first set to something else, so the defaults seen afterwards
        // must have been written by the copy, even where it reports a refusal.
        values[i].valueKind = wire::DbRangeValueKind;
        values[i].dataType = wire::blobValue;
        values[i].value <<= CORBA::Long(9);
        EXPECT_EQ(copyDbValueToWire(values[i], cases[i].record.get()), cases[i].result) << i;
    }
    wire::SeqDbValues_var back = roundTrip(values);
    ASSERT_EQ(back->length(), values.length());
    for (CORBA::ULong i = 0; i < back->length(); ++i) {
        EXPECT_EQ(back[i].valueKind, wire::DbSingleValueKind) << i;
        EXPECT_EQ(back[i].dataType, wire::stringValue) << i;
        CORBA::TypeCode_var type = back[i].value.type();
        // The null type code means that the Any holds no value, which differs from the empty text
        // that a currency or memo value leaves.
        EXPECT_EQ(type->kind(), CORBA::tk_null) << i;
    }
}

}  // namespace
