// The debug checks of the thread contract.
#include <gtest/gtest.h>

#include <thread>

#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

#ifndef NDEBUG

TEST(ThreadContract, ScopesMarkTheAudioThreadAndNest) {
    EXPECT_FALSE(ZT_ThreadContract::isAudioThread());
    {
        ZT_AudioThreadScope outer;
        ZT_AssertAudioThread();
        {
            ZT_AudioThreadScope inner;
            EXPECT_TRUE(ZT_ThreadContract::isAudioThread());
        }
        EXPECT_TRUE(ZT_ThreadContract::isAudioThread());
        // The mark belongs to this thread only.
        bool elsewhere = true;
        std::thread([&] { elsewhere = ZT_ThreadContract::isAudioThread(); }).join();
        EXPECT_FALSE(elsewhere);
    }
    EXPECT_FALSE(ZT_ThreadContract::isAudioThread());
    ZT_AssertMainThread();
}

TEST(ThreadContractDeath, BrokenContractsStopWithTheirPlace) {
    EXPECT_DEATH(ZT_AssertAudioThread(),
                 "Thread contract broken at .*ThreadContractTest.cpp line [0-9]+: expected the "
                 "audio thread");
    EXPECT_DEATH(
        {
            ZT_AudioThreadScope audio;
            ZT_AssertMainThread();
        },
        "expected the main thread, called inside render");
}

#endif

}  // namespace
