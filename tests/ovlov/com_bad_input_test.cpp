// Bad input at every COM method of the module's classes that takes a text or an object from
// its caller, the objects made by activation of the registered module: null in and out
// pointers, empty and null texts where a text is needed, texts with a null character inside
// their length, objects that lack the interface a method needs. Each answers a clear code
// with an error object that says what was wrong (and holds no secret), and what the object
// held before is still there afterwards.
#include <functional>

#include "reportengine_test_server.h"
#include "reportlov_fixture.h"
#include "sentinel.h"
#include "typelib/xmlpersist.h"

namespace {

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;
using nxtest::narrow;
using rltest::make;

// An object that answers nothing but IUnknown: it stands for any object of the wrong kind.
class NoInterfaces : public IUnknown {
public:
    // The out pointer is checked first and cleared before the interface is compared, so a refused
    // query leaves null behind, as COM asks. IUnknown is the one interface it answers: a query for
    // ILOVField, for instance, gives E_NOINTERFACE and a null pointer.
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (!InlineIsEqualGUID(riid, IID_IUnknown)) return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    // The count is kept but frees nothing, whatever it reaches: the object is a static one, so
    // Release must not delete it.
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }

private:
    ULONG m_refs = 1;
};

// One instance serves each row and test that needs a wrong object. It has no state but its count,
// so the calls don't influence one another through it.
NoInterfaces g_stranger;

// The stranger handed where a method's parameter names another interface.
template <class I>
I* stranger() {
    return reinterpret_cast<I*>(static_cast<IUnknown*>(&g_stranger));
}

// The length is passed on its own, so characters after an inner null are copied too; a BSTR made
// from a bare pointer would end at the first null. Attach hands the new BSTR to the CComBSTR,
// which frees it. An empty string gives an empty BSTR, not a null one.
CComBSTR textOf(const std::u16string& s) {
    CComBSTR b;
    b.Attach(SysAllocStringLen(s.data(), static_cast<UINT>(s.size())));
    return b;
}

// A VARIANT that holds the object without a reference of its own, as a caller's argument.
VARIANT objectOf(IUnknown* object, VARTYPE vt = VT_UNKNOWN) {
    // Just the type and the pointer are set, and no reference is taken. The result must not be
    // cleared, as that would release a reference it never had, and the object must outlive it.
    // With a null object and VT_DISPATCH it stands for an object argument that points nowhere,
    // since the pointer members share their storage.
    VARIANT v;
    v.vt = vt;
    v.punkVal = object;
    return v;
}

// Texts of the table.
const std::u16string kWithNull(u"LOV1\0LOV2", 9);
// 1u << 20 is 1,048,576 characters, or 2 MiB as UTF-16. There is no null among them, so a call
// that refuses this text does so for another reason.
const std::u16string kLong(1u << 20, u'x');

template <class I>
CComPtr<I> as(IUnknown* object) {
    // The pointer is fresh, so its address can be given as an out parameter, and the reference the
    // query returns is released by the CComPtr. A failed query is recorded by the EXPECT but
    // doesn't end the function: the caller then gets a null pointer.
    CComPtr<I> p;
    EXPECT_EQ(object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&p)), S_OK);
    return p;
}

// One bad call: what it is, the call on the object, the code it must answer, and a part of the
// error object's description.
struct BadCall {
    // Shown as the trace when the row fails, which is how one row is told from the others run in
    // the same loop.
    const char* what;
    // Takes the object as IUnknown, so that one row can run against either data source and ask for
    // the interface it needs itself.
    std::function<HRESULT(IUnknown*)> call;
    HRESULT code;
    // Looked for as a substring, so a row may give a method name or a phrase and leave out the
    // rest of the description.
    const char* says;
};

// The calls both data sources share: ILOVDataSource and the three XML interfaces.
std::vector<BadCall> dataSourceCalls() {
    // Each use queries again. The temporary pointer lives to the end of the full expression, so
    // the interface is held until the called method has returned.
    const auto S = [](IUnknown* o) { return as<ILOVDataSource>(o); };
    // The rows that use S capture it by value, because they run after this function has returned
    // and a reference to the local would dangle by then.
    std::vector<BadCall> calls = {
        {"get_Name null out", [=](IUnknown* o) { return S(o)->get_Name(nullptr); }, E_POINTER,
         "NULL Pointer@"},
        {"get_Description null out", [=](IUnknown* o) { return S(o)->get_Description(nullptr); },
         E_POINTER, "get_Description"},
        {"get_Definition null out", [=](IUnknown* o) { return S(o)->get_Definition(nullptr); },
         E_POINTER, "get_Definition"},
        {"get_ClassName null out", [=](IUnknown* o) { return S(o)->get_ClassName(nullptr); },
         E_POINTER, "get_ClassName"},
        {"put_Schema wrong object",
         [=](IUnknown* o) { return S(o)->put_Schema(stranger<ILOVField>()); }, E_INVALIDARG,
         "the schema root does not offer"},
        {"put_Definition of a number",
         [=](IUnknown* o) { return S(o)->put_Definition(CComVariant(42L)); }, E_INVALIDARG,
         "put_Definition"},
        {"put_Definition of a text by reference",
         [=](IUnknown* o) {
             // The text itself is plain, so what is refused is the by-reference type. The variant
             // points at the local BSTR, which lives until the call is over.
             CComBSTR text(u"LOV9");
             VARIANT v;
             v.vt = VT_BSTR | VT_BYREF;
             v.pbstrVal = &text;
             return S(o)->put_Definition(v);
         },
         E_INVALIDARG, "put_Definition"},
        {"put_Definition of a wrong object",
         [=](IUnknown* o) { return S(o)->put_Definition(objectOf(&g_stranger)); }, E_INVALIDARG,
         "the definition object does not offer"},
        {"GetValues null cursor",
         [=](IUnknown* o) {
             // Here the names are good and only the cursor pointer is missing. The null context is
             // no fault: the same call with a cursor gives values in the tests below.
             return S(o)->GetValues(nullptr, rltest::names({u"Country"}), nullptr);
         },
         E_POINTER, "GetValues"},
        {"GetValues wrong context",
         [=](IUnknown* o) {
             // A real cursor pointer and a good name leave the context as the one thing to refuse.
             // The cursor is local to the row, so it is empty at the start of each call.
             CComPtr<ITOVCursor> c;
             return S(o)->GetValues(stranger<ILOVContext>(), rltest::names({u"Country"}), &c);
         },
         E_INVALIDARG, "the context does not offer"},
        {"GetValues wrong names",
         [=](IUnknown* o) {
             CComPtr<ITOVCursor> c;
             return S(o)->GetValues(nullptr, stranger<ITOVStrings>(), &c);
         },
         E_INVALIDARG, "the field names does not offer"},
        {"GetValues no names",
         [=](IUnknown* o) {
             // A list object without entries is another case than a null list: it is a valid
             // object with nothing to ask for. The null list is left to the tables of the two
             // classes, which give it different codes.
             CComPtr<ITOVCursor> c;
             return S(o)->GetValues(nullptr, rltest::names({}), &c);
         },
         E_INVALIDARG, "no field name"},
        {"GetValues field name with a null character",
         [=](IUnknown* o) {
             // The length 12 is 7 for Country, 1 for the null and 4 for City. Read only up to the
             // null, the name would be Country, a field the tests do get values for, so the call
             // must look at the whole length. The answer is expected from GetValues; what Add
             // returns is not looked at.
             CComPtr<ITOVStrings> names = make<ITOVStrings>(CLSID_TOVStrings);
             names->Add(textOf(std::u16string(u"Country\0City", 12)));
             CComPtr<ITOVCursor> c;
             return S(o)->GetValues(nullptr, names, &c);
         },
         E_INVALIDARG, "a field name: the text holds a null character"},
        {"GetMissingInfo null out", [=](IUnknown* o) { return S(o)->GetMissingInfo(nullptr); },
         E_POINTER, "GetMissingInfo"},
        {"SetMissingInfo null", [=](IUnknown* o) { return S(o)->SetMissingInfo(nullptr); },
         E_POINTER, "the answers is null"},
        {"SetMissingInfo wrong object",
         [=](IUnknown* o) { return S(o)->SetMissingInfo(stranger<IPromptGroups>()); }, E_INVALIDARG,
         "the answers does not offer"},
        {"Clone null out", [=](IUnknown* o) { return S(o)->Clone(VARIANT_TRUE, nullptr); },
         E_POINTER, "Clone"},
        {"CopyTo null", [=](IUnknown* o) { return S(o)->CopyTo(nullptr, VARIANT_TRUE); },
         E_INVALIDARG, "the target is null"},
        {"CopyTo wrong object",
         [=](IUnknown* o) { return S(o)->CopyTo(stranger<ILOVDataSource>(), VARIANT_TRUE); },
         E_INVALIDARG, "the target does not offer"},

        // The XML interfaces.
        {"StartElement null out",
         [](IUnknown* o) { return as<IOVSAXEventHandler>(o)->StartElement(u"Name", 0, nullptr); },
         E_POINTER, "StartElement"},
        {"OnObjectValue wrong object",
         [](IUnknown* o) {
             // Field is an element the object knows, so the path is accepted and the object fails
             // on its interface: E_NOINTERFACE, where an unknown element gives E_UNEXPECTED.
             return as<IOVSAXEventHandler>(o)->OnObjectValue(u"Field", &g_stranger);
         },
         E_NOINTERFACE, "lacks the interface of its member"},
        {"OnObjectValue no path",
         [](IUnknown* o) {
             // A null path is treated as an element that does not exist. The wrong object beside
             // it does not decide the code, which would otherwise be E_NOINTERFACE.
             return as<IOVSAXEventHandler>(o)->OnObjectValue(nullptr, stranger<IUnknown>());
         },
         E_UNEXPECTED, "element the object lacks"},
        {"OnStringValue with a null character",
         [](IUnknown* o) {
             // The element is known and takes a text, so the code is the one for a bad argument
             // and not the E_UNEXPECTED of the next row, whose text is fine but whose element is
             // unknown.
             return as<IOVSAXEventHandler>(o)->OnStringValue(u"Name", textOf(kWithNull));
         },
         E_INVALIDARG, "null character"},
        {"OnStringValue unknown element",
         [](IUnknown* o) {
             return as<IOVSAXEventHandler>(o)->OnStringValue(u"NoSuch", CComBSTR(u"x"));
         },
         E_UNEXPECTED, "element the object lacks"},
        {"OnLongValue for a text",
         [](IUnknown* o) { return as<IOVSAXEventHandler>(o)->OnLongValue(u"Name", 5); },
         E_UNEXPECTED, "does not fit"},
        {"OnVariantValue for an object",
         [](IUnknown* o) {
             // The reverse of the row before: there a number meets a member that is a text, here a
             // text meets a member that is an object. Both are a known element with a value of the
             // wrong kind.
             return as<IOVSAXEventHandler>(o)->OnVariantValue(u"Field", CComVariant(u"text"));
         },
         E_UNEXPECTED, "does not fit"},
        {"IOVXmlSerialize::GetTypeName null out",
         [](IUnknown* o) { return as<IOVXmlSerialize>(o)->GetTypeName(nullptr); }, E_POINTER,
         "GetTypeName"},
        {"IOVXmlSerialize::GetVersion null out",
         [](IUnknown* o) { return as<IOVXmlSerialize>(o)->GetVersion(nullptr); }, E_POINTER,
         "GetVersion"},
        {"Serialize null writer",
         [](IUnknown* o) { return as<IOVXmlSerialize>(o)->Serialize(nullptr, nullptr); },
         E_INVALIDARG, "the writer is null"},
        {"Serialize wrong writer",
         [](IUnknown* o) {
             // A writer of the wrong kind is E_INVALIDARG, like the other wrong objects given as
             // method arguments; E_NOINTERFACE is kept for an object that arrives as the value of
             // an element.
             return as<IOVXmlSerialize>(o)->Serialize(stranger<IXmlSaxWriter>(), nullptr);
         },
         E_INVALIDARG, "no XML writer"},
        {"GetSupportedInterfaces null out",
         [](IUnknown* o) {
             // The second out pointer is valid, so the refusal is due to the first one.
             IID* ids = nullptr;
             return as<ISPersistXml>(o)->GetSupportedInterfaces(nullptr, &ids);
         },
         E_POINTER, "GetSupportedInterfaces"},
        {"ISPersistXml::GetTypeName null out",
         [](IUnknown* o) { return as<ISPersistXml>(o)->GetTypeName(nullptr); }, E_POINTER,
         "GetTypeName"},
        {"Save null element",
         [](IUnknown* o) { return as<ISPersistXml>(o)->Save(nullptr, 0, nullptr); }, E_INVALIDARG,
         "the element is null"},
        {"Save wrong element",
         [](IUnknown* o) { return as<ISPersistXml>(o)->Save(&g_stranger, 0, nullptr); },
         E_INVALIDARG, "no DOM element"},
        {"Load null element",
         [](IUnknown* o) { return as<ISPersistXml>(o)->Load(nullptr, nullptr); }, E_POINTER,
         "the element is null"},
        {"Load wrong element",
         [](IUnknown* o) { return as<ISPersistXml>(o)->Load(&g_stranger, nullptr); }, E_INVALIDARG,
         "no DOM element"},
    };
    // The codes don't follow one rule for null, so each row states its own. A null element is
    // E_INVALIDARG for Save but E_POINTER for Load, and a null object is E_INVALIDARG for CopyTo
    // but E_POINTER for SetMissingInfo. Changing a code to make them uniform would break the row
    // that pins it.
    return calls;
}

// The calls of the NX data source alone: its definition texts, token and session, and the
// two report-document interfaces.
std::vector<BadCall> nxCalls() {
    const auto S = [](IUnknown* o) { return as<ILOVDataSource>(o); };
    const auto report = [](IUnknown* o) { return as<ILOVReport>(o); };
    const auto data = [](IUnknown* o) { return as<IReportData>(o); };
    // The rows copy both texts when they capture them, so the BSTRs outlive this function. The
    // token is the sentinel that expectRefused looks for, so a refusal that repeated its arguments
    // in the description would be noticed there.
    const CComBSTR token(testsupport::kSentinelTokenW);
    const CComBSTR cuid(u"INST1");
    return {
        {"put_Definition of a text with a null character",
         [=](IUnknown* o) {
             // The text is LOV2LOV1, a null and LOV2: 13 characters, of which a reader that stops
             // at the null sees 8. The variant borrows the BSTR, and the CComBSTR frees it after
             // the call.
             CComBSTR text = textOf(u"LOV2" + kWithNull);
             VARIANT v;
             v.vt = VT_BSTR;
             v.bstrVal = text;
             return S(o)->put_Definition(v);
         },
         E_INVALIDARG, "the definition text: the text holds a null character"},
        {"put_Definition of nothing",
         [=](IUnknown* o) { return S(o)->put_Definition(CComVariant()); }, E_INVALIDARG,
         "neither a text nor an object"},
        {"put_Definition of a null object",
         [=](IUnknown* o) { return S(o)->put_Definition(objectOf(nullptr, VT_DISPATCH)); },
         E_INVALIDARG, "the definition object is null"},
        {"put_EnterpriseToken null",
         [=](IUnknown* o) { return S(o)->put_EnterpriseToken(nullptr); }, E_POINTER,
         "the token is null"},
        {"put_EnterpriseToken with a null character",
         [=](IUnknown* o) {
             // Up to the null this is the same token that the object was filled with, so a check
             // that stops there would find nothing wrong.
             return S(o)->put_EnterpriseToken(
                 textOf(std::u16string(testsupport::kSentinelTokenW) + u'\0' + u"x"));
         },
         E_INVALIDARG, "the token: the text holds a null character"},
        {"put_Session of a text",
         [=](IUnknown* o) { return S(o)->put_Session(CComVariant(u"session")); }, E_INVALIDARG,
         "the session is not an object"},
        {"put_Session of a wrong object",
         [=](IUnknown* o) { return S(o)->put_Session(objectOf(&g_stranger)); }, E_INVALIDARG,
         "the session object does not offer"},
        {"GetValues null names",
         [=](IUnknown* o) {
             // This row is not among the shared ones because the classes differ: a null list is
             // E_POINTER here and E_UNEXPECTED in the report data source.
             CComPtr<ITOVCursor> c;
             return S(o)->GetValues(nullptr, nullptr, &c);
         },
         E_POINTER, "the field names are null"},
        {"CreateDocument null token",
         [=](IUnknown* o) { return report(o)->CreateDocument(nullptr, cuid); }, E_POINTER,
         "the token: the text is null"},
        {"CreateDocument empty token",
         [=](IUnknown* o) { return report(o)->CreateDocument(CComBSTR(u""), cuid); }, E_INVALIDARG,
         "the token: the text is empty"},
        {"CreateDocument token with a null character",
         [=](IUnknown* o) {
             // The null is the last character within the length. It counts as one inside the text:
             // the BSTR is one character longer than the token, though both look the same when
             // read up to the first null.
             return report(o)->CreateDocument(textOf(std::u16string(token.m_str) + u'\0'), cuid);
         },
         E_INVALIDARG, "the token: the text holds a null character"},
        {"CreateDocument null instance",
         [=](IUnknown* o) { return report(o)->CreateDocument(token, nullptr); }, E_POINTER,
         "the report instance: the text is null"},
        {"CreateDocument instance with a null character",
         [=](IUnknown* o) { return report(o)->CreateDocument(token, textOf(kWithNull)); },
         E_INVALIDARG, "the report instance: the text holds a null character"},
        {"GetReportData null out",
         [=](IUnknown* o) {
             // The four texts are good, so the missing out pointer alone decides the answer.
             return data(o)->GetReportData(token, cuid, CComBSTR(u"[a]"), CComBSTR(u"f"), nullptr);
         },
         E_POINTER, "GetReportData: the out pointer is null"},
        {"GetReportData null field",
         [=](IUnknown* o) {
             // Null and empty are kept apart: a null field name gives E_POINTER and, in the next
             // row, an empty one gives E_INVALIDARG, each with its own wording. CreateDocument
             // does the same for its token.
             CComPtr<ITOVRecordStore> store;
             return data(o)->GetReportData(token, cuid, CComBSTR(u"[a]"), nullptr, &store);
         },
         E_POINTER, "the field name: the text is null"},
        {"GetReportData empty field",
         [=](IUnknown* o) {
             CComPtr<ITOVRecordStore> store;
             return data(o)->GetReportData(token, cuid, CComBSTR(u"[a]"), CComBSTR(u""), &store);
         },
         E_INVALIDARG, "the field name: the text is empty"},
        {"GetReportData group path with a null character",
         [=](IUnknown* o) {
             // The token and the instance before it are good, so the description must name the
             // group path. Each of the rows with an inner null spoils one argument, which shows
             // that each argument is checked and named by itself.
             CComPtr<ITOVRecordStore> store;
             return data(o)->GetReportData(token, cuid, textOf(kWithNull), CComBSTR(u"f"), &store);
         },
         E_INVALIDARG, "the group path: the text holds a null character"},
        {"GetReportData token with a null character",
         [=](IUnknown* o) {
             CComPtr<ITOVRecordStore> store;
             return data(o)->GetReportData(textOf(std::u16string(token.m_str) + u'\0'), cuid,
                                           CComBSTR(u"[a]"), CComBSTR(u"f"), &store);
         },
         E_INVALIDARG, "the token: the text holds a null character"},
        {"GetReportData instance with a null character",
         [=](IUnknown* o) {
             CComPtr<ITOVRecordStore> store;
             return data(o)->GetReportData(token, textOf(kWithNull), CComBSTR(u"[a]"),
                                           CComBSTR(u"f"), &store);
         },
         E_INVALIDARG, "the report instance: the text holds a null character"},
    };
}

// The calls of the report data source alone, with its own codes.
std::vector<BadCall> reportCalls() {
    const auto S = [](IUnknown* o) { return as<ILOVDataSource>(o); };
    // The same mistake can have another code here than in the NX data source: an empty variant as
    // definition is E_POINTER, not E_INVALIDARG. A plain text, which the NX data source accepts as
    // its definition, is refused, because this class takes a query definition object.
    return {
        {"get_Schema null out", [=](IUnknown* o) { return S(o)->get_Schema(nullptr); }, E_POINTER,
         "get_Schema"},
        {"put_Definition of nothing",
         [=](IUnknown* o) { return S(o)->put_Definition(CComVariant()); }, E_POINTER,
         "no definition is given"},
        {"put_Definition of a text",
         [=](IUnknown* o) { return S(o)->put_Definition(CComVariant(u"LOV1")); }, E_INVALIDARG,
         "not a query definition"},
        {"GetValues null names",
         [=](IUnknown* o) {
             CComPtr<ITOVCursor> c;
             return S(o)->GetValues(nullptr, nullptr, &c);
         },
         E_UNEXPECTED, "the field names are null"},
        {"OnObjectValue wrong query definition",
         [](IUnknown* o) {
             // E_NOINTERFACE shows that the element QueryDefinition is known to this class; an
             // unknown one would give E_UNEXPECTED whatever object came with it.
             return as<IOVSAXEventHandler>(o)->OnObjectValue(u"QueryDefinition", &g_stranger);
         },
         E_NOINTERFACE, "lacks the interface of its member"},
    };
}

// What an object holds, as far as a host can see it: its XML form and its schema and
// definition objects.
struct Held {
    std::u16string xml;
    // This pointer and the next are kept for their address alone and must not be followed: heldBy
    // has released its references by the time two snapshots are compared. A setter that swapped
    // the object while refusing the call would show as a different address.
    IUnknown* schema = nullptr;
    IUnknown* definitionObject = nullptr;
    std::string definition;
    // Compares the four members in order, the two objects by address and not by content. A member
    // added to the struct takes part without a change here.
    bool operator==(const Held&) const = default;
};

// Saves the object into a fresh document and keeps the XML as text, then reads the schema and the
// definition through their getters. It goes through public interfaces only, so state that neither
// the XML nor a getter shows is not covered.
Held heldBy(ILOVDataSource* source) {
    Held held;
    CComPtr<IXMLDOMDocument> document;
    CComPtr<IXMLDOMElement> root = rltest::hostElement(document);
    EXPECT_EQ(CComQIPtr<ISPersistXml>(source)->Save(
                  root, 1, make<IXmlSerializationContext>(CLSID_OVXmlSerializationContext)),
              S_OK);
    CComBSTR text;
    document->get_xml(&text);
    held.xml.assign(text.m_str, text.Length());
    CComPtr<ILOVField> schema;
    // The result is not checked: without a schema the pointer stays null, and null is then what
    // the snapshot holds.
    source->get_Schema(&schema);
    held.schema = schema.p;
    CComVariant definition;
    EXPECT_EQ(source->get_Definition(&definition), S_OK);
    // The definition comes back as a text or as an object, depending on what the class works with.
    // The matching member is filled and the other keeps its empty or null default, so a change
    // from one kind to the other also makes two snapshots differ.
    if (definition.vt == VT_BSTR) held.definition = narrow(definition.bstrVal, true);
    if (definition.vt == VT_DISPATCH) held.definitionObject = definition.pdispVal;
    return held;
}

// The thread's error object: its description, "(none)" without one.
std::string errorDescription() {
    // GetErrorInfo takes the object off the thread, so a second call after the same failure finds
    // nothing. Callers that need the text more than once must keep the returned string.
    CComPtr<IErrorInfo> info;
    // Without an error object the call answers S_FALSE, which is a success code; the comparison
    // with S_OK catches it where a test for failure would not.
    if (GetErrorInfo(0, &info) != S_OK || !info) return "(none)";
    CComBSTR description;
    info->GetDescription(&description);
    return narrow(description.m_str);
}

class BadInput : public rltest::ReportTest {
protected:
    // The NX data source with a name, a description, a schema, a definition and a token.
    CComPtr<ILOVDataSource> filledNX() {
        // The object comes from activation by its class ID, not from a constructor, so the calls
        // of the tests go through the interfaces a host would use. Each setter must succeed, as
        // the later comparisons are only worth something if there is content to lose.
        auto s = nxtest::createDataSource(CLSID_NXLOVDataSource);
        EXPECT_EQ(s->put_Name(CComBSTR(u"Places")), S_OK);
        EXPECT_EQ(s->put_Description(CComBSTR(u"Countries and cities")), S_OK);
        EXPECT_EQ(s->put_Schema(rltest::schema()), S_OK);
        EXPECT_EQ(s->put_Definition(CComVariant(u"LOV1")), S_OK);
        EXPECT_EQ(s->put_EnterpriseToken(CComBSTR(testsupport::kSentinelTokenW)), S_OK);
        return s;
    }
    // The report data source over the places, ready to give values.
    CComPtr<ILOVDataSource> filledReport(const char16_t* server = u"geo") {
        // The server name chooses how the report behaves: with the default, values come at once;
        // with filtered, a parameter must be answered first; with vault, a logon is asked for.
        auto s = nxtest::createDataSource(CLSID_ReportLOVDataSource);
        EXPECT_EQ(s->put_Name(CComBSTR(u"Places")), S_OK);
        EXPECT_EQ(s->put_Schema(rltest::schema()), S_OK);
        // The cast selects the IDispatch constructor of CComVariant, so the variant has the type
        // VT_DISPATCH and holds a reference of its own for the length of the call.
        EXPECT_EQ(
            s->put_Definition(CComVariant(static_cast<IDispatch*>(rltest::definition(server)))),
            S_OK);
        return s;
    }

    // Each call answers its code with an error object that says what was wrong and holds no
    // secret, and leaves what the object held.
    void expectRefused(ILOVDataSource* source, const std::vector<BadCall>& calls) {
        for (const BadCall& bad : calls) {
            SCOPED_TRACE(bad.what);
            // Taken again for each row, so a change is reported at the call that made it and does
            // not spoil the rows that follow.
            const Held before = heldBy(source);
            // Clears the thread after the snapshot and right before the call. An error object left
            // by the snapshot or by the previous row could otherwise pass for the answer of this
            // one.
            SetErrorInfo(0, nullptr);
            EXPECT_EQ(bad.call(source), bad.code);
            // Read once and kept, since reading removes it, and read before the second snapshot,
            // whose own COM calls may change the thread's error object.
            const std::string description = errorDescription();
            EXPECT_NE(description.find(bad.says), std::string::npos) << description;
            EXPECT_EQ(description.find(testsupport::kSentinelToken), std::string::npos);
            EXPECT_TRUE(heldBy(source) == before);
        }
    }
};

TEST_F(BadInput, TheNXDataSourceRefusesEachAndKeepsWhatItHeld) {
    auto source = filledNX();
    std::vector<BadCall> calls = dataSourceCalls();
    // The temporary vector lives as long as the loop, so its rows can be moved out of it. The
    // shared rows run first and the class's own after them, all on the same object.
    for (BadCall& c : nxCalls()) calls.push_back(std::move(c));
    expectRefused(source, calls);
}

// Its report is built and a parameter of it answered before: the answer holds after the bad
// calls, and the values are those it filters.
TEST_F(BadInput, TheReportDataSourceRefusesEachAndStillGivesItsValues) {
    auto source = filledReport(u"filtered");
    std::vector<BadCall> calls = dataSourceCalls();
    for (BadCall& c : reportCalls()) calls.push_back(std::move(c));
    CComPtr<ITOVCursor> cursor;
    // The report asks for a parameter, so the first call gives LOV_E_MISSING_INFO. The cursor
    // stays empty, and the same variable can take the result later.
    ASSERT_EQ(source->GetValues(nullptr, rltest::names({u"Country"}), &cursor), LOV_E_MISSING_INFO);
    CComPtr<IPromptGroups> groups;
    ASSERT_EQ(source->GetMissingInfo(&groups), S_OK);
    // Answers the first prompt of the first group with JP. The groups are then given back through
    // SetMissingInfo, which is the step that makes the answer known to the source.
    mitest::promptAt(mitest::groupAt(groups, 0), 0)
        ->put_Values(mitest::valueList({mitest::discreteValue(u"JP")}));
    ASSERT_EQ(source->SetMissingInfo(groups), S_OK);
    ASSERT_EQ(source->GetValues(nullptr, rltest::names({u"Country"}), &cursor), S_OK)
        << errorDescription();
    EXPECT_EQ(rltest::walk(cursor), "Japan");
    // Empties the pointer before its address is handed out again further down; GetValues would
    // otherwise overwrite a reference that nobody releases.
    cursor.Release();
    expectRefused(source, calls);
    // This is the part a snapshot can't show. Had one of the bad calls dropped the answer, the
    // result would be LOV_E_MISSING_INFO again; had it dropped the filter, more than Japan would
    // come back.
    ASSERT_EQ(source->GetValues(nullptr, rltest::names({u"Country"}), &cursor), S_OK);
    EXPECT_EQ(rltest::walk(cursor), "Japan");
}

// Long texts are kept whole: no buffer of the module bounds them.
TEST_F(BadInput, LongTextsAreKeptWhole) {
    for (REFCLSID clsid : {CLSID_NXLOVDataSource, CLSID_ReportLOVDataSource}) {
        auto source = nxtest::createDataSource(clsid);
        EXPECT_EQ(source->put_Name(textOf(kLong)), S_OK);
        EXPECT_EQ(source->put_Description(textOf(kLong)), S_OK);
        CComBSTR name, description;
        ASSERT_EQ(source->get_Name(&name), S_OK);
        ASSERT_EQ(source->get_Description(&description), S_OK);
        // Length counts characters up to the stored length, so a text cut at some buffer size
        // would show here as a smaller number than 1,048,576.
        EXPECT_EQ(name.Length(), kLong.size());
        EXPECT_EQ(description.Length(), kLong.size());
    }
    // The text definition is tried on the NX data source alone, because the report data source
    // refuses a text as its definition.
    auto nx = nxtest::createDataSource(CLSID_NXLOVDataSource);
    EXPECT_EQ(nx->put_Definition(CComVariant(textOf(kLong))), S_OK);
    EXPECT_EQ(nx->put_EnterpriseToken(textOf(kLong)), S_OK);
    CComVariant definition;
    ASSERT_EQ(nx->get_Definition(&definition), S_OK);
    EXPECT_EQ(SysStringLen(definition.bstrVal), kLong.size());
    // Through the XML interfaces as well.
    EXPECT_EQ(as<IOVSAXEventHandler>(nx)->OnStringValue(u"Cuid", textOf(kLong + u"y")), S_OK);
    // Frees the first text before the getter writes into the variant again; an out parameter is
    // overwritten without being cleared.
    definition.Clear();
    ASSERT_EQ(nx->get_Definition(&definition), S_OK);
    // The element Cuid sets the same definition that put_Definition does. The added y makes this
    // text 1,048,577 characters long, so the check can tell it from the one put before.
    EXPECT_EQ(SysStringLen(definition.bstrVal), kLong.size() + 1);
}

// A logon answer with a null character inside its length is not taken for the text before it.
TEST_F(BadInput, ALogonAnswerWithANullCharacterDoesNotLogOn) {
    auto source = filledReport(u"vault");
    CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, rltest::names({u"Country"}), &cursor), LOV_E_MISSING_INFO);
    CComPtr<IPromptGroups> groups;
    ASSERT_EQ(source->GetMissingInfo(&groups), S_OK);
    auto group = mitest::groupAt(groups, 0);
    // The length 8 is 3 for ana, 1 for the null and 4 for evil. The answer at position 4 is the
    // fixture's password and has no null in it.
    mitest::promptAt(group, 3)->put_Values(
        mitest::valueList({mitest::discreteValue(std::u16string(u"ana\0evil", 8))}));
    mitest::promptAt(group, 4)->put_Values(
        mitest::valueList({mitest::discreteValue(rltest::kVaultPassword)}));
    // The answers are accepted here in spite of the null. The refusal comes when GetValues uses
    // them to log on.
    ASSERT_EQ(source->SetMissingInfo(groups), S_OK);
    SetErrorInfo(0, nullptr);
    // The code is the one for missing information again and not E_INVALIDARG, so to a host this is
    // a failed logon that can be answered anew. The cursor is still empty, and the description is
    // compared in full.
    EXPECT_EQ(source->GetValues(nullptr, rltest::names({u"Country"}), &cursor), LOV_E_MISSING_INFO);
    EXPECT_FALSE(cursor);
    EXPECT_EQ(errorDescription(), "The database logon failed.");
}

// A context of one node on the level Country: with the value given, or none.
CComPtr<ILOVContext> countryContext(const VARIANT* value) {
    auto context = make<ILOVContext>(CLSID_LOVContext);
    // The nodes are added through a second interface of the same context object, while the caller
    // gets the context back under its own interface.
    CComPtr<ILOVContextBuilder> builder;
    context.QueryInterface(&builder);
    auto node = make<ILOVNode>(CLSID_LOVNode);
    node->put_Name(CComBSTR(u"Country"));
    CComPtr<ITOVValues> values;
    node->get_Values(&values);
    // With a null value the node keeps its name and has an empty list of values, which is the
    // second bad case of the test below.
    if (value != nullptr) {
        auto one = make<ITOVValue>(CLSID_TOVParameterDiscreteValue);
        one->put_Value(*value);
        values->Add(one);
    }
    builder->AddNode(node);
    return context;
}

// A context value is the whole text: one with a null character inside is refused, not taken
// for the value before it; a node without value is refused too. The values come afterwards.
TEST_F(BadInput, ContextValuesAreTakenWholeOrRefused) {
    auto source = filledReport();
    CComPtr<ITOVCursor> cursor;
    // The length 12 is 5 for Japan, 1 for the null and 6 for France. Cut at the null it would be
    // Japan, which has a city to return, so a wrong reading would succeed with Tokyo instead of
    // failing.
    CComBSTR japan = textOf(std::u16string(u"Japan\0France", 12));
    VARIANT withNull;
    withNull.vt = VT_BSTR;
    withNull.bstrVal = japan;
    const struct {
        const VARIANT* value;
        const char* says;
    } cases[] = {{&withNull, "a value of the context: the text holds a null character"},
                 {nullptr, "a node of the context carries no value"}};
    for (const auto& c : cases) {
        // Both cases give the same code, so the description is what tells them apart; clearing the
        // thread first makes sure it belongs to this call.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(source->GetValues(countryContext(c.value), rltest::names({u"City"}), &cursor),
                  E_INVALIDARG);
        EXPECT_EQ(errorDescription(), std::string("Invalid argument@buildGroupPaths: ") + c.says);
        EXPECT_FALSE(cursor);
    }
    // The same source with the same level and the plain value Japan gives its city, so neither
    // refusal left anything behind that stops a good call.
    ASSERT_EQ(
        source->GetValues(rltest::context(u"Country", u"Japan"), rltest::names({u"City"}), &cursor),
        S_OK);
    EXPECT_EQ(rltest::walk(cursor), "Tokyo");
}

// A long field name is looked for like any other and not found; one with a null character
// inside is refused, not taken for the name before it. The values come afterwards.
TEST_F(BadInput, LongAndCutFieldNamesAreNotTakenForOthers) {
    auto source = filledReport();
    const struct {
        std::u16string name;
        const char* says;
    } cases[] = {{kLong, "Fail to find child"},
                 {std::u16string(u"Country\0City", 12),
                  "GetValues: a field name: the text holds a null character"}};
    // The two names fail at different points with the same code. The long one is well formed and
    // is looked up in vain; the other is refused for its null, although Country in front of it
    // would be found.
    for (const auto& c : cases) {
        CComPtr<ITOVCursor> cursor;
        CComPtr<ITOVStrings> names = make<ITOVStrings>(CLSID_TOVStrings);
        names->Add(textOf(c.name));
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(source->GetValues(nullptr, names, &cursor), E_INVALIDARG);
        EXPECT_NE(errorDescription().find(c.says), std::string::npos) << errorDescription();
        EXPECT_FALSE(cursor);
    }
    CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, rltest::names({u"Country"}), &cursor), S_OK);
    EXPECT_EQ(rltest::walk(cursor), "France;Germany;Japan");
}

// Late-bound calls meet the same checks: the refusal comes back in the exception
// information, or as a type mismatch when the argument is no object of the interface.
TEST_F(BadInput, LateBoundCallsAreRefusedAlike) {
    auto source = filledNX();
    const Held before = heldBy(source);
    CComQIPtr<IDispatch> dispatch(source);
    ASSERT_TRUE(dispatch);
    // A property put through Invoke passes the new value as a named argument, and this is the ID
    // reserved for it. That is why both parameter sets below have one argument and one named
    // argument.
    DISPID put = DISPID_PROPERTYPUT;
    CComBSTR withNull = textOf(kWithNull);
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = withNull;
    DISPPARAMS textParams{&text, &put, 1, 1};
    // Zeroed, so the three strings are null unless Invoke fills them; SysFreeString accepts null,
    // and they can be freed without a test.
    EXCEPINFO exception{};
    EXPECT_EQ(dispatch->Invoke(DISPID_LOVDS_Definition, IID_NULL, 0, DISPATCH_PROPERTYPUT,
                               &textParams, nullptr, &exception, nullptr),
              DISP_E_EXCEPTION);
    // Invoke itself only says that there was an exception. The code a direct call would have
    // returned is in scode, and the text of the error object is in the description.
    EXPECT_EQ(exception.scode, E_INVALIDARG);
    EXPECT_NE(narrow(exception.bstrDescription).find("null character"), std::string::npos);
    // The strings of an EXCEPINFO belong to the caller, so they are freed here.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    VARIANT object = objectOf(&g_stranger);
    DISPPARAMS objectParams{&object, &put, 1, 1};
    UINT badArgument = 99;
    // The object is assigned by reference, hence PROPERTYPUTREF. The argument can't be turned into
    // the interface of the property, so the answer is a type mismatch and no exception, and no
    // EXCEPINFO is needed.
    EXPECT_EQ(dispatch->Invoke(DISPID_LOVDS_Schema, IID_NULL, 0, DISPATCH_PROPERTYPUTREF,
                               &objectParams, nullptr, nullptr, &badArgument),
              DISP_E_TYPEMISMATCH);
    EXPECT_TRUE(heldBy(source) == before);
}

}  // namespace
