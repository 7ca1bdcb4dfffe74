// The prompt-model server as the system uses it: registered into the registry files, every
// class created by its class id, and the behaviour of its objects' properties and lists.
#include <gtest/gtest.h>

#include <string>

#include "prompt_objects.h"
#include "typelib/xmlpersist.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;
using prompttest::text;

namespace {

// Adds nothing to the base fixture but a name for the tests. Each test registers the server anew
// in SetUp(), so one that removes the registration does not disturb the next.
class PromptModel : public prompttest::PromptServer {};

TEST_F(PromptModel, RegistersEveryClassWithItsProgIdAndCreatesItByClassId) {
    // Each row ties a class id to its main interface and its ProgID without version. The loop
    // follows the registry both ways, from the class id to the names and from the names back to
    // the class id.
    const struct {
        const CLSID* clsid;
        const IID* iid;
        const char* progId;
    } classes[] = {
        {&CLSID_PromptGroups, &IID_IPromptGroups, "Tolvane.Prompt.PromptGroups"},
        {&CLSID_PromptGroup, &IID_IPromptGroup, "Tolvane.Prompt.PromptGroup"},
        {&CLSID_Prompts, &IID_IPrompts, "Tolvane.Prompt.Prompts"},
        {&CLSID_Prompt, &IID_IPrompt, "Tolvane.Prompt.Prompt"},
        {&CLSID_PromptPickList, &IID_IPromptPickList, "Tolvane.Prompt.PromptPickList"},
        {&CLSID_PromptPickListColumn, &IID_IPromptPickListColumn,
         "Tolvane.Prompt.PromptPickListColumn"},
        {&CLSID_PromptValues, &IID_IValues, "Tolvane.Prompt.PromptValues"},
        {&CLSID_DiscreteValue, &IID_IDiscreteValue, "Tolvane.Prompt.DiscreteValue"},
        {&CLSID_RangeValue, &IID_IRangeValue, "Tolvane.Prompt.RangeValue"},
        {&CLSID_ValueConverter, &IID_IValueConverter, "Tolvane.Prompt.ValueConverter"},
    };
    for (const auto& c : classes) {
        const std::u16string key = u"CLSID\\" + win32::fromUtf8(servertest::clsidText(*c.clsid));
        EXPECT_EQ(servertest::classesValue(key + u"\\InprocServer32"),
                  servertest::realPath(PROMPT_SERVER))
            << c.progId;
        // "Both" lets the object be created directly in single-threaded and multithreaded
        // apartments; the fixture runs in a multithreaded one.
        EXPECT_EQ(servertest::classesValue(key + u"\\InprocServer32", u"ThreadingModel"), "Both");
        EXPECT_EQ(servertest::classesValue(key + u"\\VersionIndependentProgID"), c.progId);
        EXPECT_EQ(servertest::classesValue(key + u"\\ProgID"), std::string(c.progId) + ".1");
        for (const std::string& progId : {std::string(c.progId), std::string(c.progId) + ".1"}) {
            CLSID byProgId{};
            EXPECT_EQ(CLSIDFromProgID(win32::fromUtf8(progId).c_str(), &byProgId), S_OK);
            EXPECT_TRUE(IsEqualGUID(byProgId, *c.clsid)) << progId;
        }

        // Asked for by its main interface but held as IUnknown, which works because every COM
        // interface begins with the IUnknown methods. The smart pointers below then query for each
        // further interface.
        CComPtr<IUnknown> object;
        ASSERT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_ALL, *c.iid,
                                   reinterpret_cast<void**>(&object)),
                  S_OK)
            << c.progId;
        CComQIPtr<IDispatch> dispatch(object);
        EXPECT_TRUE(dispatch) << c.progId;
        CComQIPtr<ISupportErrorInfo> support(object);
        ASSERT_TRUE(support) << c.progId;
        // S_OK says that failures of the main interface come with error information, which the
        // test of the groups reads after a bad index.
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(*c.iid), S_OK) << c.progId;
        // Every class persists itself as XML under its ProgID.
        CComQIPtr<ISPersistXml> persist(object);
        CComQIPtr<IOVXmlSerialize> serialize(object);
        CComQIPtr<IOVSAXEventHandler> events(object);
        ASSERT_TRUE(persist && serialize && events) << c.progId;
        CComBSTR typeName;
        ASSERT_EQ(persist->GetTypeName(&typeName), S_OK);
        // The type name is the ProgID without ".1", the same form that xsi:type attributes use in
        // saved documents.
        EXPECT_EQ(text(typeName), c.progId);
    }
    // Each round of the loop has released its objects, so COM gets the chance to unload the server
    // before its registration is removed.
    CoFreeUnusedLibraries();
    ASSERT_EQ(servertest::runRegistration(PROMPT_SERVER, false), S_OK);
    EXPECT_EQ(servertest::classesValue(u"Tolvane.Prompt.Prompt"), "<none>");
}

// Callers such as describeValue() learn the kind of a value only by asking for interfaces. If a
// range also answered to IDiscreteValue, it would be described as a discrete value, since that is
// tried first.
TEST_F(PromptModel, ValuesAreToldApartByTheirInterfaces) {
    CComPtr<IValue> d = discrete(u"x");
    CComPtr<IValue> r = range(u"a", u"b", 1, 2);
    EXPECT_TRUE(CComQIPtr<IDiscreteValue>(d));
    EXPECT_FALSE(CComQIPtr<IRangeValue>(d));
    EXPECT_TRUE(CComQIPtr<IRangeValue>(r));
    EXPECT_FALSE(CComQIPtr<IDiscreteValue>(r));
    EXPECT_EQ(prompttest::describeValue(d), "d(x)");
    EXPECT_EQ(prompttest::describeValue(r), "r(a,b,1,2)");

    // A new value: null texts, no bounds.
    EXPECT_EQ(prompttest::describeValue(create<IDiscreteValue>(CLSID_DiscreteValue)), "d(<null>)");
    auto fresh = create<IRangeValue>(CLSID_RangeValue);
    EXPECT_EQ(prompttest::describeValue(fresh), "r(<null>,<null>,0,0)");
    // The nearest numbers outside the accepted 0 to 2. The description after the loop is
    // unchanged, so a refused bound does not overwrite the old one.
    for (LONG bad : {-1, 3}) {
        EXPECT_EQ(fresh->put_LowerBoundType(bad), E_INVALIDARG);
        EXPECT_EQ(fresh->put_UpperBoundType(bad), E_INVALIDARG);
    }
    EXPECT_EQ(prompttest::describeValue(fresh), "r(<null>,<null>,0,0)");
}

TEST_F(PromptModel, ValueListsAddInsertAndRefuseBadIndexes) {
    // Step by step the list holds b; a b; a b d; a b c d; a b c d e. An insert index may run from
    // 0 up to and including the count.
    auto list = create<IValues>(CLSID_PromptValues);
    EXPECT_EQ(list->Insert(0, discrete(u"b")), S_OK);  // into the empty list
    EXPECT_EQ(list->Insert(0, discrete(u"a")), S_OK);
    EXPECT_EQ(list->Insert(2, discrete(u"d")), S_OK);  // at the count: appended
    EXPECT_EQ(list->Insert(2, range(u"c", u"c", 2, 2)), S_OK);
    EXPECT_EQ(list->Add(discrete(u"e")), S_OK);
    EXPECT_EQ(prompttest::describeValues(list), "[d(a);d(b);r(c,c,2,2);d(d);d(e);]");
    // With five items, 5 would still append, so 6 is the first index refused. For get_Item() below
    // the limit is one lower: 4 is the last item and 5 is refused.
    EXPECT_EQ(list->Insert(6, discrete(u"x")), DISP_E_BADINDEX);
    EXPECT_EQ(list->Insert(-1, discrete(u"x")), DISP_E_BADINDEX);
    EXPECT_EQ(list->Add(nullptr), E_INVALIDARG);
    CComPtr<IValue> item;
    EXPECT_EQ(list->get_Item(5, &item), DISP_E_BADINDEX);
    // The pointer is still null after the failure, so it can be handed to the next call without a
    // release.
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(list->get_Item(-1, &item), DISP_E_BADINDEX);
    EXPECT_EQ(list->get_Count(nullptr), E_POINTER);
    LONG count = 0;
    EXPECT_EQ(list->get_Count(&count), S_OK);
    // Still five: the refused inserts and the refused null item added nothing.
    EXPECT_EQ(count, 5);
}

TEST_F(PromptModel, PromptKeepsEveryProperty) {
    auto p = create<IPrompt>(CLSID_Prompt);
    // A new prompt: a String prompt, every flag false, texts and objects null.
    EXPECT_EQ(prompttest::describePrompt(p),
              "<null>|<null>|<null>|<null>|<null>|<null>|0|0|0|0|0|0|0|0|4|-|-");

    // The texts are not interpreted: an empty description, the mask "disabled" and a minimum with
    // a comma all have to come back exactly as given.
    const struct {
        HRESULT (IPrompt::*put)(BSTR);
        const char16_t* text;
    } puts[] = {{&IPrompt::put_Name, u"Region"}, {&IPrompt::put_Description, u""},
                {&IPrompt::put_EditMask, u"disabled"}, {&IPrompt::put_Min, u"1,5"},
                {&IPrompt::put_Max, u"9"}, {&IPrompt::put_FieldID, u"{T.f}"}};
    for (const auto& put : puts) EXPECT_EQ((p->*put.put)(CComBSTR(put.text)), S_OK);
    // Neighbouring flags get opposite values, so a setter that wrote the flag beside its own would
    // break the pattern -1|0|-1|0|-1|0|-1|0 expected below.
    HRESULT (IPrompt::*const flags[])(VARIANT_BOOL) = {
        &IPrompt::put_AllowMultipleValues, &IPrompt::put_AllowDiscreteValue,
        &IPrompt::put_AllowRangeValue,     &IPrompt::put_AllowCustomValue,
        &IPrompt::put_IsPassword,          &IPrompt::put_Nullable,
        &IPrompt::put_HasRangeLimit,       &IPrompt::put_ValueRequired};
    // Every second flag set, with a non-zero that is not -1: it reads back as true (-1).
    bool set = true;
    for (auto put : flags) {
        EXPECT_EQ((p->*put)(set ? VARIANT_BOOL(1) : VARIANT_FALSE), S_OK);
        set = !set;
    }
    // Time reads as 6 in the description and is the highest accepted type; 7 is refused further
    // down.
    EXPECT_EQ(p->put_ValueType(ParameterValueType_Time), S_OK);
    auto list = values({discrete(u"12:00:00")});
    EXPECT_EQ(p->put_Values(list), S_OK);
    auto pick = create<IPromptPickList>(CLSID_PromptPickList);
    EXPECT_EQ(p->put_pickList(pick), S_OK);
    // The empty description shows as nothing between two bars, where a null one would show
    // "<null>". The pick list without content shows as "{s0,0}", where a missing one would show
    // "-".
    EXPECT_EQ(prompttest::describePrompt(p),
              "Region||disabled|1,5|9|{T.f}|-1|0|-1|0|-1|0|-1|0|6|[d(12:00:00);]|{s0,0}");

    // The lists are shared, not copied.
    CComPtr<IValues> same;
    EXPECT_EQ(p->get_Values(&same), S_OK);
    // IsEqualObject() compares the IUnknown pointers, which COM keeps the same for one object, so
    // this proves identity and not just equal content.
    EXPECT_TRUE(same.IsEqualObject(list));
    EXPECT_EQ(list->Add(discrete(u"13:00:00")), S_OK);
    CComPtr<IValues> values;
    p->get_Values(&values);
    EXPECT_EQ(prompttest::describeValues(values), "[d(12:00:00);d(13:00:00);]");

    for (int bad : {-1, 7})
        EXPECT_EQ(p->put_ValueType(static_cast<ParameterValueType>(bad)), E_INVALIDARG);
    ParameterValueType type{};
    // Reads Time again, so the two refused types left the property as it was.
    p->get_ValueType(&type);
    EXPECT_EQ(type, ParameterValueType_Time);
    // Null is accepted for these properties, unlike a null item in a list, which Add() refuses.
    // For the name, the check below shows that it reads back as null.
    EXPECT_EQ(p->put_Values(nullptr), S_OK);
    EXPECT_EQ(p->put_Name(nullptr), S_OK);
    // The out text is written, not freed: the caller's old text stays the caller's.
    CComBSTR before(u"x");
    // A second pointer to the text that the CComBSTR owns. If get_Name() freed the incoming text,
    // the destructor of the CComBSTR would free it a second time.
    BSTR name = before;
    EXPECT_EQ(p->get_Name(&name), S_OK);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(p->get_Values(nullptr), E_POINTER);
    EXPECT_EQ(p->get_IsPassword(nullptr), E_POINTER);
}

TEST_F(PromptModel, PickListKeepsColumnsRowsAndSorting) {
    auto p = parameterPrompt(u"Region");
    CComPtr<IPromptPickList> pick;
    ASSERT_EQ(p->get_pickList(&pick), S_OK);
    // The first column is a hidden Number (0,0), the second a visible String (4,-1). The two rows
    // follow, and "s4,1" is NumericalDescending with index 1.
    EXPECT_EQ(prompttest::describePickList(pick),
              "{c(Value,0,0)c(Description,4,-1)[d(7);d(North);][r(10,20,2,1);d();]s4,1}");
    EXPECT_EQ(pick->put_SortingType(static_cast<ParameterSortingType>(7)), E_INVALIDARG);
    EXPECT_EQ(pick->put_SortingIndex(-1), E_INVALIDARG);
    EXPECT_EQ(pick->AddColumn(nullptr), E_INVALIDARG);
    EXPECT_EQ(pick->AddRow(nullptr), E_INVALIDARG);
    CComPtr<IPromptPickListColumn> c;
    // Two columns and two rows were added, so 2 is the first index past the end in both lists.
    EXPECT_EQ(pick->get_Column(2, &c), DISP_E_BADINDEX);
    CComPtr<IValues> row;
    EXPECT_EQ(pick->get_Row(2, &row), DISP_E_BADINDEX);
    // Checks that the refused sorting type 7 did not replace the one set before.
    ParameterSortingType sort{};
    pick->get_SortingType(&sort);
    EXPECT_EQ(sort, ParameterSortingType_NumericalDescending);

    // The refused type 9 leaves the new column at its defaults, which the description then shows:
    // a null name, type String (4) and visible (-1).
    auto fresh = create<IPromptPickListColumn>(CLSID_PromptPickListColumn);
    EXPECT_EQ(fresh->put_ValueType(static_cast<ParameterValueType>(9)), E_INVALIDARG);
    auto freshList = create<IPromptPickList>(CLSID_PromptPickList);
    ASSERT_EQ(freshList->AddColumn(fresh), S_OK);
    EXPECT_EQ(prompttest::describePickList(freshList), "{c(<null>,4,-1)s0,0}");
}

TEST_F(PromptModel, GroupsAddRemoveInOrder) {
    auto groups = create<IPromptGroups>(CLSID_PromptGroups);
    for (const char16_t* name : {u"a", u"b", u"c"})
        EXPECT_EQ(groups->Add(group(name, {})), S_OK);
    // Takes out "b" and moves "c" from index 2 to 1. Index 2 was valid before and is now past the
    // end, so the next removal is refused.
    EXPECT_EQ(groups->Remove(1), S_OK);
    EXPECT_EQ(groups->Remove(2), DISP_E_BADINDEX);
    EXPECT_EQ(groups->Remove(-1), DISP_E_BADINDEX);
    EXPECT_EQ(groups->Add(nullptr), E_INVALIDARG);
    EXPECT_EQ(prompttest::describeGroups(groups), "G(a|srv|)G(c|srv|)");
    CComPtr<IPromptGroup> item;
    EXPECT_EQ(groups->get_Item(2, &item), DISP_E_BADINDEX);
    // COM keeps error information per thread, and another call could replace it, so it is read
    // directly after the failing get_Item().
    EXPECT_EQ(servertest::takeErrorDescription(), "No item at that index.");
}

TEST_F(PromptModel, GroupKeepsAnObjectAsItsListOfValuesAndRefusesOtherValues) {
    auto g = group(u"Parameter:Region;stringField;;", {});
    CComVariant info;
    EXPECT_EQ(g->get_LOVInfo(&info), S_OK);
    // A new group gives VT_EMPTY, which differs from the VT_NULL that is set and read back at the
    // end.
    EXPECT_EQ(info.vt, VT_EMPTY);
    auto behind = create<IValues>(CLSID_PromptValues);
    EXPECT_EQ(g->put_LOVInfo(CComVariant(behind.p)), S_OK);
    // The text arrives as VT_BSTR and the number as VT_I4; both are refused. The list set before
    // them must survive, which the next read confirms.
    EXPECT_EQ(g->put_LOVInfo(CComVariant(u"text")), E_INVALIDARG);
    EXPECT_EQ(g->put_LOVInfo(CComVariant(5)), E_INVALIDARG);
    // The getter fills the variant as an out parameter, so whatever it holds must be cleared first
    // or its reference would be lost.
    info.Clear();
    EXPECT_EQ(g->get_LOVInfo(&info), S_OK);
    ASSERT_EQ(info.vt, VT_DISPATCH);
    EXPECT_TRUE(CComPtr<IUnknown>(info.pdispVal).IsEqualObject(behind));
    CComVariant null;
    // VT_NULL carries no data, so setting the type alone makes a complete variant. Putting it
    // replaces the list held until then.
    null.vt = VT_NULL;
    EXPECT_EQ(g->put_LOVInfo(null), S_OK);
    info.Clear();
    g->get_LOVInfo(&info);
    EXPECT_EQ(info.vt, VT_NULL);
}

}  // namespace
