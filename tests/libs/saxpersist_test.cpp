#include "xmllib/saxpersist.h"

#include <gtest/gtest.h>

#include "sentinel.h"
#include "test_persistable.h"

namespace {

using ATL::CComBSTR;
using ATL::CComPtr;
using xmltest::CTestField;
using xmltest::CTestSource;
using xmltest::RecordingWriter;

using Calls = std::vector<std::string>;

CComPtr<IOVSAXEventHandler> handlerOf(IUnknown* object) {
    CComPtr<IOVSAXEventHandler> handler;
    EXPECT_EQ(object->QueryInterface(IID_IOVSAXEventHandler, reinterpret_cast<void**>(&handler)),
              S_OK);
    return handler;
}

TEST(SaxPersistence, StartElementKinds) {
    CComPtr<CTestSource> source = xmltest::make<CTestSource>();
    CComPtr<IOVSAXEventHandler> handler = handlerOf(static_cast<ISPersistXml*>(source));
    const struct {
        const char16_t* path;
        HRESULT hr;
        SaxValueKind kind;
    } cases[] = {
        {u"", S_OK, SaxKind_Object},           {nullptr, S_OK, SaxKind_Object},
        {u"Name", S_OK, SaxKind_String},       {u"Field", S_OK, SaxKind_Object},
        {u"Field/Name", S_OK, SaxKind_Object}, {u"EnterpriseToken", S_OK, SaxKind_EncryptedString},
        {u"Unknown", S_FALSE, SaxKind_None},
    };
    for (const auto& c : cases) {
        SaxValueKind kind = static_cast<SaxValueKind>(-1);
        EXPECT_EQ(handler->StartElement(c.path, 0, &kind), c.hr);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(handler->EndElement(c.path), c.hr);
    }
    EXPECT_EQ(handler->StartElement(u"Name", 0, nullptr), E_POINTER);
    EXPECT_EQ(handler->reserve1(0), E_NOTIMPL);
}

TEST(SaxPersistence, ValueEvents) {
    CComPtr<CTestSource> source = xmltest::make<CTestSource>();
    CComPtr<IOVSAXEventHandler> handler = handlerOf(static_cast<ISPersistXml*>(source));
    CComBSTR token(testsupport::kSentinelTokenW);
    EXPECT_EQ(handler->OnStringValue(u"EnterpriseToken", token), S_OK);
    EXPECT_TRUE(source->EnterpriseToken == testsupport::kSentinelTokenW);
    CComBSTR name(u"Cities");
    EXPECT_EQ(handler->OnStringValue(u"Name", name), S_OK);
    EXPECT_EQ(handler->OnLongValue(u"Name", 5), E_UNEXPECTED);
    EXPECT_TRUE(source->Name == u"Cities");
    EXPECT_EQ(handler->OnStringValue(u"Nowhere", name), E_UNEXPECTED);
    EXPECT_EQ(handler->OnStringValue(u"", name), E_UNEXPECTED);

    CComPtr<CTestField> field = xmltest::make<CTestField>();
    EXPECT_EQ(handler->OnObjectValue(u"Field", static_cast<ISPersistXml*>(field)), S_OK);
    EXPECT_NE(source->Field, nullptr);
    CComPtr<xmltest::CPlainThing> plain = xmltest::make<xmltest::CPlainThing>();
    // An object without the member's interface is refused; the member keeps what it held.
    IUnknown* held = source->Field;
    EXPECT_EQ(handler->OnObjectValue(u"Field", static_cast<IDispatch*>(plain)), E_NOINTERFACE);
    EXPECT_EQ(source->Field, held);

    // The own element's start clears nothing that text and object members hold.
    SaxValueKind kind;
    EXPECT_EQ(handler->StartElement(u"", 0, &kind), S_OK);
    EXPECT_TRUE(source->Name == u"Cities");
}

TEST(SaxPersistence, SerializeWritesTheMapInOrder) {
    CComPtr<CTestSource> source = xmltest::make<CTestSource>();
    source->Name = u"n";
    source->Desc = u"d";
    source->Field = xmltest::make<CTestField>();
    source->EnterpriseToken = testsupport::kSentinelTokenW;
    CComPtr<IOVXmlSerialize> serialize;
    ASSERT_EQ(source->QueryInterface(IID_IOVXmlSerialize, reinterpret_cast<void**>(&serialize)),
              S_OK);
    EXPECT_EQ(serialize->Serialize(nullptr, nullptr), E_INVALIDARG);
    RecordingWriter writer;
    ASSERT_EQ(serialize->Serialize(&writer, nullptr), S_OK);
    EXPECT_EQ(writer.calls,
              (Calls{"String Name=n", "String Desc=d", "Object Field=object",
                     "Object GroupFields=null", "String Cuid=(null)",
                     std::string("Encrypted EnterpriseToken=") + testsupport::kSentinelToken,
                     "String RptInstanceCUID=(null)"}));

    RecordingWriter failing;
    failing.failOn = "String Desc";
    failing.failure = E_FAIL;
    EXPECT_EQ(serialize->Serialize(&failing, nullptr), E_FAIL);
    EXPECT_EQ(failing.calls, (Calls{"String Name=n"}));

    // A token that the scrambled form cannot carry is never handed to the writer.
    source->EnterpriseToken =
        (std::u16string(testsupport::kSentinelTokenW) + u"\u0411\u0443\u043A").c_str();
    RecordingWriter refusing;
    EXPECT_EQ(serialize->Serialize(&refusing, nullptr),
              HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(refusing.calls.size(), 5u);
    CComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    CComBSTR description;
    info->GetDescription(&description);
    EXPECT_EQ(std::u16string(description.m_str).find(u"\u0411"), std::u16string::npos);
    EXPECT_EQ(std::u16string(description.m_str).find(testsupport::kSentinelTokenW),
              std::u16string::npos);
}

TEST(SaxPersistence, TypeVersionAndInterfaces) {
    CComPtr<CTestSource> source = xmltest::make<CTestSource>();
    CComPtr<IOVXmlSerialize> serialize;
    source->QueryInterface(IID_IOVXmlSerialize, reinterpret_cast<void**>(&serialize));
    CComBSTR type;
    ASSERT_EQ(serialize->GetTypeName(&type), S_OK);
    EXPECT_TRUE(type == u"TestSource");
    CComBSTR version;
    ASSERT_EQ(serialize->GetVersion(&version), S_OK);
    EXPECT_TRUE(version == u"2");
    EXPECT_EQ(serialize->GetVersion(nullptr), E_POINTER);
    EXPECT_EQ(serialize->reserve1(0), S_OK);

    CComPtr<ISPersistXml> persist;
    source->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&persist));
    ULONG count = 0;
    IID* ids = nullptr;
    ASSERT_EQ(persist->GetSupportedInterfaces(&count, &ids), S_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(ids[0], IID_IOVSAXEventHandler);
    EXPECT_EQ(ids[1], IID_IOVXmlSerialize);
    EXPECT_EQ(ids[2], IID_ISPersistXml);
    CoTaskMemFree(ids);
    EXPECT_EQ(persist->GetSupportedInterfaces(nullptr, &ids), E_POINTER);
    EXPECT_EQ(persist->reserve1(nullptr), S_OK);
    LONG one = 0;
    EXPECT_EQ(persist->reserve1(&one), S_OK);
    EXPECT_EQ(one, 1);
}

TEST(SaxPersistence, SaveAndLoadRefuseMissingAndNonDomElements) {
    CComPtr<CTestSource> source = xmltest::make<CTestSource>();
    source->Name = u"kept";
    CComPtr<ISPersistXml> persist;
    source->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&persist));
    CComPtr<CTestField> notAnElement = xmltest::make<CTestField>();
    IUnknown* other = static_cast<ISPersistXml*>(notAnElement);
    EXPECT_EQ(persist->Load(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(persist->Load(other, nullptr), E_INVALIDARG);
    EXPECT_EQ(persist->Save(nullptr, 1, nullptr), E_INVALIDARG);
    EXPECT_EQ(persist->Save(other, 1, nullptr), E_INVALIDARG);
    EXPECT_TRUE(source->Name == u"kept");
}

}  // namespace
