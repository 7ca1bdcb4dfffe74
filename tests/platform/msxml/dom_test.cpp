// The DOM documents as the system uses them: classes by ProgID, attributes, names, the text
// form, parse errors, streams and files, tree operations and lifetimes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <thread>
#include <vector>

#include "atl/atlbase.h"
#include "com/objbase.h"
#include "com/oleauto.h"
#include "msxml/msxml.h"
#include "msxml_test_server.h"
#include "sentinel.h"
#include "server_registration.h"
#include "test_support.h"
#include "test_text.h"
#include "win32/file.h"
#include "win32/module.h"

namespace {

using testsupport::widen;

std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            char buffer[16];
            std::snprintf(buffer, sizeof(buffer), "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

bool isLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Whether a library whose file name holds `part` is in the process.
bool anyLoaded(const std::string& part) {
    struct Search {
        const std::string& part;
        bool found;
    } search{part, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::string(info->dlpi_name).find(s->part) != std::string::npos)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

std::string utf8(BSTR b) {
    return utf8(std::u16string(b ? b : u"", b ? SysStringLen(b) : 0));
}

class Dom : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(msxmltest::registerDomServer(), S_OK);
        doc = newDocument(CLSID_DOMDocument40);
        ASSERT_TRUE(doc);
    }
    void TearDown() override {
        doc.Release();
        // Every document, node and list is gone: the module can be unloaded.
        EXPECT_EQ(testsupport::canUnloadNow(OVLOV_MSXML_SERVER), S_OK);
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    static CComPtr<IXMLDOMDocument2> newDocument(REFCLSID clsid) {
        CComPtr<IXMLDOMDocument2> d;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, 0x17, IID_IXMLDOMDocument2,
                                   reinterpret_cast<void**>(&d)),
                  S_OK);
        return d;
    }

    bool load(const char16_t* text, IXMLDOMDocument2* target = nullptr) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        CComBSTR b(text);
        const HRESULT hr = (target ? target : doc.p)->loadXML(b, &ok);
        EXPECT_EQ(hr, ok ? S_OK : S_FALSE);
        return ok == VARIANT_TRUE;
    }

    static std::string xml(IXMLDOMNode* node) {
        CComBSTR text;
        EXPECT_EQ(node->get_xml(&text), S_OK);
        return utf8(text.m_str);
    }
    std::string xml() { return xml(doc); }

    CComPtr<IXMLDOMElement> element(const char16_t* name) {
        CComPtr<IXMLDOMElement> e;
        EXPECT_EQ(doc->createElement(CComBSTR(name), &e), S_OK);
        return e;
    }

    CComPtr<IXMLDOMElement> root() {
        CComPtr<IXMLDOMElement> e;
        doc->get_documentElement(&e);
        return e;
    }

    static void append(IXMLDOMNode* parent, IXMLDOMNode* child) {
        CComPtr<IXMLDOMNode> out;
        ASSERT_EQ(parent->appendChild(child, &out), S_OK);
    }

    static void setAttribute(IXMLDOMElement* e, const char16_t* name, const CComVariant& value) {
        ASSERT_EQ(e->setAttribute(CComBSTR(name), value), S_OK);
    }

    CComPtr<IXMLDOMParseError> parseError() {
        CComPtr<IXMLDOMParseError> error;
        EXPECT_EQ(doc->get_parseError(&error), S_OK);
        return error;
    }

    CComPtr<IXMLDOMDocument2> doc;
};

TEST_F(Dom, EveryDocumentClassIsCreatedByItsProgId) {
    const struct {
        const OLECHAR* progId;
        const CLSID* clsid;
    } cases[] = {
        {msxml::kProgIdDOMDocument40, &CLSID_DOMDocument40},
        {msxml::kProgIdDOMDocument30, &CLSID_DOMDocument30},
        {msxml::kProgIdDOMDocument26, &CLSID_DOMDocument26},
        {msxml::kProgIdDOMDocument, &CLSID_DOMDocument},
        {msxml::kProgIdFreeThreadedDOMDocument40, &CLSID_FreeThreadedDOMDocument40},
        {msxml::kProgIdFreeThreadedDOMDocument30, &CLSID_FreeThreadedDOMDocument30},
        {msxml::kProgIdFreeThreadedDOMDocument26, &CLSID_FreeThreadedDOMDocument26},
        {msxml::kProgIdFreeThreadedDOMDocument, &CLSID_FreeThreadedDOMDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.progId));
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(c.progId, &clsid), S_OK);
        EXPECT_TRUE(IsEqualCLSID(clsid, *c.clsid));
        CComPtr<IXMLDOMDocument> d;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, 0x17, IID_IXMLDOMDocument,
                                   reinterpret_cast<void**>(&d)),
                  S_OK);
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(d->loadXML(CComBSTR(u"<a b=\"1\"/>"), &ok), S_OK);
        EXPECT_EQ(xml(d), "<a b=\"1\"/>\r\n");
    }
    // Aggregation is refused.
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument30, doc, 0x17, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CLASS_E_NOAGGREGATION);
}

TEST_F(Dom, MissingAttributeReadsAsNullAndPresentOnesAsText) {
    auto e = element(u"Field");
    CComVariant value;
    EXPECT_EQ(e->getAttribute(CComBSTR(u"id"), &value), S_FALSE);
    EXPECT_EQ(V_VT(&value), VT_NULL);

    setAttribute(e, u"id", CComVariant(42));
    setAttribute(e, u"name", CComVariant(u"a&b"));
    value.Clear();
    EXPECT_EQ(e->getAttribute(CComBSTR(u"id"), &value), S_OK);
    ASSERT_EQ(V_VT(&value), VT_BSTR);
    EXPECT_EQ(utf8(V_BSTR(&value)), "42");
    // A name differing in case is another attribute.
    value.Clear();
    EXPECT_EQ(e->getAttribute(CComBSTR(u"ID"), &value), S_FALSE);
    EXPECT_EQ(V_VT(&value), VT_NULL);
    // Invalid names are refused.
    EXPECT_EQ(e->setAttribute(CComBSTR(u"1x"), CComVariant(u"v")), E_FAIL);
    EXPECT_EQ(e->setAttribute(CComBSTR(u""), CComVariant(u"v")), E_FAIL);
}

TEST_F(Dom, AttributesKeepTheOrderInWhichTheyWereSet) {
    auto e = element(u"Field");
    setAttribute(e, u"xsi:type", CComVariant(u"LOVField"));
    setAttribute(e, u"id", CComVariant(3));
    setAttribute(e, u"content-id", CComVariant(2));
    setAttribute(e, u"version", CComVariant(u"2"));
    // A value set again stays where it was.
    setAttribute(e, u"id", CComVariant(4));
    EXPECT_EQ(xml(e), "<Field xsi:type=\"LOVField\" id=\"4\" content-id=\"2\" version=\"2\"/>");

    // Parsed attributes keep the order of the text, namespace declarations included.
    ASSERT_TRUE(load(u"<r z=\"1\" xmlns:xsi=\"urn:x\" b=\"2\" xsi:type=\"t\" a=\"3\"/>"));
    EXPECT_EQ(xml(), "<r z=\"1\" xmlns:xsi=\"urn:x\" b=\"2\" xsi:type=\"t\" a=\"3\"/>\r\n");
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    ASSERT_EQ(root()->get_attributes(&attributes), S_OK);
    LONG length = 0;
    ASSERT_EQ(attributes->get_length(&length), S_OK);
    ASSERT_EQ(length, 5);
    const char* expected[] = {"z", "xmlns:xsi", "b", "xsi:type", "a"};
    for (LONG i = 0; i < length; ++i) {
        CComPtr<IXMLDOMNode> a;
        ASSERT_EQ(attributes->get_item(i, &a), S_OK);
        CComBSTR name;
        a->get_nodeName(&name);
        EXPECT_EQ(utf8(name.m_str), expected[i]);
    }
}

TEST_F(Dom, BaseNameIsTheLocalPartOfTheName) {
    ASSERT_TRUE(
        load(u"<ov:Report xmlns:ov=\"urn:ov\" xmlns:xsi=\"urn:xsi\" xsi:type=\"T\">"
             u"<ov:Name/><Plain/></ov:Report>"));
    auto r = root();
    const struct {
        const char16_t* attribute;
        const char* baseName;
        const char* prefix;
        const char* uri;
    } cases[] = {{u"xsi:type", "type", "xsi", "urn:xsi"},
                 {u"xmlns:ov", "ov", "xmlns", "http://www.w3.org/2000/xmlns/"}};
    for (const auto& c : cases) {
        CComPtr<IXMLDOMAttribute> a;
        ASSERT_EQ(r->getAttributeNode(CComBSTR(c.attribute), &a), S_OK);
        CComBSTR baseName, prefix, uri;
        a->get_baseName(&baseName);
        a->get_prefix(&prefix);
        a->get_namespaceURI(&uri);
        EXPECT_EQ(utf8(baseName.m_str), c.baseName);
        EXPECT_EQ(utf8(prefix.m_str), c.prefix);
        EXPECT_EQ(utf8(uri.m_str), c.uri);
    }
    CComBSTR tag, baseName, uri;
    r->get_tagName(&tag);
    r->get_baseName(&baseName);
    r->get_namespaceURI(&uri);
    EXPECT_EQ(utf8(tag.m_str), "ov:Report");
    EXPECT_EQ(utf8(baseName.m_str), "Report");
    EXPECT_EQ(utf8(uri.m_str), "urn:ov");
    CComPtr<IXMLDOMNode> plain;
    r->get_lastChild(&plain);
    baseName.Empty();
    plain->get_baseName(&baseName);
    EXPECT_EQ(utf8(baseName.m_str), "Plain");
}

TEST_F(Dom, TheTextFormHasNoDeclarationUnlessOneIsWritten) {
    auto r = element(u"Root");
    setAttribute(r, u"xmlns:xsi", CComVariant(u"http://www.w3.org/2001/XMLSchema-instance"));
    CComPtr<IXMLDOMNode> out;
    ASSERT_EQ(doc->appendChild(r, &out), S_OK);
    auto empty = element(u"Empty");
    append(r, empty);
    // An element holding an empty text node, as a null string is written.
    auto nil = element(u"Name");
    setAttribute(nil, u"xsi:nil", CComVariant(u"true"));
    CComPtr<IXMLDOMText> blank;
    ASSERT_EQ(doc->createTextNode(CComBSTR(u""), &blank), S_OK);
    append(nil, blank);
    append(r, nil);
    auto text = element(u"Desc");
    CComPtr<IXMLDOMText> t;
    ASSERT_EQ(doc->createTextNode(CComBSTR(u"a<b & c>d\r\n"), &t), S_OK);
    append(text, t);
    setAttribute(text, u"q", CComVariant(u"\"x'\t\n<&>"));
    append(r, text);
    EXPECT_EQ(xml(),
              "<Root xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><Empty/><Name "
              "xsi:nil=\"true\"></Name>"
              "<Desc q=\"&quot;x'&#x9;&#xA;&lt;&amp;&gt;\">a&lt;b &amp; c&gt;d&#xD;\n"
              "</Desc></Root>\r\n");

    // What is written reads back as it was: every character of the text and the attribute.
    auto second = newDocument(CLSID_DOMDocument30);
    CComBSTR written;
    doc->get_xml(&written);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(second->loadXML(written, &ok), S_OK);
    CComPtr<IXMLDOMElement> secondRoot;
    second->get_documentElement(&secondRoot);
    CComPtr<IXMLDOMNode> desc;
    secondRoot->get_lastChild(&desc);
    CComBSTR value;
    desc->get_text(&value);
    EXPECT_EQ(utf8(value.m_str), "a<b & c>d\r\n");
    CComVariant q;
    CComQIPtr<IXMLDOMElement>(desc)->getAttribute(CComBSTR(u"q"), &q);
    EXPECT_EQ(utf8(V_BSTR(&q)), "\"x'\t\n<&>");

    // A declaration that is written is kept; the text form leaves its encoding out, as the
    // text is UTF-16.
    CComPtr<IXMLDOMProcessingInstruction> declaration;
    ASSERT_EQ(doc->createProcessingInstruction(
                  CComBSTR(u"xml"), CComBSTR(u"version=\"1.0\" encoding=\"UTF-8\""), &declaration),
              S_OK);
    CComPtr<IXMLDOMNode> first;
    doc->get_firstChild(&first);
    CComPtr<IXMLDOMNode> inserted;
    ASSERT_EQ(doc->insertBefore(declaration, CComVariant(first.p), &inserted), S_OK);
    EXPECT_EQ(xml().substr(0, 23), "<?xml version=\"1.0\"?>\r\n");
    ASSERT_TRUE(load(u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a/>"));
    EXPECT_EQ(xml(), "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<a/>\r\n");
}

TEST_F(Dom, ParseErrorsGiveLineAndReason) {
    const struct {
        const char16_t* text;
        HRESULT code;
        LONG line;
        const char* srcText;
    } cases[] = {
        {u"<a>\n<b></c></a>", XML_E_NOTWELLFORMED, 2, "<b></c></a>"},
        {u"", XML_E_MISSINGROOT, 1, ""},
        {u"<?xml version=\"1.0\"?>\n", XML_E_MISSINGROOT, 2, ""},
        {u"<a><x:b/></a>", XML_E_NOTWELLFORMED, 1, "<a><x:b/></a>"},
        {u"<a>&undeclared;</a>", XML_E_NOTWELLFORMED, 1, "<a>&undeclared;</a>"},
        {u"<a/><b/>", XML_E_NOTWELLFORMED, 1, "<a/><b/>"},
        {u"<a>\n\n  <b attr=1/></a>", XML_E_NOTWELLFORMED, 3, "  <b attr=1/></a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        EXPECT_FALSE(load(c.text));
        auto error = parseError();
        LONG code = 0, line = 0, linepos = 0;
        EXPECT_EQ(error->get_errorCode(&code), S_OK);
        EXPECT_EQ(code, c.code);
        error->get_line(&line);
        error->get_linepos(&linepos);
        EXPECT_EQ(line, c.line);
        EXPECT_GT(linepos, 0);
        CComBSTR reason, srcText;
        EXPECT_EQ(error->get_reason(&reason), S_OK);
        const std::string r = utf8(reason.m_str);
        EXPECT_GT(r.size(), 2u);
        EXPECT_EQ(r.substr(r.size() - 2), "\r\n");
        error->get_srcText(&srcText);
        EXPECT_EQ(utf8(srcText.m_str), c.srcText);
        // A failed load leaves the document empty.
        CComPtr<IXMLDOMNode> child;
        EXPECT_EQ(doc->get_firstChild(&child), S_FALSE);
    }
    // A good load clears the error.
    ASSERT_TRUE(load(u"<a/>"));
    LONG code = -1;
    EXPECT_EQ(parseError()->get_errorCode(&code), S_FALSE);
    EXPECT_EQ(code, 0);
}

TEST_F(Dom, CraftedDocumentsAreRefusedSafely) {
    testsupport::TempDir dir;
    const std::string secret = dir.str() + "/disclosed.secret";  // what an entity could read
    {
        HANDLE f = CreateFileW(widen(secret).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(f, testsupport::kSentinelPassword, sizeof testsupport::kSentinelPassword - 1,
                  &written, nullptr);
        CloseHandle(f);
    }
    std::u16string deep;
    for (int i = 0; i < 300; ++i) deep += u"<d>";
    for (int i = 0; i < 300; ++i) deep += u"</d>";
    const struct {
        std::u16string text;
        HRESULT code;
    } cases[] = {
        {u"<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + widen(secret) + u"\">]><a>&x;</a>",
         XML_E_DTDPROHIBITED},
        {u"<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
         u"<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         u"<a>&d;&d;&d;&d;&d;&d;&d;&d;</a>",
         XML_E_DTDPROHIBITED},
        {u"<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\"><a/>", XML_E_DTDPROHIBITED},
        {deep, XML_E_LIMITEXCEEDED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.text.substr(0, 60)));
        EXPECT_FALSE(load(c.text.c_str()));
        LONG code = 0;
        parseError()->get_errorCode(&code);
        EXPECT_EQ(code, c.code);
        CComBSTR reason;
        parseError()->get_reason(&reason);
        EXPECT_EQ(utf8(reason.m_str).find(testsupport::kSentinelPassword), std::string::npos);
    }
    // The limits are the document's own: depth and size.
    ASSERT_EQ(doc->setProperty(CComBSTR(msxml::kPropertyMaxElementDepth), CComVariant(400)), S_OK);
    EXPECT_TRUE(load(deep.c_str()));
    ASSERT_EQ(doc->setProperty(CComBSTR(msxml::kPropertyMaxXMLSize), CComVariant(1)), S_OK);
    EXPECT_FALSE(load((u"<a>" + std::u16string(2048, u'x') + u"</a>").c_str()));
    LONG code = 0;
    parseError()->get_errorCode(&code);
    EXPECT_EQ(code, XML_E_LIMITEXCEEDED);
    // Document type declarations cannot be allowed; addresses are not loaded.
    EXPECT_EQ(doc->setProperty(CComBSTR(msxml::kPropertyProhibitDTD), CComVariant(false)),
              E_INVALIDARG);
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(doc->load(CComVariant(u"http://127.0.0.1:9/doc.xml"), &ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    parseError()->get_errorCode(&code);
    EXPECT_EQ(code, E_ACCESSDENIED);
}

TEST_F(Dom, LoadAndSaveThroughStreamsAndFiles) {
    ASSERT_TRUE(load(u"<r a=\"\u00e9\"><c>\u20ac text</c><![CDATA[x]]]]><![CDATA[>y]]></r>"));
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(doc->save(CComVariant(static_cast<IUnknown*>(stream.p))), S_OK);

    // UTF-8 without byte-order mark, exactly the text form.
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    EXPECT_EQ(bytes,
              "<r a=\"\xC3\xA9\"><c>\xE2\x82\xAC text</c><![CDATA[x]]]]><![CDATA[>y]]></r>\r\n");

    // A load reads from the stream's position on.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    auto copy = newDocument(CLSID_FreeThreadedDOMDocument40);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(copy->load(CComVariant(static_cast<IUnknown*>(stream.p)), &ok), S_OK);
    EXPECT_EQ(xml(copy), xml());
    EXPECT_EQ(copy->load(CComVariant(static_cast<IUnknown*>(stream.p)), &ok), S_FALSE);

    // Files, and the declaration's encoding.
    testsupport::TempDir dir;
    const std::u16string path = widen(dir.str() + "/doc.xml");
    ASSERT_TRUE(load(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\u00e9</r>"));
    ASSERT_EQ(doc->save(CComVariant(path.c_str())), S_OK);
    ASSERT_EQ(copy->load(CComVariant(path.c_str()), &ok), S_OK);
    EXPECT_EQ(xml(copy), "<?xml version=\"1.0\"?>\r\n<r>\\u00E9</r>\r\n");
    CComBSTR url;
    EXPECT_EQ(copy->get_url(&url), S_OK);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    char head[2] = {};
    DWORD read = 0;
    ReadFile(f, head, 2, &read, nullptr);
    CloseHandle(f);
    EXPECT_EQ(std::string(head, 2), "\xFF\xFE");

    // Into another document.
    auto third = newDocument(CLSID_DOMDocument26);
    ASSERT_EQ(doc->save(CComVariant(static_cast<IUnknown*>(third.p))), S_OK);
    EXPECT_EQ(xml(third), xml());
    // A missing file fails the load with its error.
    EXPECT_EQ(copy->load(CComVariant(widen(dir.str() + "/none.xml").c_str()), &ok), S_FALSE);
}

TEST_F(Dom, WhiteSpaceIsKeptOnlyWhereAsked) {
    const char16_t* text = u"<r>\n  <a> x </a>\n  <b xml:space=\"preserve\">  </b>\n</r>";
    ASSERT_TRUE(load(text));
    EXPECT_EQ(xml(), "<r><a> x </a><b xml:space=\"preserve\">  </b></r>\r\n");
    ASSERT_EQ(doc->put_preserveWhiteSpace(VARIANT_TRUE), S_OK);
    ASSERT_TRUE(load(text));
    EXPECT_EQ(xml(), "<r>\n  <a> x </a>\n  <b xml:space=\"preserve\">  </b>\n</r>\r\n");
}

TEST_F(Dom, NodesOfOtherTypesAreNoElements) {
    ASSERT_TRUE(load(u"<r><!--c--><?pi data?>text<![CDATA[cd]]><e/></r>"));
    CComPtr<IXMLDOMNode> child;
    ASSERT_EQ(root()->get_firstChild(&child), S_OK);
    const DOMNodeType expected[] = {NODE_COMMENT, NODE_PROCESSING_INSTRUCTION, NODE_TEXT,
                                    NODE_CDATA_SECTION, NODE_ELEMENT};
    for (DOMNodeType type : expected) {
        ASSERT_TRUE(child);
        DOMNodeType actual = NODE_INVALID;
        child->get_nodeType(&actual);
        EXPECT_EQ(actual, type);
        IXMLDOMElement* e = nullptr;
        EXPECT_EQ(child->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&e)),
                  type == NODE_ELEMENT ? S_OK : E_NOINTERFACE);
        if (e) e->Release();
        IXMLDOMText* t = nullptr;
        EXPECT_EQ(child->QueryInterface(IID_IXMLDOMText, reinterpret_cast<void**>(&t)),
                  type == NODE_TEXT || type == NODE_CDATA_SECTION ? S_OK : E_NOINTERFACE);
        if (t) t->Release();
        CComPtr<IXMLDOMNode> next;
        child->get_nextSibling(&next);
        child = next;
    }
    EXPECT_FALSE(child);
    CComBSTR text;
    root()->get_text(&text);
    EXPECT_EQ(utf8(text.m_str), "textcd");
}

TEST_F(Dom, TreeOperationsKeepTheDocumentWellFormed) {
    ASSERT_TRUE(load(u"<r><a/><b/></r>"));
    auto r = root();
    CComPtr<IXMLDOMNode> a, b;
    r->get_firstChild(&a);
    r->get_lastChild(&b);
    CComPtr<IXMLDOMNode> out;
    // Moving a node, replacing and removing.
    ASSERT_EQ(r->insertBefore(b, CComVariant(a.p), &out), S_OK);
    EXPECT_EQ(xml(r), "<r><b/><a/></r>");
    out.Release();
    auto c = element(u"c");
    ASSERT_EQ(r->replaceChild(c, a, &out), S_OK);
    EXPECT_EQ(xml(r), "<r><b/><c/></r>");
    out.Release();
    ASSERT_EQ(r->removeChild(b, &out), S_OK);
    EXPECT_EQ(xml(r), "<r><c/></r>");
    // The removed node stays usable on its own.
    append(b, a);
    EXPECT_EQ(xml(b), "<b><a/></b>");

    // Refused: a cycle, a second document element, a node of another document, a child
    // under a text node.
    out.Release();
    EXPECT_EQ(c->appendChild(r, &out), E_FAIL);
    EXPECT_EQ(doc->appendChild(b, &out), E_FAIL);
    auto other = newDocument(CLSID_DOMDocument40);
    CComPtr<IXMLDOMElement> foreign;
    other->createElement(CComBSTR(u"f"), &foreign);
    EXPECT_EQ(r->appendChild(foreign, &out), E_INVALIDARG);
    CComPtr<IXMLDOMText> t;
    doc->createTextNode(CComBSTR(u"t"), &t);
    EXPECT_EQ(t->appendChild(element(u"d"), &out), E_FAIL);
    EXPECT_EQ(xml(), "<r><c/></r>\r\n");

    // Fragments bring their children.
    CComPtr<IXMLDOMDocumentFragment> fragment;
    ASSERT_EQ(doc->createDocumentFragment(&fragment), S_OK);
    append(fragment, element(u"x"));
    append(fragment, element(u"y"));
    ASSERT_EQ(r->appendChild(fragment, &out), S_OK);
    EXPECT_EQ(xml(r), "<r><c/><x/><y/></r>");
}

TEST_F(Dom, NodesOutliveTheDocumentReference) {
    ASSERT_TRUE(load(u"<r><a x=\"1\">t</a></r>"));
    CComPtr<IXMLDOMNode> a;
    root()->get_firstChild(&a);
    CComPtr<IXMLDOMNodeList> children;
    ASSERT_EQ(a->get_childNodes(&children), S_OK);
    doc.Release();
    // The element keeps its document alive.
    CComPtr<IXMLDOMDocument> owner;
    ASSERT_EQ(a->get_ownerDocument(&owner), S_OK);
    EXPECT_EQ(xml(owner), "<r><a x=\"1\">t</a></r>\r\n");
    LONG length = 0;
    children->get_length(&length);
    EXPECT_EQ(length, 1);
    // A detached node whose children are still referenced frees only itself.
    CComPtr<IXMLDOMNode> text;
    a->get_firstChild(&text);
    CComPtr<IXMLDOMElement> r;
    owner->get_documentElement(&r);
    CComPtr<IXMLDOMNode> removed;
    ASSERT_EQ(r->removeChild(a, &removed), S_OK);
    removed.Release();
    a.Release();
    CComPtr<IXMLDOMNode> parent;
    EXPECT_EQ(text->get_parentNode(&parent), S_OK);
    EXPECT_EQ(xml(text), "t");
}

TEST_F(Dom, FreeThreadedDocumentTakesNodesFromManyThreads) {
    auto shared = newDocument(CLSID_FreeThreadedDOMDocument40);
    ASSERT_TRUE(load(u"<r/>", shared));
    CComPtr<IXMLDOMElement> r;
    shared->get_documentElement(&r);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                CComPtr<IXMLDOMElement> e;
                shared->createElement(CComBSTR(u"e"), &e);
                e->setAttribute(CComBSTR(u"i"), CComVariant(i));
                CComPtr<IXMLDOMNode> out;
                r->appendChild(e, &out);
                CComBSTR text;
                r->get_xml(&text);
            }
        });
    }
    for (auto& t : threads) t.join();
    CComPtr<IXMLDOMNodeList> list;
    ASSERT_EQ(r->getElementsByTagName(CComBSTR(u"e"), &list), S_OK);
    LONG length = 0;
    list->get_length(&length);
    EXPECT_EQ(length, 800);
}

// Once started, the parser library stays for the process: the DOM module unloads, but the
// parser library and what it loads stay (another user in the process may be parsing), and the
// module loaded again parses at once.
TEST_F(Dom, TheParserLibraryOutlivesTheUnloadedModule) {
    ASSERT_TRUE(load(u"<a/>"));
    doc.Release();
    CoFreeUnusedLibrariesEx(0, 0);
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_FALSE(isLoaded(OVLOV_MSXML_SERVER));
    EXPECT_TRUE(anyLoaded("libxerces-c"));
    doc = newDocument(CLSID_DOMDocument40);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(load(u"<b x='1'/>"));
    EXPECT_EQ(xml(), "<b x=\"1\"/>\r\n");
}

}  // namespace
