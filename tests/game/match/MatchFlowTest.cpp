#include "tests/game/match/MatchTestSupport.h"

#include "game/word/LevelCatalogue.h"
#include "game/word/LevelData.h"
#include "game/word/LevelDataController.h"

#include <gtest/gtest.h>

namespace match_test
{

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

TEST(StoryMatch, NextLevelReloadsTheMatchIntoTheFollowingLevel)
{
    OfflineMatch m(OfflineMode::Story, 99, true, 1);
    ASSERT_TRUE(m.started);
    const auto levelNumber = []
    {
        const LevelDataController* c = LevelDataController::Instance();
        return c && c->CurrentActiveLevel && c->CurrentActiveLevel->levelData
                   ? c->CurrentActiveLevel->levelData->GameLevelNumber
                   : 0;
    };
    ASSERT_EQ(levelNumber(), 1);
    // A handle, not an address: the new manager may be built where the old one was.
    const engine::Ref<GameManager> before(GameManager::Instance());
    LevelDataController::Instance()->PlayNextLevel();
    // The old match goes and a new one starts on level 2.
    ASSERT_TRUE(m.world.StepUntil([&] { return !before && GameManager::Instance() && levelNumber() == 2; }));
}

} // namespace match_test

namespace match_test
{
TEST(MatchFlow, ArcadeReachesPlay)
{
    OfflineMatch m(OfflineMode::Arcade);
    ASSERT_TRUE(m.started);
}
} // namespace match_test
