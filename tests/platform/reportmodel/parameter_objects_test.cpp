// The report model's connection and parameter objects as the missing-information handler
// uses them: created from the registered server, their properties, collections and values,
// the property bag's answers for absent keys, and every class written and read back through
// the serializer component and through a DOM element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reportmodel_test_server.h"
#include "sentinel.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;
using reportmodeltest::create;

namespace {

// A password that must never be seen in a saved form.
constexpr const char16_t* kSentinel = testsupport::kSentinelPasswordW;

// Null and empty must stay distinguishable here, because some of the saved forms below turn one
// into the other.
std::string text(BSTR b) {
    return b == nullptr ? std::string("<null>") : win32::toUtf8(b);
}

// What a description reads after a DOM trip with those flags: a document written without
// null members gives null texts back empty.
std::string afterDom(std::string s, LONG flags) {
    // Only the lowest bit of the flags matters: 0 and 2 keep null texts, while 1, 3 and 7 lose
    // them. "D(5:2.5|<null>)" is then expected back as "D(5:2.5|)".
    if ((flags & 1) == 0) return s;
    // Removes one marker at a time, 6 being the length of "<null>". Each pass shortens the text,
    // so the loop ends when none is left.
    for (std::size_t at; (at = s.find("<null>")) != std::string::npos;) s.erase(at, 6);
    return s;
}

// A value as "type:text", dates as their number.
std::string describe(const VARIANT& v) {
    // The type's number stands in front of the text, so a value that comes back with another type
    // is noticed even if it prints the same: an integer 42 reads "3:42" and a double 2.5 reads
    // "5:2.5".
    if (v.vt == VT_EMPTY) return "empty";
    if (v.vt == VT_NULL) return "null";
    // Dates bypass the conversion to text, which could round or reformat them. The number is
    // printed with six decimals, 40000.25 as "date:40000.250000".
    if (v.vt == VT_DATE) return "date:" + std::to_string(v.date);
    if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) return "object";
    CComVariant t;
    // A fixed locale keeps the decimal sign the same on every machine; with the user's own, 2.5
    // might come out with a comma.
    if (FAILED(VariantChangeTypeEx(&t, &v, 0x0809, 0, VT_BSTR))) return "?";
    return std::to_string(v.vt) + ":" + text(t.bstrVal);
}

// The kind is found by asking for each interface in turn, not by a type property. A value that
// offers neither reads "?", and a null one "-", which is how missing limits appear.
std::string describe(ITOVValue* value) {
    if (value == nullptr) return "-";
    if (CComQIPtr<ITOVParameterDiscreteValue> d = value) {
        CComVariant v;
        CComBSTR description;
        d->get_Value(&v);
        d->get_Description(&description);
        return "D(" + describe(v) + "|" + text(description) + ")";
    }
    if (CComQIPtr<ITOVParameterRangeValue> r = value) {
        CComVariant begin, end;
        OvRangeValueBoundTypeEnum lower{}, upper{};
        CComBSTR description;
        r->get_BeginValue(&begin);
        r->get_EndValue(&end);
        r->get_LowerBoundType(&lower);
        r->get_UpperBoundType(&upper);
        r->get_Description(&description);
        // The bound's number follows the value without a separator. A begin of 2.5 with bound 1
        // (exclusive) reads "5:2.51", and an end of 3.5 with bound 2 (inclusive) reads "5:3.52".
        return "R(" + describe(begin) + std::to_string(lower) + ".." + describe(end) +
               std::to_string(upper) + "|" + text(description) + ")";
    }
    return "?";
}

// A missing list reads "null" and an empty one "[]", so the two cannot be confused. Every item is
// followed by a space, the last one too, which expected texts have to include.
std::string describe(ITOVValues* values) {
    if (values == nullptr) return "null";
    LONG count = 0;
    values->get_Count(&count);
    std::string s = "[";
    for (LONG i = 0; i < count; ++i) {
        CComPtr<ITOVValue> v;
        values->get_Item(i, &v);
        s += describe(v) + " ";
    }
    return s + "]";
}

// Puts the parameter's properties into one line, so that a single comparison shows a property lost
// or changed on a trip. A new property belongs in this line as well, or its loss would go unseen.
std::string describe(ITOVParameterField* f) {
    CComBSTR name, description, heading, mask, formula;
    OvFieldValueTypeEnum type{};
    LONG length = 0, kind = 0, display = 0, sort = 0;
    VARIANT_BOOL multiple = 0, null = 0, custom = 0, byDescription = 0;
    f->get_Name(&name);
    f->get_Description(&description);
    f->get_HeadingText(&heading);
    f->get_EditMask(&mask);
    f->get_FormulaForm(&formula);
    f->get_Type(&type);
    f->get_Length(&length);
    f->get_DiscreteOrRangeKind(&kind);
    f->get_ValueDisplayOption(&display);
    f->get_SortKind(&sort);
    f->get_AllowMultipleValues(&multiple);
    f->get_AllowNullValue(&null);
    f->get_AllowCustomValues(&custom);
    f->get_SortByDescription(&byDescription);
    CComPtr<ITOVValues> defaults, current;
    CComPtr<ITOVValue> minimum, maximum;
    f->get_DefaultValues(&defaults);
    f->get_CurrentValues(&current);
    f->get_MinimumValue(&minimum);
    f->get_MaximumValue(&maximum);
    // The three numbers for kind, display and sort stand together, then the four flags. A true
    // flag prints as -1, so a parameter with all of them set shows "-1-1-1-1" and a new one
    // "0000".
    return text(name) + "|" + text(description) + "|" + text(heading) + "|" + text(mask) + "|" +
           text(formula) + "|" + std::to_string(type) + "|" + std::to_string(length) + "|" +
           std::to_string(kind) + std::to_string(display) + std::to_string(sort) + "|" +
           std::to_string(multiple) + std::to_string(null) + std::to_string(custom) +
           std::to_string(byDescription) + "|def" + describe(defaults) + "|min" +
           describe(minimum) + "|max" + describe(maximum) + "|cur" + describe(current);
}

// Declared ahead because the two functions call each other: a connection has a bag, and a bag may
// hold a connection.
std::string describeBag(ITOVPropertyBag* bag, const std::vector<const char16_t*>& keys);

std::string describe(ITOVConnectionInfo* c) {
    if (c == nullptr) return "-";
    CComBSTR user, password;
    LONG kind = 0;
    c->get_UserName(&user);
    c->get_Password(&password);
    c->get_Kind(&kind);
    CComPtr<ITOVPropertyBag> bag;
    c->get_Attributes(&bag);
    // Only these keys are spelled out. An entry under another key still shows through the count
    // that describeBag prints first.
    return text(user) + "/" + text(password) + "/" + std::to_string(kind) + "/" +
           describeBag(bag, {u"Database DLL", u"Server Name", u"Database Name",
                             u"QE_LogonProperties", u"Private Data", u"Port"});
}

// The entries appear in the order of the keys given, not in the bag's own order, so two bags
// filled differently still compare equal. Absent keys are left out.
std::string describeBag(ITOVPropertyBag* bag, const std::vector<const char16_t*>& keys) {
    if (bag == nullptr) return "nobag";
    LONG count = 0;
    bag->get_Count(&count);
    std::string s = std::to_string(count) + "{";
    for (const char16_t* key : keys) {
        CComVariant v;
        // An absent key answers S_FALSE, which counts as success for the usual macros, so the
        // comparison has to be with S_OK itself.
        if (bag->get_Item(CComBSTR(key), &v) != S_OK) continue;
        s += win32::toUtf8(key) + "=";
        if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) {
            // Reading punkVal is right for both types: the members share storage in the VARIANT,
            // and IDispatch derives from IUnknown.
            CComQIPtr<ITOVConnectionInfo> nested(v.punkVal);
            CComQIPtr<ITOVPropertyBag> inner(v.punkVal);
            if (nested)
                s += "conn(" + describe(nested) + ")";
            else if (inner)
                s += "bag(" + describeBag(inner, {u"DBQ", u"Database"}) + ")";
        } else {
            s += describe(v);
        }
        s += ";";
    }
    return s + "}";
}

// A null description is never set, so it reads "<null>"; an empty one is set and reads as nothing.
// The parameter below uses both to check that they stay apart.
CComPtr<ITOVParameterDiscreteValue> discrete(const VARIANT& value, const char16_t* description) {
    auto d = create<ITOVParameterDiscreteValue>(CLSID_TOVParameterDiscreteValue);
    EXPECT_EQ(d->put_Value(value), S_OK);
    if (description) {
        EXPECT_EQ(d->put_Description(CComBSTR(description)), S_OK);
    }
    return d;
}

class ParameterObjects : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(reportmodeltest::registerServers(), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    // A parameter with every property set, limits and values of several types.
    CComPtr<ITOVParameterField> richParameter() {
        auto f = create<ITOVParameterField>(CLSID_TOVParameterField);
        f->put_Name(CComBSTR(u"Region"));
        // Contains the characters that XML has to escape, so a writer that copied them unchanged
        // would produce a broken document.
        f->put_Description(CComBSTR(u"Sales <region> & \"area\""));
        f->put_HeadingText(CComBSTR(u"Heading"));
        f->put_EditMask(CComBSTR(u"password"));
        f->put_Type(ovFieldValueTypeNumberField);
        f->put_Length(8);
        f->put_DiscreteOrRangeKind(2);
        f->put_ValueDisplayOption(0);
        f->put_SortKind(4);
        f->put_AllowMultipleValues(VARIANT_TRUE);
        f->put_AllowNullValue(VARIANT_TRUE);
        f->put_AllowCustomValues(VARIANT_TRUE);
        f->put_SortByDescription(VARIANT_TRUE);
        CComPtr<ITOVValues> defaults;
        // The defaults are filled through the list the parameter already has, whereas the current
        // values below are built separately and then put in as a whole. Both ways have to survive
        // the trips.
        f->get_DefaultValues(&defaults);
        defaults->Add(discrete(CComVariant(42), u"forty-two"));
        defaults->Add(discrete(CComVariant(2.5), nullptr));
        defaults->AddRangeValue(CComVariant(u"A"), ovRangeValueBoundTypeInclusive,
                                CComVariant(u"M"), ovRangeValueBoundTypeExclusive);
        // The type must be named, since a plain double would be stored as a number and not as a
        // date. The half in 45000.5 is a time of day, noon, which must not be lost.
        CComVariant date(45000.5, VT_DATE);
        defaults->Add(discrete(date, u"a date"));
        CComVariant flag(true);
        // An empty description, not a missing one. It must come back empty under every flag, while
        // the null ones change with the lowest bit.
        defaults->Add(discrete(flag, u""));
        CY cy{};
        // Currency is an integer scaled by 10,000, so 123456 stands for 12.3456 and uses all four
        // decimals the type has.
        cy.int64 = 123456;
        CComVariant money;
        money.vt = VT_CY;
        money.cyVal = cy;
        defaults->Add(discrete(money, u"money"));
        f->put_MinimumValue(discrete(CComVariant(1.0), nullptr));
        f->put_MaximumValue(discrete(CComVariant(65534.0), nullptr));
        auto current = create<ITOVValues>(CLSID_TOVValues);
        current->AddRangeValue(CComVariant(10), ovRangeValueBoundTypeNoBound, CComVariant(20),
                               ovRangeValueBoundTypeInclusive);
        current->Add(discrete(CComVariant(u"x"), u"ex"));
        f->put_CurrentValues(current);
        return f;
    }

    // Fills the bag that a new connection already owns, so there is no need to put it back. User,
    // password and kind stay at their defaults, which makes the description start with
    // "<null>/<null>/0/3{".
    CComPtr<ITOVConnectionInfo> connection(const char16_t* server, const char16_t* database) {
        auto c = create<ITOVConnectionInfo>(CLSID_TOVConnectionInfo);
        CComPtr<ITOVPropertyBag> bag;
        c->get_Attributes(&bag);
        bag->put_StringValue(CComBSTR(u"Database DLL"), CComBSTR(u"ovdb_query.dll"));
        bag->put_StringValue(CComBSTR(u"Server Name"), CComBSTR(server));
        bag->put_StringValue(CComBSTR(u"Database Name"), CComBSTR(database));
        return c;
    }

    // A connection with a nested logon bag and a nested connection, and the sentinel as its
    // password and as the nested one's.
    CComPtr<ITOVConnectionInfo> richConnection() {
        auto c = connection(u"srv", u"");
        // Together with the three texts set by connection(), the entries added below bring this
        // bag to six, the count its description shows.
        c->put_UserName(CComBSTR(u"sa"));
        c->put_Password(CComBSTR(kSentinel));
        c->put_Kind(3);
        CComPtr<ITOVPropertyBag> bag;
        c->get_Attributes(&bag);
        auto logon = create<ITOVPropertyBag>(CLSID_TOVPropertyBag);
        logon->put_StringValue(CComBSTR(u"DBQ"), CComBSTR(u"orders.db"));
        logon->put_LongValue(CComBSTR(u"Database"), 7);
        bag->put_Item(CComBSTR(u"QE_LogonProperties"), CComVariant(logon));
        auto nested = connection(u"inner", u"db");
        // The inner connection gets the password too, so that hiding only the outer one would not
        // be enough to pass.
        nested->put_Password(CComBSTR(kSentinel));
        bag->put_Item(CComBSTR(u"Private Data"), CComVariant(nested));
        bag->put_LongValue(CComBSTR(u"Port"), 5432);
        return c;
    }
};

TEST_F(ParameterObjects, EveryClassIsCreatableByClassIdProgIdAndTheObjectCreator) {
    // The registered names have to be written out because they do not always follow the class: the
    // class TOVConnectionInfos is registered as TOVConnections, and TOVParameterDiscreteValue as
    // TOVDiscreteValue.
    const reportmodeltest::ClassCase classes[] = {
        {&CLSID_TOVConnectionInfo, &IID_ITOVConnectionInfo,
         u"Tolvane.ReportModel.TOVConnectionInfo"},
        {&CLSID_TOVConnectionInfos, &IID_ITOVConnectionInfos,
         u"Tolvane.ReportModel.TOVConnections"},
        {&CLSID_TOVParameterField, &IID_ITOVParameterField,
         u"Tolvane.ReportModel.TOVParameterField"},
        {&CLSID_TOVValues, &IID_ITOVValues, u"Tolvane.ReportModel.TOVValues"},
        {&CLSID_TOVParameterDiscreteValue, &IID_ITOVParameterDiscreteValue,
         u"Tolvane.ReportModel.TOVDiscreteValue"},
        {&CLSID_TOVParameterRangeValue, &IID_ITOVParameterRangeValue,
         u"Tolvane.ReportModel.TOVRangeValue"},
        {&CLSID_TOVPropertyBag, &IID_ITOVPropertyBag, u"Tolvane.ReportModel.TOVPropertyBag"},
        {&CLSID_TOVIndexedCollection, &IID_ITOVIndexedCollection,
         u"Tolvane.ReportModel.TOVCollection"},
    };
    for (const auto& c : classes) reportmodeltest::expectCreatable(c);
}

TEST_F(ParameterObjects, PropertyBagAnswersAnAbsentKey) {
    auto bag = create<ITOVPropertyBag>(CLSID_TOVPropertyBag);
    bag->put_StringValue(CComBSTR(u"Server Name"), CComBSTR(u"srv"));
    CComBSTR value;
    // The three getters treat an absent key differently. Text succeeds with an empty string that
    // is not null, the general item answers S_FALSE and empties the variant, and a number is
    // refused with E_INVALIDARG.
    EXPECT_EQ(bag->get_StringValue(CComBSTR(u"Database Name"), &value), S_OK);
    ASSERT_NE(value.m_str, nullptr);
    EXPECT_EQ(value.Length(), 0u);
    // Frees the string before its address is passed again; the getter writes a new pointer there
    // and the old text would otherwise leak.
    value.Empty();
    EXPECT_EQ(bag->get_StringValue(CComBSTR(u"server name"), &value), S_OK);  // case matters
    EXPECT_EQ(value.Length(), 0u);
    // Starts with a value so that the check for VT_EMPTY shows the call cleared it.
    CComVariant item(7);
    EXPECT_EQ(bag->get_Item(CComBSTR(u"Database Name"), &item), S_FALSE);
    EXPECT_EQ(item.vt, VT_EMPTY);
    LONG number = 9;
    EXPECT_EQ(bag->get_LongValue(CComBSTR(u"Database Name"), &number), E_INVALIDARG);
    // A present key still reads as itself, and a number as its text.
    value.Empty();
    EXPECT_EQ(bag->get_StringValue(CComBSTR(u"Server Name"), &value), S_OK);
    EXPECT_EQ(text(value), "srv");
    bag->put_LongValue(CComBSTR(u"Port"), 5432);
    value.Empty();
    EXPECT_EQ(bag->get_StringValue(CComBSTR(u"Port"), &value), S_OK);
    EXPECT_EQ(text(value), "5432");
    EXPECT_EQ(bag->get_StringValue(CComBSTR(u"Port"), nullptr), E_POINTER);
}

TEST_F(ParameterObjects, ConnectionInfoKeepsItsPartsAndKnowsItsEquals) {
    auto c = create<ITOVConnectionInfo>(CLSID_TOVConnectionInfo);
    LONG kind = -1;
    EXPECT_EQ(c->get_Kind(&kind), S_OK);
    EXPECT_EQ(kind, 0);
    CComPtr<ITOVPropertyBag> bag;
    ASSERT_EQ(c->get_Attributes(&bag), S_OK);
    ASSERT_TRUE(bag);
    LONG count = -1;
    bag->get_Count(&count);
    EXPECT_EQ(count, 0);
    // A connection always has a bag: it is created with an empty one, and null is not accepted in
    // its place.
    EXPECT_EQ(c->put_Attributes(nullptr), E_INVALIDARG);
    auto other = create<ITOVPropertyBag>(CLSID_TOVPropertyBag);
    EXPECT_EQ(c->put_Attributes(other), S_OK);
    CComPtr<ITOVPropertyBag> back;
    c->get_Attributes(&back);
    EXPECT_EQ(back, other);  // kept, not copied
    EXPECT_EQ(c->put_UserName(CComBSTR(u"sa")), S_OK);
    // Set twice so that the second password has to replace the first. The description below then
    // reads the user, the second password, kind 5 and the empty replacement bag, "0{}".
    EXPECT_EQ(c->put_Password(CComBSTR(kSentinel)), S_OK);
    EXPECT_EQ(c->put_Password(CComBSTR(testsupport::kSentinelOtherPasswordW)), S_OK);
    EXPECT_EQ(c->put_Kind(5), S_OK);
    EXPECT_EQ(describe(c), std::string("sa/") + testsupport::kSentinelOtherPassword + "/5/0{}");

    // Connections are the same by kind, driver, server and database, whatever the logon.
    const struct {
        // Side A always logs on as "sa", so only userB varies. The first row shows that another
        // user does not matter, and the second that the server's name is compared with its case.
        LONG kindA, kindB;
        const char16_t *serverA, *serverB, *userB;
        bool equal;
    } cases[] = {
        {0, 0, u"srv", u"srv", u"other", true}, {0, 0, u"srv", u"SRV", u"sa", false},
        {0, 5, u"srv", u"srv", u"sa", false},   {5, 5, u"srv", u"srv", u"sa", true},
        {0, 0, u"srv", u"srv2", u"sa", false},
    };
    for (const auto& k : cases) {
        auto a = connection(k.serverA, u"db");
        auto b = connection(k.serverB, u"db");
        a->put_Kind(k.kindA);
        b->put_Kind(k.kindB);
        a->put_UserName(CComBSTR(u"sa"));
        b->put_UserName(CComBSTR(k.userB));
        // Looking at side A is enough: in the row that pairs kind 0 with kind 5 the differing
        // kinds already decide the answer.
        if (k.kindA == 5) {
            // Kind 5 names its server under its own key: the common ones do not count.
            CComPtr<ITOVPropertyBag> ab, bb;
            a->get_Attributes(&ab);
            b->get_Attributes(&bb);
            ab->put_StringValue(CComBSTR(u"QE_ServerDescription"), CComBSTR(u"x"));
            bb->put_StringValue(CComBSTR(u"QE_ServerDescription"), CComBSTR(u"x"));
        }
        // 5 is neither VARIANT_TRUE nor VARIANT_FALSE, so a call that returned S_OK without
        // writing an answer would be caught.
        VARIANT_BOOL equal = 5;
        EXPECT_EQ(a->IsEqual(b, &equal), S_OK);
        EXPECT_EQ(equal, k.equal ? VARIANT_TRUE : VARIANT_FALSE)
            << win32::toUtf8(k.serverA) << " " << win32::toUtf8(k.serverB) << " " << k.kindB;
    }
    VARIANT_BOOL equal = VARIANT_TRUE;
    // Comparing with null is a valid question whose answer is no. The flag starts as true to show
    // that it is written.
    EXPECT_EQ(c->IsEqual(nullptr, &equal), S_OK);
    EXPECT_EQ(equal, VARIANT_FALSE);

    auto infos = create<ITOVConnectionInfos>(CLSID_TOVConnectionInfos);
    EXPECT_EQ(infos->Add(c), S_OK);
    EXPECT_EQ(infos->Add(nullptr), E_INVALIDARG);
    infos->get_Count(&count);
    EXPECT_EQ(count, 1);
    CComPtr<ITOVConnectionInfo> item;
    // Valid positions run from 0 to the count less one, so with one connection 1 is already out of
    // range.
    EXPECT_EQ(infos->get_Item(1, &item), DISP_E_BADINDEX);
    EXPECT_EQ(infos->get_Item(0, &item), S_OK);
    EXPECT_EQ(item, c);
}

TEST_F(ParameterObjects, NewParameterHasUsableDefaults) {
    auto f = create<ITOVParameterField>(CLSID_TOVParameterField);
    CComPtr<ITOVValues> defaults, current;
    CComPtr<ITOVValue> minimum;
    ASSERT_EQ(f->get_DefaultValues(&defaults), S_OK);
    ASSERT_EQ(f->get_CurrentValues(&current), S_OK);
    ASSERT_TRUE(defaults && current);
    // The two lists must be separate objects, or adding a default would also add a current value.
    EXPECT_NE(defaults, current);
    // A limit that was never set is reported as success with a null pointer, not as an error.
    EXPECT_EQ(f->get_MinimumValue(&minimum), S_OK);
    EXPECT_FALSE(minimum);
    // Read from the left: four texts never set, the formula form of a nameless parameter, the type
    // and length, then kind 1, display 1 and sort 0, no flag set, two empty lists and no limits.
    EXPECT_EQ(describe(f), "<null>|<null>|<null>|<null>|{?}|255|0|110|0000|def[]|min-|max-|cur[]");
    // Kinds outside 0 to 2 are refused on both sides of the range; richParameter uses the highest,
    // 2.
    EXPECT_EQ(f->put_DiscreteOrRangeKind(3), E_INVALIDARG);
    EXPECT_EQ(f->put_DiscreteOrRangeKind(-1), E_INVALIDARG);
    EXPECT_EQ(f->put_DefaultValues(nullptr), E_INVALIDARG);
    EXPECT_EQ(f->put_CurrentValues(nullptr), E_INVALIDARG);
    EXPECT_EQ(f->put_Type(static_cast<OvFieldValueTypeEnum>(27)), E_INVALIDARG);
    // A set flag reads back as VARIANT_TRUE whatever non-zero value was given.
    EXPECT_EQ(f->put_AllowCustomValues(1), S_OK);
    VARIANT_BOOL custom = 0;
    f->get_AllowCustomValues(&custom);
    EXPECT_EQ(custom, VARIANT_TRUE);
    // Limits may be removed again; the parameter is also a plain field.
    auto limit = discrete(CComVariant(3), nullptr);
    EXPECT_EQ(f->put_MaximumValue(limit), S_OK);
    EXPECT_EQ(f->put_MaximumValue(nullptr), S_OK);
    CComPtr<ITOVValue> maximum;
    f->get_MaximumValue(&maximum);
    EXPECT_FALSE(maximum);
    CComQIPtr<ITOVField> plain(f);
    ASSERT_TRUE(plain);
    plain->put_Name(CComBSTR(u"Region"));
    CComBSTR formula;
    plain->get_FormulaForm(&formula);
    // The formula form is worked out from the name. The name was set through the plain field
    // interface and is seen here, so both interfaces lead to the same object.
    EXPECT_EQ(text(formula), "{?Region}");
}

TEST_F(ParameterObjects, ValueListKeepsOrderKindsAndTypes) {
    auto values = create<ITOVValues>(CLSID_TOVValues);
    // Reserving room adds no items: the first insert below still goes to position 0 of an empty
    // list.
    EXPECT_EQ(values->EnsureCapacity(10), S_OK);
    EXPECT_EQ(values->EnsureCapacity(-1), E_INVALIDARG);
    // Filled by position as answers come, a range appended between, one position left out.
    EXPECT_EQ(values->Insert(0, discrete(CComVariant(1), u"one")), S_OK);
    EXPECT_EQ(values->AddRangeValue(CComVariant(2.5), ovRangeValueBoundTypeExclusive,
                                    CComVariant(3.5), ovRangeValueBoundTypeInclusive),
              S_OK);
    // The list holds two items at this point, so position 3 leaves a gap. The value is appended at
    // index 2 and no empty place is kept.
    EXPECT_EQ(values->Insert(3, discrete(CComVariant(u"four"), nullptr)), S_OK);  // past the end
    // Inserting at the front moves the others up, giving 0, one, the range and four, in that
    // order.
    EXPECT_EQ(values->Insert(0, discrete(CComVariant(0), nullptr)), S_OK);
    // The refused calls from here on must leave the list alone, which the description after them
    // confirms by showing just the four accepted values.
    EXPECT_EQ(values->Insert(-1, discrete(CComVariant(9), nullptr)), E_INVALIDARG);
    EXPECT_EQ(values->Insert(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(values->Add(nullptr), E_INVALIDARG);
    EXPECT_EQ(values->AddRangeValue(CComVariant(1), static_cast<OvRangeValueBoundTypeEnum>(3),
                                    CComVariant(2), ovRangeValueBoundTypeNoBound),
              E_INVALIDARG);
    EXPECT_EQ(describe(values),
              "[D(3:0|<null>) D(3:1|one) R(5:2.51..5:3.52|<null>) D(8:four|<null>) ]");
    CComPtr<ITOVValue> item;
    EXPECT_EQ(values->get_Item(4, &item), DISP_E_BADINDEX);
    // The kinds are told apart by their interfaces; a range's Value is its begin.
    values->get_Item(2, &item);
    // Index 2 is the range, and it must not offer the discrete interface, because describe() asks
    // for that one first and would report the range as a discrete value.
    EXPECT_FALSE(CComQIPtr<ITOVParameterDiscreteValue>(item));
    CComVariant begin;
    EXPECT_EQ(item->get_Value(&begin), S_OK);
    EXPECT_EQ(describe(begin), "5:2.5");
    CComQIPtr<ITOVParameterRangeValue> range(item);
    EXPECT_EQ(range->put_LowerBoundType(static_cast<OvRangeValueBoundTypeEnum>(-1)), E_INVALIDARG);
    // A value is a copy: by-reference values are stored as what they point at.
    LONG target = 17;
    VARIANT byRef;
    // Filled by hand to get a variant that only points at the variable. Changing the variable
    // afterwards shows whether the number or the pointer was kept; "3:17" also shows that the
    // by-reference mark is gone from the type.
    byRef.vt = VT_I4 | VT_BYREF;
    byRef.plVal = &target;
    auto d = discrete(byRef, nullptr);
    target = 18;
    CComVariant stored;
    d->get_Value(&stored);
    EXPECT_EQ(describe(stored), "3:17");
}

TEST_F(ParameterObjects, ParameterFieldTravelsWholeThroughTheSerializerAndTheDom) {
    auto f = richParameter();
    // Taken from the parameter itself before any trip, so the comparisons look for changes and do
    // not repeat the values set in richParameter.
    const std::string expected = describe(f);
    auto viaSerializer = reportmodeltest::serializerRoundTrip<ITOVParameterField>(f);
    ASSERT_TRUE(viaSerializer);
    EXPECT_EQ(describe(viaSerializer), expected);
    for (LONG flags : {0, 1, 7}) {
        auto viaDom = reportmodeltest::domRoundTrip<ITOVParameterField>(f, flags);
        ASSERT_TRUE(viaDom);
        EXPECT_EQ(describe(viaDom), afterDom(expected, flags)) << flags;
    }
    // A collection of parameters, as the servant sends them.
    auto fields = create<ITOVFields>(CLSID_TOVFields);
    fields->Add(f);
    // A parameter with nothing set travels next to the full one, so unset texts and missing limits
    // also have to be written and read without upsetting the collection.
    fields->Add(create<ITOVParameterField>(CLSID_TOVParameterField));
    auto back = reportmodeltest::serializerRoundTrip<ITOVFields>(fields);
    LONG count = 0;
    back->get_Count(&count);
    ASSERT_EQ(count, 2);
    CComPtr<ITOVField> first;
    back->get_Item(0, &first);
    // The collection deals in general fields. Getting the parameter interface back shows that the
    // saved form recorded the class of each item.
    CComQIPtr<ITOVParameterField> parameter(first);
    ASSERT_TRUE(parameter);
    EXPECT_EQ(describe(parameter), expected);
}

TEST_F(ParameterObjects, ValueObjectsTravelAlone) {
    auto values = create<ITOVValues>(CLSID_TOVValues);
    // Beyond ASCII on purpose: the second letter takes two bytes in UTF-8 and the third takes
    // three, so a wrong conversion on either path would change the text.
    values->Add(discrete(CComVariant(u"a\u00e9\u4e2d"), u"desc"));
    // The begin is an empty variant, which has to come back as "empty". The null value added below
    // must likewise stay "null", as the two are different types.
    values->AddRangeValue(CComVariant(), ovRangeValueBoundTypeNoBound, CComVariant(5),
                          ovRangeValueBoundTypeInclusive);
    CComVariant null;
    null.vt = VT_NULL;
    values->Add(discrete(null, nullptr));
    const std::string expected = describe(values);
    EXPECT_EQ(describe(reportmodeltest::serializerRoundTrip<ITOVValues>(values)), expected);
    EXPECT_EQ(describe(reportmodeltest::domRoundTrip<ITOVValues>(values, 0)), expected);
    CComPtr<ITOVValue> range;
    values->get_Item(1, &range);
    // Sent and received through the base interface, so the reader has to recreate the right class
    // on its own; the description would begin with "D(" or "?" if it chose another.
    auto rangeBack = reportmodeltest::serializerRoundTrip<ITOVValue>(range);
    EXPECT_EQ(describe(rangeBack), describe(range));
}

TEST_F(ParameterObjects, ConnectionsTravelWithNestedObjectsAndNoClearPassword) {
    auto infos = create<ITOVConnectionInfos>(CLSID_TOVConnectionInfos);
    infos->Add(richConnection());
    infos->Add(connection(u"second", u"db2"));
    // One line for each connection, so a difference in the failure output can be traced to its
    // connection.
    const auto describeAll = [](ITOVConnectionInfos* list) {
        LONG count = 0;
        list->get_Count(&count);
        std::string s;
        for (LONG i = 0; i < count; ++i) {
            CComPtr<ITOVConnectionInfo> c;
            list->get_Item(i, &c);
            s += describe(c) + "\n";
        }
        return s;
    };
    const std::string expected = describeAll(infos);
    // Makes sure the nested password is in the description at all. If it were missing there, the
    // later comparisons would agree even when no trip preserved it.
    EXPECT_NE(expected.find(std::string("conn(<null>/") + testsupport::kSentinelPassword + "/0/"),
              std::string::npos)
        << expected;
    // Pins the nested logon bag as well: two entries, a text (type 8) and a long integer (type 3).
    EXPECT_NE(expected.find("bag(2{DBQ=8:orders.db;Database=3:7;})"), std::string::npos)
        << expected;

    std::string xml;
    auto viaSerializer = reportmodeltest::serializerRoundTrip<ITOVConnectionInfos>(infos, &xml);
    ASSERT_TRUE(viaSerializer);
    EXPECT_EQ(describeAll(viaSerializer), expected);
    // This search means something only while the sentinel password contains this word, so the two
    // have to be changed together.
    EXPECT_EQ(xml.find("Sentinel"), std::string::npos) << xml;
    // The counterpart to the search above: the password is written in an encrypted form that names
    // its algorithm, and is not simply left out.
    EXPECT_NE(xml.find("EncrAlgo=\"OX8-EncryptPasswordDB\""), std::string::npos);

    for (LONG flags : {0, 1, 3, 7}) {
        std::u16string domXml;
        auto viaDom = reportmodeltest::domRoundTrip<ITOVConnectionInfos>(infos, flags, &domXml);
        ASSERT_TRUE(viaDom);
        // The second connection has neither user nor password, so its line starts
        // "<null>/<null>/0/" with flags 0 and "//0/" with the other three.
        EXPECT_EQ(describeAll(viaDom), afterDom(expected, flags)) << flags;
        EXPECT_EQ(domXml.find(u"Sentinel"), std::u16string::npos) << flags;
    }
}

TEST_F(ParameterObjects, BagsAndCollectionsTravelAlone) {
    auto bag = create<ITOVPropertyBag>(CLSID_TOVPropertyBag);
    bag->put_StringValue(CComBSTR(u"Key with <markup> & spaces"), CComBSTR(u"v"));
    // Two edge cases in one entry: an empty key is a key like any other, and a null text stored
    // under it reads back as a string without characters, "8:".
    bag->put_StringValue(CComBSTR(u""), nullptr);
    CComVariant date(40000.25, VT_DATE);
    bag->put_Item(CComBSTR(u"When"), date);
    bag->put_Item(CComBSTR(u"Flag"), CComVariant(false));
    const std::vector<const char16_t*> keys = {u"Key with <markup> & spaces", u"", u"When",
                                               u"Flag"};
    const std::string expected = describeBag(bag, keys);
    // Compared with a written text once, so that the trips below are measured against something
    // known to be right. False reads "11:0", 11 being the boolean type.
    EXPECT_EQ(expected, "4{Key with <markup> & spaces=8:v;=8:;When=date:40000.250000;Flag=11:0;}");
    EXPECT_EQ(describeBag(reportmodeltest::serializerRoundTrip<ITOVPropertyBag>(bag), keys),
              expected);
    EXPECT_EQ(describeBag(reportmodeltest::domRoundTrip<ITOVPropertyBag>(bag, 0), keys), expected);

    auto items = create<ITOVIndexedCollection>(CLSID_TOVIndexedCollection);
    items->Add(bag);
    items->Add(connection(u"s", u"d"));
    // Both trips face the same checks. Flag 2 does not have the lowest bit, so null texts survive
    // and the descriptions can be compared without afterDom.
    for (auto back : {reportmodeltest::serializerRoundTrip<ITOVIndexedCollection>(items),
                      reportmodeltest::domRoundTrip<ITOVIndexedCollection>(items, 2)}) {
        ASSERT_TRUE(back);
        LONG count = 0;
        back->get_Count(&count);
        ASSERT_EQ(count, 2);
        CComPtr<IUnknown> first, second;
        back->get_Item(0, &first);
        back->get_Item(1, &second);
        // The collection returns IUnknown pointers to objects of different classes. Asking each
        // for its own interface shows that both the classes and their order were kept.
        EXPECT_EQ(describeBag(CComQIPtr<ITOVPropertyBag>(first), keys), expected);
        EXPECT_EQ(describe(CComQIPtr<ITOVConnectionInfo>(second)),
                  describe(connection(u"s", u"d")));
    }
}

}  // namespace
