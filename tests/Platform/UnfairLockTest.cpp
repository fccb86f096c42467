#include <gtest/gtest.h>

#include "Platform/ZT_UnfairLock.h"

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

using ZT_MacUtils::UnfairLock;

namespace {

// What callers keep the guard in: called on every path out of the section.
template <class F>
struct ScopeExit {
    F f;
    ~ScopeExit() { f(); }
};
// Spelled out: clang 14 deduces no aggregate's template arguments.
template <class F>
ScopeExit(F) -> ScopeExit<F>;

}  // namespace

TEST(UnfairLock, ThreadsInsertingIntoASharedDictionaryAllSucceed) {
    std::map<std::string, int> cache;
    constexpr int kThreads = 8, kInserts = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < kInserts; ++i) {
                auto unlock = UnfairLock::lock_guarded();
                ScopeExit leave{[&] { unlock(); }};
                cache[std::to_string(t) + ":" + std::to_string(i)] = i;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(cache.size(), size_t(kThreads * kInserts));
}

// A guard's second call must not release a hold taken since: here another
// thread stays blocked until the second guard is called.
TEST(UnfairLock, GuardReleasesExactlyOnce) {
    auto first = UnfairLock::lock_guarded();
    first();
    auto second = UnfairLock::lock_guarded();
    first();  // no effect
    std::atomic<bool> entered{false};
    std::thread other([&entered] {
        auto unlock = UnfairLock::lock_guarded();
        entered = true;
        unlock();
    });
    // The time under test: the other thread stays out meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    second();
    other.join();
    EXPECT_TRUE(entered.load());
}
