// Parameter prompt groups and their answers: a report parameter without values becomes a
// "Parameter:" group with its pick list, limits and sort; the host's answer comes back as the
// parameter's current values.
#include "missinginfo_fixture.h"

namespace {

using namespace mitest;

// Makes a field with the three texts that go into its group name: "Amount", a number type and "How
// much" give "Parameter:Amount;numberField;How much;". A change to any of them later makes another
// name, and earlier answers are no longer found.
ATL::CComPtr<ITOVParameterField> parameter(const char16_t* name, OvFieldValueTypeEnum type,
                                           const char16_t* description = u"") {
    ATL::CComPtr<ITOVParameterField> field = make<ITOVParameterField>(CLSID_TOVParameterField);
    EXPECT_EQ(field->put_Name(ATL::CComBSTR(name)), S_OK);
    EXPECT_EQ(field->put_Type(type), S_OK);
    EXPECT_EQ(field->put_Description(ATL::CComBSTR(description)), S_OK);
    return field;
}

// Takes plain pointers, so the caller must hold the fields until the list has them. The same field
// may be given twice, which one test uses on purpose.
ATL::CComPtr<ITOVFields> fieldList(std::initializer_list<ITOVParameterField*> fields) {
    ATL::CComPtr<ITOVFields> list = make<ITOVFields>(CLSID_TOVFields);
    for (ITOVParameterField* field : fields) EXPECT_EQ(list->Add(field), S_OK);
    return list;
}

// A null description leaves the property untouched, which is how a default value without a
// description is made; its pick list row then has an empty second cell.
ATL::CComPtr<ITOVParameterDiscreteValue> reportValue(const ATL::CComVariant& value,
                                                     const char16_t* description = nullptr) {
    ATL::CComPtr<ITOVParameterDiscreteValue> made =
        make<ITOVParameterDiscreteValue>(CLSID_TOVParameterDiscreteValue);
    EXPECT_EQ(made->put_Value(value), S_OK);
    if (description != nullptr) {
        EXPECT_EQ(made->put_Description(ATL::CComBSTR(description)), S_OK);
    }
    return made;
}

// Both ends are doubles, so a range made here always carries R8 values. The two bound types are
// given separately and may differ.
ATL::CComPtr<ITOVParameterRangeValue> reportRange(double begin, OvRangeValueBoundTypeEnum lower,
                                                  double end, OvRangeValueBoundTypeEnum upper,
                                                  const char16_t* description) {
    ATL::CComPtr<ITOVParameterRangeValue> made =
        make<ITOVParameterRangeValue>(CLSID_TOVParameterRangeValue);
    EXPECT_EQ(made->put_BeginValue(ATL::CComVariant(begin)), S_OK);
    EXPECT_EQ(made->put_EndValue(ATL::CComVariant(end)), S_OK);
    EXPECT_EQ(made->put_LowerBoundType(lower), S_OK);
    EXPECT_EQ(made->put_UpperBoundType(upper), S_OK);
    EXPECT_EQ(made->put_Description(ATL::CComBSTR(description)), S_OK);
    return made;
}

// "R8 1.5" and the like: the VARIANT's type and its text.
std::string variantText(const VARIANT& value) {
    ATL::CComVariant asText;
    const char* type = value.vt == VT_R8     ? "R8"
                       : value.vt == VT_BSTR ? "BSTR"
                       : value.vt == VT_DATE ? "DATE"
                       : value.vt == VT_NULL ? "NULL"
                                             : "other";
    // VT_NULL has no text form and the conversion below would fail for it, so it is answered by
    // its name alone.
    if (value.vt == VT_NULL) return type;
    // The conversion writes to a VARIANT of its own, so the value under test keeps its type. A
    // double 2 comes out as "2" and 1.5 as "1.5", which is why the type is printed in front.
    EXPECT_EQ(VariantChangeType(&asText, &value, 0, VT_BSTR), S_OK);
    return std::string(type) + " " + (asText.vt == VT_BSTR ? text(asText.bstrVal) : "?");
}

// Tells a missing collection, "none", from an empty one, "[]"; several tests depend on that
// difference. The elements keep their order, separated by commas.
std::string reportValuesText(ITOVValues* values) {
    if (values == nullptr) return "none";
    LONG count = 0;
    EXPECT_EQ(values->get_Count(&count), S_OK);
    std::string out = "[";
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVValue> value;
        EXPECT_EQ(values->get_Item(i, &value), S_OK);
        out += i ? ", " : "";
        // Each element is asked for the range interface first, and whatever does not have it is
        // read as a single value. A range from 2 to 5 with bounds 2 and 1 prints as "R8 2..R8
        // 5(2,1)".
        if (ATL::CComQIPtr<ITOVParameterRangeValue> range{value}) {
            ATL::CComVariant begin, end;
            // Set to zero first, since the results of the four calls below are not checked and an
            // unwritten variable must not be printed.
            OvRangeValueBoundTypeEnum lower{}, upper{};
            range->get_BeginValue(&begin);
            range->get_EndValue(&end);
            range->get_LowerBoundType(&lower);
            range->get_UpperBoundType(&upper);
            out += variantText(begin) + ".." + variantText(end) + "(" + std::to_string(lower) +
                   "," + std::to_string(upper) + ")";
        } else {
            ATL::CComVariant v;
            EXPECT_EQ(value->get_Value(&v), S_OK);
            out += variantText(v);
        }
    }
    return out + "]";
}

std::string currentValuesOf(ITOVParameterField* field) {
    ATL::CComPtr<ITOVValues> values;
    EXPECT_EQ(field->get_CurrentValues(&values), S_OK);
    return reportValuesText(values);
}

// The pick list's columns (name, value type, visible), its rows and its sort; then the
// prompt's limits and its Nullable flag.
std::string pickListText(IPrompt* prompt) {
    ATL::CComPtr<IPromptPickList> list;
    EXPECT_EQ(prompt->get_pickList(&list), S_OK);
    std::string out;
    // A prompt may have no pick list at all; that reads differently from a list that has columns
    // but no rows.
    if (list) {
        LONG columns = 0, rows = 0, sortIndex = 0;
        ParameterSortingType sorting{};
        EXPECT_EQ(list->get_ColumnCount(&columns), S_OK);
        for (LONG i = 0; i < columns; ++i) {
            ATL::CComPtr<IPromptPickListColumn> column;
            EXPECT_EQ(list->get_Column(i, &column), S_OK);
            ATL::CComBSTR name;
            ParameterValueType type{};
            VARIANT_BOOL visible = 0;
            column->get_Name(&name);
            column->get_ValueType(&type);
            column->get_Visible(&visible);
            // Column name, value type and visibility, so "Value 4 0" is a hidden column of type 4.
            out += text(name) + " " + std::to_string(type) + " " + flag(visible) + ", ";
        }
        EXPECT_EQ(list->get_RowCount(&rows), S_OK);
        out += "rows";
        for (LONG i = 0; i < rows; ++i) {
            ATL::CComPtr<IValues> row;
            EXPECT_EQ(list->get_Row(i, &row), S_OK);
            out += " " + valuesText(row);
        }
        list->get_SortingType(&sorting);
        // The index names the column sorted by: 0 for the value, 1 for the description.
        list->get_SortingIndex(&sortIndex);
        out += " | sort " + std::to_string(sorting) + " by " + std::to_string(sortIndex);
    } else {
        out += "no pick list";
    }
    // The limits are texts on the prompt, not VARIANTs. An unset one prints as nothing, which
    // leaves the double spaces seen in the expected lines.
    ATL::CComBSTR min, max;
    VARIANT_BOOL nullable = 0;
    prompt->get_Min(&min);
    prompt->get_Max(&max);
    prompt->get_Nullable(&nullable);
    return out + " | min " + text(min) + " max " + text(max) + " | nullable " + flag(nullable);
}

// A parameter controller of a report, as the report data source hands it over: it records
// the current values it is given.
class RecordingController : public ForeignValue<ITOVParameterController> {
public:
    // Refuses, because the fields are handed to the handler directly; a call that came to depend
    // on this method would fail the test.
    HRESULT GetParameterFields(ITOVPropertyBag*, ITOVFields**) override { return E_NOTIMPL; }
    // Appends one entry for each call, so a missing, repeated or misordered call changes the text.
    // The empty report name of the main report leaves nothing before the first comma.
    HRESULT SetCurrentValues(BSTR report, BSTR name, ITOVValues* values) override {
        calls += "(" + text(report) + "," + text(name) + "," + reportValuesText(values) + ")";
        return S_OK;
    }
    // Everything recorded so far; it is never cleared, so a later call would add to the earlier
    // entries.
    std::string calls;
};

// Reports fields to the fixture's handler, or to a handler of its own where a test needs one
// prompt looked at in isolation.
class Parameters : public HandlerTest {
protected:
    HRESULT report(std::initializer_list<ITOVParameterField*> fields) {
        ATL::CComPtr<ITOVFields> list = fieldList(fields);
        return handler().addMissingParameterGroups(list);
    }
    // The one prompt of the first missing group of a handler of its own, made from field.
    static ATL::CComPtr<IPrompt> promptFor(ITOVParameterField* field) {
        // With the shared handler, a second field of the same name, type and description would
        // meet the group of the first. The table test makes nearly all its fields alike, so each
        // needs an empty handler.
        MissingInfoHandler own(1033);
        ATL::CComPtr<ITOVFields> list = fieldList({field});
        EXPECT_EQ(own.addMissingParameterGroups(list), S_OK);
        // Anything but one group gives a null prompt, which the caller has to check before reading
        // it. The prompt returned is held by its own reference and outlives the handler.
        if (countOf(own.missingGroups()) != 1) return {};
        return promptAt(groupAt(own.missingGroups(), 0), 0);
    }
};

TEST_F(Parameters, AFilledParameterBecomesItsGroup) {
    ATL::CComPtr<ITOVParameterField> amount =
        parameter(u"Amount", ovFieldValueTypeNumberField, u"How much");
    ASSERT_EQ(amount->put_AllowMultipleValues(VARIANT_TRUE), S_OK);
    ASSERT_EQ(amount->put_AllowNullValue(VARIANT_TRUE), S_OK);
    ASSERT_EQ(amount->put_EditMask(ATL::CComBSTR(u"##.#")), S_OK);
    ASSERT_EQ(amount->put_AllowCustomValues(VARIANT_TRUE), S_OK);
    // Kind 2 allows single values and ranges together, so both the second and the third flag of
    // the prompt are set; kinds 0 and 1, tried in the next test, set one each.
    ASSERT_EQ(amount->put_DiscreteOrRangeKind(2), S_OK);
    ASSERT_EQ(amount->put_SortKind(3), S_OK);
    // Three defaults of different make: a value with a description, a range, and a value without a
    // description. Each has to become one row, in this order.
    ATL::CComPtr<ITOVValues> defaults = make<ITOVValues>(CLSID_TOVValues);
    ASSERT_EQ(defaults->Add(reportValue(1.5, u"one and a half")), S_OK);
    ASSERT_EQ(defaults->Add(reportRange(2, ovRangeValueBoundTypeInclusive, 5,
                                        ovRangeValueBoundTypeExclusive, u"span")),
              S_OK);
    ASSERT_EQ(defaults->Add(reportValue(7.0)), S_OK);
    ASSERT_EQ(amount->put_DefaultValues(defaults), S_OK);
    ASSERT_EQ(amount->put_MinimumValue(reportValue(1.0)), S_OK);
    ASSERT_EQ(amount->put_MaximumValue(reportValue(9.25)), S_OK);

    ASSERT_EQ(report({amount}), S_OK);
    ATL::CComPtr<IPromptGroups> groups = missing();
    ASSERT_EQ(countOf(groups), 1);
    // The value column says "none": the defaults become choices in the pick list and are not
    // filled in as the answer.
    EXPECT_EQ(groupText(groupAt(groups, 0)),
              "Parameter:Amount;numberField;How much; ()\n"
              "Amount | How much | 0 | none | ##.# | 01111\n");
    // The range turns into a single cell, "2..5(2,1)", with 2 for the inclusive and 1 for the
    // exclusive bound. The limits lose their type and come out as the texts "1" and "9.25".
    EXPECT_EQ(pickListText(promptAt(groupAt(groups, 0), 0)),
              "Value 0 1, Description 4 1, rows [1.5, one and a half] [2..5(2,1), span] [7, ] "
              "| sort 3 by 0 | min 1 max 9.25 | nullable 1");
}

TEST_F(Parameters, PromptSettingsFollowTheField) {
    using Setup = void (*)(ITOVParameterField*);
    // Each case changes one thing on an otherwise plain field, so the difference from the plain
    // line "4 | none |  | 01000" is the effect of that setting.
    struct Case {
        const char* what;
        OvFieldValueTypeEnum type;
        // A plain function pointer, so the setups are lambdas without captures and work only on
        // the field they are given.
        Setup setup;
        const char* prompt;    // promptText without name and description
        const char* pickList;  // pickListText
    };
    // Only the exact mask "password" sets the first flag, and it is then not shown as a mask;
    // "Password" stays an ordinary mask. Display options 0 and 2 both hide the value column. A
    // currency field has value type 0, the same as a number field.
    const Case cases[] = {
        {"range values only", ovFieldValueTypeStringField,
         [](ITOVParameterField* f) { f->put_DiscreteOrRangeKind(0); }, "4 | none |  | 00100",
         "Value 4 1, Description 4 1, rows | sort 0 by 0 | min  max  | nullable 0"},
        {"discrete values only", ovFieldValueTypeStringField,
         [](ITOVParameterField* f) { f->put_DiscreteOrRangeKind(1); }, "4 | none |  | 01000",
         "Value 4 1, Description 4 1, rows | sort 0 by 0 | min  max  | nullable 0"},
        {"the password mask", ovFieldValueTypeStringField,
         [](ITOVParameterField* f) { f->put_EditMask(ATL::CComBSTR(u"password")); },
         "4 | none |  | 11000",
         "Value 4 1, Description 4 1, rows | sort 0 by 0 | min  max  | nullable 0"},
        {"a mask like it", ovFieldValueTypeStringField,
         [](ITOVParameterField* f) { f->put_EditMask(ATL::CComBSTR(u"Password")); },
         "4 | none | Password | 01000",
         "Value 4 1, Description 4 1, rows | sort 0 by 0 | min  max  | nullable 0"},
        {"values not displayed", ovFieldValueTypeStringField,
         [](ITOVParameterField* f) { f->put_ValueDisplayOption(0); }, "4 | none |  | 01000",
         "Value 4 0, Description 4 1, rows | sort 0 by 0 | min  max  | nullable 0"},
        {"descriptions only", ovFieldValueTypeStringField,
         [](ITOVParameterField* f) { f->put_ValueDisplayOption(2); }, "4 | none |  | 01000",
         "Value 4 0, Description 4 1, rows | sort 0 by 0 | min  max  | nullable 0"},
        {"an unknown sort, by description", ovFieldValueTypeStringField,
         [](ITOVParameterField* f) {
             // Sort kind 7 is not one the handler knows and falls back to 0, while the choice of
             // column is kept: the index is still 1, for the description.
             f->put_SortKind(7);
             f->put_SortByDescription(VARIANT_TRUE);
         },
         "4 | none |  | 01000",
         "Value 4 1, Description 4 1, rows | sort 0 by 1 | min  max  | nullable 0"},
        {"a currency", ovFieldValueTypeCurrencyField, [](ITOVParameterField*) {},
         "0 | none |  | 01000",
         "Value 0 1, Description 4 1, rows | sort 0 by 0 | min  max  | nullable 0"},
        {"a date", ovFieldValueTypeDateTimeField, [](ITOVParameterField*) {}, "5 | none |  | 01000",
         "Value 5 1, Description 4 1, rows | sort 0 by 0 | min  max  | nullable 0"},
    };
    for (const Case& c : cases) {
        ATL::CComPtr<ITOVParameterField> field = parameter(u"P", c.type);
        c.setup(field);
        ATL::CComPtr<IPrompt> prompt = promptFor(field);
        // The prompt is read in the next lines, so the test has to stop here when none was made.
        ASSERT_TRUE(prompt) << c.what;
        // The field has no description, so the prompt shows the name in its place: "P | P". In the
        // test before, the description "How much" stood there.
        EXPECT_EQ(promptText(prompt), std::string("P | P | ") + c.prompt) << c.what;
        EXPECT_EQ(pickListText(prompt), c.pickList) << c.what;
    }
}

TEST_F(Parameters, OneGroupPerParameterWhileItIsMissing) {
    ATL::CComPtr<ITOVParameterField> region = parameter(u"Region", ovFieldValueTypeStringField);
    // The same parameter twice in one list, and once more in a second call, still makes one group:
    // both the groups of this call and those already waiting are looked through by name.
    ASSERT_EQ(report({region, region}), S_OK);
    ASSERT_EQ(report({region}), S_OK);
    EXPECT_EQ(groupNames(missing()), std::vector<std::string>{"Parameter:Region;stringField;;"});

    // Answered, it leaves the missing set; reported again, it is asked for again.
    ASSERT_EQ(source->SetMissingInfo(
                  groupSet({answerGroup(u"Parameter:Region;stringField;;", {{u"Region", u"N"}})})),
              S_OK);
    EXPECT_EQ(countOf(missing()), 0);
    // Only the missing set holds a repeat back. Having been answered before does not stop the
    // parameter from being asked for again.
    ASSERT_EQ(report({region}), S_OK);
    EXPECT_EQ(countOf(missing()), 1);

    // A type without a prompt value type ends the call; the groups before it stay.
    ATL::CComPtr<ITOVParameterField> blob = parameter(u"Picture", ovFieldValueTypeBlobField);
    ATL::CComPtr<ITOVParameterField> later = parameter(u"Later", ovFieldValueTypeNumberField);
    ATL::CComPtr<ITOVParameterField> before = parameter(u"Before", ovFieldValueTypeBooleanField);
    // The fields are handled in order and nothing is rolled back: "Before" has its group when the
    // picture field ends the call, and "Later" is never reached. A caller that gets the error must
    // still expect new groups.
    EXPECT_EQ(report({before, blob, later}), E_UNEXPECTED);
    EXPECT_EQ(groupNames(missing()), (std::vector<std::string>{"Parameter:Region;stringField;;",
                                                               "Parameter:Before;booleanField;;"}));
}

TEST_F(Parameters, AnAnswerBecomesTheParametersCurrentValues) {
    ATL::CComPtr<ITOVParameterField> region = parameter(u"Region", ovFieldValueTypeStringField);
    ATL::CComPtr<ITOVParameterField> amount =
        parameter(u"Amount", ovFieldValueTypeNumberField, u"d;x");
    ATL::CComPtr<ITOVFields> asked = fieldList({region, amount});
    ATL::CComPtr<ITOVFields> resolved;
    // Nothing answered: no result.
    EXPECT_EQ(handler().getResolvedParameterFields(asked, &resolved), S_OK);
    // Success with a null result means that nothing was answered, so callers must test the pointer
    // as well as the result code.
    EXPECT_FALSE(resolved);
    ASSERT_EQ(handler().addMissingParameterGroups(asked), S_OK);
    ATL::CComPtr<IPromptGroups> groups = missing();
    ASSERT_EQ(countOf(groups), 2);
    // The name is taken from the group the handler made instead of being spelled out, so the test
    // does not fix how a semicolon inside a description is written.
    const std::u16string amountGroup = widen(groupName(groupAt(groups, 1)));

    // A mixed answer.
    ATL::CComPtr<IPromptGroup> answer = make<IPromptGroup>(CLSID_PromptGroup);
    ATL::CComPtr<IPrompts> prompts = make<IPrompts>(CLSID_Prompts);
    ASSERT_EQ(answer->put_Name(bstr(amountGroup)), S_OK);
    ASSERT_EQ(answer->put_prompts(prompts), S_OK);
    ASSERT_EQ(
        prompts->Add(answerPrompt(
            u"Amount",
            valueList({discreteValue(u"1.5"), rangeValue(u"2", u"5", 2, 1), discreteValue(u"7")}),
            ParameterValueType_Number)),
        S_OK);
    ASSERT_EQ(source->SetMissingInfo(groupSet({answer})), S_OK);
    // Only the answered parameter leaves the missing set; the other one goes on waiting.
    EXPECT_EQ(groupNames(missing()), std::vector<std::string>{"Parameter:Region;stringField;;"});

    ASSERT_EQ(handler().getResolvedParameterFields(asked, &resolved), S_OK);
    ASSERT_TRUE(resolved);
    LONG count = 0;
    ASSERT_EQ(resolved->get_Count(&count), S_OK);
    ASSERT_EQ(count, 1);
    ATL::CComPtr<ITOVField> first;
    ASSERT_EQ(resolved->get_Item(0, &first), S_OK);
    // The resolved list holds the very field that was asked about, not a copy, so its values are
    // changed in place. The two pointers have different types and are compared through their
    // common base.
    EXPECT_EQ(static_cast<IUnknown*>(first.p), static_cast<IUnknown*>(amount.p));
    // The answered texts become doubles because the prompt is of number type: "1.5" turns into R8
    // 1.5. The order and the two bound types are carried over unchanged.
    EXPECT_EQ(currentValuesOf(amount), "[R8 1.5, R8 2..R8 5(2,1), R8 7]");
    // An unanswered parameter is left out of the result and its own values stay empty.
    EXPECT_EQ(currentValuesOf(region), "[]");

    // Through a report's parameter controller, with the empty text for the main report.
    ATL::CComPtr<RecordingController> controller(new RecordingController);
    // The same object through the interface the handler takes; the first pointer is kept because
    // only it gives access to the recorded calls.
    ATL::CComPtr<ITOVParameterController> asController(controller.p);
    ASSERT_EQ(handler().applyParameterAnswers(asController, asked), S_OK);
    // One call only: the unanswered region is not passed to the controller, not even with an empty
    // list.
    EXPECT_EQ(controller->calls, "(,Amount,[R8 1.5, R8 2..R8 5(2,1), R8 7])");

    // A description changed since the group was made: the answer is not found.
    ATL::CComPtr<ITOVParameterField> changed =
        parameter(u"Amount", ovFieldValueTypeNumberField, u"other");
    ATL::CComPtr<ITOVFields> changedList = fieldList({changed});
    // Emptied before reuse: taking the address of a CComPtr expects a null pointer, and the old
    // list would otherwise spoil the check that follows.
    resolved.Release();
    EXPECT_EQ(handler().getResolvedParameterFields(changedList, &resolved), S_OK);
    EXPECT_FALSE(resolved);

    // An answer without values still applies, as an empty list; a group without the
    // parameter's prompt is passed over, or refused through the controller.
    ASSERT_EQ(
        source->SetMissingInfo(groupSet({answerGroup(u"Parameter:Region;stringField;;", {})})),
        S_OK);
    ATL::CComPtr<IPromptGroup> empty = make<IPromptGroup>(CLSID_PromptGroup);
    ASSERT_EQ(empty->put_Name(bstr(amountGroup)), S_OK);
    ATL::CComPtr<IPrompts> emptyPrompts = make<IPrompts>(CLSID_Prompts);
    // The prompt is there but has no value collection at all. That counts as an answer, unlike the
    // region's group, which lacks the prompt itself.
    ASSERT_EQ(emptyPrompts->Add(answerPrompt(u"Amount", nullptr, ParameterValueType_Number)), S_OK);
    ASSERT_EQ(empty->put_prompts(emptyPrompts), S_OK);
    ASSERT_EQ(source->SetMissingInfo(groupSet({empty})), S_OK);
    resolved.Release();
    ASSERT_EQ(handler().getResolvedParameterFields(asked, &resolved), S_OK);
    ASSERT_TRUE(resolved);
    ASSERT_EQ(resolved->get_Count(&count), S_OK);
    // The one field is the amount; the region's group was found but had no prompt of that name,
    // and it did not stop the search.
    EXPECT_EQ(count, 1);
    // The earlier three values are gone, so an empty answer replaces the current values rather
    // than leaving them as they were.
    EXPECT_EQ(currentValuesOf(amount), "[]");
    // The same answers that were just read without an error are refused on this path: the region
    // comes first in the list, and its group has no prompt for it.
    EXPECT_EQ(handler().applyParameterAnswers(asController, asked), E_UNEXPECTED);
}

TEST_F(Parameters, AValueOfNeitherKindIsPassedOverWithoutAGap) {
    // Implements the plain value interface only, so it is neither a discrete value nor a range to
    // the handler.
    ATL::CComPtr<IValue> foreign(new ForeignValue<IValue>);
    // The foreign value stands at the front and in the middle, at indexes 0 and 2. Five entries go
    // in and three have to come out side by side, so the position in the result cannot simply
    // follow the position in the answer.
    ATL::CComPtr<IValues> answers = valueList(
        {foreign, discreteValue(u"1"), foreign, rangeValue(u"2", u"3", 0, 2), discreteValue(u"4")});
    ATL::CComPtr<ITOVValues> values;
    ASSERT_EQ(handler().convertPromptValue(answers, ParameterValueType_Number, &values), S_OK);
    EXPECT_EQ(reportValuesText(values), "[R8 1, R8 2..R8 3(0,2), R8 4]");
    values.Release();
    // A null list is valid input and gives an empty collection, not a null one.
    ASSERT_EQ(handler().convertPromptValue(nullptr, ParameterValueType_String, &values), S_OK);
    EXPECT_EQ(reportValuesText(values), "[]");
}

TEST_F(Parameters, AnsweredGroupsAsParameterFieldsOfTheirOwn) {
    // The logon group is put first so that a conversion which did not pass over it would show at
    // once, in the count of 2 and in the names.
    ATL::CComPtr<IPromptGroups> answers =
        groupSet({answerGroup(u"Logon:x", {{u"User Name", u"u"}})});
    for (const auto& [name, type] : {std::pair{u"Cost", ParameterValueType_Currency},
                                     std::pair{u"When", ParameterValueType_Date}}) {
        // The group name ends after the parameter's name and carries no type, so the type of the
        // new field has to come from the prompt.
        ATL::CComPtr<IPromptGroup> group = answerGroup(std::u16string(u"Parameter:") + name, {});
        // This is the group's own collection, so the prompt added to it below becomes part of the
        // group without being put back.
        ATL::CComPtr<IPrompts> prompts;
        ASSERT_EQ(group->get_prompts(&prompts), S_OK);
        ASSERT_EQ(
            prompts->Add(answerPrompt(
                name, valueList({discreteValue(type == ParameterValueType_Date ? u"" : u"3")}),
                type)),
            S_OK);
        ASSERT_EQ(answers->Add(group), S_OK);
    }
    ASSERT_EQ(source->SetMissingInfo(answers), S_OK);
    ATL::CComPtr<ITOVFields> fields;
    ASSERT_EQ(handler().buildParametersFromGroups(&fields), S_OK);
    ASSERT_TRUE(fields);
    LONG count = 0;
    ASSERT_EQ(fields->get_Count(&count), S_OK);
    ASSERT_EQ(count, 2);
    const std::pair<const char*, OvFieldValueTypeEnum> expected[] = {
        {"Cost", ovFieldValueTypeCurrencyField}, {"When", ovFieldValueTypeDateField}};
    // The fields are expected in the order in which their groups were answered.
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVField> field;
        ASSERT_EQ(fields->get_Item(i, &field), S_OK);
        ATL::CComBSTR name;
        OvFieldValueTypeEnum type{};
        EXPECT_EQ(field->get_Name(&name), S_OK);
        EXPECT_EQ(field->get_Type(&type), S_OK);
        EXPECT_EQ(text(name), expected[i].first);
        EXPECT_EQ(type, expected[i].second);
    }
}

// Strings get limits of 1 and 65534, small integers get zeros, and a boolean field gets no limits
// at all, which still counts as success.
TEST_F(Parameters, DefaultLimitsByType) {
    struct Case {
        OvFieldValueTypeEnum type;
        const char* limits;
    };
    // A date of zero prints as a bare time of day, "12:00:00 AM", because the conversion to text
    // leaves out the day for it. Both date limits are therefore zero dates.
    const Case cases[] = {
        {ovFieldValueTypeStringField, "R8 1 / R8 65534"},
        {ovFieldValueTypeInt16sField, "R8 0 / R8 0"},
        {ovFieldValueTypeDateField, "DATE 12:00:00 AM / DATE 12:00:00 AM"},
        {ovFieldValueTypeBooleanField, "none / none"},
    };
    for (const Case& c : cases) {
        // A new field for every type, so that the limits read back can only have been set by this
        // one call.
        ATL::CComPtr<ITOVParameterField> field = parameter(u"P", c.type);
        EXPECT_EQ(handler().setDefaultParameterLimits(field), S_OK);
        std::string limits;
        for (const bool minimum : {true, false}) {
            ATL::CComPtr<ITOVValue> limit;
            EXPECT_EQ(minimum ? field->get_MinimumValue(&limit) : field->get_MaximumValue(&limit),
                      S_OK);
            ATL::CComVariant value;
            // For a type without limits the getter succeeds and leaves the pointer null, so it has
            // to be tested before the value is read.
            if (limit) limit->get_Value(&value);
            limits += (minimum ? "" : " / ") + (limit ? variantText(value) : std::string("none"));
        }
        EXPECT_EQ(limits, c.limits) << c.type;
    }
}

}  // namespace
