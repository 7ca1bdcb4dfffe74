#include "xmllib/saxutil.h"

#include <cstring>
#include <string>
#include <string_view>

#include "com/objbase.h"
#include "lib/tokeniterator.h"
#include "ovlov/logger_facade.h"
#include "xmllib/xmlerror.h"
#include "xmlserial/xmlserial.h"

namespace {

constexpr const char* kSource = "saxutil";

std::u16string_view textOf(LPCOLESTR text) {
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

unsigned char* at(void* object, LONG offset) {
    return static_cast<unsigned char*>(object) + offset;
}

// The text tokens of a name cut at the given separators, each with where it begins.
struct NameToken {
    SWCharString text;
    std::size_t begin;
};

std::vector<NameToken> textTokens(LPCOLESTR name,
                                  std::initializer_list<const char16_t*> separators) {
    TokenIterator tokens;
    tokens.SetText(name);
    for (const char16_t* separator : separators) tokens.AddSeparator(separator);
    std::vector<NameToken> result;
    SWCharString token;
    bool isSeparator = false;
    std::size_t position = 0;
    while (tokens.NextToken(&token, &isSeparator)) {
        if (!isSeparator) result.push_back({token, position});
        position += token.length();
    }
    return result;
}

void assignText(ATL::CComBSTR& target, const SWCharString& text) {
    target.Attach(SysAllocStringLen(text.data(), static_cast<UINT>(text.length())));
    if (target.m_str == nullptr) raiseFixedCode(E_OUTOFMEMORY);
}

}  // namespace

// ---- Name grammar ---------------------------------------------------------------------------

void SplitVectorElementName(LPCOLESTR name, ATL::CComBSTR& container, ATL::CComBSTR& item) {
    const std::u16string_view text = textOf(name);
    if (text.find(u'/') == std::u16string_view::npos) {
        assignText(item, SWCharString(text));
        return;
    }
    const std::vector<NameToken> tokens = textTokens(name, {u"/"});
    if (tokens.size() > 0) assignText(container, tokens[0].text);
    if (tokens.size() > 1) assignText(item, tokens[1].text);
}

bool SplitMapElementName(LPCOLESTR name, ATL::CComBSTR& container, ATL::CComBSTR& item,
                         ATL::CComBSTR& keyTag, ATL::CComBSTR& valueTag) {
    const std::vector<NameToken> parts = textTokens(name, {u"/"});
    if (parts.size() < 2) return false;
    const std::u16string_view text = textOf(name);
    // The last part is the rest of the name, whatever "/" it holds.
    const std::size_t restIndex = parts.size() >= 3 ? 2 : 1;
    const SWCharString rest(text.substr(parts[restIndex].begin));
    if (restIndex == 2) {
        assignText(container, parts[0].text);
        assignText(item, parts[1].text);
    } else {
        assignText(item, parts[0].text);
    }
    const std::vector<NameToken> tags = textTokens(rest.c_str(), {u"/", u"[", u"]", u","});
    if (tags.size() > 0) assignText(keyTag, tags[0].text);
    if (tags.size() > 1) assignText(valueTag, tags[1].text);
    return true;
}

bool IsEmptyString(LPCOLESTR text) {
    return text == nullptr || text[0] == u'\0';
}

// ---- The three passes -----------------------------------------------------------------------

const ElementMapEntry* FindElementEntry(const ElementMapEntry* map, LPCOLESTR path, LONG* offset) {
    if (offset != nullptr) *offset = 0;
    if (map == nullptr || IsEmptyString(path)) return nullptr;
    const std::u16string_view wanted(path);
    for (const ElementMapEntry* entry = map; !IsElementMapEnd(*entry); ++entry) {
        if (entry->pfnChain != nullptr) {
            LONG chained = 0;
            const ElementMapEntry* found = entry->pfnChain(path, &chained);
            if (found != nullptr) {
                if (offset != nullptr) *offset = entry->nOffset + chained;
                return found;
            }
            continue;
        }
        const std::u16string_view name = textOf(entry->pwszName);
        if (name.starts_with(wanted) &&
            (name.size() == wanted.size() || name[wanted.size()] == u'/'))
            return entry;
        if (name.find(u'[') != std::u16string_view::npos) {
            _sax_util::MapElementNames names;
            if (SplitMapElementName(entry->pwszName, names.container, names.item, names.keyTag,
                                    names.valueTag)) {
                std::u16string prefix;
                if (names.container.Length() != 0) {
                    prefix.assign(names.container.m_str, names.container.Length());
                    prefix += u'/';
                }
                prefix.append(textOf(names.item.m_str)).append(u"/");
                if (wanted == prefix + std::u16string(textOf(names.keyTag.m_str)) ||
                    wanted == prefix + std::u16string(textOf(names.valueTag.m_str)))
                    return entry;
            }
        }
        if (name.find(u'/') == std::u16string_view::npos && !name.empty() &&
            wanted.starts_with(name) &&
            (wanted.size() == name.size() || wanted[name.size()] == u'/'))
            return entry;
    }
    return nullptr;
}

void SerializeMembers(void* object, const ElementMapEntry* map, LONG base, IXmlSaxWriter* writer,
                      IXmlSerializationContext* context) {
    if (map == nullptr) return;
    for (const ElementMapEntry* entry = map; !IsElementMapEnd(*entry); ++entry) {
        if (entry->pfnChain != nullptr) {
            LONG unused = 0;
            const ElementMapEntry* chained = entry->pfnChain(nullptr, &unused);
            if (chained != nullptr)
                SerializeMembers(object, chained, base + entry->nOffset, writer, context);
            continue;
        }
        if (entry->pSerializer == nullptr) continue;
        void* aux = entry->nExtraOffset == -1 ? nullptr : at(object, base + entry->nExtraOffset);
        entry->pSerializer->Write(entry->pwszName, at(object, base + entry->nOffset), entry->cbSize,
                                  aux, writer, context, entry->pWriteParam);
    }
}

void ClearMapMembers(void* object, const ElementMapEntry* map, LONG base,
                     void (*clearChain)(void* object, const ElementMapEntry* map, LONG base,
                                        void* cookie),
                     void* cookie) {
    if (map == nullptr) return;
    for (const ElementMapEntry* entry = map; !IsElementMapEnd(*entry); ++entry) {
        if (entry->pfnChain != nullptr) {
            LONG unused = 0;
            const ElementMapEntry* chained = entry->pfnChain(nullptr, &unused);
            if (chained != nullptr && clearChain != nullptr)
                clearChain(object, chained, base + entry->nOffset, cookie);
            continue;
        }
        if (entry->pSerializer == nullptr) continue;
        void* aux = entry->nExtraOffset == -1 ? nullptr : at(object, base + entry->nExtraOffset);
        entry->pSerializer->Clear(entry->pwszName, at(object, base + entry->nOffset), entry->cbSize,
                                  aux);
    }
}

namespace _sax_util {

// ---- Base -----------------------------------------------------------------------------------

void CSAXElementSerializer::Clear(LPCOLESTR, void*, LONG, void*) const {}

void CSAXElementSerializer::StartElement(LPCOLESTR, LPCOLESTR, LONG, void*, LONG, void*,
                                         SaxValueKind* kind) const {
    SetKind(kind, SaxKind_None);
}

void CSAXElementSerializer::Reserved(void*, void*, void*, void*, void*, void*) const {}

void CSAXElementSerializer::EndElement(LPCOLESTR, LPCOLESTR, void*, LONG, void*) const {}

void CSAXElementSerializer::Assign(LPCOLESTR, LPCOLESTR, void*, LONG, void*, void*, SaxValueKind,
                                   const void*) const {}

void CSAXElementSerializer::CheckWriter(HRESULT hr, IXmlSaxWriter* writer) {
    raiseIfFailed(hr, writer, IID_IXmlSaxWriter);
}

// ---- Scalars --------------------------------------------------------------------------------

const CSAXDoubleSerializer CSAXDoubleSerializer::s_instance{};

void CSAXDoubleSerializer::Write(LPCOLESTR name, void* member, LONG cbSize, void*,
                                 IXmlSaxWriter* writer, IXmlSerializationContext* context,
                                 const void*) const {
    Check(cbSize == sizeof(double) && member != nullptr && writer != nullptr);
    CheckWriter(writer->WriteDouble(name, *static_cast<double*>(member), context, 0), writer);
}

void CSAXDoubleSerializer::StartElement(LPCOLESTR, LPCOLESTR, LONG, void*, LONG, void*,
                                        SaxValueKind* kind) const {
    SetKind(kind, SaxKind_Double);
}

void CSAXDoubleSerializer::Assign(LPCOLESTR, LPCOLESTR, void* member, LONG cbSize, void*,
                                  void* value, SaxValueKind kind, const void*) const {
    Check(cbSize == sizeof(double) && member != nullptr && kind == SaxKind_Double &&
          value != nullptr);
    *static_cast<double*>(member) = *static_cast<const double*>(value);
}

const CSAXBoolSerializer CSAXBoolSerializer::s_instance{};

void CSAXBoolSerializer::Write(LPCOLESTR name, void* member, LONG cbSize, void*,
                               IXmlSaxWriter* writer, IXmlSerializationContext* context,
                               const void*) const {
    Check((cbSize == 1 || cbSize == 4) && member != nullptr && writer != nullptr);
    const bool set =
        cbSize == 1 ? *static_cast<unsigned char*>(member) != 0 : *static_cast<BOOL*>(member) != 0;
    CheckWriter(writer->WriteBool(name, set ? VARIANT_TRUE : VARIANT_FALSE, context, 0), writer);
}

void CSAXBoolSerializer::StartElement(LPCOLESTR, LPCOLESTR, LONG, void*, LONG, void*,
                                      SaxValueKind* kind) const {
    SetKind(kind, SaxKind_Bool);
}

void CSAXBoolSerializer::Assign(LPCOLESTR, LPCOLESTR, void* member, LONG cbSize, void*, void* value,
                                SaxValueKind kind, const void*) const {
    Check((cbSize == 1 || cbSize == 4) && member != nullptr && kind == SaxKind_Bool &&
          value != nullptr);
    const unsigned char delivered = *static_cast<const unsigned char*>(value);
    if (cbSize == 1)
        *static_cast<unsigned char*>(member) = delivered;
    else
        *static_cast<BOOL*>(member) = delivered;
}

const CSAXVBoolSerializer CSAXVBoolSerializer::s_instance{};

void CSAXVBoolSerializer::Write(LPCOLESTR name, void* member, LONG cbSize, void*,
                                IXmlSaxWriter* writer, IXmlSerializationContext* context,
                                const void*) const {
    Check(cbSize == sizeof(VARIANT_BOOL) && member != nullptr && writer != nullptr);
    const bool set = *static_cast<VARIANT_BOOL*>(member) != 0;
    CheckWriter(writer->WriteBool(name, set ? VARIANT_TRUE : VARIANT_FALSE, context, 0), writer);
}

void CSAXVBoolSerializer::Assign(LPCOLESTR, LPCOLESTR, void* member, LONG cbSize, void*,
                                 void* value, SaxValueKind kind, const void*) const {
    Check(cbSize == sizeof(VARIANT_BOOL) && member != nullptr && kind == SaxKind_Bool &&
          value != nullptr);
    *static_cast<VARIANT_BOOL*>(member) =
        *static_cast<const unsigned char*>(value) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
}

const CSAXVariantSerializer CSAXVariantSerializer::s_instance{};

void CSAXVariantSerializer::Write(LPCOLESTR name, void* member, LONG cbSize, void*,
                                  IXmlSaxWriter* writer, IXmlSerializationContext* context,
                                  const void*) const {
    Check(cbSize == sizeof(VARIANT) && member != nullptr && writer != nullptr);
    CheckWriter(writer->WriteVariant(name, *static_cast<VARIANT*>(member), context, 0), writer);
}

void CSAXVariantSerializer::StartElement(LPCOLESTR, LPCOLESTR, LONG, void*, LONG, void*,
                                         SaxValueKind* kind) const {
    SetKind(kind, SaxKind_Variant);
}

void CSAXVariantSerializer::Assign(LPCOLESTR, LPCOLESTR, void* member, LONG cbSize, void*,
                                   void* value, SaxValueKind kind, const void*) const {
    Check(cbSize == sizeof(VARIANT) && member != nullptr);
    VARIANT* target = static_cast<VARIANT*>(member);
    if (kind == SaxKind_Variant) {
        Check(value != nullptr);
        const HRESULT hr = VariantCopy(target, static_cast<const VARIANT*>(value));
        if (FAILED(hr)) raiseFixedCode(hr);
        return;
    }
    Check(kind == SaxKind_Object);
    const HRESULT hr = VariantClear(target);
    if (FAILED(hr)) raiseFixedCode(hr);
    if (IUnknown* object = static_cast<IUnknown*>(value)) {
        object->AddRef();
        target->vt = VT_UNKNOWN;
        target->punkVal = object;
    }
}

const CSAXObjectSerializer CSAXObjectSerializer::s_instance{};

void CSAXObjectSerializer::Write(LPCOLESTR name, void* member, LONG cbSize, void*,
                                 IXmlSaxWriter* writer, IXmlSerializationContext* context,
                                 const void*) const {
    Check(cbSize == sizeof(IUnknown*) && member != nullptr && writer != nullptr);
    ATL::CComPtr<IOVXmlSerialize> serializable;
    if (IUnknown* object = *static_cast<IUnknown**>(member))
        object->QueryInterface(IID_IOVXmlSerialize, reinterpret_cast<void**>(&serializable));
    CheckWriter(writer->WriteObject(name, serializable, context, 0), writer);
}

void CSAXObjectSerializer::StartElement(LPCOLESTR, LPCOLESTR, LONG, void*, LONG, void*,
                                        SaxValueKind* kind) const {
    SetKind(kind, SaxKind_Object);
}

void CSAXObjectSerializer::Assign(LPCOLESTR, LPCOLESTR, void* member, LONG cbSize, void*,
                                  void* value, SaxValueKind kind, const void* assignParam) const {
    Check(cbSize == sizeof(IUnknown*) && member != nullptr && kind == SaxKind_Object &&
          assignParam != nullptr);
    IUnknown*& target = *static_cast<IUnknown**>(member);
    if (IUnknown* old = std::exchange(target, nullptr)) old->Release();
    if (IUnknown* object = static_cast<IUnknown*>(value)) {
        void* queried = nullptr;
        const HRESULT hr = object->QueryInterface(*static_cast<const IID*>(assignParam), &queried);
        if (FAILED(hr)) raiseFixedCode(hr);
        target = static_cast<IUnknown*>(queried);
    }
}

const CSAXAtlBSTRSerializer CSAXAtlBSTRSerializer::s_instance{};

void CSAXAtlBSTRSerializer::Write(LPCOLESTR name, void* member, LONG cbSize, void*,
                                  IXmlSaxWriter* writer, IXmlSerializationContext* context,
                                  const void*) const {
    Check(cbSize == sizeof(BSTR) && member != nullptr && writer != nullptr);
    CheckWriter(writer->WriteString(name, *static_cast<BSTR*>(member), context, 0), writer);
}

void CSAXAtlBSTRSerializer::StartElement(LPCOLESTR, LPCOLESTR, LONG, void*, LONG, void*,
                                         SaxValueKind* kind) const {
    SetKind(kind, SaxKind_String);
}

void CSAXAtlBSTRSerializer::Assign(LPCOLESTR, LPCOLESTR, void* member, LONG cbSize, void*,
                                   void* value, SaxValueKind kind, const void*) const {
    Check(cbSize == sizeof(BSTR) && member != nullptr && kind == SaxKind_String);
    BSTR copy = nullptr;
    if (value != nullptr) {
        copy = SysAllocString(static_cast<const OLECHAR*>(value));
        if (copy == nullptr) raiseFixedCode(E_OUTOFMEMORY);
    }
    BSTR& target = *static_cast<BSTR*>(member);
    SysFreeString(target);
    target = copy;
}

const CSAXAtlEncryptedBSTRSerializer CSAXAtlEncryptedBSTRSerializer::s_instance{};

void CSAXAtlEncryptedBSTRSerializer::Write(LPCOLESTR name, void* member, LONG cbSize, void*,
                                           IXmlSaxWriter* writer, IXmlSerializationContext* context,
                                           const void*) const {
    Check(cbSize == sizeof(BSTR) && member != nullptr && writer != nullptr);
    const BSTR text = *static_cast<BSTR*>(member);
    ThrowIfNotAnsiText(text);
    CheckWriter(writer->WriteEncryptedString(name, text, context, 0), writer);
}

void CSAXAtlEncryptedBSTRSerializer::StartElement(LPCOLESTR, LPCOLESTR, LONG, void*, LONG, void*,
                                                  SaxValueKind* kind) const {
    SetKind(kind, SaxKind_EncryptedString);
}

// ---- Enumerations -----------------------------------------------------------------------------

const CSAXEnumSerializer CSAXEnumSerializer::s_instance{};

void CSAXEnumSerializer::Write(LPCOLESTR name, void* member, LONG cbSize, void*,
                               IXmlSaxWriter* writer, IXmlSerializationContext* context,
                               const void* writeParam) const {
    Check(cbSize == sizeof(LONG) && member != nullptr && writeParam != nullptr &&
          writer != nullptr);
    ATL::CComBSTR text;
    ToText(static_cast<const _xml_util::CEnumXmlTag*>(writeParam), *static_cast<LONG*>(member),
           &text);
    CheckWriter(writer->WriteString(name, text, context, 0), writer);
}

void CSAXEnumSerializer::StartElement(LPCOLESTR, LPCOLESTR, LONG, void*, LONG, void*,
                                      SaxValueKind* kind) const {
    SetKind(kind, SaxKind_String);
}

void CSAXEnumSerializer::Assign(LPCOLESTR, LPCOLESTR, void* member, LONG cbSize, void*, void* value,
                                SaxValueKind kind, const void* assignParam) const {
    Check(cbSize == sizeof(LONG) && member != nullptr && assignParam != nullptr &&
          kind == SaxKind_String);
    LONG& target = *static_cast<LONG*>(member);
    target = FromText(static_cast<const _xml_util::CEnumXmlTag*>(assignParam),
                      static_cast<LPCOLESTR>(value), target);
}

void CSAXEnumSerializer::ToText(const _xml_util::CEnumXmlTag* table, LONG value, BSTR* text) const {
    if (text == nullptr) {
        if (g_assertsEnabled) LogAssert(kSource, __LINE__, "pbstr != NULL");
        raiseFixedCode(E_POINTER);
    }
    *text = nullptr;
    Check(table != nullptr);
    const HRESULT hr = table->GetTag(value, text);
    if (FAILED(hr)) raiseFixedCode(E_OUTOFMEMORY);
}

LONG CSAXEnumSerializer::FromText(const _xml_util::CEnumXmlTag* table, LPCOLESTR text,
                                  LONG current) const {
    Check(table != nullptr);
    return table->GetValue(text, current);
}

const CSAXBitwiseEnumSerializer CSAXBitwiseEnumSerializer::s_instance{};

void CSAXBitwiseEnumSerializer::ToText(const _xml_util::CEnumXmlTag* table, LONG value,
                                       BSTR* text) const {
    if (text == nullptr) {
        if (g_assertsEnabled) LogAssert(kSource, __LINE__, "pbstr != NULL");
        raiseFixedCode(E_POINTER);
    }
    *text = nullptr;
    Check(table != nullptr);
    const HRESULT hr = table->GetFlagTags(value, text);
    if (FAILED(hr)) raiseFixedCode(E_OUTOFMEMORY);
}

LONG CSAXBitwiseEnumSerializer::FromText(const _xml_util::CEnumXmlTag* table, LPCOLESTR text,
                                         LONG current) const {
    Check(table != nullptr);
    if (text == nullptr) return current;
    try {
        return table->ParseFlags(text);
    } catch (const std::bad_alloc&) {
        raiseFixedCode(E_OUTOFMEMORY);
    }
}

// ---- Vectors --------------------------------------------------------------------------------

SaxValueKind VectorElementKind(LPCOLESTR name, LPCOLESTR path, SaxValueKind itemKind) {
    if (textOf(name).find(u'/') == std::u16string_view::npos) return itemKind;
    return textOf(path).find(u'/') != std::u16string_view::npos ? itemKind : SaxKind_None;
}

const CSAXIntegerVectorSerializer CSAXIntegerVectorSerializer::s_instance{};

void CSAXIntegerVectorSerializer::WriteItem(LPCOLESTR item, const LONG& value,
                                            IXmlSaxWriter* writer,
                                            IXmlSerializationContext* context) const {
    CheckWriter(writer->WriteLong(item, value, context, 0), writer);
}

void CSAXIntegerVectorSerializer::Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize,
                                         void*, void* value, SaxValueKind kind, const void*) const {
    Check(path != nullptr);
    Vector& items = Target(name, member, cbSize);
    Check(kind == SaxKind_Long && value != nullptr);
    Modify([&] { items.push_back(*static_cast<const LONG*>(value)); });
}

const CSAXAtlPtrVectorSerializer CSAXAtlPtrVectorSerializer::s_instance{};

void CSAXAtlPtrVectorSerializer::WriteItem(LPCOLESTR item, const ATL::CComPtr<IUnknown>& value,
                                           IXmlSaxWriter* writer,
                                           IXmlSerializationContext* context) const {
    ATL::CComPtr<IOVXmlSerialize> serializable;
    if (value != nullptr)
        value->QueryInterface(IID_IOVXmlSerialize, reinterpret_cast<void**>(&serializable));
    CheckWriter(writer->WriteObjectItem(item, serializable, -1, context, 0), writer);
}

void CSAXAtlPtrVectorSerializer::Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize,
                                        void*, void* value, SaxValueKind kind,
                                        const void* assignParam) const {
    Check(path != nullptr);
    Vector& items = Target(name, member, cbSize);
    Check(kind == SaxKind_Object && assignParam != nullptr);
    ATL::CComPtr<IUnknown> queried;
    if (IUnknown* object = static_cast<IUnknown*>(value)) {
        void* p = nullptr;
        if (SUCCEEDED(object->QueryInterface(*static_cast<const IID*>(assignParam), &p)))
            queried.Attach(static_cast<IUnknown*>(p));
    }
    Modify([&] { items.push_back(std::move(queried)); });
}

const CSAXAtlBSTRVectorSerializer CSAXAtlBSTRVectorSerializer::s_instance{};

void CSAXAtlBSTRVectorSerializer::WriteItem(LPCOLESTR item, const ATL::CComBSTR& value,
                                            IXmlSaxWriter* writer,
                                            IXmlSerializationContext* context) const {
    CheckWriter(writer->WriteStringItem(item, value, -1, context, 0), writer);
}

void CSAXAtlBSTRVectorSerializer::Assign(LPCOLESTR name, LPCOLESTR path, void* member, LONG cbSize,
                                         void*, void* value, SaxValueKind kind, const void*) const {
    Check(path != nullptr);
    Vector& items = Target(name, member, cbSize);
    Check(kind == SaxKind_String);
    Modify([&] {
        ATL::CComBSTR copy;
        if (value != nullptr) {
            copy.Attach(SysAllocStringLen(static_cast<BSTR>(value),
                                          SysStringLen(static_cast<BSTR>(value))));
            if (copy.m_str == nullptr) throw std::bad_alloc();
        }
        items.push_back(std::move(copy));
    });
}

const CSAXAtlVariantVectorSerializer CSAXAtlVariantVectorSerializer::s_instance{};

void CSAXAtlVariantVectorSerializer::WriteItem(LPCOLESTR item, const ATL::CComVariant& value,
                                               IXmlSaxWriter* writer,
                                               IXmlSerializationContext* context) const {
    CheckWriter(writer->WriteVariant(item, value, context, 0), writer);
}

void CSAXAtlVariantVectorSerializer::Assign(LPCOLESTR name, LPCOLESTR path, void* member,
                                            LONG cbSize, void*, void* value, SaxValueKind kind,
                                            const void*) const {
    Check(path != nullptr);
    Vector& items = Target(name, member, cbSize);
    if (kind == SaxKind_Variant) {
        Check(value != nullptr);
        Modify([&] { items.emplace_back(*static_cast<const VARIANT*>(value)); });
        return;
    }
    Check(kind == SaxKind_Object);
    if (IUnknown* object = static_cast<IUnknown*>(value))
        Modify([&] { items.emplace_back(object); });
}

// ---- Maps -----------------------------------------------------------------------------------

bool BstrKeyLess::operator()(const ATL::CComBSTR& a, const ATL::CComBSTR& b) const {
    return VarBstrCmp(a.m_str, b.m_str, LOCALE_USER_DEFAULT, 0) == VARCMP_LT;
}

MapElementNames SplitMapNames(LPCOLESTR name) {
    MapElementNames names;
    if (!SplitMapElementName(name, names.container, names.item, names.keyTag, names.valueTag) ||
        names.item.Length() == 0 || names.keyTag.Length() == 0 || names.valueTag.Length() == 0)
        raiseFixedCode(E_UNEXPECTED);
    std::u16string prefix;
    if (names.container.Length() != 0) {
        prefix.assign(names.container.m_str, names.container.Length());
        prefix += u'/';
    }
    prefix.append(names.item.m_str, names.item.Length()).append(u"/");
    const std::u16string key = prefix + std::u16string(names.keyTag.m_str, names.keyTag.Length());
    const std::u16string value =
        prefix + std::u16string(names.valueTag.m_str, names.valueTag.Length());
    names.keyPath = key.c_str();
    names.valuePath = value.c_str();
    return names;
}

namespace {

ATL::CComBSTR& holderOf(void* aux) {
    if (aux == nullptr) raiseFixedCode(E_UNEXPECTED);
    return *static_cast<ATL::CComBSTR*>(aux);
}

ATL::CComBSTR copyOf(LPCOLESTR text) {
    ATL::CComBSTR copy;
    if (text != nullptr) {
        copy.m_str = SysAllocString(text);
        if (copy.m_str == nullptr) raiseFixedCode(E_OUTOFMEMORY);
    }
    return copy;
}

bool samePath(LPCOLESTR path, const ATL::CComBSTR& other) {
    return textOf(path) == textOf(other.m_str);
}

// Writes [container] and, per entry, the item element around what writeEntry writes.
class MapWriter {
public:
    MapWriter(LPCOLESTR name, IXmlSaxWriter* writer, IXmlSerializationContext* context,
              void (*check)(HRESULT, IXmlSaxWriter*))
        : m_names(SplitMapNames(name)), m_writer(writer), m_context(context), m_check(check) {}

    template <class F>
    void write(F&& entries) {
        if (m_names.container.Length() != 0)
            m_check(m_writer->StartElement(m_names.container, m_context, 0), m_writer);
        entries();
        if (m_names.container.Length() != 0)
            m_check(m_writer->EndElement(m_names.container, m_context), m_writer);
    }
    template <class F>
    void entry(BSTR key, F&& writeValue) {
        m_check(m_writer->StartElement(m_names.item, m_context, 0), m_writer);
        m_check(m_writer->WriteString(m_names.keyTag, key, m_context, 0), m_writer);
        m_check(writeValue(m_names.valueTag.m_str), m_writer);
        m_check(m_writer->EndElement(m_names.item, m_context), m_writer);
    }

private:
    MapElementNames m_names;
    IXmlSaxWriter* m_writer;
    IXmlSerializationContext* m_context;
    void (*m_check)(HRESULT, IXmlSaxWriter*);
};

void checkWriterResult(HRESULT hr, IXmlSaxWriter* writer) {
    raiseIfFailed(hr, writer, IID_IXmlSaxWriter);
}

SaxValueKind keyValueKind(LPCOLESTR name, LPCOLESTR path, SaxValueKind valueKind) {
    const MapElementNames names = SplitMapNames(name);
    if (samePath(path, names.keyPath)) return SaxKind_String;
    if (samePath(path, names.valuePath)) return valueKind;
    return SaxKind_None;
}

}  // namespace

const CSAXAtlBSTR2BSTRMapSerializer CSAXAtlBSTR2BSTRMapSerializer::s_instance{};

void CSAXAtlBSTR2BSTRMapSerializer::Write(LPCOLESTR name, void* member, LONG cbSize, void*,
                                          IXmlSaxWriter* writer, IXmlSerializationContext* context,
                                          const void*) const {
    const BSTR2BSTRMap& entries = Target(name, member, cbSize);
    Check(writer != nullptr);
    MapWriter out(name, writer, context, checkWriterResult);
    out.write([&] {
        for (const auto& entry : entries) {
            const ATL::CComBSTR& value = entry.second;
            out.entry(entry.first.m_str, [&](LPCOLESTR tag) {
                return writer->WriteString(tag, value.m_str, context, 0);
            });
        }
    });
}

void CSAXAtlBSTR2BSTRMapSerializer::StartElement(LPCOLESTR name, LPCOLESTR path, LONG, void*, LONG,
                                                 void* aux, SaxValueKind* kind) const {
    Check(name != nullptr && path != nullptr);
    ATL::CComBSTR& holder = holderOf(aux);
    SetKind(kind, SaxKind_String);
    if (samePath(path, SplitMapNames(name).keyPath)) holder.Empty();
}

void CSAXAtlBSTR2BSTRMapSerializer::Assign(LPCOLESTR name, LPCOLESTR path, void* member,
                                           LONG cbSize, void* aux, void* value, SaxValueKind kind,
                                           const void*) const {
    Check(path != nullptr);
    BSTR2BSTRMap& entries = Target(name, member, cbSize);
    ATL::CComBSTR& holder = holderOf(aux);
    Check(kind == SaxKind_String);
    const LPCOLESTR text = static_cast<LPCOLESTR>(value);
    if (holder.Length() == 0) {
        holder = copyOf(text);
        return;
    }
    ATL::CComBSTR copy = copyOf(text);
    Modify([&] { entries[holder] = std::move(copy); });
    holder.Empty();
}

const CSAXAtlBSTR2ObjectMapSerializer CSAXAtlBSTR2ObjectMapSerializer::s_instance{};

void CSAXAtlBSTR2ObjectMapSerializer::Write(LPCOLESTR name, void* member, LONG cbSize, void*,
                                            IXmlSaxWriter* writer,
                                            IXmlSerializationContext* context, const void*) const {
    const BSTR2ObjectMap& entries = Target(name, member, cbSize);
    Check(writer != nullptr);
    MapWriter out(name, writer, context, checkWriterResult);
    out.write([&] {
        for (const auto& [key, object] : entries) {
            ATL::CComPtr<IOVXmlSerialize> serializable;
            if (object != nullptr)
                object->QueryInterface(IID_IOVXmlSerialize,
                                       reinterpret_cast<void**>(&serializable));
            if (serializable == nullptr) continue;
            out.entry(key.m_str, [&](LPCOLESTR tag) {
                return writer->WriteObject(tag, serializable, context, 0);
            });
        }
    });
}

void CSAXAtlBSTR2ObjectMapSerializer::StartElement(LPCOLESTR name, LPCOLESTR path, LONG, void*,
                                                   LONG, void*, SaxValueKind* kind) const {
    Check(name != nullptr && path != nullptr);
    SetKind(kind, keyValueKind(name, path, SaxKind_Object));
}

void CSAXAtlBSTR2ObjectMapSerializer::Assign(LPCOLESTR name, LPCOLESTR path, void* member,
                                             LONG cbSize, void* aux, void* value, SaxValueKind kind,
                                             const void*) const {
    Check(path != nullptr);
    BSTR2ObjectMap& entries = Target(name, member, cbSize);
    ATL::CComBSTR& holder = holderOf(aux);
    if (kind == SaxKind_String) {
        holder = copyOf(static_cast<LPCOLESTR>(value));
        return;
    }
    Check(kind == SaxKind_Object);
    IUnknown* object = static_cast<IUnknown*>(value);
    if (object == nullptr) return;
    ATL::CComPtr<IUnknown> identity;
    const HRESULT hr = object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    if (FAILED(hr)) raiseFixedCode(hr);
    Modify([&] { entries.emplace(holder, std::move(identity)); });
}

const CSAXAtlBSTR2VariantMapSerializer CSAXAtlBSTR2VariantMapSerializer::s_instance{};

void CSAXAtlBSTR2VariantMapSerializer::Write(LPCOLESTR name, void* member, LONG cbSize, void*,
                                             IXmlSaxWriter* writer,
                                             IXmlSerializationContext* context, const void*) const {
    const BSTR2VariantMap& entries = Target(name, member, cbSize);
    Check(writer != nullptr);
    MapWriter out(name, writer, context, checkWriterResult);
    out.write([&] {
        for (const auto& entry : entries) {
            const auto& value = entry.second;
            out.entry(entry.first.m_str,
                      [&](LPCOLESTR tag) { return writer->WriteVariant(tag, value, context, 0); });
        }
    });
}

void CSAXAtlBSTR2VariantMapSerializer::StartElement(LPCOLESTR name, LPCOLESTR path, LONG, void*,
                                                    LONG, void*, SaxValueKind* kind) const {
    Check(name != nullptr && path != nullptr);
    SetKind(kind, keyValueKind(name, path, SaxKind_Variant));
}

void CSAXAtlBSTR2VariantMapSerializer::Assign(LPCOLESTR name, LPCOLESTR path, void* member,
                                              LONG cbSize, void* aux, void* value,
                                              SaxValueKind kind, const void*) const {
    Check(path != nullptr);
    BSTR2VariantMap& entries = Target(name, member, cbSize);
    ATL::CComBSTR& holder = holderOf(aux);
    if (kind == SaxKind_String) {
        holder = copyOf(static_cast<LPCOLESTR>(value));
        return;
    }
    if (kind == SaxKind_Variant) {
        Check(value != nullptr);
        Modify([&] { entries[holder] = *static_cast<const VARIANT*>(value); });
        return;
    }
    Check(kind == SaxKind_Object);
    if (IUnknown* object = static_cast<IUnknown*>(value)) Modify([&] { entries[holder] = object; });
}

// ---- Object creation --------------------------------------------------------------------------

bool IsProgIDForm(LPCOLESTR progID) {
    const std::u16string_view text = textOf(progID);
    if (text.empty() || text.size() > 39) return false;
    auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (!letter(text.front()) || text.back() == u'.') return false;
    char16_t previous = 0;
    for (char16_t c : text) {
        if (c == u'.') {
            if (previous == u'.') return false;
        } else if (!letter(c) && !digit(c) && c != u'_') {
            return false;
        }
        previous = c;
    }
    return true;
}

void CreateObjectByProgID(LPCOLESTR typeName, LPCOLESTR version, REFIID riid, void** object) {
    if (object == nullptr) raiseFixedCode(E_POINTER);
    *object = nullptr;
    if (typeName == nullptr) raiseFixedCode(E_INVALIDARG);
    std::u16string progID(typeName);
    if (!IsEmptyString(version)) progID.append(u".").append(version);
    if (!IsProgIDForm(progID.c_str()))
        ThrowXmlError(CO_E_CLASSSTRING, u"The type name of a nested object is not a class name");
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progID.c_str(), &clsid);
    if (FAILED(hr)) raiseFixedCode(hr);
    // Only classes served in this process: a document must never start another program.
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, object);
    if (FAILED(hr)) {
        *object = nullptr;
        raiseFixedCode(hr);
    }
}

HRESULT GetTypeNameFromCLSID(REFCLSID clsid, BSTR* typeName) {
    if (typeName == nullptr) {
        if (g_assertsEnabled) LogAssert(kSource, __LINE__, "pwsTypeName != NULL");
        return E_POINTER;
    }
    LPOLESTR progID = nullptr;
    HRESULT hr = ProgIDFromCLSID(clsid, &progID);
    if (FAILED(hr)) return hr;
    std::u16string_view text(progID);
    const std::size_t first = text.find(u'.');
    if (first != std::u16string_view::npos) {
        const std::size_t second = text.find(u'.', first + 1);
        if (second != std::u16string_view::npos) text = text.substr(0, second);
    }
    BSTR result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    CoTaskMemFree(progID);
    if (result == nullptr) return E_OUTOFMEMORY;
    *typeName = result;
    return S_OK;
}

// ---- Vocabulary -------------------------------------------------------------------------------

namespace vocab {
LPCOLESTR XsiType() {
    return u"xsi:type";
}
LPCOLESTR XmlnsXsi() {
    return u"xmlns:xsi";
}
LPCOLESTR XsiNamespace() {
    return u"http://www.w3.org/2001/XMLSchema-instance";
}
LPCOLESTR XsiNil() {
    return u"xsi:nil";
}
LPCOLESTR True() {
    return u"true";
}
LPCOLESTR False() {
    return u"false";
}
LPCOLESTR Xmlns() {
    return u"xmlns";
}
LPCOLESTR ReportNamespace() {
    return xmlserial::kReportNamespaceUri;
}
LPCOLESTR XmlnsXsd() {
    return u"xmlns:xsd";
}
LPCOLESTR XsdNamespace() {
    return u"http://www.w3.org/2001/XMLSchema";
}
LPCOLESTR XmlnsOvs() {
    return u"xmlns:ovs";
}
LPCOLESTR SchemaUrn() {
    return u"urn:orvane-reports:schemas";
}
LPCOLESTR Id() {
    return u"id";
}
LPCOLESTR ContentId() {
    return u"content-id";
}
LPCOLESTR Version() {
    return u"version";
}
LPCOLESTR EncrAlgo() {
    return u"EncrAlgo";
}
LPCOLESTR EncrAlgoTag() {
    return u"OX8-EncryptPasswordDB";
}
LPCOLESTR VariantType() {
    return u"VariantType";
}
LPCOLESTR VariantValue() {
    return u"VariantValue";
}
LPCOLESTR TypeString() {
    return u"String";
}
LPCOLESTR TypeInteger() {
    return u"Integer";
}
LPCOLESTR TypeBoolean() {
    return u"Boolean";
}
LPCOLESTR TypeDouble() {
    return u"Double";
}
LPCOLESTR TypeCurrency() {
    return u"Currency";
}
LPCOLESTR TypeDecimal() {
    return u"Decimal";
}
LPCOLESTR TypeDateTime() {
    return u"DateTime";
}
LPCOLESTR TypeObject() {
    return u"Object";
}
LPCOLESTR TypeNothing() {
    return u"Nothing";
}
LPCOLESTR TypeNull() {
    return u"Null";
}
LPCOLESTR DateTime() {
    return u"dateTime";
}
LPCOLESTR DateFormat() {
    return u"%d-%u-%uT%u:%u:%u.%u";
}
}  // namespace vocab

}  // namespace _sax_util
