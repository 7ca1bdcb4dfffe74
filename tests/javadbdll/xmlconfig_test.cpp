/*
 * Checks how the configuration reader finds its file, parses it and looks up elements and text in
 * the result. Most tests write a small XML file into a temporary folder, load it through the
 * fixture and query the tree from a null node, which stands for the whole document. Failures are
 * told apart by two answers: load() says whether there is a document, and parseFailed() whether a
 * parser error was the reason. When the reader gets an empty path, it takes the file from the
 * environment variable or from the shared-files registry value, so the fixture keeps that variable
 * under its control.
 */
#include "xmlconfig.h"

#include "config_fixture.h"

namespace {

using namespace configtest;
using xercesc::DOMError;
using xercesc::DOMNode;

class XmlConfigReaderTest : public testing::Test {
protected:
    // With the default name each call overwrites the file of the call before, so a reader has to
    // load before the next write().
    std::filesystem::path write(const std::string& xml, const std::string& name = "OVConfig.xml") {
        const auto path = m_dir.path() / name;
        writeFile(path, xml);
        return path;
    }
    // The reader belongs to the fixture and is replaced by the next call. References and nodes
    // from an earlier call are then gone, so a test finishes with them first.
    XmlConfigReader& loaded(const std::string& xml) {
        m_reader = std::make_unique<XmlConfigReader>(wide(write(xml).string()));
        EXPECT_TRUE(m_reader->load()) << xml;
        return *m_reader;
    }
    SWCharString attribute(DOMNode* node, const char16_t* name) {
        if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE) return u"<none>";
        return SWCharString(static_cast<xercesc::DOMElement*>(node)->getAttribute(name));
    }
    const testsupport::TempDir& dir() const { return m_dir; }

private:
    testsupport::TempDir m_dir;
    std::unique_ptr<XmlConfigReader> m_reader;
    // Without a value the variable is taken out for the length of the test, so a setting of the
    // machine cannot supply a file to a reader with an empty path.
    ScopedEnv m_config{"OVConfig11", std::nullopt};
};

TEST_F(XmlConfigReaderTest, FindsTheDocumentElementItself) {
    XmlConfigReader& reader = loaded("<Javaserver-configuration/>");
    DOMNode* root = reader.findElement(nullptr, u"Javaserver-configuration");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, reader.getDocument()->getDocumentElement());
}

TEST_F(XmlConfigReaderTest, FindsNamesWithoutRegardToCaseFirstInDocumentOrder) {
    // The deep x stands earlier in the text than the shallow one, so a search that goes level by
    // level would give the wrong one. The names differ in case from those asked for.
    XmlConfigReader& reader = loaded(
        "<r><javaserver-CONFIGURATION id='j'><datadrivercommon id='d'/></javaserver-CONFIGURATION>"
        "<a><b><x id='deep'/></b></a><x id='shallow'/><y id='last'/></r>");
    DOMNode* config = reader.findElement(nullptr, u"Javaserver-configuration");
    EXPECT_EQ(attribute(config, u"id"), u"j");
    EXPECT_EQ(attribute(reader.findElement(config, u"DataDriverCommon"), u"id"), u"d");
    EXPECT_EQ(attribute(reader.findElement(nullptr, u"X"), u"id"), u"deep");
    // A search below a node stays in its subtree.
    DOMNode* a = reader.findElement(nullptr, u"a");
    // The y element follows a as a sibling, so finding it from a would mean that the search had
    // left its subtree.
    EXPECT_EQ(reader.findElement(a, u"y"), nullptr);
    EXPECT_EQ(attribute(reader.findElement(nullptr, u"y"), u"id"), u"last");
    EXPECT_EQ(reader.findElement(nullptr, u"missing"), nullptr);
}

TEST_F(XmlConfigReaderTest, GetTextTrimsTheFirstChild) {
    XmlConfigReader& reader = loaded(
        "<r><blanks>\n   a value \t\n</blanks><empty></empty><self/>"
        "<elementFirst><e>inner</e>text</elementFirst><comment><!--c-->x</comment></r>");
    struct Row {
        const char16_t* name;
        std::u16string expected;
    };
    // Only the first child counts. In elementFirst that is an element, so the text after it is not
    // read; in comment it is the comment node, whose own content "c" is returned instead of the
    // "x" behind it.
    const Row rows[] = {{u"blanks", u"a value"},
                        {u"empty", u""},
                        {u"self", u""},
                        {u"elementFirst", u""},
                        {u"comment", u"c"}};
    for (const Row& row : rows)
        EXPECT_EQ(reader.getText(reader.findElement(nullptr, row.name)), row.expected)
            << narrow(row.name);
    EXPECT_EQ(reader.getText(nullptr), u"");
}

TEST_F(XmlConfigReaderTest, WalksElementsOnly) {
    // Text, a comment and a processing instruction stand around the two elements, so each step has
    // something to skip, and the step after b has only text left.
    XmlConfigReader& reader = loaded("<r> text <!--c--><a/> <?pi x?><b/>tail</r>");
    DOMNode* root = reader.findElement(nullptr, u"r");
    DOMNode* a = reader.firstChildElement(root);
    EXPECT_EQ(reader.getNodeName(a), u"a");
    DOMNode* b = reader.nextSiblingElement(a);
    EXPECT_EQ(reader.getNodeName(b), u"b");
    EXPECT_EQ(reader.nextSiblingElement(b), nullptr);
    EXPECT_EQ(reader.firstChildElement(a), nullptr);
    EXPECT_EQ(reader.firstChildElement(nullptr), nullptr);
    EXPECT_EQ(reader.nextSiblingElement(nullptr), nullptr);
    EXPECT_EQ(reader.getNodeName(nullptr), u"");
}

TEST_F(XmlConfigReaderTest, FailsOnFilesThatAreNoGoodXml) {
    struct Row {
        const char* what;
        std::string xml;
    };
    // In the last row each entity repeats the one before ten times: a has 10 characters, b 100, c
    // 1,000, and g would reach 10,000,000 from a file of a few hundred bytes.
    const Row rows[] = {
        {"unclosed element", "<Javaserver-configuration><a></Javaserver-configuration>"},
        {"empty file", ""},
        {"not XML", "JavaDir=/opt/java\n"},
        {"two roots", "<a/><b/>"},
        {"external entity", "<!DOCTYPE r [<!ENTITY e SYSTEM 'file:///etc/hostname'>]><r>&e;</r>"},
        {"entity expansion bomb",
         "<!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
         "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
         "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>"
         "<!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>]><r>&g;</r>"},
    };
    for (const Row& row : rows) {
        XmlConfigReader reader(wide(write(row.xml).string()));
        EXPECT_FALSE(reader.load()) << row.what;
        EXPECT_TRUE(reader.parseFailed()) << row.what;
        EXPECT_EQ(reader.getDocument(), nullptr) << row.what;
        EXPECT_EQ(reader.findElement(nullptr, u"r"), nullptr) << row.what;
    }
    XmlConfigReader missing(wide((dir().path() / "missing.xml").string()));
    EXPECT_FALSE(missing.load());
    EXPECT_EQ(missing.getDocument(), nullptr);
}

TEST_F(XmlConfigReaderTest, LoadsAFileThatOnlyWarns) {
    // A repeated attribute-list declaration is a warning of the parser, not an error.
    XmlConfigReader& reader = loaded(
        "<!DOCTYPE Javaserver-configuration [<!ATTLIST Javaserver-configuration x CDATA #IMPLIED>"
        "<!ATTLIST Javaserver-configuration x CDATA #IMPLIED>]>"
        "<Javaserver-configuration><DataDriverCommon><JavaDir>/opt/j</JavaDir></DataDriverCommon>"
        "</Javaserver-configuration>");
    EXPECT_FALSE(reader.parseFailed());
    EXPECT_EQ(reader.getText(reader.findElement(nullptr, u"JavaDir")), u"/opt/j");
}

class FakeError : public DOMError {
public:
    // Severity is the one thing that varies. The location is null, so the handler has to manage
    // without a position in the file.
    explicit FakeError(ErrorSeverity severity) : m_severity(severity) {}
    ErrorSeverity getSeverity() const override { return m_severity; }
    const XMLCh* getMessage() const override { return u"fake"; }
    xercesc::DOMLocator* getLocation() const override { return nullptr; }
    void* getRelatedException() const override { return nullptr; }
    const XMLCh* getType() const override { return u"fake"; }
    void* getRelatedData() const override { return nullptr; }

private:
    ErrorSeverity m_severity;
};

TEST(SimpleErrorHandlerTest, WarningsGoOnErrorsStop) {
    struct Row {
        DOMError::ErrorSeverity severity;
        bool goesOn;
    };
    const Row rows[] = {{DOMError::DOM_SEVERITY_WARNING, true},
                        {DOMError::DOM_SEVERITY_ERROR, false},
                        {DOMError::DOM_SEVERITY_FATAL_ERROR, false}};
    for (const Row& row : rows) {
        XmlConfigReader reader(u"");
        // The handler reports back to the reader it was made with: returning false stops the
        // parser, and parseFailed() on that reader keeps the reason.
        SimpleErrorHandler handler(reader);
        EXPECT_EQ(handler.handleError(FakeError(row.severity)), row.goesOn) << row.severity;
        EXPECT_EQ(reader.parseFailed(), !row.goesOn) << row.severity;
    }
}

TEST_F(XmlConfigReaderTest, FindsTheFileThroughTheEnvironment) {
    const auto path = write("<Javaserver-configuration/>", "named.xml");
    // Overrides the fixture's own setting of the same variable for this test only.
    ScopedEnv config("OVConfig11", path.string());
    XmlConfigReader reader(u"");
    EXPECT_TRUE(reader.load());
    EXPECT_EQ(reader.path(), wide(path.string()));
}

TEST_F(XmlConfigReaderTest, FindsTheFileInTheSharedFiles) {
    // The registry value may end in a backslash or not; both give one backslash before java. The
    // path keeps its backslashes and still opens the file that was written with slashes.
    for (const std::string suffix : {"", "\\"}) {
        write("<Javaserver-configuration/>", "common/java/OVConfig.xml");
        const std::string common = (dir().path() / "common").string() + suffix;
        setRegistryString(HKEY_LOCAL_MACHINE, kSharedKey, u"CommonFiles", wide(common));
        XmlConfigReader reader(u"");
        EXPECT_TRUE(reader.load()) << common;
        EXPECT_EQ(reader.path(), wide((dir().path() / "common").string() + "\\java\\OVConfig.xml"));
    }
}

TEST_F(XmlConfigReaderTest, WithoutAPathNothingIsParsed) {
    XmlConfigReader reader(u"");
    EXPECT_FALSE(reader.load());
    // No file found is not a parse error: load() fails, but the flag stays down, unlike for a file
    // with bad XML.
    EXPECT_FALSE(reader.parseFailed());
    EXPECT_EQ(reader.path(), u"");
    EXPECT_EQ(reader.getDocument(), nullptr);

    // The key without the value does not name a file either.
    setRegistryString(HKEY_LOCAL_MACHINE, kSharedKey, u"Other", u"x");
    XmlConfigReader again(u"");
    EXPECT_FALSE(again.load());
    EXPECT_EQ(again.path(), u"");
}

// Elements nest at most 256 levels deep, as in the DOM documents: a deeper file is refused
// early, however deep it goes (100,000 levels here), as a file that is no good XML.
TEST_F(XmlConfigReaderTest, ElementsNestAtMost256LevelsDeep) {
    // The leaf counts as a level: nested(3) is two n elements around it, so nested(256) sits
    // exactly on the limit and nested(257) is the first one over it.
    auto nested = [](int depth) {
        std::string xml;
        for (int i = 1; i < depth; ++i) xml += "<n>";
        xml += "<leaf/>";
        for (int i = 1; i < depth; ++i) xml += "</n>";
        return xml;
    };
    XmlConfigReader& reader = loaded(nested(256));
    EXPECT_NE(reader.findElement(nullptr, u"leaf"), nullptr);
    // A name that is not there makes the search walk down through all 256 levels and back.
    EXPECT_EQ(reader.findElement(nullptr, u"missing"), nullptr);
    for (int depth : {257, 100000}) {
        XmlConfigReader deep(wide(write(nested(depth)).string()));
        EXPECT_FALSE(deep.load()) << depth;
        EXPECT_TRUE(deep.parseFailed()) << depth;
        EXPECT_EQ(deep.getDocument(), nullptr) << depth;
    }
    // A wide file of many shallow elements is no deeper for that.
    std::string wideFile = "<r>";
    // There are 2,002 elements but only three levels (r, n, m). A count that rose at each start
    // and did not fall at each end would pass 256 here.
    for (int i = 0; i < 1000; ++i) wideFile += "<n><m/></n>";
    EXPECT_NE(loaded(wideFile + "<leaf/></r>").findElement(nullptr, u"leaf"), nullptr);
}

}  // namespace
