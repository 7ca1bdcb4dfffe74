// The XML persistence of the prompt model, through activation: a whole set of groups saved
// and loaded through the DOM path and through the serializer, a password that stays out of
// every document, and refusals of bad documents.
#include <gtest/gtest.h>

#include <string>

#include "msxml/msxml.h"
#include "msxml_test_server.h"
#include "prompt_objects.h"
#include "sentinel.h"
#include "typelib/xmlpersist.h"
#include "xmlserial/xmlserial.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;
using prompttest::describeGroups;

namespace {

// The same text is put into the password prompt and later searched for in the written documents,
// so one hit means that the answer was written out.
constexpr const char16_t* kSentinel = testsupport::kSentinelPasswordW;

// A null text, as a document written without null members gives it back.
std::string withoutNulls(std::string s) {
    // Each pass cuts the six characters of one "<null>" and searches again from the start, until
    // none is left: "<null>|srv|" becomes "|srv|". A null text and an empty one look the same
    // afterwards.
    for (std::size_t at; (at = s.find("<null>")) != std::string::npos;) s.erase(at, 6);
    return s;
}

// Adds the XML serializer server and one DOM document to the base fixture. saveText() and
// loadText() both go through parse(), so each call replaces the document of the call before it;
// what is needed from a document must be copied out first, as saveText() does with its text.
class PromptPersist : public prompttest::PromptServer {
protected:
    // A fatal failure in the base SetUp() returns only from that function, so the serializer is
    // still registered here; gtest then skips the test body.
    void SetUp() override {
        PromptServer::SetUp();
        ASSERT_EQ(msxmltest::registerXmlSerialServer(), S_OK);
    }
    void TearDown() override {
        // The document has to go before the base shuts COM down. As a member it would otherwise
        // live on until the fixture is destroyed, which is after CoUninitialize().
        m_document.Release();
        PromptServer::TearDown();
    }

    // Goes through the registered name, so a wrong ProgID entry shows here. EXPECT does not stop
    // the call: a failed lookup or creation is recorded and the caller may get a null pointer.
    template <class I>
    static CComPtr<I> createByProgId(const char16_t* progId) {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        return create<I>(clsid);
    }

    // A logon group with its answered password, and a parameter group with every property,
    // a pick list, and a list of values behind it.
    static CComPtr<IPromptGroups> groups() {
        // The order matters: the logon group is at index 0 and the parameter group at index 1,
        // where describeAll() looks for the list of values.
        auto set = create<IPromptGroups>(CLSID_PromptGroups);
        auto user = create<IPrompt>(CLSID_Prompt);
        user->put_Name(CComBSTR(u"User Name"));
        // The angle brackets, the ampersand and the quotes test the escaping: they have to be
        // escaped on writing and come back as they were.
        user->put_Values(values({discrete(u"scott <&> \"tiger\"")}));
        auto password = create<IPrompt>(CLSID_Prompt);
        password->put_Name(CComBSTR(u"Password"));
        password->put_IsPassword(VARIANT_TRUE);
        password->put_AllowCustomValue(VARIANT_TRUE);
        password->put_Values(values({discrete(kSentinel)}));
        EXPECT_EQ(set->Add(group(u"Logon:Server Name=s;Database Name=;", {user, password})), S_OK);
        auto region = parameterPrompt(u"Region");
        region->put_FieldID(CComBSTR(u"{?Region}"));
        region->put_HasRangeLimit(VARIANT_TRUE);
        region->put_ValueRequired(VARIANT_TRUE);
        // Replaces the single value that parameterPrompt() set, so the list reads
        // "[d(7);r(,9,0,2);]". The range starts with an empty text, which must come back empty and
        // not null.
        region->put_Values(values({discrete(u"7"), range(u"", u"9", 0, 2)}));
        auto parameter = group(u"Parameter:Region;numberField;;", {region});
        // The raw pointer picks the variant constructor for objects, which gives VT_DISPATCH. The
        // variant holds its own reference, released when the statement ends.
        parameter->put_LOVInfo(CComVariant(values({discrete(u"behind")}).p));
        EXPECT_EQ(set->Add(parameter), S_OK);
        return set;
    }

    // describeGroups() leaves LOVInfo out, so the list behind group 1 is added here, as
    // "LOV[d(behind);]" for the set from groups(). A variant that holds no object reads "LOV-".
    // The set must have at least two groups.
    static std::string describeAll(IPromptGroups* set) {
        std::string s = describeGroups(set);
        CComPtr<IPromptGroup> parameter;
        set->get_Item(1, &parameter);
        CComVariant info;
        parameter->get_LOVInfo(&info);
        CComQIPtr<IValues> behind(info.vt == VT_DISPATCH ? info.pdispVal : nullptr);
        return s + "LOV" + prompttest::describeValues(behind);
    }

    // What a document gives back: the password prompt without its values.
    static std::string withoutPassword(std::string s) {
        // This is the form describeValues() gives a list with one discrete value. It becomes "-",
        // the form of a null list, so a loaded password prompt is expected to have no list at all;
        // an empty list would read "[]" and fail the comparison.
        const std::string answer = "[d(" + win32::toUtf8(kSentinel) + ");]";
        const std::size_t at = s.find(answer);
        if (at != std::string::npos) s.replace(at, answer.size(), "-");
        return s;
    }

    // A new context for each save or load, so no state passes from one to the next through it.
    // Loads keep the default flags of 0, whatever flags the document was saved with.
    CComPtr<IXmlSerializationContext> context(LONG flags = 0) {
        auto c = createByProgId<IXmlSerializationContext>(u"OVXml.SerializationContext.1");
        if (c) c->SetFlags(flags);
        return c;
    }

    CComPtr<IXMLDOMElement> parse(const std::u16string& xml) {
        // CComPtr expects to be empty when its address is taken; without the release, the
        // reference to the previous document would be overwritten and leak.
        m_document.Release();
        EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument40, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IXMLDOMDocument, reinterpret_cast<void**>(&m_document)),
                  S_OK);
        // Both the result and the flag are checked, so malformed test text fails here and is not
        // taken for a refusal by the object under test.
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(m_document->loadXML(CComBSTR(xml.c_str()), &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
        CComPtr<IXMLDOMElement> root;
        m_document->get_documentElement(&root);
        return root;
    }

    // Saved into a new document's element, written out as text.
    std::u16string saveText(IUnknown* object, LONG flags) {
        // The root element declares the xsi prefix because the saved members carry xsi:type
        // attributes. Save() fills that element in place, and the text is then read from
        // m_document, which owns it, so no other parse() may come between.
        CComQIPtr<ISPersistXml> persist(object);
        EXPECT_TRUE(persist);
        CComPtr<IXMLDOMElement> root = parse(
            u"<Object xmlns:xsi=\"" + std::u16string(xmlserial::kXmlSchemaInstanceNamespaceUri) +
            u"\"/>");
        EXPECT_EQ(persist->Save(root, 1, context(flags)), S_OK);
        CComBSTR xml;
        m_document->get_xml(&xml);
        return std::u16string(xml.m_str);
    }

    // The expected result is a parameter so that the refusal test can use the same path. The
    // object is returned even when Load() refused the document, and the result is null if it lacks
    // interface I.
    template <class I>
    CComPtr<I> loadText(const char16_t* progId, const std::u16string& xml,
                        HRESULT expected = S_OK) {
        auto object = createByProgId<ISPersistXml>(progId);
        EXPECT_EQ(object->Load(parse(xml), context()), expected);
        return CComQIPtr<I>(object);
    }

    CComPtr<IXMLDOMDocument> m_document;
};

TEST_F(PromptPersist, GroupsRoundTripThroughTheDomInEveryFlagSet) {
    auto set = groups();
    const std::string expected = withoutPassword(describeAll(set));
    for (LONG flags : {0, 1, 2, 3, 7}) {
        const std::u16string xml = saveText(set, flags);
        // The range is an item in a list of general values, so its own class has to be named in
        // the document for the reader to create the right one.
        EXPECT_NE(xml.find(u"xsi:type=\"Tolvane.Prompt.RangeValue\""), std::u16string::npos);
        EXPECT_EQ(xml.find(kSentinel), std::u16string::npos) << flags;
        auto loaded = loadText<IPromptGroups>(u"Tolvane.Prompt.PromptGroups.1", xml);
        ASSERT_TRUE(loaded);
        // With bit 0 set (flags 1, 3 and 7) null members are left out and load as empty texts, so
        // the expected text loses its "<null>" marks; with 0 and 2 it keeps them.
        EXPECT_EQ(describeAll(loaded), (flags & 1) ? withoutNulls(expected) : expected) << flags;
    }
}

TEST_F(PromptPersist, GroupsRoundTripThroughTheSerializer) {
    auto set = groups();
    auto serializer = createByProgId<IOVXmlSerializer>(xmlserial::kProgIdSerializer);
    CComQIPtr<IOVXmlSerialize> serialize(set);
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(serializer->Serialize(serialize, stream, 7), S_OK);

    // The bytes hold no password.
    LARGE_INTEGER start{};
    // Writing moved the stream position forward, so reading has to start from a rewind.
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    std::string bytes;
    char buffer[4096];
    // The count n ends the loop, not the result code: at the end of a stream Read() may still
    // succeed with no bytes.
    for (ULONG n = 0; SUCCEEDED(stream->Read(buffer, sizeof(buffer), &n)) && n > 0;)
        bytes.append(buffer, n);
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(bytes.find(win32::toUtf8(kSentinel)), std::string::npos);
    // Finding the user name in its escaped form shows that the stream is filled and readable as
    // UTF-8, so the missing password above is not due to an empty stream or another encoding.
    EXPECT_NE(bytes.find("scott &lt;&amp;&gt;"), std::string::npos);

    CComPtr<IUnknown> read;
    // No ProgID is passed here: the serializer has to find the class of the root object from the
    // document itself.
    ASSERT_EQ(serializer->Deserialize(stream, &read), S_OK);
    CComQIPtr<IPromptGroups> loaded(read);
    ASSERT_TRUE(loaded);
    // Although 7 was passed to Serialize(), the "<null>" marks stay in the expected text: on this
    // path null texts must come back null, unlike in the DOM test with bit 0 set.
    EXPECT_EQ(describeAll(loaded), withoutPassword(describeAll(set)));
}

TEST_F(PromptPersist, EveryClassRoundTripsOnItsOwn) {
    const struct {
        const char16_t* progId;
        CComPtr<IUnknown> object;
    } cases[] = {
        {u"Tolvane.Prompt.DiscreteValue", CComPtr<IUnknown>(discrete(u"a b"))},
        {u"Tolvane.Prompt.RangeValue", CComPtr<IUnknown>(range(u"1", u"", 1, 0))},
        {u"Tolvane.Prompt.PromptPickListColumn",
         CComPtr<IUnknown>(column(u"Value", ParameterValueType_Date, false))},
        {u"Tolvane.Prompt.Prompt", CComPtr<IUnknown>(parameterPrompt(u"p"))},
    };
    for (const auto& c : cases) {
        const std::u16string xml = saveText(c.object, 0);
        auto loaded = loadText<IUnknown>((std::u16string(c.progId) + u".1").c_str(), xml);
        // Gives the saved and the loaded object the same textual form. A column has no describe
        // function of its own, so it is put into a new pick list; the range reads "r(1,,1,0)".
        auto wrap = [](IUnknown* object) {
            // One prompt holding the object where it belongs, described whole.
            if (CComQIPtr<IPrompt> p{object}) return prompttest::describePrompt(p);
            if (CComQIPtr<IPromptPickListColumn> column{object}) {
                auto pick = create<IPromptPickList>(CLSID_PromptPickList);
                pick->AddColumn(column);
                return prompttest::describePickList(pick);
            }
            return prompttest::describeValue(CComQIPtr<IValue>(object));
        };
        EXPECT_EQ(wrap(loaded), wrap(c.object)) << win32::toUtf8(c.progId);
    }
    // The converter keeps nothing, and says so as an empty element.
    auto converter = create<IUnknown>(CLSID_ValueConverter);
    // saveText() returns a copy of the text before loadText() parses it, so both can use
    // m_document in turn.
    EXPECT_TRUE(loadText<IValueConverter>(u"Tolvane.Prompt.ValueConverter.1",
                                          saveText(converter, 0)));
}

TEST_F(PromptPersist, BadDocumentsAreRefused) {
    const std::u16string open = u"<Object xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    // Each body has one bad member, so the result shows which check refused it: a number out of
    // range, a text that is no truth value, a class without the needed interface, or a type name
    // that is no registered ProgID. For a prompt, 7 and -1 lie just outside the value types, whose
    // highest is 6.
    const struct {
        const char16_t* progId;
        std::u16string body;
        HRESULT hr;
    } cases[] = {
        {u"Tolvane.Prompt.Prompt.1", u"<ValueType>7</ValueType>", E_INVALIDARG},
        {u"Tolvane.Prompt.Prompt.1", u"<ValueType>-1</ValueType>", E_INVALIDARG},
        {u"Tolvane.Prompt.Prompt.1", u"<IsPassword>maybe</IsPassword>", DISP_E_TYPEMISMATCH},
        {u"Tolvane.Prompt.Prompt.1",
         u"<Values xsi:type=\"Tolvane.Prompt.PromptGroups\"/>", E_NOINTERFACE},
        {u"Tolvane.Prompt.RangeValue.1", u"<LowerBoundType>3</LowerBoundType>", E_INVALIDARG},
        {u"Tolvane.Prompt.PromptPickList.1", u"<SortingType>7</SortingType>", E_INVALIDARG},
        {u"Tolvane.Prompt.PromptPickList.1", u"<SortingIndex>-1</SortingIndex>", E_INVALIDARG},
        {u"Tolvane.Prompt.PromptPickListColumn.1", u"<ValueType>9</ValueType>", E_INVALIDARG},
        {u"Tolvane.Prompt.PromptGroups.1",
         u"<Group xsi:type=\"Tolvane.Prompt.Prompt\"/>", E_NOINTERFACE},
        {u"Tolvane.Prompt.PromptGroup.1", u"<prompts xsi:type=\"No.Such.Type\"/>",
         CO_E_CLASSSTRING},
    };
    for (const auto& c : cases)
        loadText<IUnknown>(c.progId, open + c.body + u"</Object>", c.hr);

    // Truth values are read in any case; a missing one keeps the default.
    auto p = loadText<IPrompt>(u"Tolvane.Prompt.Prompt.1",
                               open + u"<Nullable>TRUE</Nullable><IsPassword>False</IsPassword>" +
                                   u"</Object>");
    // Both variables start as the opposite of the expected value, so a getter that writes nothing
    // is caught. AllowCustomValue is the member missing from the document.
    VARIANT_BOOL nullable = VARIANT_FALSE, custom = VARIANT_TRUE;
    p->get_Nullable(&nullable);
    p->get_AllowCustomValue(&custom);
    EXPECT_EQ(nullable, VARIANT_TRUE);
    EXPECT_EQ(custom, VARIANT_FALSE);
}

}  // namespace
