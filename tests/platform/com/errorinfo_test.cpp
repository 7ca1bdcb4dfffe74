#include "com/errorinfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "com/objbase.h"
#include "com/oleauto.h"

namespace {

constexpr GUID kSource{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

std::u16string take(BSTR b) {
    std::u16string s = b ? std::u16string(b, SysStringLen(b)) : u"<null>";
    SysFreeString(b);
    return s;
}

// An error object that counts its references, to see when the thread lets go of it.
class CountedError final : public IErrorInfo {
public:
    std::atomic<int> refs{1};
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    HRESULT GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT GetSource(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetDescription(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetHelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetHelpContext(DWORD*) override { return E_NOTIMPL; }
};

IErrorInfo* makeError(const char16_t* description) {
    ICreateErrorInfo* create = nullptr;
    EXPECT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(description));
    IErrorInfo* info = nullptr;
    EXPECT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    create->Release();
    return info;
}

std::u16string description(IErrorInfo* info) {
    BSTR text = nullptr;
    EXPECT_EQ(info->GetDescription(&text), S_OK);
    return take(text);
}

TEST(ErrorInfo, CarriesWhatWasSet) {
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    ASSERT_EQ(create->SetGUID(kSource), S_OK);
    ASSERT_EQ(create->SetSource(const_cast<LPOLESTR>(u"Ovlov.Test")), S_OK);
    ASSERT_EQ(create->SetDescription(const_cast<LPOLESTR>(u"went wrong")), S_OK);
    ASSERT_EQ(create->SetHelpContext(17), S_OK);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    create->Release();

    GUID guid{};
    EXPECT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, kSource);
    BSTR text = nullptr;
    EXPECT_EQ(info->GetSource(&text), S_OK);
    EXPECT_EQ(take(text), u"Ovlov.Test");
    EXPECT_EQ(description(info), u"went wrong");
    EXPECT_EQ(info->GetHelpFile(&text), S_OK);
    EXPECT_EQ(take(text), u"<null>");  // never set
    DWORD context = 0;
    EXPECT_EQ(info->GetHelpContext(&context), S_OK);
    EXPECT_EQ(context, 17u);
    EXPECT_EQ(info->GetSource(nullptr), E_INVALIDARG);
    info->Release();
}

TEST(ErrorInfo, GetHandsTheObjectOverAndClears) {
    IErrorInfo* none = reinterpret_cast<IErrorInfo*>(1);
    EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
    EXPECT_EQ(none, nullptr);

    IErrorInfo* first = makeError(u"first");
    ASSERT_EQ(SetErrorInfo(0, first), S_OK);
    first->Release();  // the thread keeps its own reference
    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    EXPECT_EQ(got, first);
    EXPECT_EQ(description(got), u"first");
    got->Release();
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);

    IErrorInfo* second = makeError(u"second");
    ASSERT_EQ(SetErrorInfo(0, second), S_OK);
    second->Release();
    EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);  // clears
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);

    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
    EXPECT_EQ(GetErrorInfo(1, &got), E_INVALIDARG);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
}

TEST(ErrorInfo, IsKeptPerThread) {
    IErrorInfo* mine = makeError(u"main");
    ASSERT_EQ(SetErrorInfo(0, mine), S_OK);
    mine->Release();

    HRESULT seenByOther = E_FAIL;
    std::u16string otherOwn;
    std::thread([&] {
        IErrorInfo* got = nullptr;
        seenByOther = GetErrorInfo(0, &got);
        if (got) got->Release();
        IErrorInfo* own = makeError(u"other");
        SetErrorInfo(0, own);
        own->Release();
        if (GetErrorInfo(0, &got) == S_OK) {
            otherOwn = description(got);
            got->Release();
        }
    }).join();
    EXPECT_EQ(seenByOther, S_FALSE);
    EXPECT_EQ(otherOwn, u"other");

    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    EXPECT_EQ(description(got), u"main");
    got->Release();
}

TEST(ErrorInfo, ReleasedWhenTheThreadEndsOrLeavesCom) {
    CountedError atExit;
    std::thread([&] { SetErrorInfo(0, &atExit); }).join();
    EXPECT_EQ(atExit.refs, 1);

    CountedError atUninit;
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        SetErrorInfo(0, &atUninit);
        CoUninitialize();
        EXPECT_EQ(atUninit.refs, 1);
        IErrorInfo* got = nullptr;
        EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
    }).join();

    CountedError replaced;
    SetErrorInfo(0, &replaced);
    EXPECT_EQ(replaced.refs, 2);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(replaced.refs, 1);
}

}  // namespace
