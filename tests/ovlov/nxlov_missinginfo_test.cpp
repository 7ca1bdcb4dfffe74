// The missing-information exchange of the NX data source: GetMissingInfo and SetMissingInfo
// over its handler, the handler's prompt operations and type maps, with the prompt model's
// registered classes.
#include "missinginfo_fixture.h"

namespace {

using namespace mitest;

using MissingInfo = HandlerTest;

// "name=value" for each group of the set, the value being its first prompt's text.
std::string answersText(IPromptGroups* groups) {
    // Groups are separated by one space, as in "A=[1] B=[1]". A group without a first prompt
    // passes a null value list on to valuesText.
    std::string out;
    for (LONG i = 0, n = countOf(groups); i < n; ++i) {
        ATL::CComPtr<IPromptGroup> group = groupAt(groups, i);
        ATL::CComPtr<IPrompt> prompt = promptAt(group, 0);
        ATL::CComPtr<IValues> values;
        if (prompt) {
            EXPECT_EQ(prompt->get_Values(&values), S_OK);
        }
        out += (i ? " " : "") + groupName(group) + "=" + valuesText(values);
    }
    return out;
}

TEST_F(MissingInfo, WithNothingMissingTheHostGetsNoGroups) {
    IPromptGroups* groups = nullptr;
    EXPECT_EQ(source->GetMissingInfo(&groups), S_OK);
    EXPECT_EQ(groups, nullptr);
    // An out argument is not read: what the host left in it is overwritten.
    groups = reinterpret_cast<IPromptGroups*>(0x10);
    EXPECT_EQ(source->GetMissingInfo(&groups), S_OK);
    EXPECT_EQ(groups, nullptr);
    EXPECT_EQ(source->GetMissingInfo(nullptr), E_POINTER);

    EXPECT_EQ(source->SetMissingInfo(nullptr), E_POINTER);
    // An empty set is a valid answer that stores nothing: the answered set stays null and is not
    // created empty.
    EXPECT_EQ(source->SetMissingInfo(groupSet({})), S_OK);
    EXPECT_EQ(answered(), nullptr);
    EXPECT_EQ(handler().missingGroups(), nullptr);
}

TEST_F(MissingInfo, TheHandlerKeepsTheLocaleItWasMadeWith) {
    ASSERT_EQ(source->put_LocaleID(1031), S_OK);
    // The locale has to be put before this call, because the handler takes it when it is made. The
    // later change to 1036 reaches the data source, but neither replaces the handler nor updates
    // its 1031.
    MissingInfoHandler& made = handler();
    EXPECT_EQ(made.localeId(), 1031u);
    ASSERT_EQ(source->put_LocaleID(1036), S_OK);
    EXPECT_EQ(&handler(), &made);
    EXPECT_EQ(handler().localeId(), 1031u);
}

TEST_F(MissingInfo, AnswersAreMergedByNameWithCase) {
    struct Step {
        Texts answers;  // group name, its one prompt's value
        const char* stored;
    };
    // The steps build on each other, so their order matters: each stored text is the result of all
    // steps up to that point. In the last one C is new and goes to the end, then B leaves the
    // front and follows it, giving a, A, C, B.
    const Step steps[] = {
        {{{u"A", u"1"}, {u"B", u"1"}}, "A=[1] B=[1]"},
        // Names compare with case: "a" is a name of its own.
        {{{u"a", u"2"}}, "A=[1] B=[1] a=[2]"},
        // A re-answer replaces the earlier one and moves to the end.
        {{{u"A", u"3"}}, "B=[1] a=[2] A=[3]"},
        {{}, "B=[1] a=[2] A=[3]"},
        {{{u"C", u"4"}, {u"B", u"5"}}, "a=[2] A=[3] C=[4] B=[5]"},
    };
    for (const Step& step : steps) {
        // A new set for each step, since the objects of the step before have been altered by the
        // time it ends.
        ATL::CComPtr<IPromptGroups> answers = make<IPromptGroups>(CLSID_PromptGroups);
        for (const auto& [name, value] : step.answers)
            EXPECT_EQ(answers->Add(answerGroup(name, {{u"P", value}})), S_OK);
        ASSERT_EQ(source->SetMissingInfo(answers), S_OK);
        EXPECT_EQ(answersText(answered()), step.stored);
        // The host goes on with its objects: what is stored does not change with them.
        for (LONG i = 0; i < countOf(answers); ++i) {
            // Changes both the group's name and its prompt's values. A store that shared either
            // the group or the prompt would show "changed" in the second comparison.
            EXPECT_EQ(groupAt(answers, i)->put_Name(ATL::CComBSTR(u"changed")), S_OK);
            ATL::CComPtr<IPrompt> prompt = promptAt(groupAt(answers, i), 0);
            EXPECT_EQ(prompt->put_Values(valueList({discreteValue(u"changed")})), S_OK);
        }
        EXPECT_EQ(answersText(answered()), step.stored);
    }
}

TEST_F(MissingInfo, GroupsAreFoundByEitherName) {
    // X, Y and x stand at 0, 1 and 2. Having both X and x shows that the search compares with
    // case: "x" must give 2 and not 0.
    ATL::CComPtr<IPromptGroups> set =
        groupSet({answerGroup(u"X", {}), answerGroup(u"Y", {}), answerGroup(u"x", {})});
    struct Case {
        const char16_t* name;
        const char16_t* alternative;
        LONG index;
        const char* found;
    };
    // A miss succeeds with index 0 and a null group, and index 0 is also the answer for a hit on
    // X. Callers must therefore look at the group to tell the two apart.
    const Case cases[] = {
        {u"Y", u"", 1, "Y"},
        {u"x", nullptr, 2, "x"},
        {u"none", u"", 0, ""},
        {u"none", u"Y", 1, "Y"},
        // Either name: the first group in set order.
        {u"Y", u"X", 0, "X"},
        {u"", u"", 0, ""},
    };
    for (const Case& c : cases) {
        // Starts outside the valid range, so that a 0 afterwards was written by the call and is
        // not left over.
        LONG index = -1;
        ATL::CComPtr<IPromptGroup> group;
        ATL::CComBSTR name(c.name), alternative(c.alternative);
        EXPECT_EQ(handler().findPromptGroup(name, set, &index, &group, alternative), S_OK);
        EXPECT_EQ(index, c.index) << text(name) << "/" << text(alternative);
        EXPECT_EQ(group ? groupName(group) : "", c.found) << text(name) << "/" << text(alternative);
    }
    LONG index = -1;
    // The group's out pointer is required even when the caller wants only the index. A null set is
    // refused in the same way.
    EXPECT_EQ(handler().findPromptGroup(ATL::CComBSTR(u"Y"), set, &index, nullptr, nullptr),
              E_POINTER);
    ATL::CComPtr<IPromptGroups> none;
    EXPECT_EQ(handler().findPromptGroup(ATL::CComBSTR(u"Y"), none, &index, nullptr, nullptr),
              E_POINTER);
}

TEST_F(MissingInfo, PromptsCarryOneTextValue) {
    MissingInfoHandler& h = handler();
    ATL::CComPtr<IPrompt> prompt;
    ASSERT_EQ(h.createPrompt(ATL::CComBSTR(u"Amount"), ATL::CComBSTR(u""),
                             ParameterValueType_Number, &prompt),
              S_OK);
    EXPECT_EQ(promptText(prompt), "Amount | Amount | 0 | none |  | 00000");

    // Two values, one of them a range, become exactly one discrete value.
    EXPECT_EQ(prompt->put_Values(valueList({discreteValue(u"1"), rangeValue(u"2", u"3", 2, 1)})),
              S_OK);
    EXPECT_EQ(h.setPromptStringValue(prompt, ATL::CComBSTR(u"2.5"), false), S_OK);
    EXPECT_EQ(promptText(prompt), "Amount | Amount | 0 | [2.5] |  | 01000");
    // The last argument shows up in the last of the five digits: false left it 0 above, true makes
    // it 1. The value itself stays the same, with no second one added.
    EXPECT_EQ(h.setPromptStringValue(prompt, ATL::CComBSTR(u"2.5"), true), S_OK);
    EXPECT_EQ(promptText(prompt), "Amount | Amount | 0 | [2.5] |  | 01001");

    ATL::CComBSTR value;
    EXPECT_EQ(h.getPromptStringValue(prompt, &value), S_OK);
    EXPECT_EQ(text(value), "2.5");
    // The prompt was created as a Number, so its text "2.5" comes back as a double. 2.5 has an
    // exact binary form, which is why a plain comparison is enough.
    ATL::CComVariant typed;
    EXPECT_EQ(h.getPromptTypedValue(prompt, &typed), S_OK);
    EXPECT_EQ(typed.vt, VT_R8);
    EXPECT_EQ(typed.dblVal, 2.5);

    // No discrete value first: a failure, and the out text is left alone.
    for (IValues* values : {static_cast<IValues*>(nullptr), valueList({}).Detach(),
                            valueList({rangeValue(u"1", u"2", 0, 0)}).Detach()}) {
        EXPECT_EQ(prompt->put_Values(values), S_OK);
        if (values != nullptr) values->Release();
        // A marker that is no real string, held in a raw BSTR so that nothing tries to free it. It
        // must come back unchanged, which means callers cannot rely on the out text being nulled
        // on failure.
        BSTR untouched = reinterpret_cast<BSTR>(0x20);
        EXPECT_TRUE(FAILED(h.getPromptStringValue(prompt, &untouched)));
        EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x20));
    }
    ATL::CComPtr<IPrompt> none;
    EXPECT_EQ(h.setPromptStringValue(none, ATL::CComBSTR(u"x"), true), E_POINTER);
}

TEST_F(MissingInfo, TypeNamesAndTypeMaps) {
    // Indexed by the field type's number. The null entries at 14, 19 and 20 are values without a
    // name, for which the call must fail.
    const char* const names[] = {
        "int8sField",    "int8uField",   "int16sField",        "int16uField",         "int32sField",
        "int32uField",   "numberField",  "currencyField",      "booleanField",        "dateField",
        "timeField",     "stringField",  "transientMemoField", "persistentMemoField", nullptr,
        "dateTimeField", "decimalField", "int64sField",        "int64uField",         nullptr,
        nullptr};
    // 0 Number, 2 Boolean, 3 Date, 4 String, 5 DateTime, 6 Time; -1 none.
    const int promptTypes[] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 6, 4, 4, 4, -1, 5, 0, 0, 0, -1, -1};
    for (int type = 0; type <= 20; ++type) {
        const auto fieldType = static_cast<OvFieldValueTypeEnum>(type);
        ATL::CComBSTR name;
        const HRESULT hr = MissingInfoHandler::getFieldValueTypeName(fieldType, &name);
        if (names[type] == nullptr) {
            EXPECT_EQ(hr, E_UNEXPECTED) << type;
        } else {
            EXPECT_EQ(hr, S_OK) << type;
            EXPECT_EQ(text(name), names[type]);
        }
        // Starts as Number so that a write shows on failure as well: type 14 returns E_UNEXPECTED
        // and still sets String.
        ParameterValueType valueType = ParameterValueType_Number;
        const HRESULT mapped =
            MissingInfoHandler::fieldTypeToParameterValueType(fieldType, &valueType);
        EXPECT_EQ(mapped, promptTypes[type] < 0 ? E_UNEXPECTED : S_OK) << type;
        EXPECT_EQ(valueType, promptTypes[type] < 0 ? ParameterValueType_String : promptTypes[type])
            << type;
    }

    // Back from a prompt: Currency gives a currency field, anything unknown a string field.
    const int fieldTypes[] = {6, 7, 8, 9, 11, 15, 10, 11, 11};
    for (int valueType = -1; valueType <= 7; ++valueType) {
        OvFieldValueTypeEnum type = ovFieldValueTypeUnknownField;
        EXPECT_EQ(MissingInfoHandler::parameterValueTypeToFieldType(
                      static_cast<ParameterValueType>(valueType), &type),
                  S_OK);
        EXPECT_EQ(type, fieldTypes[valueType < 0 ? 8 : valueType]) << valueType;
    }

    MissingInfoHandler& h = handler();
    // 0 to 2 pass through unchanged, while -1 and 3, just outside the range, become 0 with
    // success. The out values start at something else, so that a missing write is noticed in at
    // least one case.
    for (LONG bound : {-1, 0, 1, 2, 3}) {
        LONG promptBound = -5;
        OvRangeValueBoundTypeEnum reportBound = ovRangeValueBoundTypeInclusive;
        EXPECT_EQ(h.toPromptRangeBoundType(bound, &promptBound), S_OK);
        EXPECT_EQ(h.toReportRangeBoundType(bound, &reportBound), S_OK);
        const LONG expected = bound >= 0 && bound <= 2 ? bound : 0;
        EXPECT_EQ(promptBound, expected) << bound;
        EXPECT_EQ(reportBound, expected) << bound;
    }
    // Returns the type itself and not a status. Since 0 is also a valid type, a caller cannot tell
    // a replaced value such as 7 from a real 0.
    for (LONG kind = -1; kind <= 7; ++kind)
        EXPECT_EQ(h.checkParameterValueType(kind), kind >= 0 && kind <= 6 ? kind : 0) << kind;
}

}  // namespace
