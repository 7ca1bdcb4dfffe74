#include "xmllib/saxutil.h"

#include <gtest/gtest.h>

#include "sentinel.h"
#include "test_persistable.h"
#include "xmllib/enumxmltag.h"
#include "xmllib/saxpersist.h"

namespace {

using namespace _sax_util;
using ATL::CComBSTR;
using ATL::CComPtr;
using xmltest::RecordingWriter;

using Calls = std::vector<std::string>;

_xml_util::CEnumXmlTag& flagTable() {
    static _xml_util::CEnumXmlTag table;
    if (table.Tags().empty()) {
        table.AddTag(1, u"A");
        table.AddTag(2, u"B");
        table.AddTag(4, u"C");
    }
    return table;
}

struct Members {
    SHORT shortValue = -2;
    BYTE byteValue = 200;
    BOOL boolValue = 5;
    VARIANT_BOOL vboolValue = 0;
    double doubleValue = 0.5;
    LONG flags = 5;
    CComBSTR text;
    CComBSTR secret;
    IUnknown* object = nullptr;
    std::vector<LONG> numbers;
    std::vector<CComPtr<IUnknown>> objects;
    std::vector<CComBSTR> texts;
    BSTR2BSTRMap params;
    CComBSTR pendingKey;
    BSTR2ObjectMap objectMap;
    CComBSTR pendingObjectKey;
    LONG wrongSize = 0;

    BEGIN_SAX_ELEMENT_MAP(Members)
    SAX_ELEMENT_ENTRY(u"Short", shortValue, CSAXShortSerializer)
    SAX_ELEMENT_ENTRY(u"Byte", byteValue, CSAXByteSerializer)
    SAX_ELEMENT_ENTRY(u"Bool", boolValue, CSAXBoolSerializer)
    SAX_ELEMENT_ENTRY(u"VBool", vboolValue, CSAXVBoolSerializer)
    SAX_ELEMENT_ENTRY(u"Double", doubleValue, CSAXDoubleSerializer)
    SAX_ELEMENT_ENTRY_ENUM(u"Flags", flags, CSAXBitwiseEnumSerializer, flagTable())
    SAX_ELEMENT_ENTRY(u"Text", text, CSAXAtlBSTRSerializer)
    SAX_ELEMENT_ENTRY(u"Secret", secret, CSAXAtlEncryptedBSTRSerializer)
    SAX_ELEMENT_ENTRY_IID(u"Object", object, CSAXObjectSerializer, IID_ISPersistXml)
    SAX_ELEMENT_ENTRY(u"Numbers/Number", numbers, CSAXIntegerVectorSerializer)
    SAX_ELEMENT_ENTRY_IID(u"Item", objects, CSAXAtlPtrVectorSerializer, IID_ISPersistXml)
    SAX_ELEMENT_ENTRY(u"Texts/T", texts, CSAXAtlBSTRVectorSerializer)
    SAX_ELEMENT_ENTRY_AUX(u"Params/Param/[Key,Value]", params, pendingKey,
                          CSAXAtlBSTR2BSTRMapSerializer)
    SAX_ELEMENT_ENTRY_AUX(u"Entry/[K,V]", objectMap, pendingObjectKey,
                          CSAXAtlBSTR2ObjectMapSerializer)
    END_SAX_ELEMENT_MAP()

    ~Members() {
        if (object) object->Release();
    }
};

struct Empty {
    BEGIN_SAX_ELEMENT_MAP(Empty)
    END_SAX_ELEMENT_MAP()
};

struct WrongSize {
    LONG value = 0;
    BEGIN_SAX_ELEMENT_MAP(WrongSize)
    SAX_ELEMENT_ENTRY_FULL(u"Value", value, CSAXShortSerializer, nullptr, nullptr)
    END_SAX_ELEMENT_MAP()
};

struct Padding {
    double pad[3] = {0, 0, 0};
};

struct BasePart {
    std::vector<LONG> values{1, 2};
    BEGIN_SAX_ELEMENT_MAP(BasePart)
    SAX_ELEMENT_ENTRY(u"Values/V", values, CSAXIntegerVectorSerializer)
    END_SAX_ELEMENT_MAP()
};

struct Chained : Padding, BasePart {
    SHORT own = 3;
    BEGIN_SAX_ELEMENT_MAP(Chained)
    SAX_ELEMENT_ENTRY(u"Own", own, CSAXShortSerializer)
    SAX_ELEMENT_CHAIN_BASE(BasePart)
    END_SAX_ELEMENT_MAP()
};

// The entry a path finds, by its name ("" for none).
std::u16string found(const ElementMapEntry* map, const char16_t* path) {
    LONG offset = -1;
    const ElementMapEntry* entry = FindElementEntry(map, path, &offset);
    EXPECT_EQ(offset, 0);
    return entry ? entry->pwszName : u"";
}

void* memberOf(Members& m, const ElementMapEntry& e) {
    return reinterpret_cast<unsigned char*>(&m) + e.nOffset;
}
void* auxOf(Members& m, const ElementMapEntry& e) {
    return e.nExtraOffset == -1 ? nullptr : reinterpret_cast<unsigned char*>(&m) + e.nExtraOffset;
}

HRESULT assign(Members& m, const char16_t* path, void* value, SaxValueKind kind) {
    LONG offset = 0;
    const ElementMapEntry* e = FindElementEntry(Members::GetSAXElementMap(), path, &offset);
    if (!e) return E_UNEXPECTED;
    try {
        e->pSerializer->Assign(e->pwszName, path, memberOf(m, *e), e->cbSize, auxOf(m, *e), value,
                               kind, e->pAssignParam);
        return S_OK;
    } catch (const _com_error& error) {
        return error.Error();
    }
}

SaxValueKind kindOf(Members& m, const char16_t* path) {
    LONG offset = 0;
    const ElementMapEntry* e = FindElementEntry(Members::GetSAXElementMap(), path, &offset);
    if (!e) return SaxKind_None;
    SaxValueKind kind = static_cast<SaxValueKind>(-1);
    e->pSerializer->StartElement(e->pwszName, path, 0, memberOf(m, *e), e->cbSize, auxOf(m, *e),
                                 &kind);
    return kind;
}

Calls writeAll(Members& m, RecordingWriter& writer, HRESULT* result = nullptr) {
    try {
        SerializeMembers(&m, Members::GetSAXElementMap(), 0, &writer, nullptr);
        if (result) *result = S_OK;
    } catch (const _com_error& e) {
        if (result) *result = e.Error();
    }
    return writer.calls;
}

TEST(ElementMap, FindByPath) {
    const ElementMapEntry* map = Members::GetSAXElementMap();
    const struct {
        const char16_t* path;
        const char16_t* entry;
    } cases[] = {
        {u"Text", u"Text"},
        {u"Tex", u""},
        {u"Texts", u"Texts/T"},
        {u"Texts/T", u"Texts/T"},
        {u"Texts/T/Sub", u""},
        {u"Text/Sub", u"Text"},
        {u"Params", u"Params/Param/[Key,Value]"},
        {u"Params/Param", u"Params/Param/[Key,Value]"},
        {u"Params/Param/Key", u"Params/Param/[Key,Value]"},
        {u"Params/Param/Value", u"Params/Param/[Key,Value]"},
        {u"Params/Param/Other", u""},
        {u"Entry/K", u"Entry/[K,V]"},
        {u"Entry/V", u"Entry/[K,V]"},
        {u"", u""},
        {nullptr, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(found(map, c.path), std::u16string(c.entry))
            << (c.path ? RecordingWriter::narrow(c.path) : "(null)");
    EXPECT_EQ(found(Empty::GetSAXElementMap(), u"Text"), u"");
}

TEST(ElementMap, ChainedMaps) {
    Chained object;
    const ElementMapEntry* map = Chained::GetSAXElementMap();
    LONG offset = -1;
    const ElementMapEntry* entry = FindElementEntry(map, u"Values/V", &offset);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(offset,
              static_cast<LONG>(reinterpret_cast<unsigned char*>(static_cast<BasePart*>(&object)) -
                                reinterpret_cast<unsigned char*>(&object)));
    EXPECT_NE(offset, 0);
    RecordingWriter writer;
    SerializeMembers(&object, map, 0, &writer, nullptr);
    EXPECT_EQ(writer.calls,
              (Calls{"Long Own=3", "Start Values", "Long V=1", "Long V=2", "End Values"}));
    ClearMapMembers(
        &object, map, 0,
        [](void* target, const ElementMapEntry* chained, LONG base, void*) {
            ClearMapMembers(target, chained, base, nullptr, nullptr);
        },
        nullptr);
    EXPECT_TRUE(object.values.empty());
    EXPECT_EQ(object.own, 3);
}

TEST(ElementMap, SplitNames) {
    CComBSTR container(u"kept");
    CComBSTR item;
    SplitVectorElementName(u"Name", container, item);
    EXPECT_TRUE(container == u"kept");
    EXPECT_TRUE(item == u"Name");
    SplitVectorElementName(u"Box//Thing/extra", container, item);
    EXPECT_TRUE(container == u"Box");
    EXPECT_TRUE(item == u"Thing");

    CComBSTR c, i, k, v;
    EXPECT_FALSE(SplitMapElementName(u"Lonely", c, i, k, v));
    EXPECT_TRUE(i == nullptr);
    ASSERT_TRUE(SplitMapElementName(u"Params/Param/[Key,Value]", c, i, k, v));
    EXPECT_TRUE(c == u"Params" && i == u"Param" && k == u"Key" && v == u"Value");
    CComBSTR c2, i2, k2, v2;
    ASSERT_TRUE(SplitMapElementName(u"Param/[K,V]", c2, i2, k2, v2));
    EXPECT_TRUE(c2 == nullptr && i2 == u"Param" && k2 == u"K" && v2 == u"V");
}

TEST(ElementMap, WritePassInMapOrder) {
    Members m;
    m.numbers = {7};
    m.texts.emplace_back(u"t");
    m.objects.emplace_back();
    CComPtr<xmltest::CTestField> field = xmltest::make<xmltest::CTestField>();
    m.objects.emplace_back(static_cast<ISPersistXml*>(field));
    m.params[CComBSTR(u"b")] = CComBSTR(u"2");
    m.params[CComBSTR(u"a")] = CComBSTR(u"1");
    CComPtr<xmltest::CPlainThing> plain = xmltest::make<xmltest::CPlainThing>();
    m.objectMap[CComBSTR(u"plain")] = static_cast<IDispatch*>(plain);
    m.objectMap[CComBSTR(u"field")] = static_cast<ISPersistXml*>(field);
    plain->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m.object));
    RecordingWriter writer;
    EXPECT_EQ(writeAll(m, writer),
              (Calls{"Long Short=-2", "ULong Byte=200", "Bool Bool=-1", "Bool VBool=0",
                     "Double Double=0.500000", "String Flags=A, C", "String Text=(null)",
                     "Encrypted Secret=(null)",
                     // an object without IOVXmlSerialize goes out as null
                     "Object Object=null", "Start Numbers", "Long Number=7", "End Numbers",
                     "ObjectItem Item=null -1", "ObjectItem Item=object -1", "Start Texts",
                     "StringItem T=t -1", "End Texts", "Start Params", "Start Param",
                     "String Key=a", "String Value=1", "End Param", "Start Param", "String Key=b",
                     "String Value=2", "End Param", "End Params",
                     // the entry whose object is not serializable is left out whole
                     "Start Entry", "String K=field", "Object V=object", "End Entry"}));
}

TEST(ElementMap, EmptyContainersAndEmptyMap) {
    Members m;
    RecordingWriter writer;
    const Calls calls = writeAll(m, writer);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Start Numbers"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "End Params"), calls.end());
    RecordingWriter none;
    SerializeMembers(nullptr, Empty::GetSAXElementMap(), 0, &none, nullptr);
    EXPECT_TRUE(none.calls.empty());
}

TEST(ElementMap, WriterFailureEndsThePass) {
    Members m;
    RecordingWriter writer;
    writer.failOn = "Bool Bool";
    HRESULT hr = S_OK;
    EXPECT_EQ(writeAll(m, writer, &hr), (Calls{"Long Short=-2", "ULong Byte=200"}));
    EXPECT_EQ(hr, E_ACCESSDENIED);
}

TEST(ElementMap, WrongSizeIsUnexpected) {
    WrongSize w;
    RecordingWriter writer;
    try {
        SerializeMembers(&w, WrongSize::GetSAXElementMap(), 0, &writer, nullptr);
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_UNEXPECTED);
    }
    EXPECT_TRUE(writer.calls.empty());
}

TEST(Serializers, KindsAnnounced) {
    Members m;
    EXPECT_EQ(kindOf(m, u"Short"), SaxKind_Long);
    EXPECT_EQ(kindOf(m, u"Byte"), SaxKind_ULong);
    EXPECT_EQ(kindOf(m, u"Bool"), SaxKind_Bool);
    EXPECT_EQ(kindOf(m, u"Double"), SaxKind_Double);
    EXPECT_EQ(kindOf(m, u"Flags"), SaxKind_String);
    EXPECT_EQ(kindOf(m, u"Text"), SaxKind_String);
    EXPECT_EQ(kindOf(m, u"Secret"), SaxKind_EncryptedString);
    EXPECT_EQ(kindOf(m, u"Object"), SaxKind_Object);
    EXPECT_EQ(kindOf(m, u"Numbers"), SaxKind_None);
    EXPECT_EQ(kindOf(m, u"Numbers/Number"), SaxKind_Long);
    EXPECT_EQ(kindOf(m, u"Item"), SaxKind_Object);
    EXPECT_EQ(kindOf(m, u"Params"), SaxKind_String);
    EXPECT_EQ(kindOf(m, u"Entry/K"), SaxKind_String);
    EXPECT_EQ(kindOf(m, u"Entry/V"), SaxKind_Object);
    EXPECT_EQ(kindOf(m, u"Entry"), SaxKind_None);
}

TEST(Serializers, ScalarAssign) {
    Members m;
    LONG big = 65537;
    EXPECT_EQ(assign(m, u"Short", &big, SaxKind_Long), S_OK);
    EXPECT_EQ(m.shortValue, 1);
    unsigned char yes = 1;
    EXPECT_EQ(assign(m, u"Bool", &yes, SaxKind_Bool), S_OK);
    EXPECT_EQ(m.boolValue, 1);
    EXPECT_EQ(assign(m, u"VBool", &yes, SaxKind_Bool), S_OK);
    EXPECT_EQ(m.vboolValue, VARIANT_TRUE);
    // A value of the wrong kind leaves the member alone.
    EXPECT_EQ(assign(m, u"Short", &yes, SaxKind_Bool), E_UNEXPECTED);
    EXPECT_EQ(m.shortValue, 1);
    CComBSTR text(5, u"ab\0cd");
    EXPECT_EQ(assign(m, u"Text", text.m_str, SaxKind_String), S_OK);
    EXPECT_TRUE(m.text == u"ab");
    EXPECT_EQ(assign(m, u"Text", nullptr, SaxKind_String), S_OK);
    EXPECT_TRUE(m.text == nullptr);
    EXPECT_EQ(assign(m, u"Secret", text.m_str, SaxKind_String), S_OK);
    EXPECT_TRUE(m.secret == u"ab");
    CComBSTR flags(u" A , C");
    EXPECT_EQ(assign(m, u"Flags", flags.m_str, SaxKind_String), S_OK);
    EXPECT_EQ(m.flags, 5);
}

TEST(Serializers, ObjectAssign) {
    Members m;
    CComPtr<xmltest::CTestField> field = xmltest::make<xmltest::CTestField>();
    EXPECT_EQ(assign(m, u"Object", static_cast<ISPersistXml*>(field), SaxKind_Object), S_OK);
    EXPECT_NE(m.object, nullptr);
    CComPtr<xmltest::CPlainThing> plain = xmltest::make<xmltest::CPlainThing>();
    IUnknown* held = m.object;
    EXPECT_EQ(assign(m, u"Object", static_cast<IDispatch*>(plain), SaxKind_Object), E_NOINTERFACE);
    EXPECT_EQ(m.object, held);  // refused: the member keeps its object
    EXPECT_EQ(assign(m, u"Item", static_cast<IDispatch*>(plain), SaxKind_Object), S_OK);
    ASSERT_EQ(m.objects.size(), 1u);
    EXPECT_EQ(m.objects[0], nullptr);
}

TEST(Serializers, TextMapTakesKeysThenValues) {
    Members m;
    for (const char16_t* text : {u"a", u"1", u"b", u"2", u"a", u"3"}) {
        CComBSTR t(text);
        EXPECT_EQ(assign(m, u"Params/Param/Key", t.m_str, SaxKind_String), S_OK);
    }
    ASSERT_EQ(m.params.size(), 2u);
    EXPECT_TRUE(m.params[CComBSTR(u"a")] == u"3");
    EXPECT_TRUE(m.params[CComBSTR(u"b")] == u"2");
    // Starting a key element forgets a half-read pair.
    CComBSTR lone(u"x");
    assign(m, u"Params/Param/Key", lone.m_str, SaxKind_String);
    EXPECT_EQ(kindOf(m, u"Params/Param/Key"), SaxKind_String);
    EXPECT_EQ(m.pendingKey.Length(), 0u);
}

TEST(Serializers, ObjectMapKeepsTheFirstObject) {
    Members m;
    CComPtr<xmltest::CTestField> first = xmltest::make<xmltest::CTestField>();
    CComPtr<xmltest::CTestField> second = xmltest::make<xmltest::CTestField>();
    CComBSTR key(u"k");
    EXPECT_EQ(assign(m, u"Entry/K", key.m_str, SaxKind_String), S_OK);
    EXPECT_EQ(assign(m, u"Entry/V", static_cast<ISPersistXml*>(first), SaxKind_Object), S_OK);
    EXPECT_EQ(assign(m, u"Entry/V", static_cast<ISPersistXml*>(second), SaxKind_Object), S_OK);
    ASSERT_EQ(m.objectMap.size(), 1u);
    CComPtr<IUnknown> identity;
    first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(m.objectMap.begin()->second, identity.p);
}

TEST(Serializers, SecretOutsideTheAnsiCodePageIsRefused) {
    Members m;
    m.secret = (std::u16string(testsupport::kSentinelTokenW) + u"\u4E2D").c_str();
    RecordingWriter writer;
    writer.failOn = "Object";  // stop the pass after the secret
    HRESULT hr = S_OK;
    const Calls calls = writeAll(m, writer, &hr);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION));
    for (const std::string& call : calls) EXPECT_EQ(call.find("Encrypted"), std::string::npos);
}

TEST(EnumTags, TableOperations) {
    _xml_util::CEnumXmlTag table;
    table.AddTag(1, u"A");
    table.AddTag(2, u"B");
    table.AddTag(4, u"C");
    table.AddTag(2, u"Bee");
    CComBSTR tags;
    ASSERT_EQ(table.GetFlagTags(5, &tags), S_OK);
    EXPECT_TRUE(tags == u"A, C");
    CComBSTR none;
    ASSERT_EQ(table.GetFlagTags(8, &none), S_OK);
    EXPECT_TRUE(none == nullptr);
    EXPECT_EQ(table.ParseFlags(u" A , C"), 5);
    EXPECT_EQ(table.ParseFlags(u"A, nothing"), 1);
    EXPECT_EQ(table.ParseFlags(u"X"), 0);
    EXPECT_EQ(table.GetValue(u"Bee", -1), 2);
    EXPECT_EQ(table.GetValue(u"B", -1), -1);
    EXPECT_EQ(table.GetValue(u"a", -1), -1);
    CComBSTR tag;
    ASSERT_EQ(table.GetTag(4, &tag), S_OK);
    EXPECT_TRUE(tag == u"C");
    table.m_pwszDefaultTag = u"Default";
    table.m_nDefaultValue = 9;
    CComBSTR fallback;
    ASSERT_EQ(table.GetFlagTags(8, &fallback), S_OK);
    EXPECT_TRUE(fallback == u"Default");
    EXPECT_EQ(table.ParseFlags(u"X"), 9);
    EXPECT_EQ(table.GetValue(u"X", -1), 9);
    EXPECT_EQ(table.GetTag(1, nullptr), E_POINTER);
}

TEST(Serializers, EnumConversions) {
    const CSAXEnumSerializer& plain = CSAXEnumSerializer::s_instance;
    const CSAXBitwiseEnumSerializer& bitwise = CSAXBitwiseEnumSerializer::s_instance;
    CComBSTR text;
    bitwise.ToText(&flagTable(), 5, &text);
    EXPECT_TRUE(text == u"A, C");
    CComBSTR single;
    plain.ToText(&flagTable(), 4, &single);
    EXPECT_TRUE(single == u"C");
    EXPECT_EQ(plain.FromText(&flagTable(), u"B", 0), 2);
    EXPECT_EQ(plain.FromText(&flagTable(), nullptr, 7), 7);
    EXPECT_EQ(bitwise.FromText(&flagTable(), nullptr, 7), 7);
    EXPECT_EQ(bitwise.FromText(&flagTable(), u"X", 7), 0);
}

TEST(Helpers, ProgIDFormAndTypeNames) {
    for (const char16_t* good : {u"TestField", u"TestField.2", u"A.B.C", u"A_b1.2"})
        EXPECT_TRUE(IsProgIDForm(good)) << RecordingWriter::narrow(good);
    for (const char16_t* bad :
         {u"", u"2Field", u".Field", u"Field.", u"Fi..eld", u"Fi eld", u"Fi\\eld", u"Field;x",
          u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"})
        EXPECT_FALSE(IsProgIDForm(bad)) << RecordingWriter::narrow(bad);
    EXPECT_TRUE(IsEmptyString(nullptr));
    EXPECT_TRUE(IsEmptyString(u""));
    EXPECT_FALSE(IsEmptyString(u"x"));
}

}  // namespace
