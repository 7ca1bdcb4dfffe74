#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "win32/windows.h"

namespace {

bool fitsIn32Bits(HGLOBAL h) {
    return reinterpret_cast<ULONG_PTR>(h) <= 0xFFFFFFFFu;
}

DWORD lastError() {
    return GetLastError();
}

}  // namespace

TEST(GlobalMemory, MovableBlockCountsLocks) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, 16);  // 0x2042
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(fitsIn32Bits(h));
    EXPECT_EQ(GlobalSize(h), 16u);
    EXPECT_EQ(GlobalFlags(h), GMEM_DDESHARE);

    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h);  // the handle is not the address
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0) << i;
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(p), h);

    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
    EXPECT_EQ(lastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFree(h), h);  // failure gives the handle back
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GlobalMemory, FixedBlockIsItsOwnHandle) {
    HGLOBAL h = GlobalAlloc(GPTR, 8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalHandle(h), h);
    EXPECT_EQ(GlobalSize(h), 8u);
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_EQ(std::memcmp(h, "\0\0\0\0\0\0\0\0", 8), 0);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), nullptr);

    HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);  // size 0 still has an address
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    EXPECT_EQ(GlobalFree(empty), nullptr);

    EXPECT_EQ(GlobalAlloc(GMEM_MODIFY, 8), nullptr);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    int onStack = 0;
    EXPECT_EQ(GlobalLock(&onStack), nullptr);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalFlags(&onStack), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalHandle(&onStack), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, SizeZeroMovableBlockIsDiscarded) {
    HGLOBAL h = GlobalAlloc(GHND, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDED);
    EXPECT_EQ(GlobalSize(h), 0u);

    EXPECT_EQ(GlobalReAlloc(h, 4, GMEM_ZEROINIT), h);  // comes back with memory
    EXPECT_EQ(GlobalFlags(h), 0u);
    auto* p = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "\0\0\0\0", 4), 0);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ReAllocGrowsShrinksAndModifies) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(h, nullptr);
    std::memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);

    EXPECT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), h);  // handle stays
    EXPECT_EQ(GlobalSize(h), 4096u);
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    for (int i = 4; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 2, 0), h);
    EXPECT_EQ(GlobalSize(h), 2u);

    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE);
    EXPECT_EQ(GlobalSize(h), 2u);  // the size is left alone
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY), h);
    EXPECT_EQ(GlobalFlags(h), 0u);

    ASSERT_NE(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), nullptr);  // a locked block stays
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDED);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 8, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GlobalMemory, FixedBlockMovesOnlyWhenAllowed) {
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
    ASSERT_NE(fixed, nullptr);
    std::memcpy(fixed, "wxyz", 4);
    HGLOBAL grown = GlobalReAlloc(fixed, 100000, GMEM_MOVEABLE);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalSize(grown), 100000u);
    EXPECT_EQ(std::memcmp(grown, "wxyz", 4), 0);
    EXPECT_EQ(GlobalReAlloc(grown, 1 << 24, 0), nullptr);  // in place only: no room
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(grown), 100000u);

    // GMEM_MODIFY with GMEM_MOVEABLE makes the fixed block movable, keeping its bytes.
    HGLOBAL movable = GlobalReAlloc(grown, 0, GMEM_MODIFY | GMEM_MOVEABLE);
    ASSERT_NE(movable, nullptr);
    EXPECT_NE(movable, grown);
    EXPECT_TRUE(fitsIn32Bits(movable));
    EXPECT_EQ(GlobalLock(movable), grown);
    EXPECT_EQ(GlobalFlags(movable) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(GlobalFlags(grown), GMEM_INVALID_HANDLE);  // no longer a fixed block
    GlobalUnlock(movable);
    EXPECT_EQ(GlobalFree(movable), nullptr);
}

TEST(GlobalMemory, HandlesStayBelow4GiBAndApartAcrossThreads) {
    std::vector<std::vector<HGLOBAL>> perThread(4);
    std::vector<std::thread> threads;
    for (auto& mine : perThread)
        threads.emplace_back([&mine] {
            for (int i = 0; i < 2000; ++i) {
                HGLOBAL h = GlobalAlloc(GHND, 8);
                if (!h) return;
                *static_cast<int*>(GlobalLock(h)) = i;
                GlobalUnlock(h);
                if (i % 2) {
                    GlobalFree(h);
                } else {
                    mine.push_back(h);
                }
            }
        });
    for (auto& t : threads) t.join();
    std::set<HGLOBAL> seen;
    for (auto& mine : perThread) {
        EXPECT_EQ(mine.size(), 1000u);
        for (size_t k = 0; k < mine.size(); ++k) {
            HGLOBAL h = mine[k];
            EXPECT_TRUE(fitsIn32Bits(h));
            EXPECT_TRUE(seen.insert(h).second);
            EXPECT_EQ(*static_cast<int*>(GlobalLock(h)), static_cast<int>(2 * k));
            GlobalUnlock(h);
            EXPECT_EQ(GlobalFree(h), nullptr);
        }
    }
}

TEST(LocalMemory, AllocAndFree) {
    HLOCAL p = LocalAlloc(LPTR, 12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "\0\0\0\0\0\0\0\0\0\0\0\0", 12), 0);
    EXPECT_EQ(LocalFree(p), nullptr);
    HLOCAL m = LocalAlloc(LHND, 4);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(fitsIn32Bits(m));
    EXPECT_EQ(LocalFree(m), nullptr);
    EXPECT_EQ(LocalFree(m), m);
}
