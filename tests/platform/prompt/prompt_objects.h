// The prompt-model server registered in the test's own registry, and its objects created by
// class id through activation, as the system creates them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "atl/atlbase.h"
#include "com_server_support.h"
#include "typelib/prompt.h"
#include "win32/text.h"

namespace prompttest {

// COM code often treats a null BSTR and an empty one alike; here they stay apart, because the
// tests check which of the two an object gives back.
inline std::string text(BSTR b) {
    return b == nullptr ? std::string("<null>") : win32::toUtf8(b);
}

// Every property of a prompt-model tree, as text, so that two trees can be compared whole.
inline std::string describeValue(IValue* value) {
    // The interface an object answers to decides its form: "d(7)" for a discrete value,
    // "r(10,20,2,1)" for a range with its two bounds last. A null pointer gives "-", and a value
    // with neither interface gives "?".
    if (value == nullptr) return "-";
    if (ATL::CComQIPtr<IDiscreteValue> d{value}) {
        ATL::CComBSTR v;
        d->get_Value(&v);
        return "d(" + text(v) + ")";
    }
    if (ATL::CComQIPtr<IRangeValue> r{value}) {
        ATL::CComBSTR b, e;
        // The setters accept bounds from 0 to 2, so a -1 in the text means that a getter wrote
        // nothing.
        LONG lower = -1, upper = -1;
        r->get_BeginValue(&b);
        r->get_EndValue(&e);
        r->get_LowerBoundType(&lower);
        r->get_UpperBoundType(&upper);
        return "r(" + text(b) + "," + text(e) + "," + std::to_string(lower) + "," +
               std::to_string(upper) + ")";
    }
    return "?";
}

// Items come in index order, each closed by a semicolon, as in "[d(7);d(North);]". An empty list
// gives "[]" and a null one "-", so the two cannot be confused.
inline std::string describeValues(IValues* values) {
    if (values == nullptr) return "-";
    LONG count = 0;
    values->get_Count(&count);
    std::string s = "[";
    for (LONG i = 0; i < count; ++i) {
        // Declared inside the loop, so each get_Item() receives an empty pointer and the previous
        // item is released.
        ATL::CComPtr<IValue> v;
        values->get_Item(i, &v);
        s += describeValue(v) + ";";
    }
    return s + "]";
}

// Columns come first as name, type and visibility, then the rows as value lists, then "s" with
// sorting type and index. A new pick list therefore reads "{s0,0}", while a missing one reads "-".
inline std::string describePickList(IPromptPickList* pickList) {
    if (pickList == nullptr) return "-";
    std::string s = "{";
    LONG columns = 0, rows = 0, sortIndex = -1;
    pickList->get_ColumnCount(&columns);
    for (LONG i = 0; i < columns; ++i) {
        ATL::CComPtr<IPromptPickListColumn> c;
        pickList->get_Column(i, &c);
        ATL::CComBSTR name;
        ParameterValueType type{};
        // Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a 1 in the text shows that the
        // getter left the variable alone.
        VARIANT_BOOL visible = 1;
        c->get_Name(&name);
        c->get_ValueType(&type);
        c->get_Visible(&visible);
        s += "c(" + text(name) + "," + std::to_string(type) + "," + std::to_string(visible) + ")";
    }
    pickList->get_RowCount(&rows);
    for (LONG i = 0; i < rows; ++i) {
        ATL::CComPtr<IValues> row;
        pickList->get_Row(i, &row);
        s += describeValues(row);
    }
    ParameterSortingType sort{};
    pickList->get_SortingType(&sort);
    pickList->get_SortingIndex(&sortIndex);
    return s + "s" + std::to_string(sort) + "," + std::to_string(sortIndex) + "}";
}

// Writes six texts, eight flags, the value type, the values and the pick list, parted by bars.
// Expected strings in the tests spell this order out, so a change here means changing them too.
inline std::string describePrompt(IPrompt* p) {
    if (p == nullptr) return "-";
    std::string s;
    // The getters are called through a table. A text property that is not listed here is left out
    // of the comparison, and its loss in a round trip would go unnoticed; the same holds for the
    // flags below.
    HRESULT (IPrompt::*const texts[])(BSTR*) = {&IPrompt::get_Name, &IPrompt::get_Description,
                                                &IPrompt::get_EditMask, &IPrompt::get_Min,
                                                &IPrompt::get_Max, &IPrompt::get_FieldID};
    for (auto get : texts) {
        // A new string for each getter: get_Name() writes its out pointer without freeing what was
        // there, so reusing one CComBSTR would leak the earlier text.
        ATL::CComBSTR t;
        (p->*get)(&t);
        s += text(t) + "|";
    }
    HRESULT (IPrompt::*const flags[])(VARIANT_BOOL*) = {
        &IPrompt::get_AllowMultipleValues, &IPrompt::get_AllowDiscreteValue,
        &IPrompt::get_AllowRangeValue,     &IPrompt::get_AllowCustomValue,
        &IPrompt::get_IsPassword,          &IPrompt::get_Nullable,
        &IPrompt::get_HasRangeLimit,       &IPrompt::get_ValueRequired};
    for (auto get : flags) {
        VARIANT_BOOL f = 1;
        (p->*get)(&f);
        s += std::to_string(f) + "|";
    }
    ParameterValueType type{};
    p->get_ValueType(&type);
    // Stays null when the prompt has no list, which gives "-"; that is how a password prompt reads
    // once it is loaded from a document.
    ATL::CComPtr<IValues> values;
    p->get_Values(&values);
    ATL::CComPtr<IPromptPickList> pick;
    p->get_pickList(&pick);
    return s + std::to_string(type) + "|" + describeValues(values) + "|" + describePickList(pick);
}

// A group without a list of prompts ends in "-)", while one with an empty list ends right after
// the bar, as in "G(a|srv|)". LOVInfo is not part of the text, so tests that need it have to read
// it themselves.
inline std::string describeGroup(IPromptGroup* g) {
    if (g == nullptr) return "-";
    ATL::CComBSTR name, description;
    g->get_Name(&name);
    g->get_Description(&description);
    std::string s = "G(" + text(name) + "|" + text(description) + "|";
    ATL::CComPtr<IPrompts> prompts;
    g->get_prompts(&prompts);
    if (!prompts) return s + "-)";
    LONG count = 0;
    prompts->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IPrompt> p;
        prompts->get_Item(i, &p);
        s += "P(" + describePrompt(p) + ")";
    }
    return s + ")";
}

// Groups follow one another without a separator, as each is enclosed in its own "G(...)". Unlike
// the functions above, this one needs a pointer that is not null.
inline std::string describeGroups(IPromptGroups* groups) {
    LONG count = 0;
    groups->get_Count(&count);
    std::string s;
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IPromptGroup> g;
        groups->get_Item(i, &g);
        s += describeGroup(g);
    }
    return s;
}

// Starts COM, registers the server for each test, and offers factories that derived fixtures
// combine into whole trees. The factories return objects, so they check with EXPECT: the ASSERT
// macros of gtest work only in functions that return void.
class PromptServer : public ::testing::Test {
protected:
    void SetUp() override {
        // CoInitializeEx() returns S_FALSE when COM is already up on the thread, so asking for
        // S_OK also notices a test that did not shut it down.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(servertest::runRegistration(PROMPT_SERVER, true), S_OK);
    }
    // Runs after the test body has returned and released its local objects. Pointers kept as
    // members of a derived fixture have to be released before this call.
    void TearDown() override { CoUninitialize(); }

    // The interface id is taken from the type I, so the requested interface and the returned
    // pointer always agree. A failed creation is recorded and returns a null pointer.
    template <class I>
    static ATL::CComPtr<I> create(REFCLSID clsid) {
        ATL::CComPtr<I> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(I),
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        return object;
    }

    // Returned as the general IValue, so that discrete values and ranges can stand in one list.
    static ATL::CComPtr<IValue> discrete(const char16_t* value) {
        auto v = create<IDiscreteValue>(CLSID_DiscreteValue);
        EXPECT_EQ(v->put_Value(ATL::CComBSTR(value)), S_OK);
        return ATL::CComPtr<IValue>(v);
    }

    // The bounds must be from 0 to 2; any other number makes the setter fail with E_INVALIDARG,
    // which the checks report.
    static ATL::CComPtr<IValue> range(const char16_t* begin, const char16_t* end, LONG lower,
                                      LONG upper) {
        auto v = create<IRangeValue>(CLSID_RangeValue);
        EXPECT_EQ(v->put_BeginValue(ATL::CComBSTR(begin)), S_OK);
        EXPECT_EQ(v->put_EndValue(ATL::CComBSTR(end)), S_OK);
        EXPECT_EQ(v->put_LowerBoundType(lower), S_OK);
        EXPECT_EQ(v->put_UpperBoundType(upper), S_OK);
        return ATL::CComPtr<IValue>(v);
    }

    // Adds in the given order, so the first item gets index 0. A null item is refused by Add() and
    // reported as a failure.
    static ATL::CComPtr<IValues> values(std::initializer_list<ATL::CComPtr<IValue>> items) {
        auto list = create<IValues>(CLSID_PromptValues);
        for (const auto& item : items) EXPECT_EQ(list->Add(item), S_OK);
        return list;
    }

    // The flag is converted by hand because a C++ true would be passed as 1, while VARIANT_TRUE is
    // -1.
    static ATL::CComPtr<IPromptPickListColumn> column(const char16_t* name,
                                                      ParameterValueType type, bool visible) {
        auto c = create<IPromptPickListColumn>(CLSID_PromptPickListColumn);
        EXPECT_EQ(c->put_Name(ATL::CComBSTR(name)), S_OK);
        EXPECT_EQ(c->put_ValueType(type), S_OK);
        EXPECT_EQ(c->put_Visible(visible ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        return c;
    }

    // A parameter prompt as the missing-information handler builds one: limits, a pick list
    // of a discrete and a range default with their descriptions, and a current value.
    static ATL::CComPtr<IPrompt> parameterPrompt(const char16_t* name) {
        auto p = create<IPrompt>(CLSID_Prompt);
        EXPECT_EQ(p->put_Name(ATL::CComBSTR(name)), S_OK);
        EXPECT_EQ(p->put_Description(ATL::CComBSTR(u"Pick a region")), S_OK);
        EXPECT_EQ(p->put_ValueType(ParameterValueType_Number), S_OK);
        EXPECT_EQ(p->put_AllowMultipleValues(VARIANT_TRUE), S_OK);
        EXPECT_EQ(p->put_AllowRangeValue(VARIANT_TRUE), S_OK);
        EXPECT_EQ(p->put_Nullable(VARIANT_TRUE), S_OK);
        EXPECT_EQ(p->put_EditMask(ATL::CComBSTR(u"000")), S_OK);
        EXPECT_EQ(p->put_Min(ATL::CComBSTR(u"1")), S_OK);
        EXPECT_EQ(p->put_Max(ATL::CComBSTR(u"99")), S_OK);
        // Each row has one value per column: 7 with "North", then the range 10 to 20 with an empty
        // description. Sorting type and index both differ from the 0 and 0 of a new list, so
        // losing either one shows in a comparison.
        auto pick = create<IPromptPickList>(CLSID_PromptPickList);
        EXPECT_EQ(pick->AddColumn(column(u"Value", ParameterValueType_Number, false)), S_OK);
        EXPECT_EQ(pick->AddColumn(column(u"Description", ParameterValueType_String, true)), S_OK);
        EXPECT_EQ(pick->AddRow(values({discrete(u"7"), discrete(u"North")})), S_OK);
        EXPECT_EQ(pick->AddRow(values({range(u"10", u"20", 2, 1), discrete(u"")})), S_OK);
        EXPECT_EQ(pick->put_SortingType(ParameterSortingType_NumericalDescending), S_OK);
        EXPECT_EQ(pick->put_SortingIndex(1), S_OK);
        EXPECT_EQ(p->put_pickList(pick), S_OK);
        EXPECT_EQ(p->put_Values(values({discrete(u"7")})), S_OK);
        return p;
    }

    // With no prompts given, the group still gets an empty list and not a null one. The
    // description is the same "srv" for every group made here.
    static ATL::CComPtr<IPromptGroup> group(const char16_t* name,
                                            std::initializer_list<ATL::CComPtr<IPrompt>> prompts) {
        auto g = create<IPromptGroup>(CLSID_PromptGroup);
        EXPECT_EQ(g->put_Name(ATL::CComBSTR(name)), S_OK);
        EXPECT_EQ(g->put_Description(ATL::CComBSTR(u"srv")), S_OK);
        auto list = create<IPrompts>(CLSID_Prompts);
        for (const auto& p : prompts) EXPECT_EQ(list->Add(p), S_OK);
        EXPECT_EQ(g->put_prompts(list), S_OK);
        return g;
    }
};

}  // namespace prompttest
