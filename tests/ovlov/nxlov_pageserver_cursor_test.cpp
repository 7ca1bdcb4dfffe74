// The page-server cursor over a real stored result: one rowset per group path read into its
// store before the first move, the counting of the moves and the cut at the LOV maximum, the
// result fields of the names asked for, and its questions about missing information.
#include "nx_pageserver_fixture.h"

namespace {

using namespace nxpage;

// Each test starts with one stored instance, I1, holding the geography result. The names asked for
// pick the level of the result and the context picks the group within it, so the tests read
// different rowsets from the same instance.
class PageServerCursor : public PageServerTest {
protected:
    void SetUp() override {
        PageServerTest::SetUp();
        addInstance(u"I1", 1, u"2024-05-01T10:00:00Z", geographyResult());
    }

    // A new cursor on the stored result, filled for the context and names.
    ATL::CComPtr<ITOVCursor> filled(ILOVContext* context, std::vector<const char16_t*> names,
                                    LONG maximum = 0, CLovCursor2** object = nullptr) {
        // cursor holds the reference and made is a plain pointer to the same object, kept because
        // the set-up methods are not on ITOVCursor. A caller that takes it through object must
        // hold on to the returned cursor for as long as it uses the pointer.
        ATL::CComPtr<ITOVCursor> cursor;
        CLovCursor2* made = nullptr;
        EXPECT_EQ(CLovCursor2::create(cursor, &made), S_OK);
        // The conversion queries the opened document for DataInterface and leaves data null if it
        // has none, hence the check before the cursor gets it.
        ATL::CComQIPtr<DataInterface> data(openDocument(u"I1"));
        EXPECT_TRUE(data);
        // The data interface has to be set first: without it both initLovCursor2 and initRowset
        // end in E_UNEXPECTED. The maximum is set before the rowset is read, and 0 means no limit.
        made->setDataInterface(data);
        made->setMaximum(maximum);
        EXPECT_EQ(raised([&] { made->initLovCursor2(threeLevels(), context, namesOf(names)); }),
                  S_OK);
        EXPECT_EQ(raised([&] { made->initRowset(); }), S_OK);
        if (object != nullptr) *object = made;
        return cursor;
    }
};

// The context walks down the levels: none gives the countries, Spain gives only its own regions,
// and France with Rhone gives that region's one city. Records come in stored order, which is not
// alphabetical.
TEST_F(PageServerCursor, ReadsTheRowsetsOfTheRequestBeforeTheFirstMove) {
    EXPECT_EQ(readRecords(filled(nullptr, {u"Country"})),
              (std::vector<std::string>{"France", "Spain", "Italy", "Peru", "Chile"}));
    EXPECT_EQ(readRecords(filled(contextOf({{u"Country", u"Spain"}}), {u"Region"})),
              (std::vector<std::string>{"Madrid", "Andalusia"}));
    EXPECT_EQ(
        readRecords(filled(contextOf({{u"Country", u"France"}, {u"Region", u"Rhone"}}), {u"City"})),
        (std::vector<std::string>{"Lyon"}));
    // The trace covers all three cursors, so this checks only that each text occurs, not how often
    // or in what order.
    const std::string log = trace();
    for (const char* text :
         {"NXLOV: enter initRowset ().", "NXLOV: before createRowsetCursor.",
          "NXLOV: after createRowsetCursor.", "NXLOV: exit initRowset () successfully."})
        EXPECT_NE(log.find(text), std::string::npos) << text;
}

// The geography has five countries and the maximum is 3, so three moves succeed and the record
// after Italy is never reached.
TEST_F(PageServerCursor, StopsAtTheMaximumWithTheLastRecordStillCurrent) {
    ATL::CComPtr<ITOVCursor> cursor = filled(nullptr, {u"Country"}, 3);
    VARIANT_BOOL more = VARIANT_FALSE;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(cursor->MoveNext(&more), S_OK);
        EXPECT_EQ(more, VARIANT_TRUE);
    }
    // Two refused moves show that a refusal neither advances the count nor leaves the record: the
    // number stays 3 and the value Italy.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(cursor->MoveNext(&more), S_OK);
        EXPECT_EQ(more, VARIANT_FALSE);
    }
    LONG number = 0;
    EXPECT_EQ(cursor->get_CurrentRecordNumber(&number), S_OK);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(currentValue(cursor), "Italy");
    // eof starts as true so that the false must come from the call. Peru and Chile are still in
    // the store, so stopping at the maximum does not count as reaching its end.
    VARIANT_BOOL eof = VARIANT_TRUE;
    EXPECT_EQ(cursor->get_IsEOF(&eof), S_OK);
    EXPECT_EQ(eof, VARIANT_FALSE);

    // Without a maximum the end of the store ends it.
    cursor = filled(contextOf({{u"Country", u"Peru"}}), {u"Region"});
    EXPECT_EQ(readRecords(cursor), (std::vector<std::string>{"Lima"}));
    EXPECT_EQ(cursor->get_IsEOF(&eof), S_OK);
    EXPECT_EQ(eof, VARIANT_TRUE);
}

// MoveFirst is accepted only as the first move, where it acts like MoveNext and counts record 1.
// The second call answers E_NOTIMPL and leaves the position alone, so reading goes on with Spain.
TEST_F(PageServerCursor, MovesOnlyForwardAndAnswersItsOtherSlots) {
    ATL::CComPtr<ITOVCursor> cursor = filled(nullptr, {u"Country"});
    EXPECT_EQ(cursor->MoveFirst(), S_OK);
    LONG number = 0;
    cursor->get_CurrentRecordNumber(&number);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(currentValue(cursor), "France");
    EXPECT_EQ(cursor->MoveFirst(), E_NOTIMPL);
    EXPECT_EQ(readRecords(cursor), (std::vector<std::string>{"Spain", "Italy", "Peru", "Chile"}));

    // A null pointer is accepted here, unlike in get_CurrentRecordNumber and MoveNext below, which
    // answer E_POINTER.
    EXPECT_EQ(cursor->get_IsTotalRecordKnown(nullptr), S_OK);
    VARIANT_BOOL known = VARIANT_TRUE;
    EXPECT_EQ(cursor->get_IsTotalRecordKnown(&known), S_OK);
    EXPECT_EQ(known, VARIANT_FALSE);
    EXPECT_EQ(cursor->get_CurrentRecordNumber(nullptr), E_POINTER);
    EXPECT_EQ(cursor->MoveNext(nullptr), E_POINTER);
    LONG count = 0;
    VARIANT_BOOL flag = VARIANT_FALSE;
    // The braced list makes all eight calls, left to right, before the first result is compared.
    for (HRESULT hr : {cursor->MoveLast(), cursor->MovePrevious(&flag), cursor->MoveTo(0, 0),
                       cursor->AddNew(), cursor->Delete(), cursor->get_RecordCount(&count),
                       cursor->reserved10(), cursor->reserved1()})
        EXPECT_EQ(hr, E_NOTIMPL);
    ATL::CComQIPtr<ISupportErrorInfo> support(cursor);
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITOVCursor), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);

    // An empty rowset: MoveFirst finds nothing to count.
    cursor = filled(contextOf({{u"Country", u"Nowhere"}}), {u"Region"});
    // A country that is not in the result still sets up without error and gives an empty rowset.
    // number held 1 from before, so the 0 has to come from the cursor.
    EXPECT_EQ(cursor->MoveFirst(), S_FALSE);
    cursor->get_CurrentRecordNumber(&number);
    EXPECT_EQ(number, 0);
}

TEST_F(PageServerCursor, RefusesNamesOutsideTheSchemaAndWorksOnlyWithADataInterface) {
    // The names of one request must all belong to one level. Region and Country are each served
    // alone, but together they are refused, as are an unknown name and an empty list.
    const struct {
        std::vector<const char16_t*> names;
        HRESULT expected;
    } cases[] = {
        {{}, E_INVALIDARG},
        {{u"Town"}, E_INVALIDARG},
        {{u"Region", u"Country"}, E_INVALIDARG},  // not a node of the Region level
        {{u"Region"}, S_OK},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh pointer, since taking the address of a CComPtr expects it to be
        // empty. It also shows that a refused request leaves no metadata behind.
        ATL::CComPtr<ITOVRowsetMetadata> meta;
        EXPECT_EQ(
            raised([&] { CLovCursor2::buildResultFields(namesOf(c.names), threeLevels(), &meta); }),
            c.expected);
        EXPECT_EQ(static_cast<bool>(meta), c.expected == S_OK);
    }
    ATL::CComPtr<ITOVRowsetMetadata> meta;
    EXPECT_EQ(raised([&] { CLovCursor2::buildResultFields(nullptr, threeLevels(), &meta); }),
              E_POINTER);

    // This cursor never gets a data interface. The name passed to initLovCursor2 is a valid one,
    // so the missing interface is the only reason for its failure.
    ATL::CComPtr<ITOVCursor> cursor;
    CLovCursor2* bare = nullptr;
    ASSERT_EQ(CLovCursor2::create(cursor, &bare), S_OK);
    EXPECT_EQ(raised([&] { bare->initRowset(); }), E_UNEXPECTED);
    EXPECT_NE(trace().find("NXLOV: exit initRowset () failure - expecting DataInterface."),
              std::string::npos);
    EXPECT_EQ(raised([&] { bare->initLovCursor2(threeLevels(), nullptr, namesOf({u"Country"})); }),
              E_UNEXPECTED);
    ATL::CComPtr<ITOVConnectionInfos> connections;
    ATL::CComPtr<ITOVFields> parameters;
    EXPECT_EQ(bare->getMissingConnectionInfoFromWQ(&connections), E_UNEXPECTED);
    EXPECT_EQ(bare->getMissingParameterInfoFromWQ(&parameters), E_UNEXPECTED);
    // The pointer is checked before the data interface: this cursor has none, yet a null argument
    // gives E_POINTER and not E_UNEXPECTED.
    EXPECT_EQ(bare->getMissingParameterInfoFromWQ(nullptr), E_POINTER);
}

TEST_F(PageServerCursor, AsksTheMissingInformationInterfaceOfItsDataInterface) {
    CLovCursor2* object = nullptr;
    ATL::CComPtr<ITOVCursor> cursor = filled(nullptr, {u"Country"}, 0, &object);
    ATL::CComPtr<ITOVConnectionInfos> connections;
    ATL::CComPtr<ITOVFields> parameters;
    // With nothing missing, both questions succeed and hand out a list. The connection list is an
    // empty object, not a null pointer; count starts at -1 so that 0 must be written by the call.
    EXPECT_EQ(object->getMissingConnectionInfoFromWQ(&connections), S_OK);
    EXPECT_EQ(object->getMissingParameterInfoFromWQ(&parameters), S_OK);
    LONG count = -1;
    ASSERT_TRUE(connections && parameters);
    connections->get_Count(&count);
    EXPECT_EQ(count, 0);

    // A data interface without the missing-information interface.
    ScriptedDocument* scripted = new ScriptedDocument(std::make_shared<std::vector<std::string>>());
    scripted->offersMissingInfo = false;
    ATL::CComPtr<DataInterface> data;
    // Attach takes over the reference the new object comes with and adds none, so data alone
    // releases it.
    data.Attach(scripted);
    object->setDataInterface(data);
    connections.Release();
    parameters.Release();
    EXPECT_EQ(object->getMissingConnectionInfoFromWQ(&connections), E_UNEXPECTED);
    EXPECT_EQ(object->getMissingParameterInfoFromWQ(&parameters), E_UNEXPECTED);
}

}  // namespace
