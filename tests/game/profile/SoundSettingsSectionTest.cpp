// Sound settings travel in the save file and are saved when they change, but never
// before the profile has loaded.
#include "game/profile/SoundSettingsSection.h"
#include "engine/audio/SoundManager.h"
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

using namespace profile_test;
using testing_support::TempDir;

TEST(SoundSettingsSection, ChangesAreSavedOnceTheProfileIsInAndComeBackNextRun)
{
    TempDir dir;
    {
        GameRun run(dir.path());
        run.world.Create("Sound")->AddComponent<SoundSettingsSection>();
        run.world.Step();
        engine::SoundManager& sound = engine::SoundManager::Of(run.world.engine());
        sound.SetMusicVolume(0.25f);
        run.world.Step();
        EXPECT_FALSE(fs::exists(run.store->MainPath())) << "saved before the profile loaded";
        run.profile->LoadSave();
        int writes = 0;
        run.store->replaceStepHook = [&](SaveStore::ReplaceStep s)
        {
            writes += s == SaveStore::ReplaceStep::NewWritten;
            return true;
        };
        run.world.Step();
        sound.SetVibrate(false);
        sound.SetEffectsOn(false);
        run.world.Step(3);
        EXPECT_EQ(writes, 2); // the change waiting for the profile, then the two in one frame
        EXPECT_NE(Slurp(run.store->MainPath()).find(R"("sound_manager":{"is_music_on":true)"),
                  std::string::npos);
    }
    GameRun run(dir.path());
    run.world.Create("Sound")->AddComponent<SoundSettingsSection>();
    run.world.Step();
    const engine::SoundSettings& s = engine::SoundManager::Of(run.world.engine()).settings();
    EXPECT_FLOAT_EQ(s.musicVolume, 0.25f);
    EXPECT_FALSE(s.vibrate);
    EXPECT_FALSE(s.effectsOn);
    // Loading the settings is not a change: nothing was written.
    int writes = 0;
    run.store->replaceStepHook = [&](SaveStore::ReplaceStep) { return ++writes, true; };
    run.world.Step(2);
    EXPECT_EQ(writes, 0);
}
