#include "host_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "com/objbase.h"
#include "com/stream.h"
#include "host_text.h"
#include "typelib/xmlpersist.h"

namespace host {

namespace {

std::string failure(const std::string& step, HRESULT hr) {
    const std::string detail = errorDescription();
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return step + " failed: " + code + (detail.empty() ? "" : ": " + detail);
}

// The serializer's object factory for a document: the data source's own type by the host's
// ProgID, every other type as the platform's creator makes it.
class DocumentCreator final : public IXmlObjectCreator {
public:
    DocumentCreator(std::u16string typeName, REFCLSID clsid, IXmlObjectCreator* next)
        : m_typeName(std::move(typeName)), m_clsid(clsid), m_next(next) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IXmlObjectCreator))
            return E_NOINTERFACE;
        *object = static_cast<IXmlObjectCreator*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    HRESULT CreateObject(BSTR typeName, BSTR version, REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (std::u16string_view(typeName, SysStringLen(typeName)) == m_typeName)
            return CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, riid, object);
        return m_next->CreateObject(typeName, version, riid, object);
    }

private:
    ~DocumentCreator() = default;

    std::atomic<ULONG> m_refs{1};
    std::u16string m_typeName;
    CLSID m_clsid;
    ATL::CComPtr<IXmlObjectCreator> m_next;
};

bool writeWhole(int fd, const std::vector<char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file replaced whole: written under a temporary name beside it, then renamed.
bool writeOwnerOnly(const std::string& file, const std::vector<char>& bytes, std::string& error) {
    const std::string temporary = file + ".tmp." + std::to_string(::getpid());
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    bool ok = writeWhole(fd, bytes);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
    }
    return ok;
}

}  // namespace

bool saveDocument(ILOVDataSource* source, const std::string& file, std::string& error) {
    ATL::CComPtr<IOVXmlSerialize> serializable;
    HRESULT hr =
        source->QueryInterface(IID_IOVXmlSerialize, reinterpret_cast<void**>(&serializable));
    if (FAILED(hr)) {
        error = failure("the data source's XML form", hr);
        return false;
    }
    ATL::CComPtr<IOVXmlSerializer> serializer;
    hr = CoCreateInstance(CLSID_OVXmlSerializer, nullptr, CLSCTX_INPROC_SERVER,
                          IID_IOVXmlSerializer, reinterpret_cast<void**>(&serializer));
    if (FAILED(hr)) {
        error = failure("creating the serializer", hr);
        return false;
    }
    ATL::CComPtr<IStream> stream;
    hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (SUCCEEDED(hr)) hr = serializer->Serialize(serializable, stream, 0);
    if (FAILED(hr)) {
        error = failure("writing the document", hr);
        return false;
    }
    STATSTG stat{};
    LARGE_INTEGER start{};
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(hr)) hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::vector<char> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    if (SUCCEEDED(hr) && !bytes.empty())
        hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    if (FAILED(hr) || read != bytes.size()) {
        error = failure("reading the written document", FAILED(hr) ? hr : E_FAIL);
        return false;
    }
    return writeOwnerOnly(file, bytes, error);
}

bool loadDocument(const std::string& file, const std::u16string& progId,
                  ATL::CComPtr<ILOVDataSource>& source, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    if (!in || !(content << in.rdbuf())) {
        error = "cannot read the document " + file;
        return false;
    }
    const std::string bytes = content.str();

    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (FAILED(hr)) {
        error = failure("CLSIDFromProgID(" + win32::toUtf8(progId) + ")", hr);
        return false;
    }
    // The type name that the class writes into its documents.
    ATL::CComPtr<ISPersistXml> probe;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISPersistXml,
                          reinterpret_cast<void**>(&probe));
    ATL::CComBSTR typeName;
    if (SUCCEEDED(hr)) hr = probe->GetTypeName(&typeName);
    if (FAILED(hr)) {
        error = failure("the persistence name of " + win32::toUtf8(progId), hr);
        return false;
    }
    ATL::CComPtr<IXmlObjectCreator> platformCreator;
    ATL::CComPtr<IOVXmlSerializer> serializer;
    hr = CoCreateInstance(CLSID_XmlObjectCreator, nullptr, CLSCTX_INPROC_SERVER,
                          IID_IXmlObjectCreator, reinterpret_cast<void**>(&platformCreator));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_OVXmlSerializer, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IOVXmlSerializer, reinterpret_cast<void**>(&serializer));
    if (FAILED(hr)) {
        error = failure("creating the serializer", hr);
        return false;
    }
    ATL::CComPtr<IXmlObjectCreator> creator;
    creator.Attach(new DocumentCreator(std::u16string(typeName.m_str, typeName.Length()), clsid,
                                       platformCreator));
    hr = serializer->SetObjectCreator(creator);

    ATL::CComPtr<IStream> stream;
    if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    ULONG written = 0;
    if (SUCCEEDED(hr) && !bytes.empty())
        hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    ATL::CComPtr<IUnknown> object;
    if (SUCCEEDED(hr)) hr = serializer->Deserialize(stream, &object);
    if (FAILED(hr)) {
        error = failure("reading the document " + file, hr);
        return false;
    }
    source.Release();
    if (!object ||
        FAILED(object->QueryInterface(IID_ILOVDataSource, reinterpret_cast<void**>(&source)))) {
        error = "the document " + file + " holds no list-of-values data source";
        return false;
    }
    return true;
}

}  // namespace host
