// The denormal guard: flushing for its lifetime, the caller's setting
// restored afterwards.
#include <gtest/gtest.h>

#include <cfloat>

#include "Platform/ZT_DenormalGuard.h"

namespace {

// Keeps the compiler from folding the arithmetic at build time.
volatile float g_small = FLT_MIN;

TEST(DenormalGuard, FlushesForItsLifetimeOnly) {
    const bool before = ZT_Platform::DenormalGuard::flushing();
    {
        ZT_Platform::DenormalGuard guard;
        EXPECT_TRUE(ZT_Platform::DenormalGuard::flushing());
        const float tiny = g_small * 0.5f;  // a denormal result
        EXPECT_EQ(tiny, 0.0f);
        {
            ZT_Platform::DenormalGuard nested;
            EXPECT_TRUE(ZT_Platform::DenormalGuard::flushing());
        }
        EXPECT_TRUE(ZT_Platform::DenormalGuard::flushing())
            << "a nested guard restores, not clears";
    }
    EXPECT_EQ(ZT_Platform::DenormalGuard::flushing(), before);
    const float tiny = g_small * 0.5f;
    EXPECT_GT(tiny, 0.0f) << "outside the guard denormals are kept";
}

}  // namespace
