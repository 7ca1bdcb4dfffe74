// The NX data source as an object: its properties, the definition it accepts and refuses,
// copying and cloning, the slots that later paths fill, and its lock (the class is
// free-threaded). The report data source's shared slots are here too.
#include <thread>

#include "nx_repository.h"
#include "ovlov/ovlov_private_i.h"
#include "sentinel.h"
#include "typelib/xmlpersist.h"

namespace {

using namespace nxtest;

class NXLOVObject : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        // The classes have to be registered before the next line can create one by its class id.
        registerModules();
        source = createDataSource(CLSID_NXLOVDataSource);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // source without checking it.
        ASSERT_TRUE(source);
    }
    void TearDown() override {
        // Left to the destructor, the object would be released only after the base class had taken
        // its own set-up down.
        source.Release();
        ComTest::TearDown();
    }

    // A missing definition is still a VT_BSTR, with a null string inside. It is shown as "(null)"
    // so that the tests can tell it from an empty text.
    std::string definitionOf(ILOVDataSource* s) {
        ATL::CComVariant definition;
        EXPECT_EQ(s->get_Definition(&definition), S_OK);
        EXPECT_EQ(definition.vt, VT_BSTR);
        return definition.vt == VT_BSTR && definition.bstrVal != nullptr
                   ? textOf(definition.bstrVal)
                   : "(null)";
    }
    std::string nameOf(ILOVDataSource* s) {
        ATL::CComBSTR name;
        EXPECT_EQ(s->get_Name(&name), S_OK);
        return name.m_str ? textOf(name) : "(null)";
    }

    // Returns null when the object cannot be created. The expectation records the failure but does
    // not stop the test.
    ATL::CComPtr<ILOVField> newNode(const char16_t* name) {
        ATL::CComPtr<ILOVField> node;
        EXPECT_EQ(CoCreateInstance(CLSID_LOVField, nullptr, CLSCTX_ALL, IID_ILOVField,
                                   reinterpret_cast<void**>(&node)),
                  S_OK);
        if (node) node->put_Name(ATL::CComBSTR(name));
        return node;
    }

    ATL::CComPtr<ILOVDataSource> source;
};

TEST_F(NXLOVObject, ANewObject) {
    EXPECT_EQ(nameOf(source), "(null)");
    ATL::CComBSTR description;
    EXPECT_EQ(source->get_Description(&description), S_OK);
    EXPECT_EQ(description.m_str, nullptr);
    EXPECT_EQ(definitionOf(source), "(null)");
    ATL::CComBSTR className;
    EXPECT_EQ(source->get_ClassName(&className), S_OK);
    EXPECT_EQ(textOf(className), "Ovlov.NXLOVDataSource");
    // These getters share one signature, so a member pointer can run through them. It is applied
    // to the raw pointer because CComPtr has no such operator. get_Definition takes a VARIANT and
    // is checked on its own.
    for (auto getter : {&ILOVDataSource::get_Name, &ILOVDataSource::get_Description,
                        &ILOVDataSource::get_ClassName})
        EXPECT_EQ((source.p->*getter)(nullptr), E_POINTER);
    EXPECT_EQ(source->get_Definition(nullptr), E_POINTER);
    EXPECT_EQ(source->put_LocaleID(1031), S_OK);
}

TEST_F(NXLOVObject, TextsAreCopiedUpToTheirFirstNull) {
    ATL::CComBSTR withNull;
    // The explicit length 5 keeps the null in the middle: a, b, null, c, d. Building the string
    // from the literal alone would stop at "ab" and test nothing. Attach makes withNull its owner.
    withNull.Attach(SysAllocStringLen(u"ab\0cd", 5));
    EXPECT_EQ(source->put_Name(withNull), S_OK);
    ATL::CComBSTR name;
    ASSERT_EQ(source->get_Name(&name), S_OK);
    // The length is checked, not just the text, because a comparison that stops at the first null
    // would not notice the tail.
    EXPECT_EQ(SysStringLen(name), 2u);
    EXPECT_EQ(source->put_Description(ATL::CComBSTR(u"Cities")), S_OK);
    ATL::CComBSTR description;
    ASSERT_EQ(source->get_Description(&description), S_OK);
    EXPECT_EQ(textOf(description), "Cities");
    // A null name is accepted and clears the one held before.
    EXPECT_EQ(source->put_Name(nullptr), S_OK);
    EXPECT_EQ(nameOf(source), "(null)");
}

// A definition that is refused leaves the one held before, its CUID and what a copy gets.
TEST_F(NXLOVObject, ARefusedDefinitionChangesNothing) {
    ASSERT_EQ(source->put_Definition(ATL::CComVariant(u"oxcuid:///LOV1")), S_OK);
    ATL::CComPtr<ILOVField> notARepositoryObject = newNode(u"x");
    // A number, an empty variant, a null variant, an object of the wrong kind, a null object
    // pointer and a boolean. The definition is read back after each one, so a refusal that had
    // already dropped the old value would be seen at once.
    std::vector<ATL::CComVariant> refused;
    refused.emplace_back(42);
    refused.emplace_back();
    ATL::CComVariant null;
    null.vt = VT_NULL;
    refused.push_back(null);
    refused.emplace_back(static_cast<IDispatch*>(notARepositoryObject.p));
    refused.emplace_back(static_cast<IUnknown*>(nullptr));
    refused.emplace_back(true);
    for (const ATL::CComVariant& v : refused) {
        EXPECT_EQ(source->put_Definition(v), E_INVALIDARG) << "type " << v.vt;
        EXPECT_EQ(definitionOf(source), "oxcuid:///LOV1");
    }
    ATL::CComPtr<ILOVDataSource> target = createDataSource(CLSID_NXLOVDataSource);
    // CopyTo is a second way to see the definition, and shows that the refused values have not
    // reached what it hands on either.
    ASSERT_EQ(source->CopyTo(target, VARIANT_TRUE), S_OK);
    EXPECT_EQ(definitionOf(target), "oxcuid:///LOV1");
}

TEST_F(NXLOVObject, CopyToCopiesNameDescriptionSchemaAndDefinition) {
    ATL::CComPtr<ILOVField> root = newNode(u"Country");
    ATL::CComPtr<ILOVField> child = newNode(u"City");
    ASSERT_EQ(root->put_Child(child), S_OK);
    ASSERT_EQ(source->put_Name(ATL::CComBSTR(u"Geo")), S_OK);
    ASSERT_EQ(source->put_Description(ATL::CComBSTR(u"Geography")), S_OK);
    ASSERT_EQ(source->put_Schema(root), S_OK);
    ASSERT_EQ(source->put_Definition(ATL::CComVariant(u"LOV1")), S_OK);

    // Deep means exactly VARIANT_TRUE, which is -1. The last case passes 1, true in C++ but not
    // VARIANT_TRUE, and gets a shallow copy that shares the schema.
    struct Case {
        VARIANT_BOOL deep;
        bool shared;
    } cases[] = {{VARIANT_TRUE, false}, {VARIANT_FALSE, true}, {1, true}};
    for (const Case& c : cases) {
        ATL::CComPtr<ILOVDataSource> target = createDataSource(CLSID_NXLOVDataSource);
        ASSERT_EQ(source->CopyTo(target, c.deep), S_OK);
        EXPECT_EQ(nameOf(target), "Geo");
        ATL::CComBSTR description;
        target->get_Description(&description);
        EXPECT_EQ(textOf(description), "Geography");
        EXPECT_EQ(definitionOf(target), "LOV1");
        ATL::CComPtr<ILOVField> copied;
        ASSERT_EQ(target->get_Schema(&copied), S_OK);
        ASSERT_TRUE(copied);
        // Identity tells the two kinds of copy apart: a shallow copy hands over the same root, a
        // deep one a new root. The description on the next line must be equal in both cases, child
        // included.
        EXPECT_EQ(copied.p == root.p, c.shared) << "deep " << c.deep;
        EXPECT_EQ(describeSchema(copied), describeSchema(root));
    }
    EXPECT_EQ(source->CopyTo(nullptr, VARIANT_TRUE), E_INVALIDARG);
}

TEST_F(NXLOVObject, CopyingWithoutSchemaOrDefinition) {
    ATL::CComPtr<ILOVField> kept = newNode(u"kept");
    ATL::CComPtr<ILOVDataSource> target = createDataSource(CLSID_NXLOVDataSource);
    ASSERT_EQ(target->put_Schema(kept), S_OK);
    ASSERT_EQ(target->put_Definition(ATL::CComVariant(u"old")), S_OK);
    // A deep copy leaves the target's schema when the source has none; the definition
    // becomes the source's CUID, which is none.
    ASSERT_EQ(source->CopyTo(target, VARIANT_TRUE), S_OK);
    ATL::CComPtr<ILOVField> schema;
    ASSERT_EQ(target->get_Schema(&schema), S_OK);
    EXPECT_EQ(schema.p, kept.p);
    EXPECT_EQ(definitionOf(target), "(null)");
    // A shallow one shares the source's schema, null included.
    ASSERT_EQ(source->CopyTo(target, VARIANT_FALSE), S_OK);
    // A fresh pointer, because schema still holds a reference and CComPtr's address operator
    // expects an empty one.
    ATL::CComPtr<ILOVField> none;
    // The target now has no schema and no CUID: asking for it tries to load and fails.
    EXPECT_EQ(target->get_Schema(&none), E_UNEXPECTED);
}

TEST_F(NXLOVObject, ACopyThatFailsKeepsWhatWasCopied) {
    // The report data source takes no NX definition (a CUID text): the copy fails there.
    ATL::CComPtr<ILOVDataSource> report = createDataSource(CLSID_ReportLOVDataSource);
    ASSERT_EQ(source->put_Name(ATL::CComBSTR(u"Geo")), S_OK);
    EXPECT_EQ(source->CopyTo(report, VARIANT_FALSE), E_INVALIDARG);
    // The name was copied before the definition failed and is not taken back, so after an error
    // the caller has a partly filled target.
    EXPECT_EQ(nameOf(report), "Geo");
}

TEST_F(NXLOVObject, CloneMakesANewObjectOfTheClass) {
    ASSERT_EQ(source->put_Name(ATL::CComBSTR(u"Geo")), S_OK);
    ATL::CComPtr<ILOVField> root = newNode(u"Country");
    ASSERT_EQ(source->put_Schema(root), S_OK);
    for (VARIANT_BOOL deep : {VARIANT_TRUE, VARIANT_FALSE}) {
        ATL::CComPtr<ILOVDataSource> clone;
        ASSERT_EQ(source->Clone(deep, &clone), S_OK);
        ASSERT_TRUE(clone);
        EXPECT_NE(clone.p, source.p);
        EXPECT_EQ(nameOf(clone), "Geo");
        ATL::CComPtr<ILOVField> schema;
        ASSERT_EQ(clone->get_Schema(&schema), S_OK);
        // The clone follows the same rule as CopyTo: a new schema tree when deep, the source's own
        // root when shallow.
        EXPECT_EQ(schema.p == root.p, deep != VARIANT_TRUE);
        // Even a shallow clone has its own name: only the schema is shared, so renaming the clone
        // leaves the source alone.
        ASSERT_EQ(clone->put_Name(ATL::CComBSTR(u"Other")), S_OK);
        EXPECT_EQ(nameOf(source), "Geo");
    }
    EXPECT_EQ(source->Clone(VARIANT_TRUE, nullptr), E_POINTER);
}

TEST_F(NXLOVObject, SlotsThatLaterPathsFillAnswerNotImplemented) {
    using Slot = HRESULT (ILOVDataSource::*)();
    for (Slot slot :
         {&ILOVDataSource::reserve1, &ILOVDataSource::reserve5, &ILOVDataSource::reserve9,
          &ILOVDataSource::reserve11, &ILOVDataSource::reserve15, &ILOVDataSource::reserve20})
        EXPECT_EQ((source.p->*slot)(), E_NOTIMPL);
    VARIANT_BOOL equal = VARIANT_TRUE;
    EXPECT_EQ(source->Equals(source, &equal), E_NOTIMPL);
    // E_POINTER and not E_NOTIMPL: unlike the slots above, this method does look at its arguments
    // and refuses null ones. GetReportData below does the same.
    EXPECT_EQ(source->GetValues(nullptr, nullptr, nullptr), E_POINTER);
    ATL::CComPtr<ILOVReport> report;
    ASSERT_EQ(source.QueryInterface(&report), S_OK);
    ATL::CComPtr<IReportData> data;
    ASSERT_EQ(source.QueryInterface(&data), S_OK);
    EXPECT_EQ(data->GetReportData(nullptr, nullptr, nullptr, nullptr, nullptr), E_POINTER);
    ATL::CComPtr<IJavaServer> javaServer;
    // Only the presence of the interface is checked here, with no call made through it.
    ASSERT_EQ(source.QueryInterface(&javaServer), S_OK);
    ATL::CComPtr<ISPersistXml> persist;
    ASSERT_EQ(source.QueryInterface(&persist), S_OK);
    EXPECT_EQ(persist->Save(nullptr, 0, nullptr), E_INVALIDARG);
}

TEST_F(NXLOVObject, LateBoundCallsReachTheSameMembers) {
    ATL::CComPtr<IDispatch> dispatch;
    ASSERT_EQ(source.QueryInterface(&dispatch), S_OK);
    ATL::CComVariant name(u"Late");
    // Automation requires the new value of a property put to be passed as a named argument with
    // this id. That is why the parameters count one argument and one named argument.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS putParams{&name, &put, 1, 1};
    ASSERT_EQ(dispatch->Invoke(DISPID_LOVDS_Name, IID_NULL, 0, DISPATCH_PROPERTYPUT, &putParams,
                               nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(nameOf(source), "Late");
    // Written in lower case on purpose: names are looked up without regard to case. The cast is
    // needed because the parameter type is not const.
    OLECHAR* names[] = {const_cast<OLECHAR*>(u"classname")};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, DISPID_LOVDS_ClassName);
}

// Hosts may call one object from several threads: the properties are read and replaced
// under the object's lock.
TEST_F(NXLOVObject, ConcurrentCallsOnOneObject) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            // Each thread has to enter COM by itself. With the multithreaded apartment the source
            // can be called directly, so the calls really overlap on its lock.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            // The copy target is private to the thread, which leaves the source as the one object
            // the threads compete for.
            ATL::CComPtr<ILOVDataSource> copy = createDataSource(CLSID_NXLOVDataSource);
            const std::u16string mine = u"text" + widen(std::to_string(t));
            for (int i = 0; i < 500; ++i) {
                // The results are not compared, since another thread may have replaced the value
                // between a put and the following get. The loop is there to make an unlocked read
                // of a string being freed show up.
                source->put_Name(ATL::CComBSTR(mine.c_str()));
                source->put_Definition(ATL::CComVariant(mine.c_str()));
                source->put_EnterpriseToken(ATL::CComBSTR((nxtest::kLogonToken + mine).c_str()));
                ATL::CComBSTR name;
                source->get_Name(&name);
                ATL::CComVariant definition;
                source->get_Definition(&definition);
                // Ten copies per thread, at i = 0, 50 and so on up to 450. Each reads several
                // properties while other threads may be replacing them.
                if (i % 50 == 0) source->CopyTo(copy, VARIANT_TRUE);
            }
            // Released by hand because the smart pointer would otherwise do it at the end of the
            // lambda, after COM has been closed for this thread.
            copy.Release();
            CoUninitialize();
        });
    }
    for (std::thread& t : threads) t.join();
    const std::string name = nameOf(source);
    // Which thread writes last is open, so the check is only that the name starts with "text":
    // anything from "text0" to "text3" will do. rfind with position 0 tests just the start.
    EXPECT_EQ(name.rfind("text", 0), 0u) << name;
}

TEST_F(NXLOVObject, TheReportDataSourceSharesTheSimpleSlots) {
    ATL::CComPtr<ILOVDataSource> report = createDataSource(CLSID_ReportLOVDataSource);
    ATL::CComBSTR className;
    ASSERT_EQ(report->get_ClassName(&className), S_OK);
    EXPECT_EQ(textOf(className), "ReportLOVDataSource");
    EXPECT_EQ(nameOf(report), "(null)");
    ASSERT_EQ(report->put_Name(ATL::CComBSTR(u"Cities")), S_OK);
    EXPECT_EQ(nameOf(report), "Cities");
    // The node is a temporary whose reference here ends with the statement, so the data source
    // needs a reference of its own to keep the schema.
    EXPECT_EQ(report->put_Schema(newNode(u"x")), S_OK);
    EXPECT_EQ(report->put_LocaleID(1031), S_OK);
    // Setting a token or a session is refused by this class, even though it takes a name, a schema
    // and a locale through the same interface.
    EXPECT_EQ(report->put_EnterpriseToken(ATL::CComBSTR(testsupport::kSentinelTokenW)), E_NOTIMPL);
    EXPECT_EQ(report->put_Session(ATL::CComVariant()), E_NOTIMPL);
    EXPECT_EQ(report->reserve3(), E_NOTIMPL);
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(report->Equals(report, &equal), E_NOTIMPL);
}

}  // namespace
