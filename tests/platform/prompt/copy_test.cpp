// Copies of prompt-group sets, through activation: a shallow copy shares the groups, a deep
// copy shares no object of the tree with its source (groups, prompt lists, prompts, values,
// pick lists, columns and rows) except the groups' lists of values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "prompt_objects.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;
using prompttest::describeGroups;

namespace {

// A value of another implementation, neither discrete nor range.
class ForeignValue : public IValue {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) &&
            !IsEqualIID(iid, IID_IValue))
            return E_NOINTERFACE;
        *ppv = static_cast<IValue*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }  // lives on the stack
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        return E_NOTIMPL;
    }

    int refs = 1;
};

// Every object of a group's tree, by identity, in a fixed walk order.
void collect(IPromptGroup* group, std::vector<CComPtr<IUnknown>>& objects) {
    const auto add = [&](IUnknown* object) {
        if (object == nullptr) return;
        CComPtr<IUnknown> identity;
        object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
        objects.push_back(identity);
    };
    const auto addValues = [&](IValues* values) {
        add(values);
        LONG count = 0;
        if (values) values->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IValue> v;
            values->get_Item(i, &v);
            add(v);
        }
    };
    add(group);
    CComPtr<IPrompts> prompts;
    group->get_prompts(&prompts);
    add(prompts);
    LONG count = 0;
    if (prompts) prompts->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IPrompt> p;
        prompts->get_Item(i, &p);
        add(p);
        CComPtr<IValues> values;
        p->get_Values(&values);
        addValues(values);
        CComPtr<IPromptPickList> pick;
        p->get_pickList(&pick);
        add(pick);
        LONG columns = 0, rows = 0;
        if (pick) pick->get_ColumnCount(&columns);
        for (LONG c = 0; c < columns; ++c) {
            CComPtr<IPromptPickListColumn> column;
            pick->get_Column(c, &column);
            add(column);
        }
        if (pick) pick->get_RowCount(&rows);
        for (LONG r = 0; r < rows; ++r) {
            CComPtr<IValues> row;
            pick->get_Row(r, &row);
            addValues(row);
        }
    }
}

class PromptCopy : public prompttest::PromptServer {
protected:
    // A logon group and a parameter group (the latter with a list of values behind it), and
    // a group without a prompt list.
    CComPtr<IPromptGroups> source() {
        lovInfo = create<IValues>(CLSID_PromptValues);
        auto groups = create<IPromptGroups>(CLSID_PromptGroups);
        auto user = create<IPrompt>(CLSID_Prompt);
        user->put_Name(CComBSTR(u"User Name"));
        user->put_Values(values({discrete(u"scott")}));
        auto password = create<IPrompt>(CLSID_Prompt);
        password->put_Name(CComBSTR(u"Password"));
        password->put_IsPassword(VARIANT_TRUE);
        password->put_Values(values({discrete(u"")}));
        EXPECT_EQ(groups->Add(group(u"Logon:Server Name=s;Database Name=d;", {user, password})),
                  S_OK);
        auto parameter = group(u"Parameter:Region;numberField;;", {parameterPrompt(u"Region")});
        parameter->put_LOVInfo(CComVariant(lovInfo.p));
        EXPECT_EQ(groups->Add(parameter), S_OK);
        auto bare = create<IPromptGroup>(CLSID_PromptGroup);
        bare->put_Name(CComBSTR(u"bare"));
        EXPECT_EQ(groups->Add(bare), S_OK);
        return groups;
    }

    static CComPtr<IPromptGroup> item(IPromptGroups* groups, LONG index) {
        CComPtr<IPromptGroup> g;
        EXPECT_EQ(groups->get_Item(index, &g), S_OK);
        return g;
    }

    static CComPtr<IPrompt> firstPrompt(IPromptGroup* group) {
        CComPtr<IPrompts> prompts;
        group->get_prompts(&prompts);
        CComPtr<IPrompt> p;
        prompts->get_Item(0, &p);
        return p;
    }

    void TearDown() override {
        lovInfo.Release();
        PromptServer::TearDown();
    }

    CComPtr<IValues> lovInfo;
};

TEST_F(PromptCopy, ShallowCopyAppendsTheSameGroups) {
    auto groups = source();
    auto target = create<IPromptGroups>(CLSID_PromptGroups);
    target->Add(group(u"already", {}));
    ASSERT_EQ(groups->CopyTo(target, VARIANT_FALSE), S_OK);
    LONG count = 0;
    target->get_Count(&count);
    ASSERT_EQ(count, 4);
    for (LONG i = 0; i < 3; ++i) EXPECT_TRUE(item(target, i + 1).IsEqualObject(item(groups, i)));
    // The set itself is not shared: removing from one leaves the other.
    target->Remove(1);
    groups->get_Count(&count);
    EXPECT_EQ(count, 3);
}

TEST_F(PromptCopy, DeepCopySharesNoObjectButTheListOfValues) {
    auto groups = source();
    const std::string before = describeGroups(groups);
    auto target = create<IPromptGroups>(CLSID_PromptGroups);
    ASSERT_EQ(groups->CopyTo(target, VARIANT_TRUE), S_OK);
    EXPECT_EQ(describeGroups(target), before);

    std::vector<CComPtr<IUnknown>> original, copied;
    for (LONG i = 0; i < 3; ++i) {
        collect(item(groups, i), original);
        collect(item(target, i), copied);
    }
    ASSERT_EQ(copied.size(), original.size());
    for (const auto& a : original)
        for (const auto& b : copied) EXPECT_FALSE(a.IsEqualObject(b));
    // The values are copied as their own kinds.
    auto region = firstPrompt(item(target, 1));
    CComPtr<IPromptPickList> pick;
    region->get_pickList(&pick);
    CComPtr<IValues> row;
    pick->get_Row(1, &row);
    CComPtr<IValue> rangeValue;
    row->get_Item(0, &rangeValue);
    EXPECT_TRUE(CComQIPtr<IRangeValue>(rangeValue));
    // The list of values behind a group is the same object.
    CComVariant info;
    item(target, 1)->get_LOVInfo(&info);
    ASSERT_EQ(info.vt, VT_DISPATCH);
    EXPECT_TRUE(CComPtr<IUnknown>(info.pdispVal).IsEqualObject(lovInfo));
    CComPtr<IPrompts> none;
    item(target, 2)->get_prompts(&none);
    EXPECT_FALSE(none);
}

TEST_F(PromptCopy, DeepCopyAndSourceChangeIndependently) {
    auto groups = source();
    auto target = create<IPromptGroups>(CLSID_PromptGroups);
    ASSERT_EQ(groups->CopyTo(target, VARIANT_TRUE), S_OK);
    const std::string copied = describeGroups(target);

    // Every level of the source changes; the copy does not.
    const std::vector<std::function<void(IPromptGroups*)>> changes = {
        [](IPromptGroups* g) { item(g, 0)->put_Name(CComBSTR(u"renamed")); },
        [&](IPromptGroups* g) {
            CComPtr<IPrompts> prompts;
            item(g, 0)->get_prompts(&prompts);
            prompts->Add(create<IPrompt>(CLSID_Prompt));
        },
        [](IPromptGroups* g) {
            auto p = firstPrompt(item(g, 0));
            CComPtr<IValues> values;
            p->get_Values(&values);
            CComPtr<IValue> v;
            values->get_Item(0, &v);
            CComQIPtr<IDiscreteValue>(v)->put_Value(CComBSTR(u"changed"));
            p->put_EditMask(CComBSTR(u"hidden"));
        },
        [&](IPromptGroups* g) {
            auto p = firstPrompt(item(g, 1));
            CComPtr<IPromptPickList> pick;
            p->get_pickList(&pick);
            CComPtr<IPromptPickListColumn> column;
            pick->get_Column(0, &column);
            column->put_Visible(VARIANT_TRUE);
            CComPtr<IValues> row;
            pick->get_Row(1, &row);
            CComPtr<IValue> v;
            row->get_Item(0, &v);
            CComQIPtr<IRangeValue>(v)->put_EndValue(CComBSTR(u"30"));
            pick->AddRow(values({discrete(u"8"), discrete(u"South")}));
            p->put_Min(CComBSTR(u"0"));
        },
    };
    for (const auto& change : changes) change(groups);
    EXPECT_NE(describeGroups(groups), copied);
    EXPECT_EQ(describeGroups(target), copied);

    // And the other way round.
    const std::string changedSource = describeGroups(groups);
    for (const auto& change : changes) change(target);
    EXPECT_EQ(describeGroups(groups), changedSource);
}

TEST_F(PromptCopy, CopiesIntoItselfTheGroupsItHeldWhenCalled) {
    for (VARIANT_BOOL deep : {VARIANT_FALSE, VARIANT_TRUE}) {
        auto groups = source();
        const std::string once = describeGroups(groups);
        ASSERT_EQ(groups->CopyTo(groups, deep), S_OK);
        EXPECT_EQ(describeGroups(groups), once + once);
        EXPECT_EQ(item(groups, 0).IsEqualObject(item(groups, 3)), deep == VARIANT_FALSE);
    }
}

TEST_F(PromptCopy, AFailedDeepCopyAppendsNothing) {
    auto groups = source();
    ForeignValue foreign;
    auto p = firstPrompt(item(groups, 1));
    CComPtr<IValues> values;
    p->get_Values(&values);
    ASSERT_EQ(values->Add(&foreign), S_OK);

    auto target = create<IPromptGroups>(CLSID_PromptGroups);
    EXPECT_EQ(groups->CopyTo(target, VARIANT_TRUE), E_NOINTERFACE);
    EXPECT_EQ(servertest::takeErrorDescription(),
              "A prompt value is neither a discrete nor a range value.");
    LONG count = -1;
    target->get_Count(&count);
    EXPECT_EQ(count, 0);
    // A shallow copy takes the groups as they are.
    EXPECT_EQ(groups->CopyTo(target, VARIANT_FALSE), S_OK);
    EXPECT_EQ(groups->CopyTo(nullptr, VARIANT_TRUE), E_POINTER);
    groups.Release();
    target.Release();
    p.Release();
    values.Release();
    EXPECT_EQ(foreign.refs, 1);
}

}  // namespace
