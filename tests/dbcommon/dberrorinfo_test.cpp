/*
 * Checks DbErrorInfo, an error report that owns the chain of further reports hanging from its
 * childError, and setErrorInfo, which replaces such a chain by a report with a text from the
 * resources. Most cases build a chain with chainOf, change or copy it, then compare whole chains
 * with errorInfosEqual. The localized cases share the global g_resDllManager, which their fixture
 * sets before each test and clears afterwards.
 */
#include "dbcommon/dberrorinfo.h"

#include <gtest/gtest.h>

#include <string>

#include "dbcommon/dbdllcommon.h"
#include "ovlov/resdllmgr.h"
#include "win32/module.h"
#include "win32/text.h"

namespace {

std::u16string message(const DbErrorInfo* e) {
    return e != nullptr && e->errmsg != nullptr ? std::u16string(e->errmsg) : u"<none>";
}

std::size_t depth(const DbErrorInfo* e) {
    std::size_t n = 0;
    for (; e != nullptr; e = e->childError) ++n;
    return n;
}

// A chain of the codes, each report with its code as its message.
DbErrorInfo* chainOf(std::initializer_list<std::uint32_t> codes) {
    // The slot is the link to fill next: first the head, then childError of the newest report.
    // This keeps the order of the codes, and an empty list gives null. The caller owns the chain
    // through its head.
    DbErrorInfo* head = nullptr;
    DbErrorInfo** slot = &head;
    for (std::uint32_t code : codes) {
        // Just the last digit is used: code 3 gives "E3", and 13 would too.
        const std::u16string text = u"E" + std::u16string(1, char16_t(u'0' + code % 10));
        *slot = new DbErrorInfo(code, text.c_str());
        slot = &(*slot)->childError;
    }
    return head;
}

TEST(DbErrorInfo, ConstructorsConvertTheMessageFromWideAnsiOrACodePage) {
    const DbErrorInfo none;
    EXPECT_EQ(none.errCode, 0u);
    EXPECT_EQ(none.errmsg, nullptr);
    EXPECT_EQ(none.childError, nullptr);
    EXPECT_EQ(none.nativeCode, 0u);

    const DbErrorInfo wide(5, u"wide text");
    EXPECT_EQ(message(&wide), u"wide text");
    // The cast selects the wide constructor; a bare nullptr would fit the narrow one equally well.
    const DbErrorInfo nullText(5, static_cast<const WCHAR*>(nullptr));
    EXPECT_EQ(nullText.errmsg, nullptr);
    const DbErrorInfo ansi(6, "caf\xE9");
    EXPECT_EQ(message(&ansi), u"caf\u00E9");
    // Code pages are tried in list order: 12345 converts nothing, so 932 turns the two bytes into
    // one character.
    const DbErrorInfo shiftJis(7, "\x82\xA0", std::vector<UINT>{12345, 932});
    EXPECT_EQ(message(&shiftJis), u"\u3042");
    const DbErrorInfo noList(7, "caf\xE9", std::vector<UINT>{});
    EXPECT_EQ(message(&noList), u"caf\u00E9");
    // An empty list falls back to the default conversion, but a list in which no page converts
    // leaves the message null.
    const DbErrorInfo noneConverts(7, "abc", std::vector<UINT>{12345});
    EXPECT_EQ(noneConverts.errmsg, nullptr);
}

TEST(DbErrorInfo, CopiesAndComparesWholeChains) {
    std::unique_ptr<DbErrorInfo> chain(chainOf({1, 2, 3}));
    // Gives the nested reports values that chainOf can't, so the copy must carry over native codes
    // and edited texts below the head too.
    chain->childError->nativeCode = 77;
    chain->last()->errmsg[0] = u'X';
    const DbErrorInfo copy(chain.get());
    EXPECT_EQ(depth(&copy), 3u);
    EXPECT_TRUE(errorInfosEqual(&copy, chain.get()));
    EXPECT_NE(copy.childError, chain->childError);
    EXPECT_EQ(copy.childError->nativeCode, 77u);
    EXPECT_EQ(message(copy.last()), u"X3");
    EXPECT_EQ(copy.last()->errCode, 3u);

    // Same reports, other depth: unequal both ways.
    std::unique_ptr<DbErrorInfo> shorter(chainOf({1, 2}));
    // Matches the native code set above, so that the third report is the sole difference between
    // the chains.
    shorter->childError->nativeCode = 77;
    EXPECT_FALSE(errorInfosEqual(shorter.get(), chain.get()));
    EXPECT_FALSE(errorInfosEqual(chain.get(), shorter.get()));
    // A missing message differs from an empty one; two missing ones are equal.
    const DbErrorInfo empty(1, u"");
    const DbErrorInfo missing(1, static_cast<const WCHAR*>(nullptr));
    EXPECT_FALSE(errorInfosEqual(&empty, &missing));
    EXPECT_TRUE(errorInfosEqual(&missing, &missing));
    EXPECT_TRUE(errorInfosEqual(nullptr, nullptr));
    EXPECT_FALSE(errorInfosEqual(&missing, nullptr));

    const DbErrorInfo fromNull(static_cast<const DbErrorInfo*>(nullptr));
    EXPECT_EQ(fromNull.errCode, 0u);
    EXPECT_EQ(fromNull.errmsg, nullptr);
}

TEST(DbErrorInfo, SetReplacesCodeMessageAndNestedChainAndKeepsTheNativeCode) {
    DbErrorInfo report(1, u"first");
    report.nativeCode = 9;
    std::unique_ptr<DbErrorInfo> nested(chainOf({4, 5}));
    // The nested chain is copied: it compares equal at another address, and the unique_ptr still
    // owns the original.
    report.set(2, u"second", nested.get());
    EXPECT_EQ(report.errCode, 2u);
    EXPECT_EQ(message(&report), u"second");
    EXPECT_EQ(report.nativeCode, 9u);
    EXPECT_TRUE(errorInfosEqual(report.childError, nested.get()));
    EXPECT_NE(report.childError, nested.get());

    report.set(3, nullptr, nullptr);
    EXPECT_EQ(report.errmsg, nullptr);
    EXPECT_EQ(report.childError, nullptr);
}

TEST(DbErrorInfo, SetCanNestTheReportItselfOrPartOfItsOwnChain) {
    std::unique_ptr<DbErrorInfo> report(chainOf({1, 2, 3}));
    // A snapshot is needed because the next call changes the very chain it has to be compared
    // with.
    std::unique_ptr<DbErrorInfo> before(new DbErrorInfo(report.get()));

    // Nesting itself: the old chain becomes the nested one, under the new code and message.
    report->set(9, report->errmsg, report.get());
    EXPECT_EQ(report->errCode, 9u);
    EXPECT_EQ(message(report.get()), u"E1");
    EXPECT_EQ(depth(report.get()), 4u);
    EXPECT_TRUE(errorInfosEqual(report->childError, before.get()));

    // Nesting its own tail, which the set replaces.
    report->set(8, report->last()->errmsg, report->childError->childError);
    EXPECT_EQ(message(report.get()), u"E3");
    EXPECT_EQ(depth(report.get()), 3u);
    EXPECT_EQ(report->childError->errCode, 2u);
    EXPECT_EQ(report->last()->errCode, 3u);
}

TEST(DbErrorInfo, LongChainsAreCopiedAndDestroyedWithoutDeepRecursion) {
    auto* head = new DbErrorInfo(0, u"deep");
    DbErrorInfo* tail = head;
    // Appending at the tail avoids walking the chain for each new report. With 200000 reports, one
    // stack frame per report could exhaust the stack.
    for (int i = 1; i < 200000; ++i) {
        tail->childError =
            new DbErrorInfo(static_cast<std::uint32_t>(i), static_cast<const WCHAR*>(nullptr));
        tail = tail->childError;
    }
    {
        // The inner scope destroys the copy first; head must still be a whole chain of its own for
        // the delete below.
        const DbErrorInfo copy(head);
        EXPECT_EQ(copy.last()->errCode, 199999u);
        EXPECT_TRUE(errorInfosEqual(&copy, head));
    }
    delete head;
}

// The module's own texts through the process's resource-string manager.
class LocalizedErrors : public testing::Test {
protected:
    void SetUp() override {
        m_module = LoadLibraryW(win32::fromUtf8(OVLOV_RESOURCE_MODULE).c_str());
        ASSERT_NE(m_module, nullptr);
        m_manager.Initialize(u"ovlov", m_module);
        g_resDllManager = &m_manager;
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the global is cleared before its manager ends, and the module
        // goes last because the manager was initialized with it.
        g_resDllManager = nullptr;
        m_manager.Terminate();
        // A failed assertion in SetUp skips the test body but still runs TearDown, so the handle
        // can be null here.
        if (m_module) FreeLibrary(m_module);
    }

private:
    HMODULE m_module = nullptr;
    ResDllManager m_manager;
};

TEST_F(LocalizedErrors, SetErrorInfoReplacesTheChainByALocalizedReport) {
    DbErrorInfo* info = chainOf({1, 2});
    // The call returns the code it was given and puts the new chain in info, so the old head must
    // not be used afterwards.
    EXPECT_EQ(setErrorInfo(26, 300, u"", nullptr, &info), 26u);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->errCode, 26u);
    EXPECT_EQ(message(info), u"Server Name");
    EXPECT_EQ(info->childError, nullptr);

    std::unique_ptr<DbErrorInfo> nested(chainOf({4}));
    EXPECT_EQ(setErrorInfo(5, 302, u"de-DE", nested.get(), &info), 5u);
    EXPECT_EQ(message(info), u"Password");
    EXPECT_TRUE(errorInfosEqual(info->childError, nested.get()));
    delete info;

    // A null chain is a valid start: the report is then created.
    DbErrorInfo* none = nullptr;
    EXPECT_EQ(setErrorInfo(3, 301, u"en-US", nullptr, &none), 3u);
    EXPECT_EQ(message(none), u"User Name");
    delete none;
}

TEST_F(LocalizedErrors, SetErrorInfoMayNestTheChainItReplaces) {
    DbErrorInfo* info = chainOf({1, 2});
    std::unique_ptr<DbErrorInfo> before(new DbErrorInfo(info));
    // The chain to nest is also the one being replaced, so it has to be copied before it is freed.
    EXPECT_EQ(setErrorInfo(26, 300, u"", info, &info), 26u);
    EXPECT_EQ(message(info), u"Server Name");
    EXPECT_TRUE(errorInfosEqual(info->childError, before.get()));
    // A part of the old chain.
    EXPECT_EQ(setErrorInfo(27, 301, u"", info->last(), &info), 27u);
    EXPECT_EQ(depth(info), 2u);
    EXPECT_EQ(info->childError->errCode, 2u);
    delete info;
}

TEST(SetErrorInfo, RefusesAMissingTargetAndGivesAnEmptyTextWithoutResources) {
    EXPECT_EQ(setErrorInfo(26, 300, u"", nullptr, nullptr), kDbInvalidArgument);
    DbErrorInfo* info = nullptr;
    // Runs without the fixture, so no manager supplies a text. The report is still made with its
    // code, and its message is empty, not null.
    EXPECT_EQ(setErrorInfo(26, 300, u"", nullptr, &info), 26u);
    EXPECT_EQ(message(info), u"");
    delete info;
}

}  // namespace
