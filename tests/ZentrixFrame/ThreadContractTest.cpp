// The debug checks of the thread contract.
#include <gtest/gtest.h>

#include <thread>

#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

#ifndef NDEBUG

TEST(ThreadContract, ScopesMarkTheAudioThreadAndNest) {
    EXPECT_FALSE(ZT_ThreadContract::isAudioThread());
    {
        // The mark has to survive the end of the inner scope, so leaving a scope may clear it only
        // when no outer one remains.
        ZT_AudioThreadScope outer;
        ZT_AssertAudioThread();
        {
            ZT_AudioThreadScope inner;
            EXPECT_TRUE(ZT_ThreadContract::isAudioThread());
        }
        EXPECT_TRUE(ZT_ThreadContract::isAudioThread());
        // The mark belongs to this thread only.
        bool elsewhere = true;
        // The variable starts as true, so the check fails unless the thread really wrote false.
        // The join makes the write visible before it is read.
        std::thread([&] { elsewhere = ZT_ThreadContract::isAudioThread(); }).join();
        EXPECT_FALSE(elsewhere);
    }
    EXPECT_FALSE(ZT_ThreadContract::isAudioThread());
    ZT_AssertNotInRender();
}

TEST(ThreadContract, TheOwnerIsTheMakerUntilAnotherThreadAdoptsIt) {
    // Constructing the object records the current thread as owner.
    ZT_OwnerThread owner;
    EXPECT_TRUE(owner.isCurrent());
    ZT_AssertOwnerThread(owner);
    bool elsewhere = true, adopted = false;
    std::thread([&] {
        elsewhere = owner.isCurrent();
        // Adopting moves ownership rather than sharing it: the new thread becomes current, and the
        // maker no longer is.
        owner.adopt();
        adopted = owner.isCurrent();
    }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(adopted);
    EXPECT_FALSE(owner.isCurrent());
    // Inside a render the owner is still the owner: the two checks are apart.
    ZT_OwnerThread mine;
    ZT_AudioThreadScope audio;
    ZT_AssertOwnerThread(mine);
}

TEST(ThreadContractDeath, BrokenContractsStopWithTheirPlace) {
    // No audio scope is open on this thread, so the check must stop the process. Each death
    // statement runs in a child process, which leaves this one unharmed.
    EXPECT_DEATH(ZT_AssertAudioThread(),
                 "Thread contract broken at .*ThreadContractTest.cpp line [0-9]+: expected the "
                 "audio thread");
    EXPECT_DEATH(
        {
            ZT_AudioThreadScope audio;
            ZT_AssertNotInRender();
        },
        "expected the main thread, called inside render");
    // The adopting thread has already ended, yet it remains the owner, so the check fails on the
    // thread that made the object.
    EXPECT_DEATH(
        {
            ZT_OwnerThread owner;
            std::thread([&] { owner.adopt(); }).join();
            ZT_AssertOwnerThread(owner);
        },
        "ThreadContractTest.cpp line [0-9]+: expected the owner thread, called from another");
}

#endif

}  // namespace
