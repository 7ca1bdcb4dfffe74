#include "serializer.h"

#include "context.h"
#include "errors.h"
#include "reader.h"
#include "registration.h"
#include "values.h"
#include "writer.h"
#include "xml_text.h"

namespace xmlserial {

namespace {

constexpr const char16_t* kSource = u"OVXml.Serializer";
constexpr LONG kKnownOptions = XmlSerialization_OmitNulls | XmlSerialization_ContentReferences |
                               XmlSerialization_VersionOnChange;

HRESULT newContext(LONG flags, IXmlObjectCreator* creator,
                   CComPtr<IXmlSerializationContext>& context) {
    CComObject<CXmlSerializationContext>* object = nullptr;
    HRESULT hr = CComObject<CXmlSerializationContext>::CreateInstance(&object);
    if (FAILED(hr)) return hr;
    context = object;
    context->SetFlags(flags);
    return context->SetObjectCreator(creator);
}

HRESULT writeAll(IStream* stream, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1u << 30);
        ULONG written = 0;
        const HRESULT hr = stream->Write(bytes.data() + done, static_cast<ULONG>(chunk), &written);
        if (FAILED(hr)) return hr;
        if (written == 0) return STG_E_MEDIUMFULL;
        done += written;
    }
    return S_OK;
}

// A new document: version 4.0, else 3.0, else 2.6, as the system makes them.
HRESULT newDocument(CComPtr<IXMLDOMDocument>& document) {
    HRESULT hr = E_FAIL;
    for (const CLSID* clsid : {&CLSID_DOMDocument40, &CLSID_DOMDocument30, &CLSID_DOMDocument26}) {
        hr = CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                              reinterpret_cast<void**>(&document));
        if (SUCCEEDED(hr)) return hr;
    }
    return hr;
}

HRESULT parseFailure(IXMLDOMDocument* document) {
    CComPtr<IXMLDOMParseError> error;
    LONG code = 0;
    if (FAILED(document->get_parseError(&error)) || !error || FAILED(error->get_errorCode(&code)) ||
        code == 0)
        return reportError(E_FAIL, kSource, u"The stream holds no readable XML.");
    LONG line = 0;
    LONG position = 0;
    CComBSTR reason;
    error->get_line(&line);
    error->get_linepos(&position);
    error->get_reason(&reason);
    std::u16string text = u"The stream holds no readable XML (" + std::u16string(longText(line)) +
                          u", " + longText(position) + u"): " +
                          std::u16string(msxml::detail::bstrView(reason));
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
    return reportError(static_cast<HRESULT>(code), kSource, text);
}

}  // namespace

HRESULT CXmlSerializer::UpdateRegistry(BOOL bRegister) {
    return updateClassRegistry(CLSID_OVXmlSerializer, kProgIdSerializer, u"XML Serializer",
                               bRegister);
}

HRESULT CXmlSerializer::SetObjectCreator(IXmlObjectCreator* creator) {
    ObjectLock lock(this);
    m_creator = creator;
    return S_OK;
}

HRESULT CXmlSerializer::Serialize(IOVXmlSerialize* object, IStream* stream, LONG options) {
    if (object == nullptr || stream == nullptr) return E_POINTER;
    if ((options & ~kKnownOptions) != 0)
        return reportError(E_INVALIDARG, kSource, u"Unknown serialization options.");
    try {
        CComPtr<IXmlObjectCreator> creator;
        {
            ObjectLock lock(this);
            creator = m_creator;
        }
        CComPtr<IXmlSerializationContext> context;
        HRESULT hr = newContext(options, creator, context);
        if (FAILED(hr)) return hr;
        CComObject<CXmlSaxWriter>* writer = nullptr;
        hr = CComObject<CXmlSaxWriter>::CreateInstance(&writer);
        if (FAILED(hr)) return hr;
        CComPtr<IXmlSaxWriter> holder(writer);
        hr = writer->writeRoot(object, context);
        if (FAILED(hr)) return hr;
        std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
        bytes += msxml::detail::toUtf8(writer->text());
        bytes += "\r\n";
        return writeAll(stream, bytes);
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSerializer::Deserialize(IStream* stream, IUnknown** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (stream == nullptr) return E_POINTER;
    try {
        LARGE_INTEGER start{};
        HRESULT hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
        if (FAILED(hr)) return hr;
        CComPtr<IXMLDOMDocument> document;
        hr = newDocument(document);
        if (FAILED(hr)) return reportError(hr, kSource, u"No DOM document class could be created.");
        document->put_preserveWhiteSpace(VARIANT_TRUE);
        // The depth check of the object reader is the one that counts; the document's own
        // limit must not refuse what that check allows.
        if (CComQIPtr<IXMLDOMDocument2> document2 = document.p) {
            hr = document2->setProperty(CComBSTR(msxml::kPropertyMaxElementDepth),
                                        CComVariant(kMaxDocumentDepth));
            if (FAILED(hr)) return hr;
        }
        VARIANT_BOOL ok = VARIANT_FALSE;
        hr = document->load(CComVariant(static_cast<IUnknown*>(stream)), &ok);
        if (FAILED(hr)) return hr;
        if (ok == VARIANT_FALSE) return parseFailure(document);
        CComPtr<IXMLDOMElement> root;
        if (document->get_documentElement(&root) != S_OK || !root)
            return reportError(E_FAIL, kSource, u"The stream holds no document element.");

        CComPtr<IXmlObjectCreator> creator;
        {
            ObjectLock lock(this);
            creator = m_creator;
        }
        CComPtr<IXmlSerializationContext> context;
        hr = newContext(0, creator, context);
        if (FAILED(hr)) return hr;
        Reader reader(context, creator);
        return reader.readDocument(root, object);
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

}  // namespace xmlserial
