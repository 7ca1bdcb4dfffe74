#include "lovrepository.h"

#include <algorithm>
#include <set>

#include "enterprise/property_names.h"
#include "lovhelper.h"
#include "ovlov/com_error.h"
#include "vevid/numbers.h"
#include "vevid/tracer.h"

namespace {

constexpr long kMaxReferencedObjects = 1000000;

// The loading routines and property readers are called for their results: what they raise
// comes back as its code, without re-posting the error object.
constexpr ErrorObjectAtBoundary kResultOnly = ErrorObjectAtBoundary::Drop;

ATL::CComVariant nameKey(const OLECHAR* name) {
    return ATL::CComVariant(name);
}

SWCharString numberText(LONG number) {
    return vevid::intToText(number, 10);
}

// The named property, or null when the bag has none.
ATL::CComPtr<IArchiProperty> findProperty(IArchiPropertyBag* bag, const OLECHAR* name) {
    ATL::CComPtr<IArchiProperty> property;
    if (FAILED(bag->get_Item(nameKey(name), &property))) property.Release();
    return property;
}

// The named property of a value reader: a required one that cannot be had is raised, an
// optional one is null.
ATL::CComPtr<IArchiProperty> valueProperty(IArchiPropertyBag* bag, const OLECHAR* name,
                                           bool optional) {
    ATL::CComPtr<IArchiProperty> property;
    const HRESULT hr = bag->get_Item(nameKey(name), &property);
    if (FAILED(hr) || !property) {
        if (!optional) raiseFixedCode(FAILED(hr) ? hr : E_POINTER);
        property.Release();
    }
    return property;
}

template <class T>
ATL::CComPtr<T> create(REFCLSID clsid) {
    ATL::CComPtr<T> object;
    raiseIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(T),
                                   reinterpret_cast<void**>(&object)));
    if (!object) raiseFixedCode(E_POINTER);
    return object;
}

ATL::CComPtr<IArchiPropertyBag> propertiesOf(IArchinode* node) {
    ATL::CComPtr<IArchiPropertyBag> bag;
    raiseIfFailed(node->get_Properties(&bag));
    if (!bag) raiseFixedCode(E_POINTER);
    return bag;
}

ATL::CComPtr<IArchiPropertyBag> subBag(IArchiPropertyBag* bag, const OLECHAR* name) {
    ATL::CComPtr<IArchiPropertyBag> nested;
    raiseIfFailed(getPropertySubBag(name, bag, &nested));
    if (!nested) raiseFixedCode(E_POINTER);
    return nested;
}

SWCharString text(IArchiPropertyBag* bag, const OLECHAR* name) {
    ATL::CComBSTR value;
    raiseIfFailed(getTextProperty(value, bag, name, false));
    return SWCharString(value.m_str);
}

LONG longValue(IArchiPropertyBag* bag, const OLECHAR* name) {
    LONG value = 0;
    raiseIfFailed(getLongProperty(name, bag, value, false));
    return value;
}

struct NumberedBag {
    ATL::CComPtr<IArchiPropertyBag2> counter;
    ATL::CComPtr<IArchiPropertyBag> bag;

    LONG count() const {
        if (!counter) return 0;
        LONG n = 0;
        raiseIfFailed(counter->get_Count(&n));
        return n;
    }
    // The text of entry i ("1", "2", ...).
    SWCharString entry(LONG i) const { return text(bag, numberText(i).c_str()); }
};

NumberedBag numbered(IArchiPropertyBag* bag, const OLECHAR* name, bool optional) {
    NumberedBag result;
    raiseIfFailed(getNumberedSubBag(name, bag, &result.counter, &result.bag, optional));
    return result;
}

// The object cached under cuid, or null.
ATL::CComPtr<IDispatch> cached(ITOVPropertyBag* cache, const SWCharString& cuid) {
    ATL::CComBSTR key(cuid.c_str());
    ATL::CComVariant value;
    raiseIfFailed(cache->get_Item(key, &value));
    if (value.vt != VT_DISPATCH || value.pdispVal == nullptr) return nullptr;
    return value.pdispVal;
}

template <class T>
ATL::CComPtr<T> as(IUnknown* object) {
    ATL::CComPtr<T> typed;
    if (object != nullptr &&
        FAILED(object->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&typed))))
        typed.Release();
    return typed;
}

}  // namespace

// ---- Query texts --------------------------------------------------------------------------

SWCharString quoteQueryLiteral(const SWCharString& text) {
    std::u16string quoted;
    quoted.reserve(text.length() + 2);
    quoted += u'\'';
    for (char16_t c : text.view()) {
        if (c == u'\'') quoted += u'\'';
        quoted += c;
    }
    quoted += u'\'';
    return SWCharString(std::move(quoted));
}

SWCharString newestInstanceQuery(const SWCharString& cuid) {
    return SWCharString(u"SELECT TOP 1 ") + WP_ZP_FILES_W + u", " + WP_ZP_CUID_W + u", " +
           WP_ZP_SCHEDULE_STATUS_W + u" FROM " + enterprise::kAppObjectsTable + u" WHERE " +
           WP_ZP_INSTANCE_OBJECT_W + u" = 1 AND " + WP_ZP_PARENT_CUID_W + u" = " +
           quoteQueryLiteral(cuid) + u" ORDER BY " + WP_ZP_ENDTIME_W + u" DESC";
}

SWCharString objectByCuidQuery(const SWCharString& cuid) {
    return SWCharString(u"SELECT ") + enterprise::kStaticProperties + u" FROM " +
           enterprise::kAppObjectsTable + u" WHERE " + WP_ZP_CUID_W + u" = " +
           quoteQueryLiteral(cuid);
}

SWCharString objectsByCuidQuery(const std::vector<SWCharString>& cuids) {
    std::u16string query;
    query.reserve(15 * cuids.size() + 50);
    query += u"SELECT TOP ";
    query += numberText(kMaxReferencedObjects).view();
    query += u" ";
    query += enterprise::kStaticProperties;
    query += u" FROM ";
    query += enterprise::kAppObjectsTable;
    query += u" WHERE ";
    query += WP_ZP_CUID_W;
    query += u" IN (";
    for (std::size_t i = 0; i < cuids.size(); ++i) {
        if (i > 0) query += u", ";
        query += quoteQueryLiteral(cuids[i]).view();
    }
    query += u")";
    return SWCharString(std::move(query));
}

// ---- Property readers ---------------------------------------------------------------------

HRESULT getPropertySubBag(const OLECHAR* name, IArchiPropertyBag* bag, IArchiPropertyBag** nested) {
    if (name == nullptr || *name == u'\0') return E_INVALIDARG;
    if (bag == nullptr || nested == nullptr) return E_POINTER;
    *nested = nullptr;
    return comBoundary(
        [&] {
            ATL::CComPtr<IArchiProperty> property;
            raiseIfFailed(bag->get_Item(nameKey(name), &property));
            if (!property) raiseFixedCode(E_POINTER);
            raiseIfFailed(property->get_Properties(nested));
            return S_OK;
        },
        kResultOnly);
}

HRESULT getTextProperty(ATL::CComBSTR& value, IArchiPropertyBag* bag, const OLECHAR* name,
                        bool optional) {
    if (bag == nullptr) return E_POINTER;
    return comBoundary(
        [&] {
            ATL::CComPtr<IArchiProperty> property = valueProperty(bag, name, optional);
            if (!property) {
                value = u"";
                return S_OK;
            }
            ATL::CComVariant v;
            raiseIfFailed(property->get_Value(&v));
            if (v.vt != VT_BSTR) {
                VEVID_ASSERT(v.vt == VT_BSTR);
                raiseIfFailed(VariantChangeType(&v, &v, 0, VT_BSTR));
            }
            value.Empty();
            value.Attach(v.bstrVal);
            v.vt = VT_EMPTY;
            return S_OK;
        },
        kResultOnly);
}

HRESULT getLongProperty(const OLECHAR* name, IArchiPropertyBag* bag, LONG& value, bool optional) {
    if (bag == nullptr) return E_POINTER;
    return comBoundary(
        [&] {
            ATL::CComPtr<IArchiProperty> property = valueProperty(bag, name, optional);
            if (!property) {
                value = 0;
                return S_OK;
            }
            ATL::CComVariant v;
            raiseIfFailed(property->get_Value(&v));
            raiseIfFailed(VariantChangeType(&v, &v, 0, VT_I4));
            value = v.lVal;
            return S_OK;
        },
        kResultOnly);
}

HRESULT getNumberedSubBag(const OLECHAR* name, IArchiPropertyBag* bag, IArchiPropertyBag2** counter,
                          IArchiPropertyBag** nested, bool optional) {
    if (bag == nullptr || counter == nullptr || nested == nullptr) return E_POINTER;
    *counter = nullptr;
    *nested = nullptr;
    return comBoundary(
        [&] {
            if (optional && !findProperty(bag, name)) return S_OK;
            ATL::CComPtr<IArchiPropertyBag> entries;
            raiseIfFailed(getPropertySubBag(name, bag, &entries));
            if (!entries) raiseFixedCode(E_POINTER);
            ATL::CComPtr<IArchiPropertyBag2> second;
            raiseIfFailed(entries.QueryInterface(&second));
            if (!second) raiseFixedCode(E_NOINTERFACE);
            ATL::CComBSTR total(WP_ZP_TOTAL_W);
            ATL::CComBSTR empty(u"");
            raiseIfFailed(second->ExcludeProperty(total, empty));
            *counter = second.Detach();
            *nested = entries.Detach();
            return S_OK;
        },
        kResultOnly);
}

// ---- LOV loading --------------------------------------------------------------------------

bool isStoredFileNotTemporary(const SWCharString& fileName) {
    return fileName.length() > 4 && !fileName.endsWith(u".tmp");
}

void LOVInfo::reset() {
    lovObject.Release();
    fields.Release();
    descriptionFields.Release();
    name.Empty();
    description.Empty();
    connectionAttributes.Clear();
    connectionKind = kSchemaConnectionKind;
    sortEntries.Release();
}

HRESULT LOVInfo::load(IArchinode* lov) {
    reset();
    if (lov == nullptr) return E_INVALIDARG;
    return comBoundary(
        [&] {
            ATL::CComPtr<IArchiPropertyBag> top = propertiesOf(lov);
            raiseIfFailed(getTextProperty(name, top, WP_ZP_NAME_W, false));
            raiseIfFailed(getTextProperty(description, top, WP_ZP_DESCRIPTION_W, false));
            ATL::CComPtr<IArchiPropertyBag> meta = subBag(top, WP_ZP_METADATA_PROPERTIES_W);

            ATL::CComBSTR attributes;
            raiseIfFailed(
                getTextProperty(attributes, meta, WP_ZP_METADATA_QHCONN_ATTRIBUTES_W, false));
            connectionAttributes = attributes.m_str;
            connectionKind = longValue(meta, WP_ZP_METADATA_QHCONN_KIND_W);

            ArchinodeCache cache;
            raiseIfFailed(fetchArchinodesByCUID(lov, cache));

            // Levels whose field cannot be had are left out of the fields, the description
            // fields and the sort entries alike, so that the three stay aligned level by level.
            std::set<LONG> missing;
            fields = create<ITOVFields>(CLSID_TOVFields);
            const NumberedBag children = numbered(top, WP_ZP_METADATA_CHILDREN_W, true);
            const LONG levels = children.count();
            for (LONG i = 1; i <= levels; ++i) {
                ATL::CComPtr<IDispatch> object = cached(cache, children.entry(i));
                ATL::CComPtr<IArchinode> node = as<IArchinode>(object);
                ATL::CComPtr<ITOVField> field;
                if (node && as<ITOVField>(object) &&
                    SUCCEEDED(buildLOVFieldFromArchinode(node, cache, &field)) && field) {
                    raiseIfFailed(fields->Add(field));
                } else {
                    missing.insert(i);
                }
            }

            descriptionFields = create<ITOVIndexedCollection>(CLSID_TOVIndexedCollection);
            const NumberedBag descriptions = numbered(top, WP_ZP_METADATA_LOV_FIELD_DESC_W, true);
            const LONG descriptionLevels = descriptions.count();
            for (LONG j = 1; j <= descriptionLevels; ++j) {
                if (missing.count(j) != 0) continue;
                ATL::CComPtr<ITOVFields> levelFields = create<ITOVFields>(CLSID_TOVFields);
                ATL::CComPtr<IArchiPropertyBag> level =
                    subBag(descriptions.bag, numberText(j).c_str());
                LONG itemCount = 0;
                raiseIfFailed(level->get_Count(&itemCount));
                ATL::CComPtr<IArchiProperty> firstItem;
                raiseIfFailed(level->get_Item(ATL::CComVariant(LONG{1}), &firstItem));
                if (!firstItem) raiseFixedCode(E_POINTER);
                ATL::CComPtr<IArchiPropertyBag> firstItemBag;
                raiseIfFailed(firstItem->get_Properties(&firstItemBag));
                const NumberedBag columns = numbered(level, WP_ZP_METADATA_CHILDREN_W, false);
                const LONG columnCount = columns.count();
                for (LONG k = 1; k <= columnCount; ++k) {
                    ATL::CComPtr<IArchinode> node = as<IArchinode>(cached(cache, columns.entry(k)));
                    if (!node) continue;
                    ATL::CComPtr<ITOVField> field;
                    raiseIfFailed(buildLOVFieldFromArchinode(node, cache, &field));
                    raiseIfFailed(levelFields->Add(field));
                }
                raiseIfFailed(descriptionFields->Add(levelFields));
            }

            ATL::CComPtr<IArchiPropertyBag> sorts = subBag(meta, WP_ZP_METADATA_LOV_FIELD_SORTS_W);
            sortEntries = create<ITOVIndexedCollection>(CLSID_TOVIndexedCollection);
            LONG sortCount = 0;
            raiseIfFailed(sorts->get_Count(&sortCount));
            for (LONG k = 0; k < sortCount; ++k) {
                if (missing.count(k + 1) != 0) continue;
                const LONG order = longValue(sorts, numberText(k).c_str());
                ATL::CComPtr<ITOVPropertyBag> entry = create<ITOVPropertyBag>(CLSID_TOVPropertyBag);
                raiseIfFailed(entry->put_LongValue(ATL::CComBSTR(kLOVFieldSortTypeKey), order));
                raiseIfFailed(sortEntries->Add(entry));
            }

            ATL::CComPtr<IArchiPropertyBag> files = subBag(top, WP_ZP_FILES_W);
            if (isStoredFileNotTemporary(text(files, u"ZP_FILE1"))) storedFileNotTemporary = true;

            lovObject = lov;
            return S_OK;
        },
        kResultOnly);
}

HRESULT fetchArchinodesByCUID(IArchinode* lov, ArchinodeCache& cache) {
    if (lov == nullptr) return E_INVALIDARG;
    return comBoundary(
        [&] {
            if (!cache) cache = create<ITOVPropertyBag>(CLSID_TOVPropertyBag);
            ATL::CComPtr<IArchinodes> origin;
            ATL::CComPtr<IArchivon> service;
            if (SUCCEEDED(lov->get_Archinodes(&origin)) && origin) origin->get_Archivon(&service);
            if (!service) raiseFixedCode(E_UNEXPECTED);

            ATL::CComPtr<IArchiPropertyBag> top = propertiesOf(lov);
            const NumberedBag children = numbered(top, WP_ZP_METADATA_CHILDREN_W, false);
            const NumberedBag descendants = numbered(top, WP_ZP_METADATA_ALL_DESCENDANTS_W, true);
            const LONG c = children.count();
            const LONG d = descendants.count();
            // Whole CUIDs are compared: one that is part of another is still a CUID of its own.
            std::vector<SWCharString> list;
            std::set<SWCharString> listed;
            for (LONG i = 1; i <= c + d; ++i) {
                const SWCharString cuid = i <= c ? children.entry(i) : descendants.entry(i - c);
                if (cuid.isEmpty() || listed.count(cuid) != 0) continue;
                VARIANT_BOOL present = VARIANT_FALSE;
                raiseIfFailed(cache->Contains(ATL::CComBSTR(cuid.c_str()), &present));
                if (present != VARIANT_FALSE) continue;
                listed.insert(cuid);
                list.push_back(cuid);
            }
            if (list.empty()) return S_OK;
            ATL::CComPtr<IArchinodes> result;
            raiseIfFailed(service->Query(ATL::CComBSTR(objectsByCuidQuery(list).c_str()), &result));
            if (!result) raiseFixedCode(E_POINTER);
            raiseIfFailed(cacheArchinodesByCUID(result, cache));
            return S_OK;
        },
        kResultOnly);
}

HRESULT cacheArchinodesByCUID(IArchinodes* result, ArchinodeCache& cache) {
    if (result == nullptr) return E_POINTER;
    return comBoundary(
        [&] {
            if (!cache) cache = create<ITOVPropertyBag>(CLSID_TOVPropertyBag);
            LONG count = 0;
            raiseIfFailed(result->get_Count(&count));
            for (LONG i = 1; i <= count; ++i) {
                ATL::CComPtr<IArchinode> node;
                raiseIfFailed(result->get_Item(ATL::CComVariant(i), &node));
                if (!node) raiseFixedCode(E_POINTER);
                ATL::CComBSTR cuid;
                raiseIfFailed(node->get_CUID(&cuid));
                VARIANT_BOOL present = VARIANT_FALSE;
                raiseIfFailed(cache->Contains(cuid, &present));
                if (present != VARIANT_FALSE) continue;
                ATL::CComVariant value(static_cast<IDispatch*>(node.p));
                raiseIfFailed(cache->put_Item(cuid, value));
            }
            return S_OK;
        },
        kResultOnly);
}

HRESULT buildLOVFieldFromArchinode(IArchinode* fieldObject, ITOVPropertyBag* cache,
                                   ITOVField** out) {
    if (out == nullptr || cache == nullptr) return E_POINTER;
    *out = nullptr;
    if (fieldObject == nullptr) return E_INVALIDARG;
    return comBoundary(
        [&] {
            ATL::CComPtr<IArchiPropertyBag> top = propertiesOf(fieldObject);
            ATL::CComPtr<IArchiPropertyBag> meta = subBag(top, WP_ZP_METADATA_PROPERTIES_W);
            ATL::CComPtr<ITOVField> field = create<ITOVField>(CLSID_TOVDatabaseField);
            raiseIfFailed(setFieldFromProperties(top, field, meta, true, true));
            ATL::CComBSTR alias;
            raiseIfFailed(getTextProperty(alias, meta, WP_ZP_METADATA_TABLEALIAS_W, false));
            ATL::CComPtr<ITOVDatabaseField> databaseField;
            raiseIfFailed(field.QueryInterface(&databaseField));
            raiseIfFailed(databaseField->put_TableAlias(alias));
            longValue(meta, WP_ZP_METADATA_SUMOPERATION_W);

            const NumberedBag columns = numbered(top, WP_ZP_METADATA_CHILDREN_W, true);
            const LONG count = columns.count();
            for (LONG k = 1; k <= count; ++k) {
                ATL::CComPtr<IDispatch> object = cached(cache, columns.entry(k));
                ATL::CComPtr<IArchinode> column = as<IArchinode>(object);
                if (column && as<ITOVField>(object))
                    raiseIfFailed(setFieldTypeAndLength(field, column));
            }
            *out = field.Detach();
            return S_OK;
        },
        kResultOnly);
}

HRESULT setFieldFromProperties(IArchiPropertyBag* top, ITOVField* field, IArchiPropertyBag* meta,
                               bool headingFromMeta, bool skipTypeAndLength) {
    if (top == nullptr || field == nullptr || (headingFromMeta && meta == nullptr))
        return E_POINTER;
    return comBoundary(
        [&] {
            IArchiPropertyBag* headingBag = headingFromMeta ? meta : top;
            ATL::CComBSTR fieldName, fieldDescription, heading;
            raiseIfFailed(getTextProperty(fieldName, top, WP_ZP_NAME_W, false));
            raiseIfFailed(getTextProperty(fieldDescription, top, WP_ZP_DESCRIPTION_W, true));
            raiseIfFailed(
                getTextProperty(heading, headingBag, WP_ZP_METADATA_FIELD_HEADINGTEXT_W, true));
            LONG length = 0;
            LONG type = 0;
            if (!skipTypeAndLength) {
                length = longValue(headingBag, WP_ZP_METADATA_LENGTH_W);
                type = longValue(headingBag, WP_ZP_METADATA_TYPE_W);
            }
            raiseIfFailed(field->put_Name(fieldName));
            raiseIfFailed(field->put_Description(fieldDescription));
            raiseIfFailed(field->put_HeadingText(heading));
            if (!skipTypeAndLength) {
                raiseIfFailed(field->put_Type(static_cast<OvFieldValueTypeEnum>(type)));
                raiseIfFailed(field->put_Length(length));
            }
            return S_OK;
        },
        kResultOnly);
}

HRESULT setFieldTypeAndLength(ITOVField* field, IArchinode* column) {
    if (field == nullptr) return E_UNEXPECTED;
    if (column == nullptr) return S_OK;
    return comBoundary(
        [&] {
            ATL::CComPtr<IArchiPropertyBag> meta =
                subBag(propertiesOf(column), WP_ZP_METADATA_PROPERTIES_W);
            raiseIfFailed(field->put_Length(longValue(meta, WP_ZP_METADATA_LENGTH_W)));
            raiseIfFailed(field->put_Type(
                static_cast<OvFieldValueTypeEnum>(longValue(meta, WP_ZP_METADATA_TYPE_W))));
            return S_OK;
        },
        kResultOnly);
}
