#include "vevid/cs_wrapper.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

TEST(CS_Wrapper, SameThreadMayTakeItAgain) {
    CS_Wrapper section;
    section.enter();
    {
        CS_Lock again(section);
        std::lock_guard<CS_Wrapper> andAgain(section);
        bool otherGotIt = true;
        std::thread([&] { otherGotIt = section.tryEnter(); }).join();
        EXPECT_FALSE(otherGotIt);
    }
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = section.tryEnter(); }).join();
    EXPECT_FALSE(otherGotIt);  // still held once
    section.leave();
    std::thread([&] {
        otherGotIt = section.tryEnter();
        if (otherGotIt) section.leave();
    }).join();
    EXPECT_TRUE(otherGotIt);
}

TEST(CS_Wrapper, ExcludesOtherThreads) {
    CS_Wrapper section;
    long counter = 0;
    std::thread threads[4];
    for (auto& t : threads)
        t = std::thread([&] {
            for (int i = 0; i < 10000; ++i) {
                CS_Lock lock(section);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}

}  // namespace
