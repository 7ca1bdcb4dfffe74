#include "lovhelper.h"

#include <unordered_set>

#include "atl/combstr.h"
#include "ovlov/com_error.h"
#include "ovlov/logger_facade.h"
#include "ovlov/module_settings.h"
#include "vevid/environment.h"
#include "vevid/numbers.h"
#include "vevid/tracer.h"
#include "win32/wchar16.h"

namespace {

constexpr const char* kSource = "lovhelper";
constexpr const OLECHAR* kLovHelperText = u"lovhelper ";
constexpr LCID kUserDefaultLocale = 0x400;
constexpr LONG kDefaultLOVMaxSize = 1000;

// Names of schema levels compare as whole texts, case-sensitive, a null text equal to the
// empty one.
bool sameName(BSTR a, const WCHAR* b) {
    ATL::CComBSTR other(b);
    return VarBstrCmp(a, other, kUserDefaultLocale, 0) == VARCMP_EQ;
}

bool isEmpty(const WCHAR* text) {
    return text == nullptr || *text == u'\0';
}

bool equalNoCase(const WCHAR* a, const WCHAR* b) {
    return _wcsicmp(a != nullptr ? a : u"", b != nullptr ? b : u"") == 0;
}

SWCharString textOf(const WCHAR* text) {
    return SWCharString(text);
}

// Sets the error object of a lookup that found nothing; E_FAIL, the NX data source's class
// id and source whoever calls.
void setLookupError(const SWCharString& detail) {
    raiseLOVError(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, kLovHelperText, detail);
}

void trace(int line, const SWCharString& message) {
    LogTrace(kSource, line, message.c_str(), 1);
}

// An integer setting: the whole text (blanks around it allowed) in base 10, within 32 bits.
// A number beyond that range is no setting at all.
bool parseCount(const SWCharString& text, LONG& value) {
    std::int32_t parsed = 0;
    if (!vevid::textToInt(text, parsed, 10)) {
        value = 0;
        return false;
    }
    value = parsed;
    return true;
}

template <class Next>
HRESULT walk(ILOVField* start, const WCHAR* name, ILOVField** found, Next next) {
    if (found == nullptr) return E_POINTER;
    *found = nullptr;
    // A tree handed in by a host could link back on itself: each node is visited once.
    std::unordered_set<ILOVField*> seen;
    ATL::CComPtr<ILOVField> node = start;
    while (node && seen.insert(node.p).second) {
        ATL::CComBSTR nodeName;
        raiseIfFailed(node->get_Name(&nodeName));
        if (sameName(nodeName, name)) {
            *found = node.Detach();
            return S_OK;
        }
        ATL::CComPtr<ILOVField> following;
        raiseIfFailed((node.p->*next)(&following));
        node = following;
    }
    return S_OK;
}

ATL::CComPtr<ILOVField> newLOVFieldNode(ITOVField* field) {
    ATL::CComPtr<ILOVField> node;
    raiseIfFailed(CoCreateInstance(CLSID_LOVField, nullptr, CLSCTX_ALL, IID_ILOVField,
                                   reinterpret_cast<void**>(&node)));
    if (!node) raiseFixedCode(E_POINTER);
    if (field == nullptr) raiseFixedCode(E_POINTER);
    raiseIfFailed(node->put_Field(field));
    ATL::CComBSTR name;
    raiseIfFailed(field->get_Name(&name));
    raiseIfFailed(node->put_Name(name));
    return node;
}

}  // namespace

LONG getLOVMaxSize() {
    LONG value = 0;
    const SWCharString fromEnvironment = vevid::getEnvironmentVariable(u"TVX_OVLOVMAXSIZE");
    if (parseCount(fromEnvironment, value) && value >= 1) {
        VEVID_TRACE(u"Read LOV max size from env var TVX_OVLOVMAXSIZE = %1", value);
        return value;
    }
    value = 0;
    WCHAR buffer[512];
    if (ReadRegistryString(u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\DatabaseOptions",
                           u"LOV", u"MaxRowsetRecords", buffer, 512) &&
        buffer[0] != u'\0') {
        parseCount(SWCharString(buffer), value);
        VEVID_TRACE(u"Read LOV max size from registry, MaxRowsetRecords = %1", value);
    }
    if (value >= 1) return value;
    VEVID_TRACE(u"Using default LOV max size = 1000");
    return kDefaultLOVMaxSize;
}

HRESULT buildLOVSchema(ITOVFields* fields, ITOVIndexedCollection* sorts,
                       ITOVIndexedCollection* descFields, ILOVField** root) {
    if (fields == nullptr || root == nullptr)
        raiseFixedCode(E_POINTER, kSource, __LINE__, u"\nNULL pointer@buildGroupPaths");
    LONG nFields = 0;
    raiseIfFailed(fields->get_Count(&nFields));
    if (sorts != nullptr) {
        LONG nSorts = 0;
        raiseIfFailed(sorts->get_Count(&nSorts));
        if (g_assertsEnabled && nFields != nSorts) LogAssert(kSource, __LINE__, "nFields==nSorts");
    }
    // The tree is handed out only when complete, so a failure leaves no half-built schema.
    ATL::CComPtr<ILOVField> first;
    ATL::CComPtr<ILOVField> previous;
    for (LONG i = 0; i < nFields; ++i) {
        ATL::CComPtr<ITOVField> field;
        raiseIfFailed(fields->get_Item(i, &field));
        ATL::CComPtr<ILOVField> node = newLOVFieldNode(field);
        if (sorts != nullptr) {
            ATL::CComPtr<IUnknown> entry;
            raiseIfFailed(sorts->get_Item(i, &entry));
            if (!entry) raiseFixedCode(E_POINTER);
            ATL::CComPtr<ITOVPropertyBag> bag;
            raiseIfFailed(entry.QueryInterface(&bag));
            ATL::CComBSTR key(kLOVFieldSortTypeKey);
            LONG order = 0;
            raiseIfFailed(bag->get_LongValue(key, &order));
            raiseIfFailed(node->put_SortOrder(static_cast<LOVDSSortOrderEnum>(order)));
        }
        if (descFields != nullptr) {
            ATL::CComPtr<IUnknown> entry;
            raiseIfFailed(descFields->get_Item(i, &entry));
            ATL::CComPtr<ITOVFields> spDescFields;
            if (entry) entry.QueryInterface(&spDescFields);
            if (g_assertsEnabled && !spDescFields)
                LogAssert(kSource, __LINE__, "spDescFields != NULL");
            ATL::CComPtr<ILOVField> sibling;
            buildDescriptionSiblings(spDescFields, &sibling);
            if (sibling) raiseIfFailed(node->put_Sibling(sibling));
        }
        if (i > 0)
            raiseIfFailed(previous->put_Child(node));
        else
            first = node;
        previous = node;
    }
    if (first) {
        if (*root != nullptr) (*root)->Release();
        *root = first.Detach();
    }
    return S_OK;
}

HRESULT buildDescriptionSiblings(ITOVFields* descFields, ILOVField** first) {
    if (descFields == nullptr || first == nullptr)
        raiseFixedCode(E_POINTER, kSource, __LINE__, u"\nNULL pointer@buildGroupPaths");
    LONG count = 0;
    raiseIfFailed(descFields->get_Count(&count));
    ATL::CComPtr<ILOVField> head;
    ATL::CComPtr<ILOVField> previous;
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVField> field;
        raiseIfFailed(descFields->get_Item(i, &field));
        ATL::CComPtr<ILOVField> node = newLOVFieldNode(field);
        if (i > 0)
            raiseIfFailed(previous->put_Sibling(node));
        else
            head = node;
        previous = node;
    }
    if (head) {
        if (*first != nullptr) (*first)->Release();
        *first = head.Detach();
    }
    return S_OK;
}

HRESULT findChild(ILOVField* start, const WCHAR* name, ILOVField** found) {
    return walk(start, name, found, &ILOVField::get_Child);
}

HRESULT findSibling(ILOVField* start, const WCHAR* name, ILOVField** found) {
    return walk(start, name, found, &ILOVField::get_Sibling);
}

ATL::CComPtr<ITOVTable> findTableByAlias(ITOVTables* tables, const WCHAR* alias) {
    if (tables == nullptr) return nullptr;
    LONG count = 0;
    raiseIfFailed(tables->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVTable> table;
        raiseIfFailed(tables->get_Item(i, &table));
        if (!table) continue;
        ATL::CComBSTR tableAlias;
        raiseIfFailed(table->get_Alias(&tableAlias));
        if (sameName(tableAlias, alias)) return table;
    }
    return nullptr;
}

HRESULT findFieldInTables(ITOVTables* tables, const WCHAR* tableText, const WCHAR* fieldName,
                          bool byAlias, ITOVField** found) {
    if (found != nullptr) *found = nullptr;
    if (tables == nullptr || tableText == nullptr || isEmpty(fieldName) || found == nullptr)
        raiseFixedCode(E_INVALIDARG, kSource, __LINE__, u"\nfindFieldInTables:\nInvalid argument");
    LONG tableCount = 0;
    raiseIfFailed(tables->get_Count(&tableCount));
    for (LONG t = 0; t < tableCount; ++t) {
        ATL::CComPtr<ITOVTable> table;
        raiseIfFailed(tables->get_Item(t, &table));
        if (!table) raiseFixedCode(E_POINTER);
        ATL::CComBSTR text;
        raiseIfFailed(byAlias ? table->get_Alias(&text) : table->get_Name(&text));
        if (isEmpty(text) || !equalNoCase(text, tableText)) continue;
        ATL::CComPtr<ITOVFields> tableFields;
        raiseIfFailed(table->get_Fields(&tableFields));
        if (!tableFields) raiseFixedCode(E_POINTER);
        LONG fieldCount = 0;
        raiseIfFailed(tableFields->get_Count(&fieldCount));
        for (LONG f = 0; f < fieldCount; ++f) {
            ATL::CComPtr<ITOVField> field;
            raiseIfFailed(tableFields->get_Item(f, &field));
            if (!field) raiseFixedCode(E_POINTER);
            ATL::CComBSTR name;
            raiseIfFailed(field->get_Name(&name));
            if (!isEmpty(name) && equalNoCase(name, fieldName)) {
                *found = field.Detach();
                return S_OK;
            }
        }
    }
    return S_FALSE;
}

HRESULT findFieldInDatabase(ITOVDatabase* database, const WCHAR* formulaForm, BSTR tableAlias,
                            ITOVField** found) {
    if (found != nullptr) *found = nullptr;
    if (isEmpty(formulaForm) || found == nullptr) raiseFixedCode(E_INVALIDARG);
    if (database == nullptr) raiseFixedCode(E_POINTER);
    ATL::CComPtr<ITOVTables> tables;
    raiseIfFailed(database->get_Tables(&tables));
    if (!tables) raiseFixedCode(E_POINTER);
    LONG tableIndex = -1;
    HRESULT hr = tables->FindByAlias(tableAlias, &tableIndex);
    if (FAILED(hr) || tableIndex < 0) {
        const SWCharString message =
            SWCharString(u"\nFindByAlias@findFieldInDatabase:\nFail to find table ") +
            textOf(tableAlias);
        trace(__LINE__, message);
        if (FAILED(hr)) return hr;
        setLookupError(message);
        return E_UNEXPECTED;
    }
    ATL::CComPtr<ITOVTable> table;
    raiseIfFailed(tables->get_Item(tableIndex, &table));
    if (!table) raiseFixedCode(E_POINTER);
    ATL::CComPtr<ITOVFields> fields;
    raiseIfFailed(table->get_Fields(&fields));
    if (!fields) raiseFixedCode(E_POINTER);
    ATL::CComBSTR formula(formulaForm);
    LONG fieldIndex = -1;
    hr = fields->Find(formula, ovFieldDisplayNameFormula, oxLocaleUserDefault, &fieldIndex);
    if (FAILED(hr) || fieldIndex < 0) {
        const SWCharString message =
            SWCharString(u"\nFind(bsFormulaForm...)@findFieldInDatabase:\nFail to find Field ") +
            textOf(formulaForm);
        trace(__LINE__, message);
        if (FAILED(hr)) return hr;
        setLookupError(message);
        return E_UNEXPECTED;
    }
    return fields->get_Item(fieldIndex, found);
}

HRESULT convertITOVNamesToFields(ITOVTables* tables, ITOVStrings* names, ILOVField* schemaRoot,
                                 ITOVFields* result, bool byAlias) {
    if (names == nullptr || result == nullptr)
        raiseFixedCode(E_POINTER, kSource, __LINE__, u"\nNULL pointer@convertITOVNamesToFields");
    LONG count = 0;
    raiseIfFailed(names->get_Count(&count));
    if (count == 0)
        raiseFixedCode(E_INVALIDARG, kSource, __LINE__,
                       u"\npFieldNames->get_Count()@convertITOVNamesToFields:\nInvalid argument");
    ATL::CComBSTR firstName;
    raiseIfFailed(names->get_Item(0, &firstName));
    ATL::CComPtr<ILOVField> level;
    findChild(schemaRoot, firstName, &level);
    if (!level) {
        const SWCharString message =
            SWCharString(u"\nfindChild@convertITOVNamesToFields:Fail to find child ") +
            textOf(firstName);
        trace(__LINE__, message);
        setLookupError(message);
        return E_INVALIDARG;
    }
    for (LONG i = 0; i < count; ++i) {
        ATL::CComBSTR name;
        raiseIfFailed(names->get_Item(i, &name));
        ATL::CComPtr<ILOVField> node;
        findSibling(level, name, &node);
        if (!node) {
            setLookupError(
                SWCharString(u"\nfindSibling@convertITOVNamesToFields:Fail to find Sibling: ") +
                textOf(name));
            return E_INVALIDARG;
        }
        ATL::CComPtr<ITOVField> field;
        raiseIfFailed(node->get_Field(&field));
        if (!field)
            raiseFixedCode(E_INVALIDARG, kSource, __LINE__,
                           u"\nfindSibling@convertITOVNamesToFields:\nInvalid argument");
        ATL::CComBSTR tableText;
        ATL::CComPtr<ITOVDatabaseField> databaseField;
        if (SUCCEEDED(field.QueryInterface(&databaseField)) && databaseField)
            raiseIfFailed(databaseField->get_TableAlias(&tableText));
        ATL::CComBSTR fieldName;
        raiseIfFailed(field->get_Name(&fieldName));
        // A field that comes from no table has no table text: that is refused as an argument.
        const WCHAR* table = databaseField ? (tableText.m_str ? tableText.m_str : u"") : nullptr;
        ATL::CComPtr<ITOVField> found;
        HRESULT hr = findFieldInTables(tables, table, fieldName, byAlias, &found);
        if (FAILED(hr) || !found) {
            const SWCharString message =
                SWCharString(u"\nfindFieldInTables@convertITOVNamesToFields: Cannnot find field ") +
                textOf(fieldName) + u"in Table " + textOf(table);
            trace(__LINE__, message);
            setLookupError(message);
            return E_INVALIDARG;
        }
        raiseIfFailed(result->Add(found));
    }
    return S_OK;
}

HRESULT buildRowsetMeta(ITOVDatabase* database, ITOVStrings* names, ILOVField* schemaRoot,
                        ITOVRowsetMetadata* rowsetMeta, bool byAlias) {
    if (database == nullptr || names == nullptr || rowsetMeta == nullptr)
        raiseFixedCode(E_POINTER, kSource, __LINE__, u"\nNULL pointer@buildRowsetMeta");
    ATL::CComPtr<ITOVFields> fields;
    raiseIfFailed(CoCreateInstance(CLSID_TOVFields, nullptr, CLSCTX_ALL, IID_ITOVFields,
                                   reinterpret_cast<void**>(&fields)));
    if (!fields) raiseFixedCode(E_POINTER);
    ATL::CComPtr<ITOVTables> tables;
    raiseIfFailed(database->get_Tables(&tables));
    raiseIfFailed(convertITOVNamesToFields(tables, names, schemaRoot, fields, byAlias));
    raiseIfFailed(rowsetMeta->put_Fields(fields));
    return S_OK;
}
