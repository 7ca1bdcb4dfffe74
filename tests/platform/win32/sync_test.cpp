#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "win32/windows.h"

namespace {

constexpr DWORD kTimedOut = WAIT_TIMEOUT;

class Section {
public:
    Section() { InitializeCriticalSection(&m_cs); }
    ~Section() { DeleteCriticalSection(&m_cs); }
    CRITICAL_SECTION* get() { return &m_cs; }

private:
    CRITICAL_SECTION m_cs;
};

bool triedByAnotherThread(CRITICAL_SECTION* cs) {
    bool entered = false;
    std::thread([&] {
        entered = TryEnterCriticalSection(cs);
        if (entered) LeaveCriticalSection(cs);
    }).join();
    return entered;
}

}  // namespace

TEST(CriticalSection, OwnerReentersAndOthersAreKeptOut) {
    Section s;
    EnterCriticalSection(s.get());
    EnterCriticalSection(s.get());
    EXPECT_TRUE(TryEnterCriticalSection(s.get()));
    EXPECT_EQ(s.get()->RecursionCount, 3);
    EXPECT_EQ(s.get()->OwningThread,
              reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId())));
    EXPECT_FALSE(triedByAnotherThread(s.get()));

    // Leaving from a thread that does not own it changes nothing.
    std::thread([&] { LeaveCriticalSection(s.get()); }).join();
    EXPECT_FALSE(triedByAnotherThread(s.get()));

    LeaveCriticalSection(s.get());
    LeaveCriticalSection(s.get());
    EXPECT_FALSE(triedByAnotherThread(s.get()));  // still held once
    LeaveCriticalSection(s.get());
    EXPECT_TRUE(triedByAnotherThread(s.get()));
}

TEST(CriticalSection, BlockedEntrantGetsInOnlyAfterTheOwnerLeaves) {
    Section s;
    EnterCriticalSection(s.get());
    std::atomic<bool> trying{false}, entered{false};
    std::thread other([&] {
        trying = true;
        EnterCriticalSection(s.get());
        entered = true;
        LeaveCriticalSection(s.get());
    });
    while (!trying) Sleep(1);
    Sleep(20);
    EXPECT_FALSE(entered);
    LeaveCriticalSection(s.get());
    other.join();
    EXPECT_TRUE(entered);
}

TEST(CriticalSection, SerialisesThreads) {
    Section s;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(s.get(), 1000));
    long counter = 0;  // deliberately not atomic
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(s.get());
                EnterCriticalSection(s.get());
                ++counter;
                LeaveCriticalSection(s.get());
                LeaveCriticalSection(s.get());
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(Interlocked, ReturnValues) {
    LONG volatile v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 5);
    EXPECT_EQ(v, 15);
    EXPECT_EQ(InterlockedExchange(&v, 1), 15);
    EXPECT_EQ(InterlockedCompareExchange(&v, 7, 2), 1);  // no match: unchanged
    EXPECT_EQ(v, 1);
    EXPECT_EQ(InterlockedCompareExchange(&v, 7, 1), 1);
    EXPECT_EQ(v, 7);
    LONG volatile big = 0x7FFFFFFF;
    EXPECT_EQ(InterlockedIncrement(&big), static_cast<LONG>(0x80000000u));  // wraps

    int a = 0, b = 0;
    PVOID volatile p = &a;
    EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, nullptr), &b);
    EXPECT_EQ(p, &b);
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
    EXPECT_EQ(p, &a);
}

TEST(Interlocked, CountsAcrossThreads) {
    LONG volatile count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                InterlockedIncrement(&count);
                InterlockedExchangeAdd(&count, 2);
                InterlockedDecrement(&count);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(count, 160000);
}

TEST(Event, ManualAndAutoReset) {
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(manual, nullptr);
    ASSERT_NE(automatic, nullptr);

    EXPECT_EQ(WaitForSingleObject(manual, 0), kTimedOut);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, INFINITE), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 10), kTimedOut);

    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);  // initially set
    EXPECT_EQ(WaitForSingleObject(automatic, 0), kTimedOut);      // one waiter took it

    std::thread waiter([&] { EXPECT_EQ(WaitForSingleObject(automatic, INFINITE), WAIT_OBJECT_0); });
    EXPECT_TRUE(SetEvent(automatic));
    waiter.join();

    EXPECT_TRUE(CloseHandle(manual));
    EXPECT_TRUE(CloseHandle(automatic));
    EXPECT_FALSE(SetEvent(manual));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"Global\\named"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}
