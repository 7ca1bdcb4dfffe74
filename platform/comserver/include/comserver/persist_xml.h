// XML persistence of the platform servers' objects: the three persistence interfaces over a
// small member table, for the DOM path (ISPersistXml), the SAX-style writer (IOVXmlSerialize)
// and the parse events (IOVSAXEventHandler).
//
// Each server module that links this library defines createOwnType once.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "atl/atlcom.h"
#include "comserver/server_support.h"
#include "typelib/xmlpersist.h"

namespace comserver::persist {

// The format version; with it a type name gives the registered ProgID ("<type>.1").
inline constexpr const char16_t* kFormatVersion = u"1";

// Objects nested deeper than this are refused, on saving (a loop without content
// references) and on loading (a crafted document).
inline constexpr int kMaxObjectDepth = 256;

enum class MemberKind {
    String,
    Long,
    Bool,         // through getLong and setLong: VARIANT_TRUE or VARIANT_FALSE
    Object,       // one object, or null
    ObjectItems,  // the items of a collection, one element each, in order
    // Through getString and setString; written scrambled, never in clear.
    EncryptedString,
    // Through getValues and addValue: one value (an empty variant when unset), or one
    // element for each value of a list, in order.
    Variant,
    VariantItems,
    // Through getValues and addValue: texts (VT_BSTR, null kept), one element each.
    StringItems,
    // Through getEntries and addEntry: one element for each key, holding "Key" and
    // "Value".
    Entries,
};

struct Member {
    const char16_t* name;
    MemberKind kind;
    const IID* iid;  // objects: the interface the member holds
};

// What the generic code needs of an object. The accessors take the object's own lock;
// setters throw (Failure, or PassedOn with the callee's error object kept).
class Members {
public:
    virtual std::span<const Member> members() const = 0;
    virtual const char16_t* typeName() const = 0;
    // The accessors of each kind of member; a class overrides those of the kinds its
    // table holds (the others fail with E_UNEXPECTED: the table never reaches them).
    virtual ATL::CComBSTR getString(std::size_t index);
    virtual void setString(std::size_t index, BSTR value);
    virtual LONG getLong(std::size_t index);
    virtual void setLong(std::size_t index, LONG value);
    // A single member gives one entry (null when empty); items give one entry each.
    virtual std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t index);
    // value already offers the member's interface. A single member is replaced (null
    // clears it); items are appended.
    virtual void setObject(std::size_t index, IUnknown* value);
    // Empties a member of items or entries; nothing for the other kinds.
    virtual void clearItems(std::size_t index);
    // Values and entries, for the members of those kinds. A single value is replaced;
    // items and entries are appended (clearItems clears them).
    virtual std::vector<ATL::CComVariant> getValues(std::size_t index);
    virtual void addValue(std::size_t index, const VARIANT& value);
    virtual std::vector<std::pair<ATL::CComBSTR, ATL::CComVariant>> getEntries(std::size_t index);
    virtual void addEntry(std::size_t index, BSTR key, const VARIANT& value);

    // The parts of an entry whose parse events have come, until its element ends.
    struct PendingEntry {
        ATL::CComBSTR key;
        ATL::CComVariant value;
    };
    PendingEntry pending;

protected:
    ~Members() = default;
};

// A failure whose error object the failing callee has already set.
struct PassedOn {
    HRESULT hr;
};
inline void check(HRESULT hr) {
    if (FAILED(hr)) throw PassedOn{hr};
}

HRESULT saveToElement(Members& object, IUnknown* element, IUnknown* context);
// self: the object's own COM identity (any of its interfaces). A document that repeats the id
// of the object, or of another one still being loaded around it, inside the object's own
// content is refused with E_FAIL.
HRESULT loadFromElement(Members& object, IUnknown* self, IUnknown* element, IUnknown* context);
HRESULT serializeMembers(Members& object, IXmlSaxWriter* writer, IXmlSerializationContext* context);
HRESULT startElement(Members& object, LPCOLESTR path, SaxValueKind* kind);
HRESULT endElement(Members& object, LPCOLESTR path);
HRESULT objectValue(Members& object, LPCOLESTR path, IUnknown* value);
HRESULT stringValue(Members& object, LPCOLESTR path, BSTR value);
HRESULT longValue(Members& object, LPCOLESTR path, LONG value);
HRESULT boolValue(Members& object, LPCOLESTR path, VARIANT_BOOL value);
HRESULT variantValue(Members& object, LPCOLESTR path, const VARIANT& value);
HRESULT unexpectedValue();
HRESULT supportedInterfaces(const ATL::_ATL_INTMAP_ENTRY* entries, ULONG* count, IID** iids);
HRESULT newText(const char16_t* text, BSTR* out);

// The objects of this server by their ProgIDs, made here without a registry look-up; null
// for any other ProgID. Defined by the server module.
ATL::CComPtr<ISPersistXml> createOwnType(std::u16string_view progId);

// For createOwnType: whether progId is the versioned or the version-independent ProgID of a
// type name, and a new object of class T.
bool names(std::u16string_view progId, const char16_t* type);
template <class T>
ATL::CComPtr<ISPersistXml> make() {
    ATL::CComPtr<ISPersistXml> object;
    if (FAILED(makeObject<T>(&object.p))) throw PassedOn{E_OUTOFMEMORY};
    return object;
}

// The three interfaces for class T, which implements Members and has a COM map.
template <class T>
class ATL_NO_VTABLE CXmlPersistImpl : public ISPersistXml,
                                      public IOVXmlSerialize,
                                      public IOVSAXEventHandler,
                                      public Members {
public:
    // ISPersistXml and IOVXmlSerialize
    HRESULT GetTypeName(BSTR* typeName) override { return newText(typeName_(), typeName); }
    HRESULT GetSupportedInterfaces(ULONG* count, IID** iids) override {
        return supportedInterfaces(T::_GetEntries(), count, iids);
    }
    HRESULT Save(IUnknown* element, LONG, IUnknown* context) override {
        return saveToElement(*this, element, context);
    }
    HRESULT Load(IUnknown* element, IUnknown* context) override {
        return loadFromElement(*this, static_cast<ISPersistXml*>(this), element, context);
    }
    HRESULT reserve1(LONG* value) override {
        if (value != nullptr) *value = 1;
        return S_OK;
    }
    // IOVXmlSerialize and IOVSAXEventHandler
    HRESULT GetVersion(BSTR* version) override { return newText(kFormatVersion, version); }
    HRESULT reserve1(LONG) override { return S_OK; }
    HRESULT Serialize(IXmlSaxWriter* writer, IXmlSerializationContext* context) override {
        return serializeMembers(*this, writer, context);
    }
    // IOVSAXEventHandler
    HRESULT StartElement(LPCOLESTR path, LONG, SaxValueKind* kind) override {
        return startElement(*this, path, kind);
    }
    HRESULT EndElement(LPCOLESTR path) override { return endElement(*this, path); }
    HRESULT OnObjectValue(LPCOLESTR path, IUnknown* value) override {
        return objectValue(*this, path, value);
    }
    HRESULT OnStringValue(LPCOLESTR path, BSTR value) override {
        return stringValue(*this, path, value);
    }
    HRESULT OnLongValue(LPCOLESTR path, LONG value) override {
        return longValue(*this, path, value);
    }
    HRESULT OnULongValue(LPCOLESTR, ULONG) override { return unexpectedValue(); }
    HRESULT OnDoubleValue(LPCOLESTR, double) override { return unexpectedValue(); }
    HRESULT OnVariantValue(LPCOLESTR path, VARIANT value) override {
        return variantValue(*this, path, value);
    }
    HRESULT OnBoolValue(LPCOLESTR path, VARIANT_BOOL value) override {
        return boolValue(*this, path, value);
    }

private:
    const char16_t* typeName_() const { return typeName(); }
};

}  // namespace comserver::persist
