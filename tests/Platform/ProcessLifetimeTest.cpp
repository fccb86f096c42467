// Process-wide objects at the end of the process: destroyed at once when
// no user is alive, kept for late users otherwise and destroyed after the
// last one (in the order their static destruction came); stops that run
// once per module entry. (The modules themselves are tested exiting with
// instances alive in tests/ZT_VST3, tests/ZT_VST and tests/ZT_AudioUnit.)
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Platform/ZT_ProcessLifetime.h"

using namespace ZT_Platform;

namespace {

struct LifetimeTracked {
    LifetimeTracked(std::vector<std::string>* log, const char* name) : log(log), name(name) {}
    ~LifetimeTracked() { log->push_back(name); }
    std::vector<std::string>* log;
    const char* name;
};

// Static storage for a wrapper whose destructor runs "as static
// destruction does" while the storage itself stays, as a static's does.
struct LifetimeSlot {
    alignas(
        ProcessObject<LifetimeTracked>) unsigned char bytes[sizeof(ProcessObject<LifetimeTracked>)];
    ProcessObject<LifetimeTracked>* make(std::vector<std::string>* log, const char* name) {
        return ::new (static_cast<void*>(bytes)) ProcessObject<LifetimeTracked>(log, name);
    }
};

int g_lifetimeStops = 0;
void countLifetimeStop(void* counter) {
    ++*static_cast<int*>(counter);
}

}  // namespace

TEST(ProcessLifetime, ObjectsOutliveStaticDestructionUntilTheLastUserGoes) {
    std::vector<std::string> log;
    LifetimeSlot a, b, c;

    // No user: destroyed with its wrapper, as in a module being unloaded.
    a.make(&log, "a")->~ProcessObject();
    EXPECT_EQ(log, std::vector<std::string>{"a"});

    // Users alive, as in a process exiting with instances: kept, usable.
    auto first = std::make_unique<ProcessUser>();
    auto second = std::make_unique<ProcessUser>();
    ProcessObject<LifetimeTracked>* kept = b.make(&log, "b");
    c.make(&log, "c")->~ProcessObject();
    kept->~ProcessObject();
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    EXPECT_STREQ((*kept)->name, "b");
    first.reset();
    EXPECT_EQ(log, std::vector<std::string>{"a"}) << "one user is left";
    second.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(ProcessLifetime::users(), 0);
    ProcessLifetime::moduleEntry();  // the wrappers' destructors were a module exit
}

TEST(ProcessLifetime, StopsRunOncePerModuleEntryAndNotAfterExit) {
    ASSERT_FALSE(ProcessLifetime::moduleExited());
    const int before = g_lifetimeStops;
    ASSERT_TRUE(ProcessLifetime::atModuleExit(&countLifetimeStop, &g_lifetimeStops));
    ProcessLifetime::moduleExit();
    ProcessLifetime::moduleExit();
    EXPECT_EQ(g_lifetimeStops, before + 1);
    EXPECT_TRUE(ProcessLifetime::moduleExited());
    EXPECT_FALSE(ProcessLifetime::atModuleExit(&countLifetimeStop, &g_lifetimeStops))
        << "nothing may start what no exit will stop";

    ProcessLifetime::moduleEntry();
    EXPECT_FALSE(ProcessLifetime::moduleExited());
    ProcessLifetime::moduleExit();
    EXPECT_EQ(g_lifetimeStops, before + 2);
    ProcessLifetime::moduleEntry();
}
