// The NX data source's ISPersistXml::Load over arbitrary documents. The module and the
// platform's modules are registered into a registry of the run's own and the data source is
// made through COM activation of the real libovlov.so, as a host makes it. What loads is
// also saved again, and saving and loading then settles on one text.
#include "document_fuzz_support.h"
#include "typelib/ovlovlib.h"
#include "typelib/xmlpersist.h"
#include "xmlserial/xmlserial.h"

namespace {

// The text the data source saves into a new document; empty when the save fails.
std::u16string savedText(ILOVDataSource* source) {
    ATL::CComQIPtr<ISPersistXml> persist(source);
    fuzzsupport::SaveTarget target;
    auto context = fuzzsupport::create<IXmlSerializationContext>(CLSID_OVXmlSerializationContext);
    if (persist->Save(target.root(), 1, context) != S_OK) return std::u16string();
    return target.text();
}

// A new data source loaded from the document's element; null when the load fails.
ATL::CComPtr<ILOVDataSource> loaded(IXMLDOMDocument* document) {
    ATL::CComPtr<IXMLDOMElement> root;
    if (document->get_documentElement(&root) != S_OK || !root) return nullptr;
    auto source = fuzzsupport::create<ILOVDataSource>(CLSID_NXLOVDataSource);
    ATL::CComQIPtr<ISPersistXml> persist(source);
    auto context = fuzzsupport::create<IXmlSerializationContext>(CLSID_OVXmlSerializationContext);
    if (persist->Load(root, context) != S_OK) return nullptr;
    return source;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::registryFolder();
    fuzzsupport::registerModules({OVLOV_MODULE_PATH, OVENTERPRISE_PATH, OVREPORTMODEL_PATH,
                                  OVPROMPT_PATH, OVXMLSER_PATH, MSXMLDOM_PATH});
    fuzzsupport::enterApartment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ATL::CComPtr<IXMLDOMDocument> document = fuzzsupport::parseDocument(data, size);
    if (!document) return 0;
    ATL::CComPtr<ILOVDataSource> source = loaded(document);
    if (!source) return 0;
    // What a host reads of a loaded object, without a logon: nothing of it may fail hard.
    ATL::CComBSTR name, description, className;
    source->get_Name(&name);
    source->get_Description(&description);
    source->get_ClassName(&className);
    ATL::CComVariant definition;
    source->get_Definition(&definition);
    ATL::CComPtr<ILOVDataSource> clone;
    source->Clone(VARIANT_TRUE, &clone);

    // Saving what was loaded and loading that again settles after one round: the first
    // round may still turn an empty string into a null one (the DOM form of an empty
    // encrypted text reads back as null), nothing after it may change.
    std::u16string saved = savedText(source);
    if (saved.empty()) return 0;
    std::u16string previous;
    for (int round = 0; round < 2; ++round) {
        const std::string bytes = win32::toUtf8(saved);
        ATL::CComPtr<IXMLDOMDocument> again = fuzzsupport::parseDocument(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (!again) fuzzsupport::finding("the saved text is no document:\n" + bytes);
        ATL::CComPtr<ILOVDataSource> reloaded = loaded(again);
        if (!reloaded) fuzzsupport::finding("the saved text does not load:\n" + bytes);
        previous = saved;
        saved = savedText(reloaded);
    }
    if (saved != previous)
        fuzzsupport::finding("the saved text does not settle:\n" + win32::toUtf8(previous) + "\n" +
                             win32::toUtf8(saved));
    return 0;
}
