#include <gtest/gtest.h>

#include "ZentrixFrame/ZT_Log.h"

TEST(DebugLog, FailedAssertionNamesFileLineAndConditionThenStops) {
    EXPECT_DEATH(ZT_ASSERT(1 + 1 == 3),
                 "Assert failed at .*LogTest.cpp line [0-9]+: \"1 \\+ 1 == 3\"");
}
