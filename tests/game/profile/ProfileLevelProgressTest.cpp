// Story progress recorded by the level catalogue lands in the saved profile.
#include "game/profile/ProfileLevelProgress.h"
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

using namespace profile_test;

// Plays two runs over one directory. The first changes progress through the engine's LevelProgress
// service and sees it in the profile; the second has only the directory in common with it, so the
// 4 it reads must have come through the save file.
TEST(ProfileLevelProgress, CatalogueProgressIsTheProfilesAndSurvivesARestart)
{
    testing_support::TempDir dir;
    {
        GameRun run(dir.path());
        run.profile->LoadSave();
        auto* progress = run.world.engine().GetService<LevelProgress>();
        ASSERT_NE(progress, nullptr);
        progress->SetLastCompletedLevelNumber(3);
        progress->OfferStoryProgression(2); // lower offers never lower it
        EXPECT_EQ(run.profile->LastCompletedLevelNumber(), 3);
        progress->OfferStoryProgression(4);
        EXPECT_EQ(progress->LastCompletedLevelNumber(), 4);
        // Has to happen before the scope closes and takes the first run's world with it.
        progress->Save(false);
    }
    GameRun again(dir.path());
    again.profile->LoadSave();
    EXPECT_EQ(again.world.engine().GetService<LevelProgress>()->LastCompletedLevelNumber(), 4);
}
