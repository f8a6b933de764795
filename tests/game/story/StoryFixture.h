/*
 * Routes the story hooks into one `Recorded` value: comic code reads its level and progress from
 * there, and its requests are logged there in call order. The recording hooks reach the value
 * through the fixture, so a test may change or replace it at any time, as long as that happens
 * before the step or call that reads it. The hooks outlive a single test, so they are set before
 * each one and reset after it.
 */
#pragma once
// A headless world with a canvas and a story canvas, and comic hooks that record
// what the comic asked of the game instead of reaching the real profile and match.
#include "engine/ui/UiFactory.h"
#include "game/story/ComicFrame.h"
#include "game/story/StoryHooks.h"
#include "game/story/storycanvasui.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace story_test
{

// The level number, level id and last read level are inputs that a test sets; the rest is output.
// `sounds` and `pitches` grow together, so equal indexes belong to one call.
struct Recorded
{
    int packLevel = 1;
    std::string levelId = "w01_first_words";
    int lastRead = 0;
    std::vector<int> lastReadWrites;
    int saves = 0;
    int matchStarts = 0;
    std::vector<std::pair<lexiclaw::QV::Analytics::EVENT, std::string>> events;
    std::vector<std::string> sounds;
    std::vector<float> pitches;
    std::vector<std::string> music;
    std::vector<std::string> stoppedMusic;
};

class StoryTest : public ::testing::Test
{
  protected:
    testing_support::HeadlessWorld world;
    Recorded rec;
    engine::GameObject* canvas = nullptr;

    void SetUp() override
    {
        auto& h = lexiclaw::story::Hooks();
        h.currentPackLevelNumber = [this] { return rec.packLevel; };
        h.currentLevelId = [this] { return rec.levelId; };
        h.lastReadStoryLevelNumber = [this] { return rec.lastRead; };
        // Logs the write and also updates the value read back, so later reads see the new
        // progress. Repeated writes of one number stay visible in the log.
        h.setLastReadStoryLevelNumber = [this](int v)
        {
            rec.lastReadWrites.push_back(v);
            rec.lastRead = v;
        };
        h.saveAllWithCloud = [this] { ++rec.saves; };
        h.analytics = [this](lexiclaw::QV::Analytics::EVENT e, const std::string& info)
        { rec.events.emplace_back(e, info); };
        // Starting a match also takes the comic down, so the comic can be removed from within its
        // own button's call.
        h.startSinglePlayerMatch = [this]
        {
            ++rec.matchStarts;
            lexiclaw::story::storycanvasui::RemoveComic();
        };
        h.returnToMain = [] {};
        h.playSound = [this](const std::string& cue, float, float pitch)
        {
            rec.sounds.push_back(cue);
            rec.pitches.push_back(pitch);
        };
        h.playMusic = [this](const std::string& cue) { rec.music.push_back(cue); };
        h.stopMusic = [this](const std::string& cue) { rec.stoppedMusic.push_back(cue); };
        canvas = engine::ui::CreateCanvas(world.scene(), "StoryCanvas");
        canvas->AddComponent<lexiclaw::story::storycanvasui>();
    }
    // Runs before the members are destroyed, so nothing torn down with the world can call a hook
    // that writes to a dead `rec`.
    void TearDown() override { lexiclaw::story::ResetStoryHooks(); }

    // Without a parent the element goes on the canvas, which exists only once `SetUp` has run.
    engine::GameObject* Element(const std::string& name, engine::GameObject* parent = nullptr)
    {
        return engine::ui::CreateElement((parent ? parent : canvas)->transform(), name);
    }
};

} // namespace story_test
