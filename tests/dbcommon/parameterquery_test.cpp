/*
 * Covers values that carry a field or parameter description, and the building of a one-table query
 * from such parameters. buildTableParameterQuery puts copies into a DbQueryDefinition and keeps
 * one input value per parameter. Values passed in are dealt out in order to the parameters that
 * take input, while a call without values gives the type-dependent defaults that
 * setDefaultParameterValue also produces. The definition can be filled repeatedly, each build
 * replacing the one before.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbcommon/dbparameterquery.h"
#include "records_fixture.h"

namespace {

// In these tests direction 1 takes an input value, 2 does not, and 3 takes one as well as giving
// output.
std::unique_ptr<DbParameterInfo> parameter(const char16_t* name, unsigned type,
                                           std::uint32_t direction) {
    auto p = std::make_unique<DbParameterInfo>();
    p->name = duplicateWide(name);
    p->dataType = type;
    p->paramDirection = direction;
    return p;
}

TEST(DbValueInfoTest, FieldAndParameterKinds) {
    std::unique_ptr<DbTableInfo> t(dbtest::newTable(u"T", u"T"));
    std::unique_ptr<DbFieldInfo> f(dbtest::newField(u"x", t.get()));
    // Has to be set before the value is built, because the value takes its dataType from the field
    // at that moment.
    f->fieldType = int32sValue;
    DbValue v(f.get());
    EXPECT_EQ(v.valueKind, DbFieldInfoValueKind);
    EXPECT_EQ(v.dataType, int32sValue);
    ASSERT_NE(v.value, nullptr);
    // The value holds its own copy of the field, not the pointer it was given.
    EXPECT_NE(v.value, f.get());

    // The cast selects the field constructor; a bare nullptr would fit several pointer overloads.
    // The kind stays "field" even though there is nothing to hold.
    DbValue empty(static_cast<const DbFieldInfo*>(nullptr));
    EXPECT_EQ(empty.valueKind, DbFieldInfoValueKind);
    EXPECT_EQ(empty.dataType, undefinedValueType);
    EXPECT_EQ(empty.value, nullptr);
    // Null is accepted and empties the value, but its kind does not fall back to a null value.
    EXPECT_EQ(v.setFieldInfo(nullptr), kDbSuccess);
    EXPECT_EQ(v.valueKind, DbFieldInfoValueKind);
    EXPECT_EQ(v.value, nullptr);

    auto p = parameter(u"p", stringValue, 1);
    DbValue pv(p.get());
    EXPECT_EQ(pv.valueKind, DbParameterInfoValueKind);
    EXPECT_EQ(pv.dataType, stringValue);
    DbValue copy(&pv);
    EXPECT_TRUE(valuesEqual(&copy, &pv, false));
    auto other = parameter(u"q", stringValue, 1);
    // Replaces the parameter in the copy alone; pv still describes p, so the two stop being equal.
    EXPECT_EQ(copy.setParameterInfo(other.get()), kDbSuccess);
    EXPECT_FALSE(valuesEqual(&copy, &pv, false));
}

// Both tables have the alias T and both fields are named x, so the qualified names A and B are the
// one difference. It must count with either case setting, while two values made from the same
// field stay equal.
TEST(DbValueInfoTest, FieldsOfTablesWithOtherQualifiedNamesDiffer) {
    std::unique_ptr<DbTableInfo> a(dbtest::newTable(u"A", u"T")), b(dbtest::newTable(u"B", u"T"));
    std::unique_ptr<DbFieldInfo> fa(dbtest::newField(u"x", a.get())),
        fb(dbtest::newField(u"x", b.get()));
    DbValue va(fa.get()), vb(fb.get()), va2(fa.get());
    for (bool caseSensitive : {false, true}) {
        EXPECT_FALSE(valuesEqual(&va, &vb, caseSensitive));
        EXPECT_TRUE(valuesEqual(&va, &va2, caseSensitive));
    }
}

TEST(DbParameterQueryTest, DefaultsByType) {
    struct Case {
        unsigned type;
        bool single;
        // Null means that the text is not compared, as for booleans, which do get a single value,
        // and for types that get none.
        const char16_t* text;
    };
    const Case cases[] = {
        {stringValue, true, u" "},   {int32sValue, true, u"0"},
        {numberValue, true, u"0"},   {decimalValue, true, u"0"},
        {memoValue, true, u""},      {booleanValue, true, nullptr},
        {blobValue, false, nullptr}, {undefinedValueType, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto p = parameter(u"p", c.type, 1);
        DbValue v;
        setDefaultParameterValue(p.get(), &v);
        EXPECT_EQ(v.hasSingleValue(), c.single);
        if (c.single) {
            EXPECT_EQ(v.dataType, c.type);
        }
        if (c.text != nullptr) {
            EXPECT_EQ(v.getString(), c.text);
        }
    }
    // The three types share one default and one layout: day 2415020 with zero seconds and
    // nanoseconds. Even a pure date or time value is read as a DbDateTimeValue.
    for (unsigned type : {dateValue, timeValue, datetimeValue}) {
        auto p = parameter(u"d", type, 1);
        DbValue v;
        setDefaultParameterValue(p.get(), &v);
        ASSERT_TRUE(v.hasSingleValue());
        const auto* dt = static_cast<const DbDateTimeValue*>(v.value);
        EXPECT_EQ(dt->julianDay, 2415020u);
        EXPECT_EQ(dt->secondsOfDay, 0u);
        EXPECT_EQ(dt->nanoseconds, 0u);
    }
}

TEST(DbParameterQueryTest, InputValuesGoToInputParametersInOrder) {
    std::unique_ptr<DbTableInfo> t(dbtest::newTable(u"Orders", u"T1"));
    auto in = parameter(u"in", stringValue, 1);
    auto out = parameter(u"out", stringValue, 2);
    auto inOut = parameter(u"inout", stringValue, 3);
    DbParameterInfo* params[] = {in.get(), out.get(), inOut.get()};
    DbValue x(stringValue, const_cast<char16_t*>(u"x"), true);
    DbValue y(stringValue, const_cast<char16_t*>(u"y"), true);
    DbValue* values[] = {&x, &y};

    DbQueryDefinition def;
    std::uint32_t count = 3;
    // Two values meet three parameters: x goes to "in", "out" is passed over without using one up,
    // and y goes to "inout".
    ASSERT_EQ(buildTableParameterQuery(&def, t.get(), count, params, values, 2), kDbSuccess);
    ASSERT_EQ(def.nTables, 1u);
    EXPECT_NE(def.tables[0], t.get());
    EXPECT_EQ(SWCharString(def.tables[0]->alias), u"T1");
    ASSERT_EQ(def.nParameters, 3u);
    EXPECT_EQ(SWCharString(def.parameters[2]->name), u"inout");
    EXPECT_EQ(def.parameterInputValues[0]->getString(), u"x");
    // When values are supplied, an output parameter gets a null value of undefined type, not the
    // default for its type.
    EXPECT_EQ(def.parameterInputValues[1]->valueKind, DbNullValueKind);
    EXPECT_EQ(def.parameterInputValues[1]->dataType, undefinedValueType);
    EXPECT_EQ(def.parameterInputValues[2]->getString(), u"y");

    // Built again over the same definition, with one value too few and then none: what it
    // held is released (the sanitizer build sees a leak otherwise), nothing is read past the
    // values given.
    ASSERT_EQ(buildTableParameterQuery(&def, t.get(), count, params, values, 1), kDbSuccess);
    EXPECT_EQ(def.parameterInputValues[0]->getString(), u"x");
    // The single value went to "in", so "inout" finds none left and gets a null value instead of a
    // default.
    EXPECT_EQ(def.parameterInputValues[2]->valueKind, DbNullValueKind);
    ASSERT_EQ(buildTableParameterQuery(&def, t.get(), count, params, nullptr, 0), kDbSuccess);
    // With no values at all the defaults apply, and here even the output parameter gets the
    // one-space string.
    EXPECT_EQ(def.parameterInputValues[1]->getString(), u" ");
    EXPECT_EQ(def.nTables, 1u);

    // A null definition is refused, and so is a null parameter array when the count is 3.
    EXPECT_EQ(buildTableParameterQuery(nullptr, t.get(), count, params, nullptr, 0),
              kDbInvalidArgument);
    EXPECT_EQ(buildTableParameterQuery(&def, t.get(), count, nullptr, nullptr, 0),
              kDbInvalidArgument);
}

TEST(DbParameterQueryTest, FreeParameterArrays) {
    // Null entries are allowed in both arrays; the entries that exist are released along with the
    // arrays.
    DbParameterInfo** params = new DbParameterInfo* [2] { new DbParameterInfo(), nullptr };
    DbValue** values = new DbValue* [2] { nullptr, new DbValue(stringValue) };
    freeParameterArrays(2, params, values);
    // The pointers are taken by reference and set to null, which is what lets the second call,
    // still with a count of 2, find nothing to do.
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(values, nullptr);
    freeParameterArrays(2, params, values);  // nothing left
}

}  // namespace
