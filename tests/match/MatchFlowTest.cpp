/*
 * Starts offline matches through OfflineMatch, in its default mode and in arcade, and requires
 * both to start; the default one is also checked for houses, letters and the screen shown.
 */
#include "tests/match/MatchTestSupport.h"

#include <gtest/gtest.h>

namespace match_test {

TEST(MatchFlow, OfflineFallbackReachesPlay)
{
    OfflineMatch m;
    ASSERT_TRUE(m.started);
    EXPECT_TRUE(m.nm->bGameInProgress());
    ASSERT_NE(m.House(0), nullptr);
    ASSERT_NE(m.House(1), nullptr);
    EXPECT_EQ(m.House(1)->playerID, 1);
    EXPECT_FALSE(m.gc->currentLetterList.empty());
    EXPECT_EQ(m.Screen()->currentScreen, "game");
}

} // namespace match_test

namespace match_test {
TEST(MatchFlow, ArcadeReachesPlay)
{
    OfflineMatch m(OfflineMode::Arcade);
    ASSERT_TRUE(m.started);
}
}
