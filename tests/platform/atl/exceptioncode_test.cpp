#include "atl/exceptioncode.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "atl/comptr.h"

namespace {

// An error object with the given description.
ATL::CComPtr<IErrorInfo> errorObject(const char16_t* description) {
    ATL::CComPtr<ICreateErrorInfo> create;
    EXPECT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(description));
    ATL::CComPtr<IErrorInfo> info;
    create.QueryInterface(&info);
    return info;
}

// The description of the thread's error object, taken off the thread; "<none>" without one.
std::u16string takeDescription() {
    ATL::CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return u"<none>";
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::u16string result = text != nullptr ? text : u"";
    SysFreeString(text);
    return result;
}

HRESULT codeOf(const std::function<void()>& raise) {
    try {
        raise();
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
    ADD_FAILURE() << "nothing was thrown";
    return S_OK;
}

TEST(HresultOfCurrentException, GivesEachExceptionItsCode) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        HRESULT expected;
    };
    const Case cases[] = {
        {"a COM exception", [] { throw _com_error(E_INVALIDARG); }, E_INVALIDARG},
        {"a COM exception with a success code", [] { throw _com_error(S_FALSE); }, E_FAIL},
        {"an ATL exception", [] { throw ATL::CAtlException(E_ACCESSDENIED); }, E_ACCESSDENIED},
        {"an ATL exception with a success code", [] { throw ATL::CAtlException(S_OK); }, E_FAIL},
        {"running out of memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"any other exception", [] { throw std::runtime_error("other"); }, E_FAIL},
        {"not even an exception class", [] { throw 42; }, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codeOf(c.raise), c.expected);
    }
}

TEST(HresultOfCurrentException, PutsTheCarriedErrorObjectOnTheThread) {
    SetErrorInfo(0, errorObject(u"stale"));
    const HRESULT hr = codeOf([] { throw _com_error(E_FAIL, errorObject(u"carried").Detach()); });
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(takeDescription(), u"carried");
}

TEST(HresultOfCurrentException, LeavesTheThreadsErrorObjectWhenNoneIsCarried) {
    SetErrorInfo(0, errorObject(u"left by a nested call"));
    EXPECT_EQ(codeOf([] { throw _com_error(E_POINTER); }), E_POINTER);
    EXPECT_EQ(takeDescription(), u"left by a nested call");
}

}  // namespace
