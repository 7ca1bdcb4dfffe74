#include "repository_objects.h"

#include "com_support.h"
#include "enterprise/property_names.h"
#include "vevid/tracer.h"

namespace enterprise::server {

namespace {

std::u16string bstrText(BSTR text) {
    return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
}

HRESULT copyText(std::u16string_view text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

void toVariant(const PropertyValue& value, VARIANT* out) {
    VariantInit(out);
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::u16string>) {
                BSTR text = SysAllocStringLen(v.data(), static_cast<UINT>(v.size()));
                if (text == nullptr) throw std::bad_alloc();
                out->vt = VT_BSTR;
                out->bstrVal = text;
            } else if constexpr (std::is_same_v<V, std::int32_t>) {
                out->vt = VT_I4;
                out->lVal = v;
            } else if constexpr (std::is_same_v<V, bool>) {
                out->vt = VT_BOOL;
                out->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
            } else if constexpr (std::is_same_v<V, double>) {
                out->vt = VT_R8;
                out->dblVal = v;
            }
        },
        value);
}

const std::u16string* textOf(const Property* p) {
    return p == nullptr ? nullptr : std::get_if<std::u16string>(&p->value);
}

}  // namespace

// ---- CArchivon ----------------------------------------------------------------------------

HRESULT CArchivon::Query(BSTR query, IArchinodes** result) {
    return guarded(IID_IArchivon, [&]() -> HRESULT {
        if (result == nullptr) return E_POINTER;
        *result = nullptr;
        detail::Query parsed;
        try {
            parsed = detail::parseQuery(bstrText(query));
        } catch (const detail::QueryRefused& e) {
            VEVID_TRACE(u"Enterprise: a query was refused: %1", e.what());
            throw;
        }
        detail::RepositoryReader reader(m_file);
        auto data = std::make_shared<QueryResult>();
        data->service = this;
        data->objects = reader.run(parsed);
        SharedResult shared = std::move(data);
        return makeObject<CArchinodes>(result, [&](CArchinodes& r) { r.init(shared); });
    });
}

// ---- CArchinodes --------------------------------------------------------------------------

void CArchinodes::init(SharedResult result) {
    m_nodes.resize(result->objects.size());
    m_result = std::move(result);
}

HRESULT CArchinodes::get_Count(LONG* count) {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<LONG>(m_result->objects.size());
    return S_OK;
}

HRESULT CArchinodes::get_Item(VARIANT index, IArchinode** node) {
    return guarded(IID_IArchinodes, [&]() -> HRESULT {
        if (node == nullptr) return E_POINTER;
        *node = nullptr;
        LONG i = 0;
        HRESULT hr = integerIndex(index, i);
        if (hr == DISP_E_TYPEMISMATCH) fail(hr, u"The index of a query result is a number.");
        if (FAILED(hr) || i < 1 || static_cast<std::size_t>(i) > m_result->objects.size())
            fail(DISP_E_BADINDEX, u"No object at that index of the query result.");
        ObjectLock lock(this);
        ATL::CComPtr<IArchinode>& cached = m_nodes[static_cast<std::size_t>(i) - 1];
        if (!cached) {
            hr = makeObject<CArchinode>(&cached, [&](CArchinode& n) {
                n.init(m_result, m_result->objects[static_cast<std::size_t>(i) - 1]);
            });
            if (FAILED(hr)) return hr;
        }
        return cached.CopyTo(node);
    });
}

HRESULT CArchinodes::get_Archivon(IArchivon** service) {
    if (service == nullptr) return E_POINTER;
    return m_result->service.CopyTo(service);
}

// ---- CArchinode ---------------------------------------------------------------------------

void CArchinode::init(SharedResult result, std::shared_ptr<const detail::ObjectData> object) {
    m_result = std::move(result);
    m_object = std::move(object);
}

HRESULT CArchinode::queryField(void* pv, REFIID, void** ppv, DWORD_PTR) {
    auto* self = static_cast<CArchinode*>(pv);
    if (!self->isField()) return E_NOINTERFACE;
    ITOVField* field = self;
    field->AddRef();
    *ppv = field;
    return S_OK;
}

bool CArchinode::isField() const {
    return sameName(m_object->kind, kKindField) || sameName(m_object->kind, kKindColumn);
}

HRESULT CArchinode::InterfaceSupportsErrorInfo(REFIID riid) {
    return InlineIsEqualGUID(riid, IID_IArchinode) || InlineIsEqualGUID(riid, IID_ITOVField)
               ? S_OK
               : S_FALSE;
}

HRESULT CArchinode::get_Properties(IArchiPropertyBag** properties) {
    return guarded(IID_IArchinode, [&]() -> HRESULT {
        if (properties == nullptr) return E_POINTER;
        *properties = nullptr;
        return makeObject<CArchiPropertyBag>(
            properties, [&](CArchiPropertyBag& b) { b.init(m_object, &m_object->top); });
    });
}

HRESULT CArchinode::get_CUID(BSTR* cuid) {
    if (cuid == nullptr) return E_POINTER;
    return copyText(m_object->cuid, cuid);
}

HRESULT CArchinode::get_Archinodes(IArchinodes** result) {
    return guarded(IID_IArchinode, [&]() -> HRESULT {
        if (result == nullptr) return E_POINTER;
        *result = nullptr;
        return makeObject<CArchinodes>(result, [&](CArchinodes& r) { r.init(m_result); });
    });
}

const Property* CArchinode::metaEntry(std::u16string_view name) const {
    const Property* meta = m_object->top.find(WP_ZP_METADATA_PROPERTIES_W);
    return meta == nullptr ? nullptr : meta->find(name);
}

HRESULT CArchinode::readOnly() {
    return setError(E_ACCESSDENIED, IID_ITOVField, u"A repository object's field is read-only.");
}

HRESULT CArchinode::get_Name(BSTR* name) {
    if (name == nullptr) return E_POINTER;
    const std::u16string* text = textOf(m_object->top.find(WP_ZP_NAME_W));
    return copyText(text ? *text : std::u16string(), name);
}

HRESULT CArchinode::get_Description(BSTR* description) {
    if (description == nullptr) return E_POINTER;
    const std::u16string* text = textOf(m_object->top.find(WP_ZP_DESCRIPTION_W));
    return copyText(text ? *text : std::u16string(), description);
}

HRESULT CArchinode::get_HeadingText(BSTR* heading) {
    if (heading == nullptr) return E_POINTER;
    const std::u16string* text = textOf(metaEntry(WP_ZP_METADATA_FIELD_HEADINGTEXT_W));
    return copyText(text ? *text : std::u16string(), heading);
}

HRESULT CArchinode::get_Type(OvFieldValueTypeEnum* type) {
    if (type == nullptr) return E_POINTER;
    const Property* p = metaEntry(WP_ZP_METADATA_TYPE_W);
    const std::int32_t* v = p ? std::get_if<std::int32_t>(&p->value) : nullptr;
    *type = v ? static_cast<OvFieldValueTypeEnum>(*v) : ovFieldValueTypeUnknownField;
    return S_OK;
}

HRESULT CArchinode::get_Length(LONG* length) {
    if (length == nullptr) return E_POINTER;
    const Property* p = metaEntry(WP_ZP_METADATA_LENGTH_W);
    const std::int32_t* v = p ? std::get_if<std::int32_t>(&p->value) : nullptr;
    *length = v ? *v : 0;
    return S_OK;
}

HRESULT CArchinode::get_FormulaForm(BSTR* formula) {
    return guarded(IID_ITOVField, [&]() -> HRESULT {
        if (formula == nullptr) return E_POINTER;
        const std::u16string* name = textOf(m_object->top.find(WP_ZP_NAME_W));
        const std::u16string* alias = textOf(metaEntry(WP_ZP_METADATA_TABLEALIAS_W));
        std::u16string text = u"{";
        if (alias && !alias->empty()) text += *alias + u".";
        if (name) text += *name;
        text += u"}";
        return copyText(text, formula);
    });
}

HRESULT CArchinode::put_Name(BSTR) {
    return readOnly();
}
HRESULT CArchinode::put_Description(BSTR) {
    return readOnly();
}
HRESULT CArchinode::put_HeadingText(BSTR) {
    return readOnly();
}
HRESULT CArchinode::put_Type(OvFieldValueTypeEnum) {
    return readOnly();
}
HRESULT CArchinode::put_Length(LONG) {
    return readOnly();
}

// ---- CArchiPropertyBag --------------------------------------------------------------------

void CArchiPropertyBag::init(std::shared_ptr<const detail::ObjectData> owner, const Property* bag) {
    m_owner = std::move(owner);
    m_bag = bag;
    m_excluded.assign(bag->bag.size(), false);
}

HRESULT CArchiPropertyBag::InterfaceSupportsErrorInfo(REFIID riid) {
    return InlineIsEqualGUID(riid, IID_IArchiPropertyBag) ||
                   InlineIsEqualGUID(riid, IID_IArchiPropertyBag2)
               ? S_OK
               : S_FALSE;
}

HRESULT CArchiPropertyBag::get_Count(LONG* count) {
    if (count == nullptr) return E_POINTER;
    ObjectLock lock(this);
    LONG n = 0;
    for (bool excluded : m_excluded)
        if (!excluded) ++n;
    *count = n;
    return S_OK;
}

HRESULT CArchiPropertyBag::get_Item(VARIANT nameOrIndex, IArchiProperty** property) {
    return guarded(IID_IArchiPropertyBag, [&]() -> HRESULT {
        if (property == nullptr) return E_POINTER;
        *property = nullptr;
        ATL::CComVariant key;
        HRESULT hr = VariantCopyInd(&key, &nameOrIndex);
        if (FAILED(hr)) return hr;
        const Property* found = nullptr;
        {
            ObjectLock lock(this);
            const std::vector<Property>& entries = m_bag->bag;
            if (key.vt == VT_BSTR) {
                const std::u16string name = bstrText(key.bstrVal);
                for (std::size_t i = 0; i < entries.size() && !found; ++i)
                    if (!m_excluded[i] && sameName(entries[i].name, name)) found = &entries[i];
                if (!found) fail(ENT_E_NO_SUCH_PROPERTY, u"The bag has no property " + name + u".");
            } else {
                LONG index = 0;
                hr = integerIndex(key, index);
                if (hr == DISP_E_TYPEMISMATCH)
                    fail(hr, u"A property is found by its name or its 1-based index.");
                LONG position = 0;
                for (std::size_t i = 0; SUCCEEDED(hr) && i < entries.size() && !found; ++i)
                    if (!m_excluded[i] && ++position == index) found = &entries[i];
                if (!found) fail(DISP_E_BADINDEX, u"No property at that index of the bag.");
            }
        }
        return makeObject<CArchiProperty>(property,
                                          [&](CArchiProperty& p) { p.init(m_owner, found); });
    });
}

HRESULT CArchiPropertyBag::ExcludeProperty(BSTR name, BSTR) {
    return guarded(IID_IArchiPropertyBag2, [&]() -> HRESULT {
        const std::u16string text = bstrText(name);
        ObjectLock lock(this);
        for (std::size_t i = 0; i < m_bag->bag.size(); ++i)
            if (sameName(m_bag->bag[i].name, text)) m_excluded[i] = true;
        return S_OK;
    });
}

// ---- CArchiProperty -----------------------------------------------------------------------

void CArchiProperty::init(std::shared_ptr<const detail::ObjectData> owner,
                          const Property* property) {
    m_owner = std::move(owner);
    m_property = property;
}

HRESULT CArchiProperty::get_Value(VARIANT* value) {
    return guarded(IID_IArchiProperty, [&]() -> HRESULT {
        if (value == nullptr) return E_POINTER;
        toVariant(m_property->value, value);
        return S_OK;
    });
}

HRESULT CArchiProperty::get_Properties(IArchiPropertyBag** properties) {
    return guarded(IID_IArchiProperty, [&]() -> HRESULT {
        if (properties == nullptr) return E_POINTER;
        *properties = nullptr;
        if (!m_property->isBag)
            fail(ENT_E_NOT_A_BAG, u"The property " + m_property->name + u" holds no bag.");
        return makeObject<CArchiPropertyBag>(
            properties, [&](CArchiPropertyBag& b) { b.init(m_owner, m_property); });
    });
}

}  // namespace enterprise::server
