// The SAX-style persistence interfaces of a class with an element map: IOVSAXEventHandler
// (the host reports parsed elements and values), IOVXmlSerialize (the object writes its
// members into the host's writer). The class T derives from both templates and from
// ISPersistXml (xmllib/xmlserializable.h), and declares its map and type:
//
//   class CThing : public CComObjectRootEx<CComMultiThreadModel>,
//                  public IOVSAXEventHandlerImpl<CThing>,
//                  public IOVXmlSerializeImpl<CThing>,
//                  public ISXmlSerializableImpl<CThing> {
//       DECLARE_XML_TYPE(u"Thing", u"2")
//       BEGIN_SAX_ELEMENT_MAP(CThing) ... END_SAX_ELEMENT_MAP()
//   };
//
// No exception leaves a method: failures come back as their HRESULT (a _com_error's error
// object becomes the thread's).
#pragma once

#include "atl/intmap.h"
#include "com/objbase.h"
#include "xmllib/saxutil.h"
#include "xmllib/xmlerror.h"

// The type name (the ProgID without its version) and the format version of a class.
#define DECLARE_XML_TYPE(typeName, version) \
public:                                     \
    static LPCOLESTR GetXmlTypeName() {     \
        return (typeName);                  \
    }                                       \
    static LPCOLESTR GetXmlVersion() {      \
        return (version);                   \
    }

// The ids of the interface map's entries that name one, in map order, in one CoTaskMemAlloc
// block the caller frees.
HRESULT GetInterfaceMapIids(const ATL::_ATL_INTMAP_ENTRY* map, ULONG* count, IID** ids);

template <class T>
class CSAXElementMapImpl {
public:
    static const ElementMapEntry* FindElementEntry(LPCOLESTR path, LONG* offset) {
        return ::FindElementEntry(T::GetSAXElementMap(), path, offset);
    }
    // The chain function of a map that embeds T's.
    static const ElementMapEntry* ChainEntry(LPCOLESTR path, LONG* offset) {
        if (path == nullptr) return T::GetSAXElementMap();
        return ::FindElementEntry(T::GetSAXElementMap(), path, offset);
    }
};

template <class T>
class ATL_NO_VTABLE IOVSAXEventHandlerImpl : public IOVSAXEventHandler {
public:
    HRESULT StartElement(LPCOLESTR path, LONG reserved, SaxValueKind* kind) override {
        if (kind == nullptr)
            return XmlArgumentError(E_POINTER, u"IOVSAXEventHandler::StartElement",
                                    u"the out pointer is null");
        return comBoundary(
            [&]() -> HRESULT {
                if (IsEmptyString(path)) {
                    ClearMembers(T::GetSAXElementMap(), 0);
                    *kind = SaxKind_Object;
                    return S_OK;
                }
                *kind = SaxKind_None;
                LONG offset = 0;
                const ElementMapEntry* entry =
                    CSAXElementMapImpl<T>::FindElementEntry(path, &offset);
                if (entry == nullptr) return S_FALSE;
                if (entry->pSerializer != nullptr)
                    entry->pSerializer->StartElement(entry->pwszName, path, reserved,
                                                     memberOf(*entry, offset), entry->cbSize,
                                                     auxOf(*entry, offset), kind);
                return S_OK;
            },
            ErrorObjectAtBoundary::Keep);
    }
    HRESULT EndElement(LPCOLESTR path) override {
        if (IsEmptyString(path)) return S_OK;
        return comBoundary(
            [&]() -> HRESULT {
                LONG offset = 0;
                const ElementMapEntry* entry =
                    CSAXElementMapImpl<T>::FindElementEntry(path, &offset);
                if (entry == nullptr) return S_FALSE;
                if (entry->pSerializer != nullptr)
                    entry->pSerializer->EndElement(entry->pwszName, path, memberOf(*entry, offset),
                                                   entry->cbSize, auxOf(*entry, offset));
                return S_OK;
            },
            ErrorObjectAtBoundary::Keep);
    }
    HRESULT reserve1(LONG) override { return E_NOTIMPL; }
    HRESULT OnObjectValue(LPCOLESTR path, IUnknown* value) override {
        return assign(path, value, SaxKind_Object);
    }
    HRESULT OnStringValue(LPCOLESTR path, BSTR value) override {
        // A member takes its text up to a null character: a longer one would be stored cut.
        HRESULT hr = S_OK;
        if (const OLECHAR* fault = textArgumentFault(value, TextArgument::Optional, &hr))
            return XmlArgumentError(hr, u"IOVSAXEventHandler::OnStringValue", fault);
        return assign(path, value, SaxKind_String);
    }
    HRESULT OnLongValue(LPCOLESTR path, LONG value) override {
        return assign(path, &value, SaxKind_Long);
    }
    HRESULT OnULongValue(LPCOLESTR path, ULONG value) override {
        return assign(path, &value, SaxKind_ULong);
    }
    HRESULT OnDoubleValue(LPCOLESTR path, double value) override {
        return assign(path, &value, SaxKind_Double);
    }
    HRESULT OnVariantValue(LPCOLESTR path, VARIANT value) override {
        return assign(path, &value, SaxKind_Variant);
    }
    HRESULT OnBoolValue(LPCOLESTR path, VARIANT_BOOL value) override {
        unsigned char flag = value != 0 ? 1 : 0;
        return assign(path, &flag, SaxKind_Bool);
    }

    // The clear pass; chained maps come back through this same slot.
    virtual void ClearMembers(const ElementMapEntry* map, LONG base) {
        ClearMapMembers(
            static_cast<T*>(this), map, base,
            [](void*, const ElementMapEntry* chained, LONG chainBase, void* cookie) {
                static_cast<IOVSAXEventHandlerImpl*>(cookie)->ClearMembers(chained, chainBase);
            },
            this);
    }

private:
    unsigned char* objectStart() { return reinterpret_cast<unsigned char*>(static_cast<T*>(this)); }
    void* memberOf(const ElementMapEntry& entry, LONG base) {
        return objectStart() + base + entry.nOffset;
    }
    void* auxOf(const ElementMapEntry& entry, LONG base) {
        return entry.nExtraOffset == -1 ? nullptr : objectStart() + base + entry.nExtraOffset;
    }
    HRESULT assign(LPCOLESTR path, void* value, SaxValueKind kind) {
        return comBoundary(
            [&]() -> HRESULT {
                LONG offset = 0;
                const ElementMapEntry* entry =
                    CSAXElementMapImpl<T>::FindElementEntry(path, &offset);
                if (entry == nullptr)
                    return XmlArgumentError(E_UNEXPECTED, u"IOVSAXEventHandler",
                                            u"a value is given for an element the object lacks");
                if (entry->pSerializer != nullptr)
                    entry->pSerializer->Assign(entry->pwszName, path, memberOf(*entry, offset),
                                               entry->cbSize, auxOf(*entry, offset), value, kind,
                                               entry->pAssignParam);
                return S_OK;
            },
            ErrorObjectAtBoundary::Keep);
    }
};

template <class T>
class ATL_NO_VTABLE IOVXmlSerializeImpl : public IOVXmlSerialize {
public:
    HRESULT GetTypeName(BSTR* typeName) override {
        return static_cast<ISPersistXml*>(static_cast<T*>(this))->GetTypeName(typeName);
    }
    HRESULT GetVersion(BSTR* version) override {
        if (version == nullptr)
            return XmlArgumentError(E_POINTER, u"IOVXmlSerialize::GetVersion",
                                    u"the out pointer is null");
        *version = nullptr;
        *version = SysAllocString(T::GetXmlVersion());
        return *version != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT reserve1(LONG) override { return S_OK; }
    HRESULT Serialize(IXmlSaxWriter* writer, IXmlSerializationContext* context) override {
        constexpr const OLECHAR* kMethod = u"IOVXmlSerialize::Serialize";
        if (writer == nullptr)
            return XmlArgumentError(E_INVALIDARG, kMethod, u"the writer is null");
        // Objects that are not what their parameters say would be called through the wrong
        // table.
        ATL::CComPtr<IXmlSaxWriter> checkedWriter;
        if (FAILED(writer->QueryInterface(IID_IXmlSaxWriter,
                                          reinterpret_cast<void**>(&checkedWriter))) ||
            !checkedWriter)
            return XmlArgumentError(E_INVALIDARG, kMethod, u"the writer is no XML writer");
        ATL::CComPtr<IXmlSerializationContext> checkedContext;
        if (context != nullptr &&
            (FAILED(context->QueryInterface(IID_IXmlSerializationContext,
                                            reinterpret_cast<void**>(&checkedContext))) ||
             !checkedContext))
            return XmlArgumentError(E_INVALIDARG, kMethod,
                                    u"the context is no serialization context");
        return comBoundary(
            [&]() -> HRESULT {
                SerializeMembers(static_cast<T*>(this), T::GetSAXElementMap(), 0, checkedWriter,
                                 checkedContext);
                return S_OK;
            },
            ErrorObjectAtBoundary::Keep);
    }
};
