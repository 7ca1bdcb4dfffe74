// What the tests of the missing-information handler share: connections, parameter fields
// and host answers made from the registered platform classes, and texts that show prompt
// groups whole.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "MissingInfoHandler.h"
#include "NXLOVDataSource.h"
#include "atl/comvariant.h"
#include "lib/miscencr.h"
#include "nx_fixture.h"
#include "typelib/prompt.h"

namespace mitest {

using nxtest::narrow;
using nxtest::widen;

inline std::string text(BSTR value) {
    return narrow(value, true);
}

template <class T>
ATL::CComPtr<T> make(REFCLSID clsid) {
    ATL::CComPtr<T> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(T),
                               reinterpret_cast<void**>(&object)),
              S_OK);
    return object;
}

inline ATL::CComBSTR bstr(const std::u16string& value) {
    return ATL::CComBSTR(static_cast<int>(value.size()), value.data());
}

// ---- Report side ---------------------------------------------------------------------------

inline ATL::CComPtr<ITOVPropertyBag> attributesOf(ITOVConnectionInfo* connection) {
    ATL::CComPtr<ITOVPropertyBag> bag;
    EXPECT_EQ(connection->get_Attributes(&bag), S_OK);
    if (!bag) {
        bag = make<ITOVPropertyBag>(CLSID_TOVPropertyBag);
        EXPECT_EQ(connection->put_Attributes(bag), S_OK);
    }
    return bag;
}

using Texts = std::vector<std::pair<std::u16string, std::u16string>>;

inline ATL::CComPtr<ITOVConnectionInfo> connection(LONG kind, const Texts& attributes,
                                                   const char16_t* user = nullptr,
                                                   const char16_t* password = nullptr) {
    ATL::CComPtr<ITOVConnectionInfo> made = make<ITOVConnectionInfo>(CLSID_TOVConnectionInfo);
    EXPECT_EQ(made->put_Kind(kind), S_OK);
    ATL::CComPtr<ITOVPropertyBag> bag = attributesOf(made);
    for (const auto& [key, value] : attributes)
        EXPECT_EQ(bag->put_StringValue(bstr(key), bstr(value)), S_OK);
    if (user != nullptr) {
        EXPECT_EQ(made->put_UserName(ATL::CComBSTR(user)), S_OK);
    }
    if (password != nullptr) {
        EXPECT_EQ(made->put_Password(ATL::CComBSTR(password)), S_OK);
    }
    return made;
}

inline std::string attribute(ITOVConnectionInfo* connection, const char16_t* key) {
    ATL::CComBSTR value;
    const HRESULT hr = attributesOf(connection)->get_StringValue(ATL::CComBSTR(key), &value);
    return SUCCEEDED(hr) ? text(value) : "<failed>";
}

inline std::string userOf(ITOVConnectionInfo* connection) {
    ATL::CComBSTR value;
    EXPECT_EQ(connection->get_UserName(&value), S_OK);
    return text(value);
}

inline std::string passwordOf(ITOVConnectionInfo* connection) {
    ATL::CComBSTR value;
    EXPECT_EQ(connection->get_Password(&value), S_OK);
    return text(value);
}

// ---- Prompt side ---------------------------------------------------------------------------

inline std::string flag(VARIANT_BOOL value) {
    return value == VARIANT_TRUE ? "1" : value == VARIANT_FALSE ? "0" : "?";
}

// "a" for a discrete value, "b..e(lower,upper)" for a range, "?" for any other.
inline std::string valueText(IValue* value) {
    if (ATL::CComQIPtr<IDiscreteValue> discrete{value}) {
        ATL::CComBSTR v;
        EXPECT_EQ(discrete->get_Value(&v), S_OK);
        return text(v);
    }
    if (ATL::CComQIPtr<IRangeValue> range{value}) {
        ATL::CComBSTR begin, end;
        LONG lower = -1, upper = -1;
        EXPECT_EQ(range->get_BeginValue(&begin), S_OK);
        EXPECT_EQ(range->get_EndValue(&end), S_OK);
        EXPECT_EQ(range->get_LowerBoundType(&lower), S_OK);
        EXPECT_EQ(range->get_UpperBoundType(&upper), S_OK);
        return text(begin) + ".." + text(end) + "(" + std::to_string(lower) + "," +
               std::to_string(upper) + ")";
    }
    return "?";
}

inline std::string valuesText(IValues* values) {
    if (values == nullptr) return "none";
    LONG count = 0;
    EXPECT_EQ(values->get_Count(&count), S_OK);
    std::string out = "[";
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IValue> value;
        EXPECT_EQ(values->get_Item(i, &value), S_OK);
        out += (i ? ", " : "") + valueText(value);
    }
    return out + "]";
}

inline ATL::CComPtr<IPrompt> promptAt(IPromptGroup* group, LONG index) {
    ATL::CComPtr<IPrompts> prompts;
    EXPECT_EQ(group->get_prompts(&prompts), S_OK);
    ATL::CComPtr<IPrompt> prompt;
    if (prompts) {
        EXPECT_EQ(prompts->get_Item(index, &prompt), S_OK);
    }
    return prompt;
}

inline LONG promptCount(IPromptGroup* group) {
    ATL::CComPtr<IPrompts> prompts;
    EXPECT_EQ(group->get_prompts(&prompts), S_OK);
    LONG count = 0;
    if (prompts) {
        EXPECT_EQ(prompts->get_Count(&count), S_OK);
    }
    return count;
}

// Name | Description | value type | values | edit mask | password, discrete, range, multiple,
// custom.
inline std::string promptText(IPrompt* prompt) {
    ATL::CComBSTR name, description, mask;
    ParameterValueType type = ParameterValueType_Number;
    VARIANT_BOOL password = 0, discrete = 0, range = 0, multiple = 0, custom = 0;
    ATL::CComPtr<IValues> values;
    EXPECT_EQ(prompt->get_Name(&name), S_OK);
    EXPECT_EQ(prompt->get_Description(&description), S_OK);
    EXPECT_EQ(prompt->get_ValueType(&type), S_OK);
    EXPECT_EQ(prompt->get_Values(&values), S_OK);
    EXPECT_EQ(prompt->get_EditMask(&mask), S_OK);
    EXPECT_EQ(prompt->get_IsPassword(&password), S_OK);
    EXPECT_EQ(prompt->get_AllowDiscreteValue(&discrete), S_OK);
    EXPECT_EQ(prompt->get_AllowRangeValue(&range), S_OK);
    EXPECT_EQ(prompt->get_AllowMultipleValues(&multiple), S_OK);
    EXPECT_EQ(prompt->get_AllowCustomValue(&custom), S_OK);
    return text(name) + " | " + text(description) + " | " + std::to_string(type) + " | " +
           valuesText(values) + " | " + text(mask) + " | " + flag(password) + flag(discrete) +
           flag(range) + flag(multiple) + flag(custom);
}

inline std::string groupName(IPromptGroup* group) {
    ATL::CComBSTR name;
    EXPECT_EQ(group->get_Name(&name), S_OK);
    return text(name);
}

// The group's name and description, then one line per prompt.
inline std::string groupText(IPromptGroup* group) {
    ATL::CComBSTR description;
    EXPECT_EQ(group->get_Description(&description), S_OK);
    std::string out = groupName(group) + " (" + text(description) + ")\n";
    for (LONG i = 0, n = promptCount(group); i < n; ++i)
        out += promptText(promptAt(group, i)) + "\n";
    return out;
}

inline LONG countOf(IPromptGroups* groups) {
    LONG count = 0;
    if (groups != nullptr) {
        EXPECT_EQ(groups->get_Count(&count), S_OK);
    }
    return count;
}

inline ATL::CComPtr<IPromptGroup> groupAt(IPromptGroups* groups, LONG index) {
    ATL::CComPtr<IPromptGroup> group;
    EXPECT_EQ(groups->get_Item(index, &group), S_OK);
    return group;
}

inline std::vector<std::string> groupNames(IPromptGroups* groups) {
    std::vector<std::string> names;
    for (LONG i = 0, n = countOf(groups); i < n; ++i)
        names.push_back(groupName(groupAt(groups, i)));
    return names;
}

// ---- Host answers --------------------------------------------------------------------------

inline ATL::CComPtr<IDiscreteValue> discreteValue(const std::u16string& value) {
    ATL::CComPtr<IDiscreteValue> made = make<IDiscreteValue>(CLSID_DiscreteValue);
    EXPECT_EQ(made->put_Value(bstr(value)), S_OK);
    return made;
}

inline ATL::CComPtr<IRangeValue> rangeValue(const std::u16string& begin, const std::u16string& end,
                                            LONG lower, LONG upper) {
    ATL::CComPtr<IRangeValue> made = make<IRangeValue>(CLSID_RangeValue);
    EXPECT_EQ(made->put_BeginValue(bstr(begin)), S_OK);
    EXPECT_EQ(made->put_EndValue(bstr(end)), S_OK);
    EXPECT_EQ(made->put_LowerBoundType(lower), S_OK);
    EXPECT_EQ(made->put_UpperBoundType(upper), S_OK);
    return made;
}

inline ATL::CComPtr<IValues> valueList(std::initializer_list<IValue*> values) {
    ATL::CComPtr<IValues> list = make<IValues>(CLSID_PromptValues);
    for (IValue* value : values) EXPECT_EQ(list->Add(value), S_OK);
    return list;
}

inline ATL::CComPtr<IPrompt> answerPrompt(const std::u16string& name, IValues* values,
                                          ParameterValueType type = ParameterValueType_String) {
    ATL::CComPtr<IPrompt> prompt = make<IPrompt>(CLSID_Prompt);
    EXPECT_EQ(prompt->put_Name(bstr(name)), S_OK);
    EXPECT_EQ(prompt->put_ValueType(type), S_OK);
    EXPECT_EQ(prompt->put_Values(values), S_OK);
    return prompt;
}

// A group as a host answers it: prompts of one text value each.
inline ATL::CComPtr<IPromptGroup> answerGroup(const std::u16string& name, const Texts& prompts) {
    ATL::CComPtr<IPromptGroup> group = make<IPromptGroup>(CLSID_PromptGroup);
    ATL::CComPtr<IPrompts> list = make<IPrompts>(CLSID_Prompts);
    EXPECT_EQ(group->put_Name(bstr(name)), S_OK);
    EXPECT_EQ(group->put_prompts(list), S_OK);
    for (const auto& [promptName, value] : prompts) {
        ATL::CComPtr<IDiscreteValue> v = discreteValue(value);
        EXPECT_EQ(list->Add(answerPrompt(promptName, valueList({v.p}))), S_OK);
    }
    return group;
}

inline ATL::CComPtr<IPromptGroups> groupSet(std::initializer_list<IPromptGroup*> groups) {
    ATL::CComPtr<IPromptGroups> set = make<IPromptGroups>(CLSID_PromptGroups);
    for (IPromptGroup* group : groups) EXPECT_EQ(set->Add(group), S_OK);
    return set;
}

// The password as a host sends it in "EncPassword": its UTF-16LE bytes, scrambled.
inline std::u16string encryptedPassword(const std::u16string& password) {
    std::string bytes;
    for (char16_t c : password) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    int capacity = 0;
    miscEncrypt(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()),
                nullptr, &capacity);
    std::string out(static_cast<std::size_t>(capacity), '\0');
    EXPECT_EQ(miscEncrypt(reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<int>(bytes.size()), out.data(), &capacity),
              1);
    out.resize(static_cast<std::size_t>(capacity));
    return std::u16string(out.begin(), out.end());
}

// An object of the host's own making: IUnknown and IDispatch over Interface. Alone, a value
// of neither known kind, as a foreign host might put in a list.
template <class Interface>
class ForeignValue : public Interface {
public:
    virtual ~ForeignValue() = default;
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) &&
            !IsEqualIID(iid, __uuidof(Interface)))
            return E_NOINTERFACE;
        *ppv = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG Release() override {
        const long left = --m_refs;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

private:
    long m_refs = 0;
};

// Each test in its own apartment and registry, with the module's and the platform's classes
// registered, and an NX data source made from the module's code so that its handler can be
// reached.
class HandlerTest : public nxtest::ComTest {
protected:
    void SetUp() override {
        nxtest::ComTest::SetUp();
        nxtest::registerModules();
        ASSERT_EQ(ATL::CComObject<CNXLOVDataSource>::CreateInstance(&object), S_OK);
        source = object;
    }
    void TearDown() override {
        source.Release();
        nxtest::ComTest::TearDown();
    }

    MissingInfoHandler& handler() {
        MissingInfoHandler* made = object->getMissingInfoHandler();
        EXPECT_NE(made, nullptr);
        return *made;
    }
    // The missing set as the host reads it.
    ATL::CComPtr<IPromptGroups> missing() {
        ATL::CComPtr<IPromptGroups> groups;
        EXPECT_EQ(source->GetMissingInfo(&groups), S_OK);
        return groups;
    }
    IPromptGroups* answered() { return handler().answeredGroups(); }

    ATL::CComObject<CNXLOVDataSource>* object = nullptr;
    ATL::CComPtr<ILOVDataSource> source;
};

}  // namespace mitest
