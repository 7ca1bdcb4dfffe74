// The host serializer's load (IOVXmlSerializer::Deserialize) over arbitrary streams: the
// reader of the component the values travel through, with the real classes of the module
// and of the platform registered, so that a document's "xsi:type" makes real objects. What
// loads is serialized again, and what that wrote must load and serialize the same.
#include "document_fuzz_support.h"
#include "typelib/xmlpersist.h"

namespace {

ATL::CComPtr<IOVXmlSerializer> newSerializer(bool withCreator) {
    auto serializer = fuzzsupport::create<IOVXmlSerializer>(CLSID_OVXmlSerializer);
    if (withCreator)
        serializer->SetObjectCreator(
            fuzzsupport::create<IXmlObjectCreator>(CLSID_XmlObjectCreator));
    return serializer;
}

ATL::CComPtr<IStream> streamOf(const void* data, std::size_t size) {
    auto stream = fuzzsupport::create<IStream>(CLSID_MemoryStream);
    ULONG written = 0;
    if (size > 0 && FAILED(stream->Write(data, static_cast<ULONG>(size), &written)))
        fuzzsupport::fail("stream write");
    return stream;
}

std::string bytesOf(IStream* stream) {
    LARGE_INTEGER start{};
    ULARGE_INTEGER end{};
    stream->Seek(start, STREAM_SEEK_END, &end);
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::string bytes(static_cast<std::size_t>(end.QuadPart), '\0');
    ULONG read = 0;
    if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
}

// The object serialized with the options; empty when that fails.
std::string serialized(IOVXmlSerializer* serializer, IUnknown* object, LONG options) {
    ATL::CComQIPtr<IOVXmlSerialize> serialize(object);
    if (!serialize) return std::string();
    auto stream = fuzzsupport::create<IStream>(CLSID_MemoryStream);
    if (serializer->Serialize(serialize, stream, options) != S_OK) return std::string();
    return bytesOf(stream);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::registryFolder();
    fuzzsupport::registerModules(
        {OVXMLSER_PATH, MSXMLDOM_PATH, OVREPORTMODEL_PATH, OVPROMPT_PATH, OVLOV_MODULE_PATH});
    fuzzsupport::enterApartment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the object creator or creation by ProgID, and the options of
    // the serialization that follows; the rest is the stream.
    if (size < 1) return 0;
    const bool withCreator = (data[0] & 1) != 0;
    const LONG options = (data[0] >> 1) & 7;
    auto serializer = newSerializer(withCreator);
    ATL::CComPtr<IUnknown> object;
    if (serializer->Deserialize(streamOf(data + 1, size - 1), &object) != S_OK || !object) return 0;

    const std::string first = serialized(serializer, object, options);
    if (first.empty()) return 0;
    ATL::CComPtr<IUnknown> again;
    if (serializer->Deserialize(streamOf(first.data(), first.size()), &again) != S_OK || !again)
        fuzzsupport::finding("what the serializer wrote does not load");
    if (serialized(serializer, again, options) != first)
        fuzzsupport::finding("what the serializer wrote does not serialize the same");
    return 0;
}
