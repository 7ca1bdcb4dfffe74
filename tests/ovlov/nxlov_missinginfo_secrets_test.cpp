// No answered password in any trace, log, error text or saved data source: the logon
// exchange runs with the logger writing everything, assertions on and the utility library's
// tracer on, through answers plain and encrypted, refused answers and asserting paths.
#include <cstdlib>

#include "facade_fixture.h"
#include "missinginfo_fixture.h"
#include "ovlov/logger_facade.h"
#include "sentinel.h"

namespace {

using namespace mitest;

// The test sends this one as clear text, while the next one enters the exchange only after
// encryptedPassword has scrambled it. Finding the second in an output therefore means that a
// decrypted text got there.
constexpr const char16_t* kPlain = testsupport::kSentinelPasswordW;
constexpr const char16_t* kEncrypted = testsupport::kSentinelOtherPasswordW;

// A SAX-style writer that keeps every text it is handed; it lives on the test's stack.
class TextWriter : public IXmlSaxWriter {
public:
    virtual ~TextWriter() = default;
    // Clears the out pointer before looking at the interface id, so a refused request leaves null
    // and not a stale pointer. Only the two interfaces this object really has are granted, and no
    // reference is counted because the counts below are constant.
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IXmlSaxWriter))
            return E_NOINTERFACE;
        *ppv = static_cast<IXmlSaxWriter*>(this);
        return S_OK;
    }
    // Fixed counts, and Release deletes nothing, because the object belongs to the test's stack
    // frame. A caller that kept the pointer past the end of the test would hold a dangling one.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT reserve1() override { return E_NOTIMPL; }
    HRESULT reserve2() override { return E_NOTIMPL; }
    HRESULT reserve3() override { return E_NOTIMPL; }
    HRESULT reserve4() override { return E_NOTIMPL; }
    HRESULT reserve5() override { return E_NOTIMPL; }
    HRESULT reserve6() override { return E_NOTIMPL; }
    HRESULT StartElement(LPCOLESTR name, IXmlSerializationContext*, LONG) override {
        return keep(name);
    }
    HRESULT EndElement(LPCOLESTR, IXmlSerializationContext*) override { return S_OK; }
    // Hands this same writer to the nested object, so whatever the object writes lands in the same
    // text at any depth. A null object leaves just its name and still succeeds.
    HRESULT WriteObject(LPCOLESTR name, IOVXmlSerialize* object, IXmlSerializationContext* context,
                        LONG) override {
        keep(name);
        return object != nullptr ? object->Serialize(this, context) : S_OK;
    }
    HRESULT WriteString(LPCOLESTR name, BSTR value, IXmlSerializationContext*, LONG) override {
        return keep(name, value);
    }
    // For numbers and flags only the name is kept: the passwords are searched for as text, and
    // these values carry none.
    HRESULT WriteLong(LPCOLESTR name, LONG, IXmlSerializationContext*, LONG) override {
        return keep(name);
    }
    HRESULT WriteULong(LPCOLESTR name, ULONG, IXmlSerializationContext*, LONG) override {
        return keep(name);
    }
    HRESULT WriteDouble(LPCOLESTR name, double, IXmlSerializationContext*, LONG) override {
        return keep(name);
    }
    HRESULT WriteBool(LPCOLESTR name, VARIANT_BOOL, IXmlSerializationContext*, LONG) override {
        return keep(name);
    }
    // The variant's string member is read only under VT_BSTR, since the union holds something else
    // for other types. Those are recorded by name, without their value.
    HRESULT WriteVariant(LPCOLESTR name, VARIANT value, IXmlSerializationContext*, LONG) override {
        return keep(name, value.vt == VT_BSTR ? value.bstrVal : nullptr);
    }
    // The value is recorded just as it arrives, so a password handed over in clear for the writer
    // to encrypt counts as written and fails the test.
    HRESULT WriteEncryptedString(LPCOLESTR name, BSTR value, IXmlSerializationContext*,
                                 LONG) override {
        return keep(name, value);
    }
    HRESULT WriteStringItem(LPCOLESTR name, BSTR value, LONG, IXmlSerializationContext*,
                            LONG) override {
        return keep(name, value);
    }
    // The item's index is dropped and the object is followed as in WriteObject, so passwords
    // inside collections are seen as well.
    HRESULT WriteObjectItem(LPCOLESTR name, IOVXmlSerialize* object, LONG,
                            IXmlSerializationContext* context, LONG flags) override {
        return WriteObject(name, object, context, flags);
    }

    std::string written;

private:
    // Appends one "name=value" line for each call. It reports success every time, so that
    // serialization runs to its end and no later member escapes the search.
    HRESULT keep(LPCOLESTR name, BSTR value = nullptr) {
        written += narrow(name) + "=" + text(value) + "\n";
        return S_OK;
    }
};

class NoPasswordInTraces : public HandlerTest {
protected:
    // The settings are in place before this process's facade loads the logger.
    void SetUp() override {
        // setenv copies the text, so the temporary path string may die after this call. The final
        // 1 replaces a value inherited from the environment.
        setenv("OVLOV_VEVID_TRACE", traceFile().c_str(), 1);
        setenv("OVLOV_VEVID_ASSERTS", "1", 1);
        HandlerTest::SetUp();
        ovlovtest::setCommonFiles(ovlovtest::kLoggerDir);
        ovlovtest::setString(HKEY_CURRENT_USER, logger::kSettingsKey, u"LogFile",
                             widen(logFile().string()));
        ovlovtest::setDword(HKEY_CURRENT_USER, logger::kSettingsKey, u"LoggingLevel", 50);
        ovlovtest::setDword(HKEY_CURRENT_USER, logger::kSettingsKey, u"AssertsEnabled", 1);
        LoadLogger(-1, 0);
        // Without a running logger the log would hold no entries and the search for passwords in
        // it would prove nothing, so the set-up fails here and the test body is not run.
        ASSERT_TRUE(LogIsActive());
    }
    void TearDown() override {
        HandlerTest::TearDown();
        UnloadLogger();
        // The environment belongs to the whole process, so the variables are removed again to keep
        // them from later tests.
        unsetenv("OVLOV_VEVID_TRACE");
        unsetenv("OVLOV_VEVID_ASSERTS");
    }

    // The description of the thread's error object, if any, kept for the check.
    void keepErrorText() {
        // GetErrorInfo takes the error object away from the thread and answers S_FALSE when there
        // is none. Each call therefore collects only an error set since the last one, and it has
        // to follow the step it checks before another call replaces the error.
        ATL::CComPtr<IErrorInfo> info;
        if (GetErrorInfo(0, &info) == S_OK && info) {
            ATL::CComBSTR description;
            info->GetDescription(&description);
            errorTexts += text(description) + "\n";
        }
    }

    // Both files lie in the fixture's own temporary directory. It is a member and so exists before
    // SetUp puts these paths into the settings.
    std::filesystem::path traceFile() const { return m_dir.path() / "trace.log"; }
    std::filesystem::path logFile() const { return m_dir.path() / "logger.log"; }

    // Grows over the whole test, one line per error description, and is searched once at the end.
    std::string errorTexts;

private:
    testsupport::TempDir m_dir;
};

TEST_F(NoPasswordInTraces, WhateverTheExchangeDoesWithIt) {
    MissingInfoHandler& h = handler();
    ATL::CComPtr<IPromptGroups> none;
    EXPECT_EQ(source->GetMissingInfo(&none), S_OK);  // asserts: nothing is missing
    ATL::CComPtr<ITOVConnectionInfo> c = connection(
        0, {{u"Database DLL", u"ovdb_query.dll"}, {u"Server Name", u"srv"}}, u"u", kPlain);
    ATL::CComPtr<ITOVConnectionInfo> inner = connection(0, {}, u"i", kPlain);
    ATL::CComVariant nested(static_cast<IUnknown*>(inner.p));
    // The inner connection holds the password too, so code that prints or walks the attributes of
    // the outer one meets the secret a level deeper as well.
    ASSERT_EQ(attributesOf(c)->put_Item(ATL::CComBSTR(u"Private Data"), nested), S_OK);
    ASSERT_EQ(h.addMissingLogonGroup(c), S_OK);
    ATL::CComBSTR server, driver, database, longName, shortName;
    ASSERT_EQ(h.buildLogonGroupNames(c, &server, &driver, &database, &longName, &shortName), S_OK);
    // The answers below are filed under this long name, built from the same connection, so that
    // they can be matched to the group just reported.
    const std::u16string name(longName.m_str, longName.Length());

    const std::u16string scrambled = encryptedPassword(kEncrypted);
    // One round per element: a clear password alone, both forms at once, and no password. Each
    // round answers the same group again.
    const Texts answers[] = {
        {{u"User Name", u"amy"}, {u"Password", kPlain}},
        {{u"User Name", u"amy"}, {u"EncPassword", scrambled}, {u"Password", kPlain}},
        {{u"User Name", u"amy"}},  // asserts: no password answered
    };
    for (const Texts& answer : answers) {
        EXPECT_EQ(source->SetMissingInfo(groupSet({answerGroup(name, answer)})), S_OK);
        keepErrorText();
        // A pointer of its own for each round, so that c still names the connection in the next
        // round and after the loop, whatever the call does with its argument.
        ATL::CComPtr<ITOVConnectionInfo> held = c;
        SHORT resolved = 0;
        EXPECT_EQ(h.resolveConnectionInfo(held, &resolved), S_OK);
        // Expected in the third round too, where the answer has a user name and no password.
        EXPECT_EQ(resolved, 1);
        keepErrorText();
    }
    // An answer the prompt model cannot copy is refused with its error text.
    ATL::CComPtr<IValue> foreign(new ForeignValue<IValue>);
    // The clear password is put in first and the prompt that cannot be copied second, so a secret
    // is in the set when the refusal and its error text are produced.
    ATL::CComPtr<IPromptGroup> odd = answerGroup(name, {{u"Password", kPlain}});
    ATL::CComPtr<IPrompts> prompts;
    ASSERT_EQ(odd->get_prompts(&prompts), S_OK);
    ASSERT_EQ(prompts->Add(answerPrompt(u"EncPassword", valueList({foreign}))), S_OK);
    EXPECT_TRUE(FAILED(source->SetMissingInfo(groupSet({odd}))));
    keepErrorText();
    // Reported again after its answer: asserts, and the answer is dropped.
    ASSERT_EQ(h.addMissingLogonGroup(c), S_OK);
    EXPECT_EQ(countOf(answered()), 0);

    // The data source as it saves itself.
    ATL::CComQIPtr<IOVXmlSerialize> serialize(source);
    ASSERT_TRUE(serialize);
    TextWriter writer;
    // The writer outlives this call and is searched afterwards. The data source still has its
    // connection reported as missing at this point, so that state is there when it saves itself.
    EXPECT_EQ(serialize->Serialize(&writer, nullptr), S_OK);

    const std::string log = ovlovtest::readFile(logFile());
    const std::string trace = ovlovtest::readFile(traceFile());
    // Shows that an assertion really reached the log. An empty or misplaced file would otherwise
    // pass the search below without having been tested.
    EXPECT_TRUE(ovlovtest::contains(log, "knownLogonPG == NULL")) << log;
    // Four outputs times two passwords gives eight searches. A hit prints the whole output, which
    // shows the place of the leak.
    for (const std::string* text :
         std::initializer_list<const std::string*>{&log, &trace, &errorTexts, &writer.written})
        for (const char* secret :
             {testsupport::kSentinelPassword, testsupport::kSentinelOtherPassword})
            EXPECT_FALSE(ovlovtest::contains(*text, secret)) << *text;
}

}  // namespace
