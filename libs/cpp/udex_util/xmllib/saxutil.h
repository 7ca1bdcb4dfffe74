// Element maps: a static table per persistable class that names each persistent member, where
// it lies in the object, its size, and the serializer that writes it into a SAX-style writer,
// tells which kind of value its element carries, empties it and stores a parsed value.
//
//   class CThing : ... {
//       BEGIN_SAX_ELEMENT_MAP(CThing)
//           SAX_ELEMENT_ENTRY(u"Name", m_bstrName, _sax_util::CSAXAtlBSTRSerializer)
//           SAX_ELEMENT_ENTRY_IID(u"Field", m_spField, _sax_util::CSAXObjectSerializer,
//                                 IID_ILOVField)
//           SAX_ELEMENT_ENTRY_AUX(u"Params/Param/[Key,Value]", m_params, m_bstrPendingKey,
//                                 _sax_util::CSAXAtlBSTR2BSTRMapSerializer)
//       END_SAX_ELEMENT_MAP()
//   };
//
// Member names: Name (a scalar, object or enumeration member, or a vector whose items stand
// directly under the object's element); Container/Item (a vector inside one container
// element); [Container/]Item/[Key,Value] (a map: one Item per entry holding a Key and a Value
// element). Paths are relative to the object's own element, which has the empty path.
//
// The serializers report failures by throwing _com_error: E_UNEXPECTED for a size, pointer or
// kind that does not fit, E_FAIL for a failing container operation, E_OUTOFMEMORY, and the
// writer's own code.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "atl/atlbase.h"
#include "atl/comdef.h"
#include "atl/intmap.h"
#include "ovlov/com_error.h"
#include "typelib/xmlpersist.h"
#include "xmllib/enumxmltag.h"
#include "xmllib/xmlerror.h"

namespace _sax_util {
class CSAXElementSerializer;
}

struct ElementMapEntry;
// With a path: the entry of the chained map that the path belongs to (or null), and the
// offset adjustment to add to the chain entry's offset. With a null path: the chained map.
using PFNELEMENTMAPCHAIN = const ElementMapEntry* (*)(LPCOLESTR path, LONG* offset);

struct ElementMapEntry {
    LPCOLESTR pwszName;  // null in the terminator and in chain entries
    LONG nOffset;        // of the member, or of the embedded part for a chain entry
    LONG cbSize;
    LONG nExtraOffset;  // of the auxiliary member (a map's pending key), -1 for none
    const _sax_util::CSAXElementSerializer* pSerializer;  // null: the entry takes no part
    const void* pAssignParam;  // an IID for objects, the CEnumXmlTag table for enumerations
    const void* pWriteParam;   // the CEnumXmlTag table for enumerations
    PFNELEMENTMAPCHAIN pfnChain;
};

// A map scan stops at the first entry without name and chain.
inline bool IsElementMapEnd(const ElementMapEntry& entry) {
    return entry.pwszName == nullptr && entry.pfnChain == nullptr;
}

// The entry an element path belongs to, or null; the out offset is the chain adjustment (0
// for the map's own entries).
const ElementMapEntry* FindElementEntry(const ElementMapEntry* map, LPCOLESTR path, LONG* offset);
// The write pass over the members of the object at `object` + base.
void SerializeMembers(void* object, const ElementMapEntry* map, LONG base, IXmlSaxWriter* writer,
                      IXmlSerializationContext* context);
// The clear pass over the map's own entries; chain entries go to clearChain with the chained
// map and the base of the embedded part.
void ClearMapMembers(void* object, const ElementMapEntry* map, LONG base,
                     void (*clearChain)(void* object, const ElementMapEntry* map, LONG base,
                                        void* cookie),
                     void* cookie);

// Name grammar. A name without "/" is the item; the container is then left alone.
void SplitVectorElementName(LPCOLESTR name, ATL::CComBSTR& container, ATL::CComBSTR& item);
// False (nothing set) for a name of fewer than two parts.
bool SplitMapElementName(LPCOLESTR name, ATL::CComBSTR& container, ATL::CComBSTR& item,
                         ATL::CComBSTR& keyTag, ATL::CComBSTR& valueTag);

// True for null and for a text of length 0.
bool IsEmptyString(LPCOLESTR text);

namespace _sax_util {

class CSAXElementSerializer {
public:
    constexpr CSAXElementSerializer() = default;

    virtual void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
                       IXmlSerializationContext* context, const void* writeParam) const = 0;
    virtual void Clear(LPCOLESTR name, void* member, LONG cbSize, void* aux) const;
    virtual void StartElement(LPCOLESTR name, LPCOLESTR path, LONG reserved, void* member,
                              LONG cbSize, void* aux, SaxValueKind* kind) const;
    virtual void Reserved(void*, void*, void*, void*, void*, void*) const;
    virtual void EndElement(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize,
                            void* aux) const;
    virtual void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux,
                        void* value, SaxValueKind kind, const void* assignParam) const;

protected:
    ~CSAXElementSerializer() = default;
    static void Check(bool condition) {
        if (!condition)
            ThrowXmlError(E_UNEXPECTED,
                          u"A value or member does not fit the serializer of its element");
    }
    static void CheckWriter(HRESULT hr, IXmlSaxWriter* writer);
    static void SetKind(SaxValueKind* kind, SaxValueKind value) {
        if (kind != nullptr) *kind = value;
    }
};

// Signed integers of 1, 2 and 4 bytes, written as 32-bit values; Assign keeps the low bytes.
template <class T>
class CSAXIntegerSerializer : public CSAXElementSerializer {
public:
    static const CSAXIntegerSerializer s_instance;

    void Write(LPCOLESTR name, void* member, LONG cbSize, void*, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void*) const override {
        Check(cbSize == sizeof(T) && member != nullptr && writer != nullptr);
        CheckWriter(
            writer->WriteLong(name, static_cast<LONG>(*static_cast<T*>(member)), context, 0),
            writer);
    }
    void StartElement(LPCOLESTR, LPCOLESTR, LONG, void*, LONG, void*,
                      SaxValueKind* kind) const override {
        SetKind(kind, SaxKind_Long);
    }
    void Assign(LPCOLESTR, LPCOLESTR, void* member, LONG cbSize, void*, void* value,
                SaxValueKind kind, const void*) const override {
        Check(cbSize == sizeof(T) && member != nullptr && kind == SaxKind_Long && value != nullptr);
        *static_cast<T*>(member) = static_cast<T>(*static_cast<const LONG*>(value));
    }
};
template <class T>
inline const CSAXIntegerSerializer<T> CSAXIntegerSerializer<T>::s_instance{};

template <class T>
class CSAXUIntegerSerializer : public CSAXElementSerializer {
public:
    static const CSAXUIntegerSerializer s_instance;

    void Write(LPCOLESTR name, void* member, LONG cbSize, void*, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void*) const override {
        Check(cbSize == sizeof(T) && member != nullptr && writer != nullptr);
        CheckWriter(
            writer->WriteULong(name, static_cast<ULONG>(*static_cast<T*>(member)), context, 0),
            writer);
    }
    void StartElement(LPCOLESTR, LPCOLESTR, LONG, void*, LONG, void*,
                      SaxValueKind* kind) const override {
        SetKind(kind, SaxKind_ULong);
    }
    void Assign(LPCOLESTR, LPCOLESTR, void* member, LONG cbSize, void*, void* value,
                SaxValueKind kind, const void*) const override {
        Check(cbSize == sizeof(T) && member != nullptr && kind == SaxKind_ULong &&
              value != nullptr);
        *static_cast<T*>(member) = static_cast<T>(*static_cast<const ULONG*>(value));
    }
};
template <class T>
inline const CSAXUIntegerSerializer<T> CSAXUIntegerSerializer<T>::s_instance{};

using CSAXCharSerializer = CSAXIntegerSerializer<signed char>;
using CSAXShortSerializer = CSAXIntegerSerializer<SHORT>;
using CSAXLongSerializer = CSAXIntegerSerializer<LONG>;
using CSAXByteSerializer = CSAXUIntegerSerializer<BYTE>;
using CSAXUShortSerializer = CSAXUIntegerSerializer<USHORT>;
using CSAXULongSerializer = CSAXUIntegerSerializer<ULONG>;

class CSAXDoubleSerializer : public CSAXElementSerializer {
public:
    static const CSAXDoubleSerializer s_instance;
    void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void* writeParam) const override;
    void StartElement(LPCOLESTR name, LPCOLESTR path, LONG reserved, void* member, LONG cbSize,
                      void* aux, SaxValueKind* kind) const override;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;
};

// A one-byte bool or a 32-bit BOOL.
class CSAXBoolSerializer : public CSAXElementSerializer {
public:
    static const CSAXBoolSerializer s_instance;
    void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void* writeParam) const override;
    void StartElement(LPCOLESTR name, LPCOLESTR path, LONG reserved, void* member, LONG cbSize,
                      void* aux, SaxValueKind* kind) const override;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;
};

class CSAXVBoolSerializer : public CSAXBoolSerializer {
public:
    static const CSAXVBoolSerializer s_instance;
    void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void* writeParam) const override;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;
};

class CSAXVariantSerializer : public CSAXElementSerializer {
public:
    static const CSAXVariantSerializer s_instance;
    void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void* writeParam) const override;
    void StartElement(LPCOLESTR name, LPCOLESTR path, LONG reserved, void* member, LONG cbSize,
                      void* aux, SaxValueKind* kind) const override;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;
};

// An interface pointer member; pAssignParam is the IID the member holds.
class CSAXObjectSerializer : public CSAXElementSerializer {
public:
    static const CSAXObjectSerializer s_instance;
    void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void* writeParam) const override;
    void StartElement(LPCOLESTR name, LPCOLESTR path, LONG reserved, void* member, LONG cbSize,
                      void* aux, SaxValueKind* kind) const override;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;
};

// A BSTR the object owns (BSTR or CComBSTR).
class CSAXAtlBSTRSerializer : public CSAXElementSerializer {
public:
    static const CSAXAtlBSTRSerializer s_instance;
    void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void* writeParam) const override;
    void StartElement(LPCOLESTR name, LPCOLESTR path, LONG reserved, void* member, LONG cbSize,
                      void* aux, SaxValueKind* kind) const override;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;
};

// A secret text: the writer scrambles it. A text with characters outside the ANSI code page
// (which the scrambled form cannot carry) is refused with
// HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION) rather than written altered.
class CSAXAtlEncryptedBSTRSerializer : public CSAXAtlBSTRSerializer {
public:
    static const CSAXAtlEncryptedBSTRSerializer s_instance;
    void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void* writeParam) const override;
    void StartElement(LPCOLESTR name, LPCOLESTR path, LONG reserved, void* member, LONG cbSize,
                      void* aux, SaxValueKind* kind) const override;
};

// A 32-bit enumeration member exchanged as its tag; the parameters are the CEnumXmlTag table.
class CSAXEnumSerializer : public CSAXElementSerializer {
public:
    static const CSAXEnumSerializer s_instance;
    void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void* writeParam) const override;
    void StartElement(LPCOLESTR name, LPCOLESTR path, LONG reserved, void* member, LONG cbSize,
                      void* aux, SaxValueKind* kind) const override;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;
    virtual void ToText(const _xml_util::CEnumXmlTag* table, LONG value, BSTR* text) const;
    virtual LONG FromText(const _xml_util::CEnumXmlTag* table, LPCOLESTR text, LONG current) const;
};

// A flag set exchanged as a comma list of tags.
class CSAXBitwiseEnumSerializer : public CSAXEnumSerializer {
public:
    static const CSAXBitwiseEnumSerializer s_instance;
    void ToText(const _xml_util::CEnumXmlTag* table, LONG value, BSTR* text) const override;
    LONG FromText(const _xml_util::CEnumXmlTag* table, LPCOLESTR text, LONG current) const override;
};

// ---- Containers --------------------------------------------------------------------------

// The item kind for a name without "/"; for Container/Item, the item kind below the
// container and SaxKind_None for the container element itself.
SaxValueKind VectorElementKind(LPCOLESTR name, LPCOLESTR path, SaxValueKind itemKind);

template <class Container>
class CSAXContainerSerializer : public CSAXElementSerializer {
public:
    void Clear(LPCOLESTR name, void* member, LONG cbSize, void*) const override {
        Check(name != nullptr && cbSize == sizeof(Container) && member != nullptr);
        try {
            static_cast<Container*>(member)->clear();
        } catch (...) {
            raiseFixedCode(E_FAIL);
        }
    }

protected:
    static Container& Target(LPCOLESTR name, void* member, LONG cbSize) {
        Check(name != nullptr && cbSize == sizeof(Container) && member != nullptr);
        return *static_cast<Container*>(member);
    }
    // Runs a container operation; any failure of it becomes E_FAIL.
    template <class F>
    static void Modify(F&& operation) {
        try {
            operation();
        } catch (...) {
            raiseFixedCode(E_FAIL);
        }
    }
};

template <class Item>
class CSAXVectorSerializer : public CSAXContainerSerializer<std::vector<Item>> {
public:
    using Vector = std::vector<Item>;

    void Write(LPCOLESTR name, void* member, LONG cbSize, void*, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void*) const override {
        const Vector& items = this->Target(name, member, cbSize);
        this->Check(writer != nullptr);
        ATL::CComBSTR container;
        ATL::CComBSTR item;
        SplitVectorElementName(name, container, item);
        if (container.Length() != 0)
            this->CheckWriter(writer->StartElement(container, context, 0), writer);
        for (const Item& value : items) WriteItem(item, value, writer, context);
        if (container.Length() != 0)
            this->CheckWriter(writer->EndElement(container, context), writer);
    }
    void StartElement(LPCOLESTR name, LPCOLESTR path, LONG, void*, LONG, void*,
                      SaxValueKind* kind) const override {
        this->Check(name != nullptr && path != nullptr);
        this->SetKind(kind, VectorElementKind(name, path, ItemKind()));
    }

protected:
    virtual SaxValueKind ItemKind() const = 0;
    virtual void WriteItem(LPCOLESTR item, const Item& value, IXmlSaxWriter* writer,
                           IXmlSerializationContext* context) const = 0;
};

class CSAXIntegerVectorSerializer : public CSAXVectorSerializer<LONG> {
public:
    static const CSAXIntegerVectorSerializer s_instance;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;

protected:
    SaxValueKind ItemKind() const override { return SaxKind_Long; }
    void WriteItem(LPCOLESTR item, const LONG& value, IXmlSaxWriter* writer,
                   IXmlSerializationContext* context) const override;
};

// Items hold the interface whose IID is pAssignParam.
class CSAXAtlPtrVectorSerializer : public CSAXVectorSerializer<ATL::CComPtr<IUnknown>> {
public:
    static const CSAXAtlPtrVectorSerializer s_instance;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;

protected:
    SaxValueKind ItemKind() const override { return SaxKind_Object; }
    void WriteItem(LPCOLESTR item, const ATL::CComPtr<IUnknown>& value, IXmlSaxWriter* writer,
                   IXmlSerializationContext* context) const override;
};

class CSAXAtlBSTRVectorSerializer : public CSAXVectorSerializer<ATL::CComBSTR> {
public:
    static const CSAXAtlBSTRVectorSerializer s_instance;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;

protected:
    SaxValueKind ItemKind() const override { return SaxKind_String; }
    void WriteItem(LPCOLESTR item, const ATL::CComBSTR& value, IXmlSaxWriter* writer,
                   IXmlSerializationContext* context) const override;
};

class CSAXAtlVariantVectorSerializer : public CSAXVectorSerializer<ATL::CComVariant> {
public:
    static const CSAXAtlVariantVectorSerializer s_instance;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;

protected:
    SaxValueKind ItemKind() const override { return SaxKind_Variant; }
    void WriteItem(LPCOLESTR item, const ATL::CComVariant& value, IXmlSaxWriter* writer,
                   IXmlSerializationContext* context) const override;
};

// Keys are ordered as VarBstrCmp orders them under the user's default locale, no flags.
struct BstrKeyLess {
    bool operator()(const ATL::CComBSTR& a, const ATL::CComBSTR& b) const;
};

using BSTR2BSTRMap = std::map<ATL::CComBSTR, ATL::CComBSTR, BstrKeyLess>;
using BSTR2ObjectMap = std::map<ATL::CComBSTR, ATL::CComPtr<IUnknown>, BstrKeyLess>;
using BSTR2VariantMap = std::map<ATL::CComBSTR, ATL::CComVariant, BstrKeyLess>;

// The element names of one map entry.
struct MapElementNames {
    ATL::CComBSTR container;
    ATL::CComBSTR item;
    ATL::CComBSTR keyTag;
    ATL::CComBSTR valueTag;
    ATL::CComBSTR keyPath;    // [container/]item/keyTag
    ATL::CComBSTR valuePath;  // [container/]item/valueTag
};
// E_UNEXPECTED for a name that is no map name.
MapElementNames SplitMapNames(LPCOLESTR name);

// The auxiliary member (a CComBSTR or BSTR) holds a key until its value arrives.
class CSAXAtlBSTR2BSTRMapSerializer : public CSAXContainerSerializer<BSTR2BSTRMap> {
public:
    static const CSAXAtlBSTR2BSTRMapSerializer s_instance;
    void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void* writeParam) const override;
    void StartElement(LPCOLESTR name, LPCOLESTR path, LONG reserved, void* member, LONG cbSize,
                      void* aux, SaxValueKind* kind) const override;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;
};

class CSAXAtlBSTR2ObjectMapSerializer : public CSAXContainerSerializer<BSTR2ObjectMap> {
public:
    static const CSAXAtlBSTR2ObjectMapSerializer s_instance;
    void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void* writeParam) const override;
    void StartElement(LPCOLESTR name, LPCOLESTR path, LONG reserved, void* member, LONG cbSize,
                      void* aux, SaxValueKind* kind) const override;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;
};

class CSAXAtlBSTR2VariantMapSerializer : public CSAXContainerSerializer<BSTR2VariantMap> {
public:
    static const CSAXAtlBSTR2VariantMapSerializer s_instance;
    void Write(LPCOLESTR name, void* member, LONG cbSize, void* aux, IXmlSaxWriter* writer,
               IXmlSerializationContext* context, const void* writeParam) const override;
    void StartElement(LPCOLESTR name, LPCOLESTR path, LONG reserved, void* member, LONG cbSize,
                      void* aux, SaxValueKind* kind) const override;
    void Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize, void* aux, void* value,
                SaxValueKind kind, const void* assignParam) const override;
};

// ---- Helpers shared with the DOM side ------------------------------------------------------

// Creates the COM object of the ProgID type name + "." + version (no version part when the
// version is null or empty) in process, for riid. A null type name is E_INVALIDARG; a
// ProgID of another form than letters, digits, "_" and "." (beginning with a letter, at
// most 39 characters, no empty part) is CO_E_CLASSSTRING, refused before the registry is
// asked. Failures are thrown.
void CreateObjectByProgID(LPCOLESTR typeName, LPCOLESTR version, REFIID riid, void** object);
// The class's ProgID up to its second full stop.
HRESULT GetTypeNameFromCLSID(REFCLSID clsid, BSTR* typeName);

// Whether a text has the ProgID form above.
bool IsProgIDForm(LPCOLESTR progID);

// The vocabulary of the SAX side.
namespace vocab {
LPCOLESTR XsiType();
LPCOLESTR XmlnsXsi();
LPCOLESTR XsiNamespace();
LPCOLESTR XsiNil();
LPCOLESTR True();
LPCOLESTR False();
LPCOLESTR Xmlns();
LPCOLESTR ReportNamespace();
LPCOLESTR XmlnsXsd();
LPCOLESTR XsdNamespace();
LPCOLESTR XmlnsOvs();
LPCOLESTR SchemaUrn();
LPCOLESTR Id();
LPCOLESTR ContentId();
LPCOLESTR Version();
LPCOLESTR EncrAlgo();
LPCOLESTR EncrAlgoTag();
LPCOLESTR VariantType();
LPCOLESTR VariantValue();
LPCOLESTR TypeString();
LPCOLESTR TypeInteger();
LPCOLESTR TypeBoolean();
LPCOLESTR TypeDouble();
LPCOLESTR TypeCurrency();
LPCOLESTR TypeDecimal();
LPCOLESTR TypeDateTime();
LPCOLESTR TypeObject();
LPCOLESTR TypeNothing();
LPCOLESTR TypeNull();
LPCOLESTR DateTime();
LPCOLESTR DateFormat();
}  // namespace vocab

}  // namespace _sax_util

// ---- Map macros ----------------------------------------------------------------------------
// Offsets of members of COM classes: offsetof is what the compiler supports for classes
// without virtual bases, which the warning cannot tell.

#define BEGIN_SAX_ELEMENT_MAP(x)                                                        \
public:                                                                                 \
    static const ElementMapEntry* GetSAXElementMap() {                                  \
        _Pragma("GCC diagnostic push")                                                  \
            _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") using _SaxMapClass \
            [[maybe_unused]] = x;                                                       \
        static const ElementMapEntry _saxMap[] = {
#define SAX_ELEMENT_ENTRY_FULL(name, member, serializer, assignParam, writeParam) \
    {(name),                                                                      \
     static_cast<LONG>(offsetof(_SaxMapClass, member)),                           \
     static_cast<LONG>(sizeof(_SaxMapClass::member)),                             \
     -1,                                                                          \
     &serializer::s_instance,                                                     \
     static_cast<const void*>(assignParam),                                       \
     static_cast<const void*>(writeParam),                                        \
     nullptr},

#define SAX_ELEMENT_ENTRY(name, member, serializer) \
    SAX_ELEMENT_ENTRY_FULL(name, member, serializer, nullptr, nullptr)

// Object members and object vectors: the IID their members hold.
#define SAX_ELEMENT_ENTRY_IID(name, member, serializer, iid) \
    SAX_ELEMENT_ENTRY_FULL(name, member, serializer, &(iid), nullptr)

// Enumeration members: their CEnumXmlTag table.
#define SAX_ELEMENT_ENTRY_ENUM(name, member, serializer, table) \
    SAX_ELEMENT_ENTRY_FULL(name, member, serializer, &(table), &(table))

// Map members: the member that holds a pending key.
#define SAX_ELEMENT_ENTRY_AUX(name, member, holder, serializer) \
    {(name),                                                    \
     static_cast<LONG>(offsetof(_SaxMapClass, member)),         \
     static_cast<LONG>(sizeof(_SaxMapClass::member)),           \
     static_cast<LONG>(offsetof(_SaxMapClass, holder)),         \
     &serializer::s_instance,                                   \
     nullptr,                                                   \
     nullptr,                                                   \
     nullptr},

// The map of a base class or embedded part with a map of its own.
#define SAX_ELEMENT_CHAIN_BASE(base)                                              \
    {nullptr, static_cast<LONG>(ATL::detail::offsetOfBase<base, _SaxMapClass>()), \
     0,       -1,                                                                 \
     nullptr, nullptr,                                                            \
     nullptr, &CSAXElementMapImpl<base>::ChainEntry},

#define END_SAX_ELEMENT_MAP()                                 \
    { nullptr, 0, 0, -1, nullptr, nullptr, nullptr, nullptr } \
    }                                                         \
    ;                                                         \
    _Pragma("GCC diagnostic pop") return _saxMap;             \
    }
