#include "MissingInfoHandler.h"

#include <initializer_list>
#include <iterator>

#include "atl/comdef.h"
#include "atl/comvariant.h"
#include "decrypt.h"
#include "ovlov/logger_facade.h"
#include "ovlov/module_lock.h"
#include "ovlov_module.h"
#include "vevid/swcharstring.h"
#include "win32/text.h"

#define RETURN_IF_FAILED(expression)      \
    do {                                  \
        const HRESULT hr_ = (expression); \
        if (FAILED(hr_)) return hr_;      \
    } while (false)

namespace {

constexpr const char* kSource = "MissingInfoHandler";
constexpr LCID kUserDefaultLocale = 0x400;
// The locale argument of the value converter's value-to-text operation.
constexpr LONG kConverterLocale = 0x400;

constexpr const OLECHAR* kLogonPrefix = u"Logon:";
constexpr const OLECHAR* kParameterPrefix = u"Parameter:";
constexpr const OLECHAR* kServerName = u"Server Name";
constexpr const OLECHAR* kDatabaseName = u"Database Name";
constexpr const OLECHAR* kDriverName = u"Driver Name";
constexpr const OLECHAR* kUserName = u"User Name";
constexpr const OLECHAR* kPassword = u"Password";
constexpr const OLECHAR* kEncPassword = u"EncPassword";
constexpr const OLECHAR* kQueryDriver = u"ovdb_query.dll";
// Connection kind 5 keeps its server and database under keys of its own.
constexpr LONG kQueryEngineKind = 5;

// Where the database name may be, in the order it is searched.
constexpr const OLECHAR* kDatabaseNameFallbacks[] = {
    u"PreQEDatabaseName", u"DBQ",           u"Database",      u"Location", u"DB",
    u"Initial Catalog",   u"Database Name", u"Repository URI"};

void assertFailed(int line, const char* expression) {
    if (g_assertsEnabled) LogAssert(kSource, line, expression);
}

// Names of groups, prompts and drivers compare as whole texts, case-sensitive, a null text
// equal to the empty one.
bool sameText(BSTR a, BSTR b) {
    return VarBstrCmp(a, b, kUserDefaultLocale, 0) == VARCMP_EQ;
}

bool sameText(BSTR a, const OLECHAR* b) {
    ATL::CComBSTR other(b);
    if (other.m_str == nullptr) _com_issue_error(E_OUTOFMEMORY);
    return sameText(a, other.m_str);
}

bool isEmptyText(BSTR text) {
    return sameText(text, static_cast<BSTR>(nullptr));
}

bool startsWith(BSTR text, const OLECHAR* prefix) {
    const std::u16string_view head(prefix);
    return text != nullptr && SysStringLen(text) >= head.size() &&
           std::u16string_view(text, head.size()) == head;
}

// Calls visit for each group of the set, in order, whose name begins with prefix (compared
// with case); no set visits nothing. The first failure ends the walk.
template <class Visit>
HRESULT forEachGroupNamed(IPromptGroups* set, const OLECHAR* prefix, Visit&& visit) {
    if (set == nullptr) return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(set->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IPromptGroup> group;
        RETURN_IF_FAILED(set->get_Item(i, &group));
        if (!group) return E_POINTER;
        ATL::CComBSTR name;
        RETURN_IF_FAILED(group->get_Name(&name));
        if (startsWith(name, prefix)) RETURN_IF_FAILED(visit(group));
    }
    return S_OK;
}

template <class T>
HRESULT create(REFCLSID clsid, T** object) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(T),
                            reinterpret_cast<void**>(object));
}

HRESULT newText(const SWCharString& text, BSTR* out) {
    BSTR made = SysAllocStringLen(text.data(), static_cast<UINT>(text.length()));
    if (made == nullptr) return E_OUTOFMEMORY;
    *out = made;
    return S_OK;
}

HRESULT emptyText(ATL::CComBSTR& text) {
    text = u"";
    return text.m_str != nullptr ? S_OK : E_OUTOFMEMORY;
}

// A part of a group name. Its ";" are doubled, so that a value holding ";" and the name of
// the next pair cannot make two connections or two parameters share a group.
SWCharString namePart(BSTR text) {
    SWCharString part;
    const UINT length = text != nullptr ? SysStringLen(text) : 0;
    for (UINT i = 0; i < length; ++i) {
        part.append(text[i]);
        if (text[i] == u';') part.append(u';');
    }
    return part;
}

// A password held for one step: its characters are wiped before the memory is given back.
class SecretText {
public:
    SecretText() = default;
    ~SecretText() {
        if (m_text.m_str != nullptr) {
            volatile OLECHAR* p = m_text.m_str;
            for (UINT i = 0, n = SysStringLen(m_text.m_str); i < n; ++i) p[i] = 0;
        }
    }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    BSTR* operator&() { return &m_text; }
    operator BSTR() const { return m_text.m_str; }
    void attach(BSTR text) { m_text.Attach(text); }

private:
    ATL::CComBSTR m_text;
};

// The server and database keys of a connection of that kind.
void connectionKeys(LONG kind, const OLECHAR*& serverKey, const OLECHAR*& databaseKey) {
    serverKey = kind == kQueryEngineKind ? u"QE_ServerDescription" : kServerName;
    databaseKey = kind == kQueryEngineKind ? u"QE_DatabaseName" : kDatabaseName;
}

HRESULT attributesOf(ITOVConnectionInfo* connection, ATL::CComPtr<ITOVPropertyBag>& bag) {
    bag.Release();
    RETURN_IF_FAILED(connection->get_Attributes(&bag));
    return bag ? S_OK : E_POINTER;
}

// The first of the fallback keys that the bag holds a value for; VT_EMPTY when none. A read
// that fails counts as not found.
ATL::CComVariant firstDatabaseNameIn(ITOVPropertyBag* bag) {
    for (const OLECHAR* key : kDatabaseNameFallbacks) {
        ATL::CComVariant value;
        const HRESULT hr = bag->get_Item(ATL::CComBSTR(key), &value);
        if (SUCCEEDED(hr) && value.vt != VT_EMPTY) return value;
    }
    return ATL::CComVariant();
}

bool holdsObject(const VARIANT& value) {
    return (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && value.punkVal != nullptr;
}

}  // namespace

MissingInfoHandler::MissingInfoHandler(ULONG localeId) : m_localeId(localeId) {
    // Without a converter the handler still serves logons; the value conversions fail.
    if (FAILED(create(CLSID_ValueConverter, &m_spValueConverter))) m_spValueConverter.Release();
}

MissingInfoHandler::~MissingInfoHandler() {
    m_spValueConverter.Release();
    m_spAnsweredGroups.Release();
    m_spMissingGroups.Release();
}

// ---- The exchange with the host --------------------------------------------------------------

HRESULT MissingInfoHandler::getPromptGroups(IPromptGroups** groups) {
    // An out argument: whatever the host left in it is not read.
    if (groups == nullptr) return E_POINTER;
    *groups = nullptr;
    if (!m_spMissingGroups) {
        assertFailed(__LINE__, "FALSE");
        return S_OK;
    }
    return m_spMissingGroups.CopyTo(groups);
}

HRESULT MissingInfoHandler::setPromptGroups(IPromptGroups* answers) {
    if (answers == nullptr) return E_POINTER;
    LONG count = 0;
    RETURN_IF_FAILED(answers->get_Count(&count));
    if (count <= 0) return S_OK;
    // The answers are copied before anything changes: the host may hand back the very missing
    // set that it was given, and may go on using its own objects afterwards.
    ATL::CComPtr<IPromptGroups> copy;
    RETURN_IF_FAILED(create(CLSID_PromptGroups, &copy));
    RETURN_IF_FAILED(answers->CopyTo(copy, VARIANT_TRUE));
    if (m_spMissingGroups) RETURN_IF_FAILED(mergePromptGroups(m_spMissingGroups, copy, false));
    return storeAnsweredGroups(m_spAnsweredGroups, copy);
}

HRESULT MissingInfoHandler::storeAnsweredGroups(ATL::CComPtr<IPromptGroups>& answered,
                                                IPromptGroups* answers) {
    if (answers == nullptr) return E_POINTER;
    ATL::CComPtr<IPromptGroups> source(answers);
    if (!answered) {
        RETURN_IF_FAILED(create(CLSID_PromptGroups, &answered));
        return source->CopyTo(answered, VARIANT_TRUE);
    }
    return mergePromptGroups(answered, source, true);
}

// ---- Groups and prompts ----------------------------------------------------------------------

HRESULT MissingInfoHandler::mergePromptGroups(ATL::CComPtr<IPromptGroups>& target,
                                              ATL::CComPtr<IPromptGroups>& source, bool add) {
    if (!target || !source) return E_POINTER;
    LONG count = 0;
    RETURN_IF_FAILED(source->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IPromptGroup> group;
        RETURN_IF_FAILED(source->get_Item(i, &group));
        if (!group) return E_POINTER;
        ATL::CComBSTR name;
        RETURN_IF_FAILED(group->get_Name(&name));
        LONG index = 0;
        ATL::CComPtr<IPromptGroup> found;
        RETURN_IF_FAILED(findPromptGroup(name, target, &index, &found, nullptr));
        if (found) RETURN_IF_FAILED(target->Remove(index));
        if (add) RETURN_IF_FAILED(target->Add(group));
    }
    return S_OK;
}

HRESULT MissingInfoHandler::findPromptGroup(BSTR name, ATL::CComPtr<IPromptGroups>& set,
                                            LONG* index, IPromptGroup** group,
                                            BSTR alternativeName) {
    if (!set) return E_POINTER;
    if (index != nullptr) *index = 0;
    LONG count = 0;
    RETURN_IF_FAILED(set->get_Count(&count));
    const bool withAlternative = !isEmptyText(alternativeName);
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IPromptGroup> item;
        RETURN_IF_FAILED(set->get_Item(i, &item));
        if (!item) return E_POINTER;
        ATL::CComBSTR itemName;
        RETURN_IF_FAILED(item->get_Name(&itemName));
        if (sameText(name, itemName.m_str) ||
            (withAlternative && sameText(alternativeName, itemName.m_str))) {
            if (index != nullptr) *index = i;
            if (group == nullptr) return E_POINTER;
            *group = item.Detach();
            return S_OK;
        }
    }
    return S_OK;
}

HRESULT MissingInfoHandler::findPrompt(BSTR name, ATL::CComPtr<IPromptGroup>& group,
                                       IPrompt** prompt) {
    if (!group) return E_POINTER;
    ATL::CComPtr<IPrompts> prompts;
    RETURN_IF_FAILED(group->get_prompts(&prompts));
    if (!prompts) return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(prompts->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IPrompt> item;
        RETURN_IF_FAILED(prompts->get_Item(i, &item));
        if (!item) return E_POINTER;
        ATL::CComBSTR itemName;
        RETURN_IF_FAILED(item->get_Name(&itemName));
        if (sameText(name, itemName.m_str)) {
            if (prompt == nullptr) return E_POINTER;
            *prompt = item.Detach();
            return S_OK;
        }
    }
    return S_OK;
}

HRESULT MissingInfoHandler::createPrompt(BSTR name, BSTR description, ParameterValueType type,
                                         IPrompt** prompt) {
    if (prompt == nullptr) return E_POINTER;
    ATL::CComPtr<IPrompt> made;
    RETURN_IF_FAILED(create(CLSID_Prompt, &made));
    RETURN_IF_FAILED(made->put_Name(name));
    RETURN_IF_FAILED(made->put_Description(isEmptyText(description) ? name : description));
    RETURN_IF_FAILED(made->put_ValueType(type));
    *prompt = made.Detach();
    return S_OK;
}

HRESULT MissingInfoHandler::setPromptStringValue(ATL::CComPtr<IPrompt>& prompt, BSTR text,
                                                 bool allowCustom) {
    if (!prompt) return E_POINTER;
    RETURN_IF_FAILED(prompt->put_AllowDiscreteValue(VARIANT_TRUE));
    RETURN_IF_FAILED(prompt->put_AllowRangeValue(VARIANT_FALSE));
    RETURN_IF_FAILED(prompt->put_AllowMultipleValues(VARIANT_FALSE));
    RETURN_IF_FAILED(prompt->put_AllowCustomValue(allowCustom ? VARIANT_TRUE : VARIANT_FALSE));
    ATL::CComPtr<IDiscreteValue> value;
    RETURN_IF_FAILED(create(CLSID_DiscreteValue, &value));
    RETURN_IF_FAILED(value->put_Value(text));
    ATL::CComPtr<IValues> values;
    RETURN_IF_FAILED(create(CLSID_PromptValues, &values));
    RETURN_IF_FAILED(values->Add(value));
    return prompt->put_Values(values);
}

HRESULT MissingInfoHandler::getPromptStringValue(ATL::CComPtr<IPrompt>& prompt, BSTR* text) {
    if (!prompt || text == nullptr) return E_POINTER;
    ATL::CComPtr<IValues> values;
    RETURN_IF_FAILED(prompt->get_Values(&values));
    if (!values) return E_UNEXPECTED;
    ATL::CComPtr<IValue> first;
    RETURN_IF_FAILED(values->get_Item(0, &first));
    ATL::CComQIPtr<IDiscreteValue> discrete(first.p);
    if (!discrete) return E_NOINTERFACE;
    ATL::CComBSTR value;
    RETURN_IF_FAILED(discrete->get_Value(&value));
    *text = value.Detach();
    return S_OK;
}

HRESULT MissingInfoHandler::getPromptTypedValue(ATL::CComPtr<IPrompt>& prompt, VARIANT* value) {
    if (!m_spValueConverter) return E_UNEXPECTED;
    ATL::CComBSTR text;
    RETURN_IF_FAILED(getPromptStringValue(prompt, &text));
    ParameterValueType type = ParameterValueType_String;
    RETURN_IF_FAILED(prompt->get_ValueType(&type));
    return textToValue(type, text, value);
}

// Every conversion goes through these two: a handler whose converter could not be made fails
// them with E_UNEXPECTED.
HRESULT MissingInfoHandler::valueToText(ParameterValueType type, const VARIANT& value, BSTR* text) {
    if (!m_spValueConverter) return E_UNEXPECTED;
    return m_spValueConverter->ValueToText(type, kConverterLocale, value, text);
}

HRESULT MissingInfoHandler::textToValue(ParameterValueType type, BSTR text, VARIANT* value) {
    if (!m_spValueConverter) return E_UNEXPECTED;
    return m_spValueConverter->TextToValue(type, text, value);
}

// ---- Names and type maps ---------------------------------------------------------------------

HRESULT MissingInfoHandler::buildParameterGroupName(ATL::CComPtr<ITOVField>& field, BSTR* name,
                                                    BSTR* description, BSTR* groupName) {
    if (!field || name == nullptr || description == nullptr || groupName == nullptr)
        return E_POINTER;
    ATL::CComBSTR fieldName, typeName, fieldDescription;
    RETURN_IF_FAILED(field->get_Name(&fieldName));
    OvFieldValueTypeEnum type = ovFieldValueTypeUnknownField;
    RETURN_IF_FAILED(field->get_Type(&type));
    RETURN_IF_FAILED(getFieldValueTypeName(type, &typeName));
    RETURN_IF_FAILED(field->get_Description(&fieldDescription));
    SWCharString text(kParameterPrefix);
    text.append(namePart(fieldName)).append(u';');
    text.append(SWCharString(typeName.m_str)).append(u';');
    text.append(namePart(fieldDescription)).append(u';');
    RETURN_IF_FAILED(newText(text, groupName));
    *name = fieldName.Detach();
    *description = fieldDescription.Detach();
    return S_OK;
}

HRESULT MissingInfoHandler::getFieldValueTypeName(OvFieldValueTypeEnum type, BSTR* name) {
    static constexpr const OLECHAR* kNames[] = {
        u"int8sField",         u"int8uField",          u"int16sField", u"int16uField",
        u"int32sField",        u"int32uField",         u"numberField", u"currencyField",
        u"booleanField",       u"dateField",           u"timeField",   u"stringField",
        u"transientMemoField", u"persistentMemoField", nullptr,        u"dateTimeField",
        u"decimalField",       u"int64sField",         u"int64uField"};
    if (name == nullptr) return E_POINTER;
    if (type < 0 || type >= static_cast<LONG>(std::size(kNames)) || kNames[type] == nullptr)
        return E_UNEXPECTED;
    *name = SysAllocString(kNames[type]);
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MissingInfoHandler::toPromptRangeBoundType(LONG reportBoundType, LONG* promptBoundType) {
    if (promptBoundType == nullptr) return E_POINTER;
    if (reportBoundType < ovRangeValueBoundTypeNoBound ||
        reportBoundType > ovRangeValueBoundTypeInclusive) {
        assertFailed(__LINE__, "FALSE");
        reportBoundType = ovRangeValueBoundTypeNoBound;
    }
    *promptBoundType = reportBoundType;
    return S_OK;
}

HRESULT MissingInfoHandler::toReportRangeBoundType(LONG promptBoundType,
                                                   OvRangeValueBoundTypeEnum* reportBoundType) {
    if (reportBoundType == nullptr) return E_POINTER;
    LONG type = 0;
    toPromptRangeBoundType(promptBoundType, &type);
    *reportBoundType = static_cast<OvRangeValueBoundTypeEnum>(type);
    return S_OK;
}

ParameterValueType MissingInfoHandler::checkParameterValueType(LONG value) {
    if (value < ParameterValueType_Number || value > ParameterValueType_Time) {
        assertFailed(__LINE__, "FALSE");
        return ParameterValueType_Number;
    }
    return static_cast<ParameterValueType>(value);
}

HRESULT MissingInfoHandler::fieldTypeToParameterValueType(OvFieldValueTypeEnum type,
                                                          ParameterValueType* valueType) {
    if (valueType == nullptr) return E_POINTER;
    *valueType = ParameterValueType_String;
    switch (type) {
        case ovFieldValueTypeInt8sField:
        case ovFieldValueTypeInt8uField:
        case ovFieldValueTypeInt16sField:
        case ovFieldValueTypeInt16uField:
        case ovFieldValueTypeInt32sField:
        case ovFieldValueTypeInt32uField:
        case ovFieldValueTypeNumberField:
        case ovFieldValueTypeCurrencyField:
        case ovFieldValueTypeDecimalField:
        case ovFieldValueTypeInt64sField:
        case ovFieldValueTypeInt64uField:
            *valueType = ParameterValueType_Number;
            return S_OK;
        case ovFieldValueTypeBooleanField:
            *valueType = ParameterValueType_Boolean;
            return S_OK;
        case ovFieldValueTypeDateField:
            *valueType = ParameterValueType_Date;
            return S_OK;
        case ovFieldValueTypeTimeField:
            *valueType = ParameterValueType_Time;
            return S_OK;
        case ovFieldValueTypeStringField:
        case ovFieldValueTypeTransientMemoField:
        case ovFieldValueTypePersistentMemoField:
            *valueType = ParameterValueType_String;
            return S_OK;
        case ovFieldValueTypeDateTimeField:
            *valueType = ParameterValueType_DateTime;
            return S_OK;
        default:
            return E_UNEXPECTED;
    }
}

HRESULT MissingInfoHandler::parameterValueTypeToFieldType(ParameterValueType valueType,
                                                          OvFieldValueTypeEnum* type) {
    if (type == nullptr) return E_POINTER;
    switch (valueType) {
        case ParameterValueType_Number:
            *type = ovFieldValueTypeNumberField;
            break;
        case ParameterValueType_Currency:
            *type = ovFieldValueTypeCurrencyField;
            break;
        case ParameterValueType_Boolean:
            *type = ovFieldValueTypeBooleanField;
            break;
        case ParameterValueType_Date:
            *type = ovFieldValueTypeDateField;
            break;
        case ParameterValueType_DateTime:
            *type = ovFieldValueTypeDateTimeField;
            break;
        case ParameterValueType_Time:
            *type = ovFieldValueTypeTimeField;
            break;
        default:
            *type = ovFieldValueTypeStringField;
            break;
    }
    return S_OK;
}

HRESULT MissingInfoHandler::setDefaultParameterLimits(ITOVParameterField* field) {
    if (field == nullptr) return E_POINTER;
    OvFieldValueTypeEnum type = ovFieldValueTypeUnknownField;
    RETURN_IF_FAILED(field->get_Type(&type));
    ATL::CComVariant minimum, maximum;
    switch (type) {
        case ovFieldValueTypeInt8sField:
        case ovFieldValueTypeInt8uField:
        case ovFieldValueTypeInt16sField:
        case ovFieldValueTypeInt16uField:
        case ovFieldValueTypeInt32sField:
        case ovFieldValueTypeInt32uField:
        case ovFieldValueTypeNumberField:
        case ovFieldValueTypeCurrencyField:
        case ovFieldValueTypeDecimalField:
            minimum = 0.0;
            maximum = 0.0;
            break;
        case ovFieldValueTypeDateField:
        case ovFieldValueTypeTimeField:
        case ovFieldValueTypeDateTimeField:
            minimum.vt = maximum.vt = VT_DATE;
            minimum.date = maximum.date = 0.0;
            break;
        case ovFieldValueTypeStringField:
            minimum = 1.0;
            maximum = 65534.0;
            break;
        default:
            return S_OK;
    }
    for (const bool isMinimum : {true, false}) {
        ATL::CComPtr<ITOVParameterDiscreteValue> limit;
        RETURN_IF_FAILED(create(CLSID_TOVParameterDiscreteValue, &limit));
        RETURN_IF_FAILED(limit->put_Value(isMinimum ? minimum : maximum));
        RETURN_IF_FAILED(isMinimum ? field->put_MinimumValue(limit)
                                   : field->put_MaximumValue(limit));
    }
    return S_OK;
}

// ---- Logon groups ----------------------------------------------------------------------------

HRESULT MissingInfoHandler::buildLogonGroupNames(ATL::CComPtr<ITOVConnectionInfo>& connection,
                                                 BSTR* server, BSTR* driver, BSTR* database,
                                                 BSTR* longGroupName, BSTR* shortGroupName) {
    if (!connection) return E_POINTER;
    ATL::CComPtr<ITOVPropertyBag> bag;
    RETURN_IF_FAILED(attributesOf(connection, bag));
    ATL::CComBSTR driverText, serverText, databaseText;
    RETURN_IF_FAILED(bag->get_StringValue(ATL::CComBSTR(u"Database DLL"), &driverText));
    LONG kind = 0;
    RETURN_IF_FAILED(connection->get_Kind(&kind));
    const OLECHAR* serverKey = nullptr;
    const OLECHAR* databaseKey = nullptr;
    connectionKeys(kind, serverKey, databaseKey);
    RETURN_IF_FAILED(bag->get_StringValue(ATL::CComBSTR(serverKey), &serverText));
    RETURN_IF_FAILED(bag->get_StringValue(ATL::CComBSTR(databaseKey), &databaseText));

    if (isEmptyText(databaseText)) {
        ATL::CComPtr<ITOVPropertyBag> attributes;
        RETURN_IF_FAILED(attributesOf(connection, attributes));
        ATL::CComVariant found;
        ATL::CComVariant logonProperties;
        const HRESULT hr =
            attributes->get_Item(ATL::CComBSTR(u"QE_LogonProperties"), &logonProperties);
        if (SUCCEEDED(hr) && hr != S_FALSE) {
            ATL::CComQIPtr<ITOVPropertyBag> nested(
                holdsObject(logonProperties) ? logonProperties.punkVal : nullptr);
            if (!nested) return E_UNEXPECTED;
            found = firstDatabaseNameIn(nested);
        }
        if (found.vt == VT_EMPTY) found = firstDatabaseNameIn(attributes);
        if (found.vt == VT_BSTR) {
            databaseText = found.bstrVal;
            if (databaseText.m_str == nullptr && found.bstrVal != nullptr) return E_OUTOFMEMORY;
        } else if (found.vt != VT_EMPTY) {
            assertFailed(__LINE__,
                         "VV_VT(databaseNameVal) == VT_BSTR || VV_VT(databaseNameVal) == VT_EMPTY");
        }
    }

    SWCharString shortName(kLogonPrefix);
    shortName.append(kServerName).append(u'=').append(namePart(serverText)).append(u';');
    shortName.append(kDatabaseName).append(u'=').append(namePart(databaseText)).append(u';');
    SWCharString longName(kLogonPrefix);
    longName.append(kDriverName).append(u'=').append(namePart(driverText)).append(u';');
    longName.append(shortName.view().substr(std::u16string_view(kLogonPrefix).size()));

    ATL::CComBSTR longText, shortText;
    RETURN_IF_FAILED(newText(longName, &longText));
    RETURN_IF_FAILED(newText(shortName, &shortText));
    if (server != nullptr) *server = serverText.Detach();
    if (driver != nullptr) *driver = driverText.Detach();
    if (database != nullptr) *database = databaseText.Detach();
    if (longGroupName != nullptr) *longGroupName = longText.Detach();
    if (shortGroupName != nullptr) *shortGroupName = shortText.Detach();
    return S_OK;
}

HRESULT MissingInfoHandler::addLogonPrompt(ATL::CComPtr<IPrompts>& prompts, const OLECHAR* name,
                                           UINT descriptionId, BSTR value, const OLECHAR* editMask,
                                           bool isPassword) {
    SWCharString text;
    {
        vevid::CS_Lock lock(g_lovModuleLock);
        if (g_resDllManager != nullptr)
            text = g_resDllManager->GetString(descriptionId, m_localeId);
    }
    ATL::CComBSTR description, promptName(name);
    RETURN_IF_FAILED(newText(text, &description));
    if (promptName.m_str == nullptr) return E_OUTOFMEMORY;
    ATL::CComPtr<IPrompt> prompt;
    RETURN_IF_FAILED(createPrompt(promptName, description, ParameterValueType_String, &prompt));
    RETURN_IF_FAILED(setPromptStringValue(prompt, value, true));
    if (editMask != nullptr) RETURN_IF_FAILED(prompt->put_EditMask(ATL::CComBSTR(editMask)));
    if (isPassword) RETURN_IF_FAILED(prompt->put_IsPassword(VARIANT_TRUE));
    return prompts->Add(prompt);
}

HRESULT MissingInfoHandler::addMissingLogonGroup(ATL::CComPtr<ITOVConnectionInfo>& connection) {
    ATL::CComBSTR server, driver, database, longName, shortName;
    RETURN_IF_FAILED(
        buildLogonGroupNames(connection, &server, &driver, &database, &longName, &shortName));

    if (m_spMissingGroups) {
        LONG index = 0;
        ATL::CComPtr<IPromptGroup> waiting;
        RETURN_IF_FAILED(findPromptGroup(longName, m_spMissingGroups, &index, &waiting, nullptr));
        if (waiting) {
            // Still unanswered: its values are refreshed, nothing else changes.
            for (const OLECHAR* name : {kServerName, kDatabaseName, kUserName}) {
                ATL::CComPtr<IPrompt> prompt;
                if (FAILED(findPrompt(ATL::CComBSTR(name), waiting, &prompt)) || !prompt) continue;
                ATL::CComBSTR user;
                if (name == kUserName) RETURN_IF_FAILED(connection->get_UserName(&user));
                BSTR value = name == kServerName     ? server.m_str
                             : name == kDatabaseName ? database.m_str
                                                     : user.m_str;
                RETURN_IF_FAILED(setPromptStringValue(prompt, value, true));
            }
            return S_OK;
        }
    }

    ATL::CComPtr<IPromptGroup> group;
    ATL::CComPtr<IPrompts> prompts;
    RETURN_IF_FAILED(create(CLSID_PromptGroup, &group));
    RETURN_IF_FAILED(create(CLSID_Prompts, &prompts));
    RETURN_IF_FAILED(group->put_Name(longName));
    RETURN_IF_FAILED(group->put_Description(server));
    RETURN_IF_FAILED(group->put_prompts(prompts));
    RETURN_IF_FAILED(addLogonPrompt(prompts, kServerName, 300, server, u"disabled", false));
    RETURN_IF_FAILED(addLogonPrompt(prompts, kDatabaseName, 303, database,
                                    isEmptyText(database) ? u"hidden" : u"disabled", false));
    RETURN_IF_FAILED(addLogonPrompt(prompts, kDriverName, 306, driver, u"hidden", false));
    ATL::CComBSTR user;
    RETURN_IF_FAILED(connection->get_UserName(&user));
    RETURN_IF_FAILED(addLogonPrompt(prompts, kUserName, 301, user, nullptr, false));
    // The password prompt always starts empty: the connection's password is not read.
    ATL::CComBSTR noPassword;
    RETURN_IF_FAILED(emptyText(noPassword));
    RETURN_IF_FAILED(addLogonPrompt(prompts, kPassword, 302, noPassword, nullptr, true));

    if (!m_spMissingGroups) RETURN_IF_FAILED(create(CLSID_PromptGroups, &m_spMissingGroups));
    RETURN_IF_FAILED(m_spMissingGroups->Add(group));

    if (m_spAnsweredGroups) {
        // An answer that did not log on is not offered again.
        LONG index = 0;
        ATL::CComPtr<IPromptGroup> known;
        RETURN_IF_FAILED(findPromptGroup(longName, m_spAnsweredGroups, &index, &known, nullptr));
        if (known) {
            assertFailed(__LINE__, "knownLogonPG == NULL");
            RETURN_IF_FAILED(m_spAnsweredGroups->Remove(index));
        }
    }
    return S_OK;
}

HRESULT MissingInfoHandler::applyLogonPrompts(ATL::CComPtr<IPromptGroup>& group,
                                              ATL::CComPtr<ITOVConnectionInfo>& connection) {
    if (!group || !connection) return E_POINTER;
    ATL::CComPtr<ITOVPropertyBag> bag;
    RETURN_IF_FAILED(attributesOf(connection, bag));
    LONG kind = 0;
    RETURN_IF_FAILED(connection->get_Kind(&kind));
    const OLECHAR* serverKey = nullptr;
    const OLECHAR* databaseKey = nullptr;
    connectionKeys(kind, serverKey, databaseKey);

    // An absent prompt, or one that cannot be looked up, is passed over.
    auto answerOf = [&](const OLECHAR* name, ATL::CComPtr<IPrompt>& prompt) {
        return SUCCEEDED(findPrompt(ATL::CComBSTR(name), group, &prompt)) && prompt;
    };
    for (const OLECHAR* name : {kServerName, kDatabaseName, kUserName}) {
        ATL::CComPtr<IPrompt> prompt;
        if (!answerOf(name, prompt)) continue;
        ATL::CComBSTR text;
        RETURN_IF_FAILED(getPromptStringValue(prompt, &text));
        if (name == kUserName)
            RETURN_IF_FAILED(connection->put_UserName(text));
        else
            RETURN_IF_FAILED(bag->put_StringValue(
                ATL::CComBSTR(name == kServerName ? serverKey : databaseKey), text));
    }

    SecretText encrypted, plain;
    ATL::CComPtr<IPrompt> encryptedPrompt, plainPrompt;
    if (answerOf(kEncPassword, encryptedPrompt))
        RETURN_IF_FAILED(getPromptStringValue(encryptedPrompt, &encrypted));
    if (answerOf(kPassword, plainPrompt))
        RETURN_IF_FAILED(getPromptStringValue(plainPrompt, &plain));
    if (!isEmptyText(encrypted)) {
        SecretText decrypted;
        try {
            decrypted.attach(decryptPasswordBstr(encrypted));
        } catch (const _com_error& e) {
            return e.Error();
        }
        return connection->put_Password(decrypted);
    }
    if (!isEmptyText(plain)) return connection->put_Password(plain);
    ATL::CComBSTR none;
    RETURN_IF_FAILED(emptyText(none));
    RETURN_IF_FAILED(connection->put_Password(none));
    assertFailed(__LINE__, "0");
    return S_OK;
}

HRESULT MissingInfoHandler::resolveConnectionInfo(ATL::CComPtr<ITOVConnectionInfo>& connection,
                                                  SHORT* resolved) {
    if (resolved != nullptr) *resolved = 0;
    if (!m_spAnsweredGroups) return S_OK;
    if (!connection) return E_POINTER;
    ATL::CComBSTR driver, longName, shortName;
    RETURN_IF_FAILED(
        buildLogonGroupNames(connection, nullptr, &driver, nullptr, &longName, &shortName));
    LONG index = 0;
    ATL::CComPtr<IPromptGroup> answer;
    RETURN_IF_FAILED(findPromptGroup(longName, m_spAnsweredGroups, &index, &answer, shortName));
    if (!answer) return S_OK;
    RETURN_IF_FAILED(applyLogonPrompts(answer, connection));
    if (resolved != nullptr) *resolved = 1;

    if (driver.m_str != nullptr) CharLowerBuffW(driver.m_str, driver.Length());
    if (!sameText(driver.m_str, kQueryDriver)) return S_OK;

    // The query driver keeps the connection that really logs on under "Private Data".
    ATL::CComPtr<ITOVPropertyBag> bag;
    RETURN_IF_FAILED(attributesOf(connection, bag));
    ATL::CComVariant privateData;
    RETURN_IF_FAILED(bag->get_Item(ATL::CComBSTR(u"Private Data"), &privateData));
    ATL::CComQIPtr<ITOVConnectionInfo> nested(holdsObject(privateData) ? privateData.punkVal
                                                                       : nullptr);
    if (!nested) return S_OK;
    ATL::CComBSTR user;
    RETURN_IF_FAILED(connection->get_UserName(&user));
    RETURN_IF_FAILED(nested->put_UserName(user));
    SecretText password;
    RETURN_IF_FAILED(connection->get_Password(&password));
    RETURN_IF_FAILED(nested->put_Password(password));
    connection = nested;
    return S_OK;
}

HRESULT MissingInfoHandler::buildConnectionInfosFromLogonGroups(ITOVConnectionInfos** connections) {
    if (connections == nullptr) return E_POINTER;
    *connections = nullptr;
    ATL::CComPtr<ITOVConnectionInfos> made;
    RETURN_IF_FAILED(
        forEachGroupNamed(m_spAnsweredGroups, kLogonPrefix, [&](ATL::CComPtr<IPromptGroup>& group) {
            ATL::CComPtr<ITOVConnectionInfo> connection;
            RETURN_IF_FAILED(create(CLSID_TOVConnectionInfo, &connection));
            RETURN_IF_FAILED(connection->put_Kind(kQueryEngineKind));
            RETURN_IF_FAILED(applyLogonPrompts(group, connection));
            if (!made) RETURN_IF_FAILED(create(CLSID_TOVConnectionInfos, &made));
            return made->Add(connection);
        }));
    *connections = made.Detach();
    return S_OK;
}

// ---- Parameter groups ------------------------------------------------------------------------

HRESULT MissingInfoHandler::convertParameterValue(ITOVValues* values, ParameterValueType valueType,
                                                  IValues* descriptions, IValues** promptValues) {
    if (values == nullptr || promptValues == nullptr) return E_POINTER;
    ATL::CComPtr<IValues> list;
    RETURN_IF_FAILED(create(CLSID_PromptValues, &list));
    LONG count = 0;
    RETURN_IF_FAILED(values->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVValue> value;
        RETURN_IF_FAILED(values->get_Item(i, &value));
        ATL::CComQIPtr<ITOVParameterDiscreteValue> discrete(value.p);
        ATL::CComQIPtr<ITOVParameterRangeValue> range(value.p);
        if (!discrete && !range) {
            assertFailed(__LINE__, "spParamDiscreteValue != NULL || spParamRangeValue != NULL");
            continue;
        }
        ATL::CComBSTR description;
        if (discrete) {
            ATL::CComVariant typed;
            RETURN_IF_FAILED(discrete->get_Value(&typed));
            ATL::CComBSTR text;
            RETURN_IF_FAILED(valueToText(valueType, typed, &text));
            ATL::CComPtr<IDiscreteValue> promptValue;
            RETURN_IF_FAILED(create(CLSID_DiscreteValue, &promptValue));
            RETURN_IF_FAILED(promptValue->put_Value(text));
            RETURN_IF_FAILED(list->Add(promptValue));
            if (descriptions != nullptr) RETURN_IF_FAILED(discrete->get_Description(&description));
        } else {
            ATL::CComVariant begin, end;
            RETURN_IF_FAILED(range->get_BeginValue(&begin));
            RETURN_IF_FAILED(range->get_EndValue(&end));
            ATL::CComBSTR beginText, endText;
            RETURN_IF_FAILED(valueToText(valueType, begin, &beginText));
            RETURN_IF_FAILED(valueToText(valueType, end, &endText));
            OvRangeValueBoundTypeEnum lower = ovRangeValueBoundTypeNoBound;
            OvRangeValueBoundTypeEnum upper = ovRangeValueBoundTypeNoBound;
            RETURN_IF_FAILED(range->get_LowerBoundType(&lower));
            RETURN_IF_FAILED(range->get_UpperBoundType(&upper));
            LONG promptLower = 0, promptUpper = 0;
            toPromptRangeBoundType(lower, &promptLower);
            toPromptRangeBoundType(upper, &promptUpper);
            ATL::CComPtr<IRangeValue> promptValue;
            RETURN_IF_FAILED(create(CLSID_RangeValue, &promptValue));
            RETURN_IF_FAILED(promptValue->put_BeginValue(beginText));
            RETURN_IF_FAILED(promptValue->put_EndValue(endText));
            RETURN_IF_FAILED(promptValue->put_UpperBoundType(promptUpper));
            RETURN_IF_FAILED(promptValue->put_LowerBoundType(promptLower));
            RETURN_IF_FAILED(list->Add(promptValue));
            if (descriptions != nullptr) RETURN_IF_FAILED(range->get_Description(&description));
        }
        if (descriptions != nullptr) {
            // Position i of the descriptions belongs to position i of the values.
            if (description.m_str == nullptr) RETURN_IF_FAILED(emptyText(description));
            ATL::CComPtr<IDiscreteValue> entry;
            RETURN_IF_FAILED(create(CLSID_DiscreteValue, &entry));
            RETURN_IF_FAILED(entry->put_Value(description));
            RETURN_IF_FAILED(descriptions->Add(entry));
        }
    }
    *promptValues = list.Detach();
    return S_OK;
}

HRESULT MissingInfoHandler::buildParameterPrompt(ATL::CComPtr<ITOVParameterField>& field,
                                                 ATL::CComPtr<IPrompt>& prompt) {
    if (!field || !prompt) return E_POINTER;
    VARIANT_BOOL flag = VARIANT_FALSE;
    RETURN_IF_FAILED(field->get_AllowMultipleValues(&flag));
    RETURN_IF_FAILED(prompt->put_AllowMultipleValues(flag));
    RETURN_IF_FAILED(field->get_AllowNullValue(&flag));
    RETURN_IF_FAILED(prompt->put_Nullable(flag));
    ATL::CComBSTR editMask;
    RETURN_IF_FAILED(field->get_EditMask(&editMask));
    if (sameText(editMask.m_str, u"password"))
        RETURN_IF_FAILED(prompt->put_IsPassword(VARIANT_TRUE));
    else
        RETURN_IF_FAILED(prompt->put_EditMask(editMask));
    RETURN_IF_FAILED(field->get_AllowCustomValues(&flag));
    RETURN_IF_FAILED(prompt->put_AllowCustomValue(flag));

    // The kinds as the report model numbers them: 0 range values, 1 discrete values, 2 both.
    LONG kind = 0;
    RETURN_IF_FAILED(field->get_DiscreteOrRangeKind(&kind));
    switch (kind) {
        case 0:
            RETURN_IF_FAILED(prompt->put_AllowRangeValue(VARIANT_TRUE));
            break;
        case 1:
            RETURN_IF_FAILED(prompt->put_AllowDiscreteValue(VARIANT_TRUE));
            break;
        case 2:
            RETURN_IF_FAILED(prompt->put_AllowRangeValue(VARIANT_TRUE));
            RETURN_IF_FAILED(prompt->put_AllowDiscreteValue(VARIANT_TRUE));
            break;
        default:
            assertFailed(__LINE__, "FALSE");
            break;
    }

    LONG displayOption = 1;
    RETURN_IF_FAILED(field->get_ValueDisplayOption(&displayOption));
    ATL::CComPtr<IPromptPickList> pickList;
    RETURN_IF_FAILED(create(CLSID_PromptPickList, &pickList));
    RETURN_IF_FAILED(prompt->put_pickList(pickList));
    OvFieldValueTypeEnum type = ovFieldValueTypeUnknownField;
    RETURN_IF_FAILED(field->get_Type(&type));
    ParameterValueType valueType = ParameterValueType_String;
    RETURN_IF_FAILED(fieldTypeToParameterValueType(type, &valueType));

    struct Column {
        const OLECHAR* name;
        ParameterValueType type;
        bool visible;
    };
    for (const Column& c : {Column{u"Value", valueType, displayOption == 1},
                            Column{u"Description", ParameterValueType_String, true}}) {
        ATL::CComPtr<IPromptPickListColumn> column;
        RETURN_IF_FAILED(create(CLSID_PromptPickListColumn, &column));
        RETURN_IF_FAILED(column->put_Name(ATL::CComBSTR(c.name)));
        RETURN_IF_FAILED(column->put_ValueType(c.type));
        RETURN_IF_FAILED(column->put_Visible(c.visible ? VARIANT_TRUE : VARIANT_FALSE));
        RETURN_IF_FAILED(pickList->AddColumn(column));
    }

    LONG sortKind = 0;
    RETURN_IF_FAILED(field->get_SortKind(&sortKind));
    RETURN_IF_FAILED(pickList->put_SortingType(
        static_cast<ParameterSortingType>(checkParameterValueType(sortKind))));
    VARIANT_BOOL byDescription = VARIANT_FALSE;
    RETURN_IF_FAILED(field->get_SortByDescription(&byDescription));
    RETURN_IF_FAILED(pickList->put_SortingIndex(byDescription == 0 ? 0 : 1));

    // The default values become the pick list's rows: the value, then its description.
    ATL::CComPtr<ITOVValues> defaults;
    RETURN_IF_FAILED(field->get_DefaultValues(&defaults));
    if (defaults) {
        ATL::CComPtr<IValues> descriptions, converted;
        RETURN_IF_FAILED(create(CLSID_PromptValues, &descriptions));
        RETURN_IF_FAILED(convertParameterValue(defaults, valueType, descriptions, &converted));
        LONG rows = 0;
        RETURN_IF_FAILED(converted->get_Count(&rows));
        for (LONG i = 0; i < rows; ++i) {
            ATL::CComPtr<IValue> value, description;
            RETURN_IF_FAILED(converted->get_Item(i, &value));
            RETURN_IF_FAILED(descriptions->get_Item(i, &description));
            ATL::CComPtr<IValues> row;
            RETURN_IF_FAILED(create(CLSID_PromptValues, &row));
            RETURN_IF_FAILED(row->Insert(0, value));
            RETURN_IF_FAILED(row->Insert(1, description));
            RETURN_IF_FAILED(pickList->AddRow(row));
        }
    }

    for (const bool isMinimum : {true, false}) {
        ATL::CComPtr<ITOVValue> limit;
        RETURN_IF_FAILED(isMinimum ? field->get_MinimumValue(&limit)
                                   : field->get_MaximumValue(&limit));
        if (!limit) continue;
        ATL::CComVariant typed;
        RETURN_IF_FAILED(limit->get_Value(&typed));
        ATL::CComBSTR text;
        RETURN_IF_FAILED(valueToText(valueType, typed, &text));
        RETURN_IF_FAILED(isMinimum ? prompt->put_Min(text) : prompt->put_Max(text));
    }
    return S_OK;
}

HRESULT MissingInfoHandler::addMissingParameterGroups(ATL::CComPtr<ITOVFields>& fields) {
    if (!fields) return E_POINTER;
    LONG count = 0;
    RETURN_IF_FAILED(fields->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVField> field;
        RETURN_IF_FAILED(fields->get_Item(i, &field));
        if (!field) return E_POINTER;
        ATL::CComBSTR name, description, groupName;
        RETURN_IF_FAILED(buildParameterGroupName(field, &name, &description, &groupName));
        if (m_spMissingGroups) {
            // One group per parameter, however often it is reported.
            LONG index = 0;
            ATL::CComPtr<IPromptGroup> waiting;
            RETURN_IF_FAILED(
                findPromptGroup(groupName, m_spMissingGroups, &index, &waiting, nullptr));
            if (waiting) continue;
        }
        ATL::CComQIPtr<ITOVParameterField> parameter(field.p);
        if (!parameter) return E_POINTER;
        OvFieldValueTypeEnum type = ovFieldValueTypeUnknownField;
        RETURN_IF_FAILED(parameter->get_Type(&type));
        ParameterValueType valueType = ParameterValueType_String;
        RETURN_IF_FAILED(fieldTypeToParameterValueType(type, &valueType));
        ATL::CComPtr<IPrompt> prompt;
        RETURN_IF_FAILED(createPrompt(name, description, valueType, &prompt));
        RETURN_IF_FAILED(buildParameterPrompt(parameter, prompt));
        ATL::CComPtr<IPromptGroup> group;
        RETURN_IF_FAILED(create(CLSID_PromptGroup, &group));
        RETURN_IF_FAILED(group->put_Name(groupName));
        ATL::CComPtr<IPrompts> prompts;
        RETURN_IF_FAILED(create(CLSID_Prompts, &prompts));
        RETURN_IF_FAILED(group->put_prompts(prompts));
        RETURN_IF_FAILED(prompts->Add(prompt));
        if (!m_spMissingGroups) RETURN_IF_FAILED(create(CLSID_PromptGroups, &m_spMissingGroups));
        RETURN_IF_FAILED(m_spMissingGroups->Add(group));
    }
    return S_OK;
}

// ---- Parameter answers -----------------------------------------------------------------------

HRESULT MissingInfoHandler::convertPromptValue(IValues* promptValues, ParameterValueType valueType,
                                               ITOVValues** values) {
    if (values == nullptr) return E_POINTER;
    *values = nullptr;
    RETURN_IF_FAILED(create(CLSID_TOVValues, values));
    ITOVValues* list = *values;
    LONG count = 0;
    if (promptValues != nullptr) RETURN_IF_FAILED(promptValues->get_Count(&count));
    RETURN_IF_FAILED(list->EnsureCapacity(count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IValue> value;
        RETURN_IF_FAILED(promptValues->get_Item(i, &value));
        ATL::CComQIPtr<IDiscreteValue> discrete(value.p);
        ATL::CComQIPtr<IRangeValue> range(value.p);
        if (!discrete && !range) {
            assertFailed(__LINE__, "spDiscreteValue != NULL || spRangeValue != NULL");
            continue;
        }
        if (discrete) {
            ATL::CComBSTR text;
            RETURN_IF_FAILED(discrete->get_Value(&text));
            ATL::CComVariant typed;
            RETURN_IF_FAILED(textToValue(valueType, text, &typed));
            ATL::CComPtr<ITOVParameterDiscreteValue> reportValue;
            RETURN_IF_FAILED(create(CLSID_TOVParameterDiscreteValue, &reportValue));
            RETURN_IF_FAILED(reportValue->put_Value(typed));
            // At the end of what is there: a skipped value leaves no gap, and range values
            // (appended) keep their place among the discrete ones.
            LONG at = 0;
            RETURN_IF_FAILED(list->get_Count(&at));
            RETURN_IF_FAILED(list->Insert(at, reportValue));
        } else {
            ATL::CComBSTR beginText, endText;
            RETURN_IF_FAILED(range->get_BeginValue(&beginText));
            RETURN_IF_FAILED(range->get_EndValue(&endText));
            ATL::CComVariant begin, end;
            RETURN_IF_FAILED(textToValue(valueType, beginText, &begin));
            RETURN_IF_FAILED(textToValue(valueType, endText, &end));
            LONG lower = 0, upper = 0;
            RETURN_IF_FAILED(range->get_LowerBoundType(&lower));
            RETURN_IF_FAILED(range->get_UpperBoundType(&upper));
            OvRangeValueBoundTypeEnum reportLower = ovRangeValueBoundTypeNoBound;
            OvRangeValueBoundTypeEnum reportUpper = ovRangeValueBoundTypeNoBound;
            toReportRangeBoundType(lower, &reportLower);
            toReportRangeBoundType(upper, &reportUpper);
            RETURN_IF_FAILED(list->AddRangeValue(begin, reportLower, end, reportUpper));
        }
    }
    return S_OK;
}

HRESULT MissingInfoHandler::findParameterAnswer(ATL::CComPtr<ITOVField>& field, BSTR* name,
                                                ATL::CComPtr<IPrompt>& prompt) {
    ATL::CComBSTR fieldName, description, groupName;
    RETURN_IF_FAILED(buildParameterGroupName(field, &fieldName, &description, &groupName));
    if (!m_spAnsweredGroups) return S_FALSE;
    LONG index = 0;
    ATL::CComPtr<IPromptGroup> group;
    RETURN_IF_FAILED(findPromptGroup(groupName, m_spAnsweredGroups, &index, &group, nullptr));
    if (!group) return S_FALSE;
    // A group without the parameter's prompt leaves prompt null.
    if (FAILED(findPrompt(fieldName, group, &prompt))) prompt.Release();
    *name = fieldName.Detach();
    return S_OK;
}

HRESULT MissingInfoHandler::convertAnswer(ATL::CComPtr<IPrompt>& prompt, ITOVValues** values) {
    ATL::CComPtr<IValues> answered;
    RETURN_IF_FAILED(prompt->get_Values(&answered));
    ParameterValueType valueType = ParameterValueType_String;
    RETURN_IF_FAILED(prompt->get_ValueType(&valueType));
    return convertPromptValue(answered, valueType, values);
}

HRESULT MissingInfoHandler::applyParameterAnswers(ATL::CComPtr<ITOVParameterController>& controller,
                                                  ATL::CComPtr<ITOVFields>& fields) {
    if (!fields) return E_POINTER;
    if (!m_spAnsweredGroups) return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(fields->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVField> field;
        RETURN_IF_FAILED(fields->get_Item(i, &field));
        if (!field) return E_POINTER;
        ATL::CComBSTR name;
        ATL::CComPtr<IPrompt> prompt;
        const HRESULT hr = findParameterAnswer(field, &name, prompt);
        if (FAILED(hr)) return hr;
        if (hr == S_FALSE) continue;
        if (!prompt) return E_UNEXPECTED;
        ATL::CComPtr<ITOVValues> values;
        RETURN_IF_FAILED(convertAnswer(prompt, &values));
        if (controller) {
            ATL::CComBSTR mainReport;
            RETURN_IF_FAILED(emptyText(mainReport));
            RETURN_IF_FAILED(controller->SetCurrentValues(mainReport, name, values));
        }
    }
    return S_OK;
}

HRESULT MissingInfoHandler::getResolvedParameterFields(ITOVFields* missing, ITOVFields** resolved) {
    if (missing == nullptr) return E_INVALIDARG;
    if (resolved == nullptr) return E_POINTER;
    LONG count = 0;
    RETURN_IF_FAILED(missing->get_Count(&count));
    ATL::CComPtr<ITOVFields> result;
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVField> field;
        RETURN_IF_FAILED(missing->get_Item(i, &field));
        if (!field) return E_POINTER;
        ATL::CComBSTR name;
        ATL::CComPtr<IPrompt> prompt;
        const HRESULT hr = findParameterAnswer(field, &name, prompt);
        if (FAILED(hr)) return hr;
        if (hr == S_FALSE || !prompt) continue;
        ATL::CComPtr<ITOVValues> values;
        RETURN_IF_FAILED(convertAnswer(prompt, &values));
        ATL::CComQIPtr<ITOVParameterField> parameter(field.p);
        if (!parameter) return E_UNEXPECTED;
        RETURN_IF_FAILED(parameter->put_CurrentValues(values));
        if (!result) RETURN_IF_FAILED(create(CLSID_TOVFields, &result));
        RETURN_IF_FAILED(result->Add(field));
    }
    if (result) *resolved = result.Detach();
    return S_OK;
}

HRESULT MissingInfoHandler::buildParametersFromGroups(ITOVFields** fields) {
    if (fields == nullptr) return E_POINTER;
    *fields = nullptr;
    ATL::CComPtr<ITOVFields> made;
    RETURN_IF_FAILED(forEachGroupNamed(
        m_spAnsweredGroups, kParameterPrefix, [&](ATL::CComPtr<IPromptGroup>& group) {
            ATL::CComPtr<ITOVParameterField> field;
            RETURN_IF_FAILED(create(CLSID_TOVParameterField, &field));
            RETURN_IF_FAILED(applyGroupToParameterField(group, field));
            if (!made) RETURN_IF_FAILED(create(CLSID_TOVFields, &made));
            return made->Add(field);
        }));
    *fields = made.Detach();
    return S_OK;
}

HRESULT MissingInfoHandler::applyGroupToParameterField(ATL::CComPtr<IPromptGroup>& group,
                                                       ATL::CComPtr<ITOVParameterField>& field) {
    if (!group || !field) return E_POINTER;
    ATL::CComPtr<IPrompts> prompts;
    RETURN_IF_FAILED(group->get_prompts(&prompts));
    if (!prompts) return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(prompts->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IPrompt> prompt;
        RETURN_IF_FAILED(prompts->get_Item(i, &prompt));
        if (!prompt) return E_POINTER;
        ATL::CComBSTR name, description;
        RETURN_IF_FAILED(prompt->get_Name(&name));
        RETURN_IF_FAILED(field->put_Name(name));
        RETURN_IF_FAILED(prompt->get_Description(&description));
        RETURN_IF_FAILED(field->put_Description(description));
        ParameterValueType valueType = ParameterValueType_String;
        RETURN_IF_FAILED(prompt->get_ValueType(&valueType));
        OvFieldValueTypeEnum type = ovFieldValueTypeStringField;
        parameterValueTypeToFieldType(valueType, &type);
        RETURN_IF_FAILED(field->put_Type(type));
        ATL::CComPtr<ITOVValues> values;
        RETURN_IF_FAILED(convertAnswer(prompt, &values));
        RETURN_IF_FAILED(field->put_CurrentValues(values));
    }
    return S_OK;
}
