// Documents written by the host's SAX-style serializer are read by the DOM utilities, and
// the other way round.
#include <gtest/gtest.h>

#include "dom_fixture.h"

namespace {

using namespace _xml_util;
using namespace xmltest;

CComPtr<IOVXmlSerializer> createSerializer() {
    CComPtr<IOVXmlSerializer> serializer;
    EXPECT_EQ(CoCreateInstance(CLSID_OVXmlSerializer, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IOVXmlSerializer, reinterpret_cast<void**>(&serializer)),
              S_OK);
    return serializer;
}

std::string streamBytes(IStream* stream) {
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::string bytes;
    char buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof(buffer), &read)) && read > 0)
        bytes.append(buffer, read);
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return bytes;
}

CComPtr<IStream> newStream() {
    CComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    return stream;
}

void expectSameSource(CTestSource* loaded, CTestSource* source, int schemaNodes) {
    EXPECT_TRUE(loaded->Name == source->Name);
    EXPECT_TRUE(loaded->Desc == source->Desc);
    EXPECT_TRUE(loaded->Cuid == source->Cuid);
    EXPECT_TRUE(loaded->EnterpriseToken == source->EnterpriseToken);
    EXPECT_EQ(countSchema(loaded->Field), schemaNodes);
}

class CrossPath : public DomTest {
protected:
    CComPtr<IOVXmlSerializer> newSerializer() {
        registerPersistenceServices();
        return createSerializer();
    }
};

TEST_F(CrossPath, SaxWrittenDocumentLoadsThroughTheDom) {
    CComPtr<CTestSource> source = buildSource(3, 4);
    CComPtr<IStream> stream = newStream();
    ASSERT_EQ(newSerializer()->Serialize(static_cast<IOVXmlSerialize*>(source), stream, 7), S_OK);
    const std::string bytes = streamBytes(stream);
    EXPECT_EQ(bytes.find("abcdef0123456789"), std::string::npos);
    EXPECT_NE(bytes.find("EncrAlgo=\"OX8-EncryptPasswordDB\""), std::string::npos);

    CComPtr<ISPersistXml> created;
    CreateObjectFromStream(stream, nullptr, newContext(), &created);
    ASSERT_NE(created, nullptr);
    expectSameSource(static_cast<CTestSource*>(created.p), source, 3 * 5);
}

TEST_F(CrossPath, DomWrittenDocumentLoadsThroughTheSaxPath) {
    CComPtr<CTestSource> source = buildSource(3, 4);
    CComPtr<IStream> stream = newStream();
    SaveObjectToStream(source, newContext(XmlSerialization_ContentReferences), stream);
    const std::string bytes = streamBytes(stream);
    EXPECT_EQ(bytes.find("abcdef0123456789"), std::string::npos);

    CComPtr<IUnknown> object;
    ASSERT_EQ(newSerializer()->Deserialize(stream, &object), S_OK);
    CComPtr<ISPersistXml> persist;
    ASSERT_EQ(object->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&persist)), S_OK);
    expectSameSource(static_cast<CTestSource*>(persist.p), source, 3 * 5);
}

}  // namespace
