// The XML form of the module's NX data source, through its own persistence interfaces.
#include <gtest/gtest.h>

#include "dom_fixture.h"
#include "ovlov/ovlov_private_i.h"
#include "sentinel.h"
#include "typelib/ovlovlib.h"

namespace {

// The suite's token as the NX data source keeps it (with "SERVER" appended).
const std::u16string kServerToken = std::u16string(testsupport::kSentinelTokenW) + u"SERVER";

using namespace _xml_util;
using namespace xmltest;

using Calls = std::vector<std::string>;

// Each test gets a fresh DomTest setup with the data source's module registered. The static
// helpers build a source, fill it through its parser interface and dump its members for
// comparison.
class NXLOVPersistence : public DomTest {
protected:
    // The base setup runs before the registration. A fatal assertion here makes gtest skip the
    // test body, so no test goes on to create the class without a registered module.
    void SetUp() override {
        DomTest::SetUp();
        ASSERT_EQ(msxmltest::registerServer(OVLOV_MODULE_PATH), S_OK);
    }
    void TearDown() override { DomTest::TearDown(); }

    static CComPtr<IUnknown> newSource() {
        // The helper returns a value, so it can use EXPECT but not ASSERT. A failed creation is
        // recorded and a null pointer goes back to the caller.
        CComPtr<IUnknown> source;
        EXPECT_EQ(CoCreateInstance(CLSID_NXLOVDataSource, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IUnknown, reinterpret_cast<void**>(&source)),
                  S_OK);
        return source;
    }

    // What the source writes into a SAX-style writer: every member, the token in clear.
    static Calls members(IUnknown* source) {
        CComPtr<IOVXmlSerialize> serialize;
        EXPECT_EQ(source->QueryInterface(IID_IOVXmlSerialize, reinterpret_cast<void**>(&serialize)),
                  S_OK);
        // The calls are kept in the order they were made, so comparing two results checks the
        // order of the members as well as their names and values.
        RecordingWriter writer;
        EXPECT_EQ(serialize->Serialize(&writer, nullptr), S_OK);
        return writer.calls;
    }

    // A source whose members the host's parser has set.
    static CComPtr<IUnknown> filledSource() {
        CComPtr<IUnknown> source = newSource();
        CComPtr<IOVSAXEventHandler> handler;
        EXPECT_EQ(
            source->QueryInterface(IID_IOVSAXEventHandler, reinterpret_cast<void**>(&handler)),
            S_OK);
        SaxValueKind kind;
        // The empty path comes before any member. The members that follow are addressed by their
        // own names, with no root name in front.
        EXPECT_EQ(handler->StartElement(u"", 0, &kind), S_OK);
        // The ampersand in the description has to be escaped on saving and restored on loading.
        // Field and GroupFields are left unset on purpose, and the save test relies on that.
        const struct {
            const char16_t* path;
            const char16_t* value;
        } values[] = {{u"Name", u"Cities"},
                      {u"Desc", u"All cities & towns"},
                      {u"Cuid", u"AbCdEf0123"},
                      {u"EnterpriseToken", kServerToken.c_str()},
                      {u"RptInstanceCUID", u"Inst-77"}};
        for (const auto& v : values) {
            CComBSTR text(v.value);
            EXPECT_EQ(handler->OnStringValue(v.path, text), S_OK);
        }
        return source;
    }
};

TEST_F(NXLOVPersistence, KindsAndInterfaces) {
    CComPtr<IUnknown> source = newSource();
    CComPtr<IOVSAXEventHandler> handler;
    ASSERT_EQ(source->QueryInterface(IID_IOVSAXEventHandler, reinterpret_cast<void**>(&handler)),
              S_OK);
    SaxValueKind kind;
    // The handler announces the kind of value it wants for each path: the token as an encrypted
    // string, Field as an object.
    EXPECT_EQ(handler->StartElement(u"EnterpriseToken", 0, &kind), S_OK);
    EXPECT_EQ(kind, SaxKind_EncryptedString);
    EXPECT_EQ(handler->StartElement(u"Field", 0, &kind), S_OK);
    EXPECT_EQ(kind, SaxKind_Object);
    // Name takes a string, so a number for it is refused instead of being converted.
    EXPECT_EQ(handler->OnLongValue(u"Name", 5), E_UNEXPECTED);

    CComPtr<ISPersistXml> persist;
    ASSERT_EQ(source->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&persist)), S_OK);
    CComBSTR type;
    ASSERT_EQ(persist->GetTypeName(&type), S_OK);
    EXPECT_TRUE(type == u"NXLOVDataSource");
    ULONG count = 0;
    IID* ids = nullptr;
    ASSERT_EQ(persist->GetSupportedInterfaces(&count, &ids), S_OK);
    // The position of each interface counts here, since the loop compares index by index.
    const IID* expected[] = {&IID_ILOVDataSource,     &IID_IDispatch,       &IID_ISupportErrorInfo,
                             &IID_IOVSAXEventHandler, &IID_IOVXmlSerialize, &IID_ISPersistXml,
                             &IID_ILOVReport,         &IID_IReportData,     &IID_IJavaServer};
    // This has to be fatal: the loop uses the returned count to index the expected array and would
    // run past its nine entries if the count were larger.
    ASSERT_EQ(count, std::size(expected));
    for (ULONG i = 0; i < count; ++i) EXPECT_EQ(ids[i], *expected[i]) << i;
    CoTaskMemFree(ids);
    EXPECT_EQ(persist->Load(nullptr, nullptr), E_POINTER);
}

TEST_F(NXLOVPersistence, SavedTextLoadsBackWhole) {
    CComPtr<IUnknown> source = filledSource();
    CComPtr<ISPersistXml> persist;
    source->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&persist));
    CComBSTR text;
    SaveObjectToString(persist, newContext(), &text);
    const std::u16string xmlText(text.m_str);
    // The stored token is this text plus a suffix, so searching for the prefix also rules out the
    // longer form.
    EXPECT_EQ(xmlText.find(testsupport::kSentinelTokenW), std::u16string::npos);
    const std::u16string order[] = {u"version=\"2\"",
                                    u"<Name>",
                                    u"<Desc>",
                                    u"<Field/>",
                                    u"<GroupFields/>",
                                    u"<Cuid>",
                                    u"<EnterpriseToken EncrAlgo=",
                                    u"<RptInstanceCUID>"};
    // Each search starts where the previous part was found, so a part that occurs only earlier in
    // the text gives npos. Field and GroupFields show up as empty elements because the source
    // never received objects for them.
    std::size_t at = 0;
    for (const std::u16string& part : order) {
        const std::size_t next = xmlText.find(part, at);
        ASSERT_NE(next, std::u16string::npos) << RecordingWriter::narrow(part.c_str());
        at = next;
    }

    CComPtr<IUnknown> loaded = newSource();
    CComPtr<ISPersistXml> target;
    loaded->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&target));
    LoadObjectFromString(target, newContext(), text);
    // The dump holds the token in clear, so equality also shows that the encrypted text was turned
    // back into the original token.
    EXPECT_EQ(members(loaded), members(source));
}

TEST_F(NXLOVPersistence, SaxWrittenFormLoadsThroughTheDom) {
    registerPersistenceServices();
    CComPtr<IUnknown> source = filledSource();
    CComPtr<IOVXmlSerializer> serializer;
    ASSERT_EQ(CoCreateInstance(CLSID_OVXmlSerializer, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IOVXmlSerializer, reinterpret_cast<void**>(&serializer)),
              S_OK);
    CComPtr<IOVXmlSerialize> serialize;
    source->QueryInterface(IID_IOVXmlSerialize, reinterpret_cast<void**>(&serialize));
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(serializer->Serialize(serialize, stream, 0), S_OK);
    // Writing leaves the stream position behind the last byte. Without going back to the start,
    // the load would find nothing to read.
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);

    CComPtr<IUnknown> loaded = newSource();
    CComPtr<ISPersistXml> target;
    loaded->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&target));
    LoadObjectFromStream(target, newContext(), stream);
    EXPECT_EQ(members(loaded), members(source));
}

TEST_F(NXLOVPersistence, TokenWrittenInClearStillLoads) {
    CComPtr<IUnknown> loaded = newSource();
    CComPtr<ISPersistXml> target;
    loaded->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&target));
    // The token element carries no EncrAlgo attribute, which marks it as plain text for the
    // loader.
    CComBSTR text((u"<NXLOVDataSource><Name>n</Name><EnterpriseToken>" + kServerToken +
                   u"</EnterpriseToken></NXLOVDataSource>")
                      .c_str());
    LoadObjectFromString(target, nullptr, text);
    const Calls calls = members(loaded);
    // The member is still handed to the writer as an encrypted string, although it was loaded from
    // clear text. The recorded line holds the name and the full token including its suffix.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "Encrypted EnterpriseToken=" + win32::toUtf8(kServerToken)),
              calls.end());
}

}  // namespace
