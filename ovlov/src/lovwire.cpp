#include "lovwire.h"

#include <limits>

#include "atl/combstr.h"
#include "atl/comvariant.h"
#include "com/oleauto.h"
#include "com/varconv.h"
#include "lovargs.h"
#include "ovlov/com_error.h"
#include "ovlov/logger_facade.h"
#include "typelib/tov.h"
#include "typelib/xmlpersist.h"

namespace {

constexpr const char* kSource = "lovhelper";
constexpr LCID kUserDefaultLocale = 0x400;
// The serializer's option value for an object sent to the Java server.
constexpr LONG kWireSerializeOptions = 7;

[[noreturn]] void nullPointer(int line, const WCHAR* text, HRESULT hr = E_POINTER) {
    raiseFixedCode(hr, kSource, line, text);
}

template <class I>
ATL::CComPtr<I> create(REFCLSID clsid, REFIID iid, DWORD context = CLSCTX_ALL) {
    ATL::CComPtr<I> object;
    raiseIfFailed(
        CoCreateInstance(clsid, nullptr, context, iid, reinterpret_cast<void**>(&object)));
    return object;
}

ATL::CComPtr<IStream> newMemoryStream() {
    return create<IStream>(CLSID_MemoryStream, IID_IStream, CLSCTX_INPROC_SERVER);
}

ATL::CComPtr<IOVXmlSerializer> newSerializer() {
    ATL::CComPtr<IOVXmlSerializer> serializer =
        create<IOVXmlSerializer>(CLSID_OVXmlSerializer, IID_IOVXmlSerializer);
    if (g_assertsEnabled && !serializer) LogAssert(kSource, __LINE__, "spXSerializer != NULL");
    if (!serializer) raiseFixedCode(E_POINTER);
    return serializer;
}

// The Name of the field of the first level from root along Child whose Name equals name.
ATL::CComBSTR fieldNameOfLevel(ILOVField* root, BSTR name) {
    for (ATL::CComPtr<ILOVField> level(root); level;) {
        ATL::CComBSTR levelName;
        raiseIfFailed(level->get_Name(&levelName));
        if (VarBstrCmp(levelName, name, kUserDefaultLocale, 0) == VARCMP_EQ) {
            ATL::CComPtr<ITOVField> field;
            raiseIfFailed(level->get_Field(&field));
            ATL::CComBSTR fieldName;
            if (field) raiseIfFailed(field->get_Name(&fieldName));
            return fieldName;
        }
        ATL::CComPtr<ILOVField> child;
        raiseIfFailed(level->get_Child(&child));
        level = child;
    }
    return ATL::CComBSTR();
}

// The one value a context node carries: the first of its value list.
ATL::CComVariant valueOfNode(ILOVNode* node) {
    ATL::CComPtr<ITOVValues> values;
    raiseIfFailed(node->get_Values(&values));
    LONG count = 0;
    if (values) raiseIfFailed(values->get_Count(&count));
    if (count < 1) {
        LogTrace(kSource, __LINE__, u"\nbuildGroupPaths:\nA context node carries no value", 1);
        lovargs::raiseRejected(E_INVALIDARG, u"buildGroupPaths",
                               u"a node of the context carries no value");
    }
    ATL::CComPtr<ITOVValue> value;
    raiseIfFailed(values->get_Item(0, &value));
    if (!value) raiseFixedCode(E_POINTER, kSource, __LINE__, u"\nNULL pointer@buildGroupPaths");
    ATL::CComVariant result;
    raiseIfFailed(value->get_Value(&result));
    return result;
}

ATL::CComBSTR valueText(const VARIANT& value) {
    if (value.vt == VT_BOOL) return ATL::CComBSTR(value.boolVal != 0 ? u"True" : u"False");
    ATL::CComVariant text;
    raiseIfFailed(VariantChangeType(&text, &value, 0, VT_BSTR));
    // The element would hold the text up to a null character: the path of another value.
    raiseIfFailed(lovargs::text(text.bstrVal, TextArgument::Optional, u"buildGroupPaths",
                                u"a value of the context"));
    return ATL::CComBSTR(text.bstrVal);
}

}  // namespace

HRESULT buildGroupPaths(ILOVContext* context, ILOVField* schemaRoot, GroupPathList* list) {
    if (schemaRoot == nullptr || list == nullptr)
        nullPointer(__LINE__, u"\nNULL pointer@buildGroupPaths");
    LONG count = 0;
    if (context != nullptr) raiseIfFailed(context->GetNodeCount(&count));
    ATL::CComPtr<ITOVGroupPath> path = create<ITOVGroupPath>(CLSID_TOVGroupPath, IID_ITOVGroupPath);
    if (count > 0) {
        // The level's meaning is the engine's; ours takes it as a plain number.
        path->put_Level(-1);
        for (LONG i = 0; i < count; ++i) {
            ATL::CComPtr<ILOVNode> node;
            raiseIfFailed(context->get_Node(i, &node));
            if (!node) nullPointer(__LINE__, u"\nNULL pointer@buildGroupPaths");
            ATL::CComBSTR name;
            raiseIfFailed(node->get_Name(&name));
            ATL::CComBSTR element(fieldNameOfLevel(schemaRoot, name));
            raiseIfFailed(element.Append(u"["));
            raiseIfFailed(element.Append(valueText(valueOfNode(node))));
            raiseIfFailed(element.Append(u"]"));
            raiseIfFailed(path->Add(ATL::CComVariant(element)));
        }
    }
    list->push_back(path);
    return S_OK;
}

HRESULT serialize(IUnknown* object, KTI_KTIovlov_SeqOctet* out) {
    if (object == nullptr || out == nullptr) nullPointer(__LINE__, u"\nNULL pointer@serialize");
    ATL::CComPtr<IOVXmlSerializer> serializer = newSerializer();
    ATL::CComPtr<IOVXmlSerialize> serializable;
    if (FAILED(
            object->QueryInterface(IID_IOVXmlSerialize, reinterpret_cast<void**>(&serializable))) ||
        !serializable)
        nullPointer(__LINE__, u"\nNULL IOVXmlSerializer pointer@serialize");
    ATL::CComPtr<IStream> stream = newMemoryStream();
    raiseIfFailed(serializer->Serialize(serializable, stream, kWireSerializeOptions));
    raiseIfFailed(stream->Commit(STGC_DEFAULT));
    return IStreamToBinaryArray(stream.Detach(), out);
}

HRESULT deSerialize(const KTI_KTIovlov_SeqOctet* octets, ATL::CComPtr<IUnknown>& out) {
    if (octets == nullptr) nullPointer(__LINE__, u"\nNULL pointer@deSerialize");
    ATL::CComPtr<IOVXmlSerializer> serializer = newSerializer();
    ATL::CComPtr<IXmlObjectCreator> creator =
        create<IXmlObjectCreator>(CLSID_XmlObjectCreator, IID_IXmlObjectCreator);
    if (g_assertsEnabled && !creator) LogAssert(kSource, __LINE__, "objCreator != NULL");
    raiseIfFailed(serializer->SetObjectCreator(creator));
    ATL::CComPtr<IStream> stream;
    BinaryArrayToIStream(octets, &stream);
    ATL::CComPtr<IUnknown> handler;
    raiseIfFailed(serializer->Deserialize(stream, &handler));
    if (g_assertsEnabled && !handler) LogAssert(kSource, __LINE__, "spXEventHandler != NULL");
    out = handler;
    return S_OK;
}

HRESULT IStreamToBinaryArray(IStream* stream, KTI_KTIovlov_SeqOctet* out) {
    if (stream == nullptr) nullPointer(__LINE__, u"\nNULL pointer@IStreamToBinaryArray");
    ATL::CComPtr<IStream> owned;
    owned.Attach(stream);
    if (out == nullptr) nullPointer(__LINE__, u"\nNULL pointer@IStreamToBinaryArray");
    STATSTG stat{};
    raiseIfFailed(owned->Stat(&stat, STATFLAG_NONAME));
    // A stream beyond what one sequence can hold is refused, not cut to its low 32 bits.
    if (stat.cbSize.QuadPart > std::numeric_limits<CORBA::ULong>::max())
        nullPointer(__LINE__, u"\nNULL pointer@IStreamToBinaryArray", E_OUTOFMEMORY);
    const auto size = static_cast<CORBA::ULong>(stat.cbSize.QuadPart);
    out->length(size);
    // An empty stream gives an empty sequence, which needs no buffer.
    if (size == 0) return S_OK;
    if (out->get_buffer() == nullptr)
        nullPointer(__LINE__, u"\nNULL pointer@IStreamToBinaryArray", E_OUTOFMEMORY);
    LARGE_INTEGER start{};
    raiseIfFailed(owned->Seek(start, STREAM_SEEK_SET, nullptr));
    ULONG read = 0;
    raiseIfFailed(owned->Read(out->get_buffer(), size, &read));
    out->length(read);
    return S_OK;
}

HRESULT BinaryArrayToIStream(const KTI_KTIovlov_SeqOctet* octets, IStream** out) {
    if (octets == nullptr || out == nullptr)
        nullPointer(__LINE__, u"\nNULL pointer@BinaryArrayToIStream");
    ATL::CComPtr<IStream> stream = newMemoryStream();
    const CORBA::ULong length = octets->length();
    // Zero octets need no buffer: they give an empty stream.
    if (length > 0) {
        const CORBA::Octet* data = octets->get_buffer();
        if (data == nullptr)
            nullPointer(__LINE__, u"\nNULL pointer@BinaryArrayToIStream", E_OUTOFMEMORY);
        raiseIfFailed(stream->Write(data, length, nullptr));
    }
    raiseIfFailed(stream->Commit(STGC_DEFAULT));
    *out = stream.Detach();
    return S_OK;
}
