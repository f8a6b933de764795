// A broken invariant stops a debug build, naming what broke and where; a release
// build logs the same line and goes on.
#include "engine/core/Assert.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace
{

int Checked(int value)
{
    LEXICLAW_ASSERT(value >= 0, "a count below zero");
    return value;
}

} // namespace

TEST(Assert, AHoldingInvariantCostsNothingVisible)
{
    engine::LogCapture log;
    EXPECT_EQ(Checked(3), 3);
    EXPECT_FALSE(log.Contains("[Assert]"));
}

#ifndef NDEBUG
TEST(AssertDeathTest, ABrokenInvariantStopsADebugBuildNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Checked(-1), "a count below zero \\(value >= 0\\) failed at .*AssertTest.cpp:[0-9]+");
}
#else
TEST(Assert, ABrokenInvariantIsLoggedAndAReleaseBuildGoesOn)
{
    engine::LogCapture log;
    EXPECT_EQ(Checked(-1), -1);
    EXPECT_TRUE(log.Contains("a count below zero (value >= 0) failed at"));
}
#endif
