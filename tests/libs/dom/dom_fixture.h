// The environment of the DOM tests: COM, the platform's DOM and persistence services, the
// persistable test classes under their ProgIDs, and small document helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "msxml_test_server.h"
#include "test_persistable.h"
#include "xmllib/xmlutil.h"
#include "xmlserial/xmlserial.h"

namespace xmltest {

class DomTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(msxmltest::registerDomServer(), S_OK);
        m_classes = std::make_unique<ClassRegistration>();
        ASSERT_EQ((m_classes->add<CTestField>(CLSID_TestField, u"TestField.2")), S_OK);
        ASSERT_EQ((m_classes->add<CTestSource>(CLSID_TestSource, u"TestSource.2")), S_OK);
        ASSERT_EQ((m_classes->add<CPlainThing>(CLSID_PlainThing, u"PlainThing.2")), S_OK);
        ASSERT_EQ((m_classes->add<CHalfPersistable>(CLSID_HalfPersistable, u"HalfPersistable.2")),
                  S_OK);
    }
    void TearDown() override {
        m_document.Release();
        m_classes.reset();
        CoUninitialize();
    }

    // A document whose root element declares the namespaces of the XML form.
    CComPtr<IXMLDOMElement> newRoot() {
        m_document.Release();
        _xml_util::NewXmlDocument(&m_document);
        CComPtr<IXMLDOMElement> root;
        CComBSTR tag(u"Root");
        EXPECT_EQ(m_document->createElement(tag, &root), S_OK);
        VARIANT xsi;
        CComBSTR uri(xmlserial::kXmlSchemaInstanceNamespaceUri);
        xsi.vt = VT_BSTR;
        xsi.bstrVal = uri;
        CComBSTR name(u"xmlns:xsi");
        root->setAttribute(name, xsi);
        EXPECT_EQ(m_document->putref_documentElement(root), S_OK);
        return root;
    }

    // The document element of a parsed text.
    CComPtr<IXMLDOMElement> parse(const std::u16string& text) {
        m_document.Release();
        _xml_util::NewXmlDocument(&m_document);
        CComBSTR source(text.c_str());
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(m_document->loadXML(source, &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
        CComPtr<IXMLDOMElement> root;
        m_document->get_documentElement(&root);
        return root;
    }

    // The element written out and parsed again.
    CComPtr<IXMLDOMElement> reparse(IXMLDOMElement* element) { return parse(xml(element)); }

    static std::u16string xml(IXMLDOMNode* node) {
        CComBSTR text;
        EXPECT_EQ(node->get_xml(&text), S_OK);
        return text.m_str ? std::u16string(text.m_str) : std::u16string();
    }

    // The host's persistence services, registered on first use (registering is slow).
    void registerPersistenceServices() {
        if (m_servicesRegistered) return;
        ASSERT_EQ(msxmltest::registerServer(OVLOV_XMLSERIAL_SERVER), S_OK);
        m_servicesRegistered = true;
    }

    CComPtr<IXmlSerializationContext> newContext(LONG flags = 0,
                                                 const char16_t* version = nullptr) {
        registerPersistenceServices();
        CComPtr<IXmlSerializationContext> context;
        EXPECT_EQ(
            CoCreateInstance(CLSID_OVXmlSerializationContext, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IXmlSerializationContext, reinterpret_cast<void**>(&context)),
            S_OK);
        context->SetFlags(flags);
        if (version) {
            CComBSTR v(version);
            context->SetVersion(v);
        }
        return context;
    }

    static CComBSTR attribute(IXMLDOMElement* element, const char16_t* name) {
        CComBSTR n(name);
        VARIANT v;
        VariantInit(&v);
        element->getAttribute(n, &v);
        CComBSTR result;
        if (v.vt == VT_BSTR)
            result.Attach(v.bstrVal);
        else
            VariantClear(&v);
        return result;
    }

    static CComPtr<IXMLDOMElement> child(IXMLDOMElement* parent, const char16_t* name) {
        CComPtr<IXMLDOMElement> found;
        _xml_util::FindChildElement(parent, name, &found);
        return found;
    }

    // The code of a failing call of the library.
    template <class F>
    static HRESULT failure(F&& call) {
        try {
            call();
            return S_OK;
        } catch (const _com_error& e) {
            return e.Error();
        }
    }

    CComPtr<IXMLDOMDocument> m_document;
    bool m_servicesRegistered = false;
    std::unique_ptr<ClassRegistration> m_classes;
};

}  // namespace xmltest
