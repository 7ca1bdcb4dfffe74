/*
 * Checks the functions that turn failures into an HRESULT plus an error object on the thread, and
 * back into exceptions. The tests share one pattern: put a known error object on the thread, run
 * the function, then take off what is left and compare its text. Taking it off matters, because
 * the object belongs to the thread and would otherwise be seen by the next check. Texts such as
 * stale and untouched mark an object that was there before, so its presence or absence shows
 * whether the function replaced, cleared or ignored it.
 */
#include "ovlov/com_error.h"

#include <stdexcept>
#include <thread>

#include "atl/combstr.h"
#include "atl/comptr.h"
#include "facade_fixture.h"
#include "typelib/ovlovlib.h"

namespace {

using namespace ovlovtest;

// Checked when the file is compiled, so a changed code stops the build. The cast is needed because
// an HRESULT is signed and these values have the top bit set.
static_assert(static_cast<DWORD>(LOV_E_MISSING_INFO) == 0x80044001u);
static_assert(static_cast<DWORD>(LOV_E_MISSING_CONNECTION_INFO) == 0x80044064u);
static_assert(static_cast<DWORD>(LOV_E_MISSING_PARAMETER_VALUES) == 0x80044065u);

// The calling thread's error object, taken off the thread.
ATL::CComPtr<IErrorInfo> takeErrorInfo() {
    // Reading clears the thread's slot, so a second call right after it returns null. The tests
    // use that null to show that nothing was left.
    ATL::CComPtr<IErrorInfo> info;
    GetErrorInfo(0, &info);
    return info;
}

// The getter is passed as a member pointer, so one function reads the source as well as the
// description. A null BSTR becomes an empty string, and the BSTR is freed here because the getter
// gives it to the caller.
std::u16string textOf(IErrorInfo* info, HRESULT (IErrorInfo::*get)(BSTR*)) {
    BSTR text = nullptr;
    EXPECT_EQ((info->*get)(&text), S_OK);
    std::u16string result = text ? text : u"";
    SysFreeString(text);
    return result;
}

TEST(RaiseLOVError, SetsSourceClassAndTextBlankDetail) {
    struct Case {
        const char16_t* text;
        const char16_t* detail;
        const char16_t* description;
    };
    // A blank is put between text and detail even if the text ends in one or the detail is empty.
    // The text getDbSchema with its own blank and no detail thus ends in two blanks, and with abc
    // it has two in the middle.
    const Case cases[] = {
        {u"getDbSchema ", u"", u"getDbSchema  "},
        {u"getDbSchema ", u"abc", u"getDbSchema  abc"},
        {u"lovhelper ", u"Fail to find field", u"lovhelper  Fail to find field"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raiseLOVError(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, c.text, c.detail),
                  E_FAIL);
        ATL::CComPtr<IErrorInfo> info = takeErrorInfo();
        ASSERT_TRUE(info);
        GUID guid = GUID_NULL;
        EXPECT_EQ(info->GetGUID(&guid), S_OK);
        EXPECT_TRUE(IsEqualGUID(guid, CLSID_NXLOVDataSource));
        EXPECT_EQ(textOf(info, &IErrorInfo::GetSource), u"Ovlov.NXLOVDataSource");
        EXPECT_EQ(textOf(info, &IErrorInfo::GetDescription), c.description);
    }
}

TEST(TextArgumentFault, NamesWhatIsWrongWithAText) {
    ATL::CComBSTR empty(u""), plain(u"abc");
    ATL::CComBSTR withNull;
    // Four characters: a, b, the null and c. The explicit length keeps the c, which makes the null
    // an inner one.
    withNull.Attach(SysAllocStringLen(u"ab\0c", 4));
    struct Case {
        BSTR text;
        TextArgument rule;
        // Optional allows a text to be null or empty, but not to hold a null character: the last
        // row is refused although its rule is Optional.
        HRESULT code;
    } cases[] = {
        {nullptr, TextArgument::Optional, S_OK}, {nullptr, TextArgument::Required, E_POINTER},
        {empty, TextArgument::Optional, S_OK},   {empty, TextArgument::Required, E_INVALIDARG},
        {plain, TextArgument::Required, S_OK},   {withNull, TextArgument::Optional, E_INVALIDARG}};
    for (const Case& c : cases) {
        // Starts as a failure, so the S_OK rows also prove that the function writes the code when
        // nothing is wrong.
        HRESULT hr = E_FAIL;
        const WCHAR* fault = textArgumentFault(c.text, c.rule, &hr);
        EXPECT_EQ(hr, c.code);
        EXPECT_EQ(fault == nullptr, c.code == S_OK);
    }
}

TEST(RejectArgument, SaysWhichMethodAndWhatWasWrong) {
    // The code chooses the opening of the description: E_POINTER gives NULL Pointer, E_INVALIDARG
    // gives Invalid argument. After it come the method and the reason, here M and why. The code is
    // returned unchanged, so a caller can return the call's result directly.
    EXPECT_EQ(rejectArgument(E_POINTER, CLSID_NXLOVDataSource, kLOVErrorSource, u"M", u"why"),
              E_POINTER);
    ATL::CComPtr<IErrorInfo> info = takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(textOf(info, &IErrorInfo::GetDescription), u"NULL Pointer@M: why");
    EXPECT_EQ(textOf(info, &IErrorInfo::GetSource), kLOVErrorSource);
    EXPECT_EQ(rejectArgument(E_INVALIDARG, CLSID_NXLOVDataSource, kLOVErrorSource, u"M", u"why"),
              E_INVALIDARG);
    info = takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(textOf(info, &IErrorInfo::GetDescription), u"Invalid argument@M: why");
}

TEST(SetComErrorInfo, BelongsToTheCallingThread) {
    EXPECT_EQ(setComErrorInfo(E_UNEXPECTED, CLSID_NXLOVDataSource, kLOVErrorSource, u"mine"),
              E_UNEXPECTED);
    // The second thread finds no error object, and its attempt to take one leaves that of the
    // first thread in place. The join comes before the next read, so the order is fixed.
    std::thread([] { EXPECT_FALSE(takeErrorInfo()); }).join();
    ATL::CComPtr<IErrorInfo> info = takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(textOf(info, &IErrorInfo::GetDescription), u"mine");
}

TEST(ReportComError, ReinstallsTheExceptionsErrorObjectOrClears) {
    setComErrorInfo(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, u"carried");
    // The exception takes over the reference that Detach gives up. The thread is empty after this
    // line, and the next one puts a different object there, so finding carried afterwards means it
    // came from the exception.
    const _com_error carried(E_FAIL, takeErrorInfo().Detach());
    setComErrorInfo(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, u"stale");

    EXPECT_EQ(reportComError(carried), E_FAIL);
    ATL::CComPtr<IErrorInfo> info = takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(textOf(info, &IErrorInfo::GetDescription), u"carried");

    setComErrorInfo(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, u"stale");
    // An exception without an error object must also remove the old one; a caller would otherwise
    // read stale as the reason for E_POINTER.
    EXPECT_EQ(reportComError(_com_error(E_POINTER)), E_POINTER);
    EXPECT_FALSE(takeErrorInfo());
}

TEST(RaiseIfFailed, CarriesTheThreadsErrorObject) {
    setComErrorInfo(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, u"left by a callee");
    // Neither success code may touch the thread's object, S_FALSE included: the failure that
    // follows still has to find it there.
    EXPECT_NO_THROW(raiseIfFailed(S_OK));
    EXPECT_NO_THROW(raiseIfFailed(S_FALSE));
    try {
        raiseIfFailed(E_INVALIDARG);
        ADD_FAILURE() << "not raised";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
        ATL::CComPtr<IErrorInfo> info;
        // ErrorInfo returns a pointer with a reference added for the caller, so it is attached and
        // not assigned, which would add another.
        info.Attach(e.ErrorInfo());
        ASSERT_TRUE(info);
        EXPECT_EQ(textOf(info, &IErrorInfo::GetDescription), u"left by a callee");
    }
    EXPECT_FALSE(takeErrorInfo());  // it left the thread with the exception
}

TEST(RaiseFixedCode, RaisesWithoutErrorObject) {
    setComErrorInfo(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, u"untouched");
    try {
        raiseFixedCode(E_POINTER, "com_error_test", __LINE__, u"NULL Pointer@fixedCodeTest");
        ADD_FAILURE() << "not raised";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
        // In contrast to raiseIfFailed, the exception does not pick up the object that lies on the
        // thread, and that object stays where it is.
        EXPECT_EQ(e.ErrorInfo(), nullptr);
    }
    ATL::CComPtr<IErrorInfo> info = takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(textOf(info, &IErrorInfo::GetDescription), u"untouched");
}

TEST(RaiseFixedCode, WithoutATextRaisesWithoutErrorObjectToo) {
    setComErrorInfo(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, u"untouched");
    try {
        raiseFixedCode(E_INVALIDARG);
        ADD_FAILURE() << "not raised";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
        EXPECT_EQ(e.ErrorInfo(), nullptr);
    }
    ATL::CComPtr<IErrorInfo> info = takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(textOf(info, &IErrorInfo::GetDescription), u"untouched");
}

// What each kind of boundary leaves on the thread after body raised with or without an
// error object, a stale one being there before.
struct BoundaryCase {
    const char* what;
    ErrorObjectAtBoundary errorObject;
    bool carried;
    // Also u"" if the object were there with an empty description, so the cases use non-empty
    // texts for the objects they set.
    std::u16string left;  // the description left on the thread, u"" for none
};

class ComBoundaryTest : public testing::TestWithParam<BoundaryCase> {};

TEST_P(ComBoundaryTest, HandlesTheErrorObjectAsAsked) {
    const BoundaryCase& c = GetParam();
    const HRESULT hr = comBoundary(
        [&]() -> HRESULT {
            if (c.carried)
                setComErrorInfo(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, u"carried");
            // Taken off in both variants: it is the object just set or, without one, null. The
            // stale object is set afterwards, so the exception and the thread hold different
            // things when the boundary catches.
            ATL::CComPtr<IErrorInfo> carried = takeErrorInfo();
            setComErrorInfo(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, u"stale");
            throw _com_error(E_ACCESSDENIED, carried.Detach());
        },
        c.errorObject);
    EXPECT_EQ(hr, E_ACCESSDENIED);
    ATL::CComPtr<IErrorInfo> info = takeErrorInfo();
    EXPECT_EQ(info ? textOf(info, &IErrorInfo::GetDescription) : u"", c.left);
}

// For the same exception, Report leaves exactly what it carried and clears the thread if that is
// nothing. Keep installs a carried object but lets the stale one stand if there is none. Drop
// ignores what is carried, so stale remains both times. The first member becomes the name of the
// test, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ComBoundaryTest,
    testing::Values(BoundaryCase{"ReportCarried", ErrorObjectAtBoundary::Report, true, u"carried"},
                    BoundaryCase{"ReportNone", ErrorObjectAtBoundary::Report, false, u""},
                    BoundaryCase{"KeepCarried", ErrorObjectAtBoundary::Keep, true, u"carried"},
                    BoundaryCase{"KeepNone", ErrorObjectAtBoundary::Keep, false, u"stale"},
                    BoundaryCase{"DropCarried", ErrorObjectAtBoundary::Drop, true, u"stale"},
                    BoundaryCase{"DropNone", ErrorObjectAtBoundary::Drop, false, u"stale"}),
    [](const testing::TestParamInfo<BoundaryCase>& info) { return info.param.what; });

TEST(ComBoundary, GivesOtherExceptionsTheirCodes) {
    EXPECT_EQ(comBoundary([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    // An ATL exception brings its own code, which is passed on. A standard exception has none, so
    // bad_alloc becomes E_OUTOFMEMORY and the runtime_error becomes E_FAIL.
    EXPECT_EQ(comBoundary([]() -> HRESULT { throw ATL::CAtlException(E_ACCESSDENIED); }),
              E_ACCESSDENIED);
    EXPECT_EQ(comBoundary([]() -> HRESULT { throw std::runtime_error("other"); }), E_FAIL);
    // Without an exception the body's result passes through as it is; S_FALSE is not flattened to
    // S_OK.
    EXPECT_EQ(comBoundary([] { return S_FALSE; }), S_FALSE);
}

}  // namespace
