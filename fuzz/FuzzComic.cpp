// A comic file as the story reads it: parsed as the resources parse it, built into
// the story canvas, then played for a few seconds of page time (timed pieces,
// mini scenes, automatic page turns) and taken down again.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/UiFactory.h"
#include "fuzz/FuzzCheck.h"
#include "game/story/ComicBuilder.h"
#include "game/story/StoryHooks.h"
#include "game/story/storycanvasui.h"
#include "tests/support/HeadlessWorld.h"

using namespace lexiclaw::story;

namespace
{

struct StoryWorld
{
    StoryWorld()
    {
        engine::Log::SetLevel(spdlog::level::off);
        // Nothing outside the comic is reached: no profile, match or sound.
        auto& h = Hooks();
        h.currentPackLevelNumber = [] { return 1; };
        h.currentLevelId = [] { return std::string("w01_first_words"); };
        h.lastReadStoryLevelNumber = [] { return 0; };
        h.setLastReadStoryLevelNumber = [](int) {};
        h.saveAllWithCloud = [] {};
        h.analytics = [](lexiclaw::QV::Analytics::EVENT, const std::string&) {};
        h.startSinglePlayerMatch = [] {};
        h.returnToMain = [] {};
        h.playSound = [](const std::string&, float, float) {};
        h.playMusic = [](const std::string&) {};
        h.stopMusic = [](const std::string&) {};
        canvas = engine::ui::CreateCanvas(world.scene(), "StoryCanvas");
        canvas->AddComponent<storycanvasui>();
        world.Step();
    }
    testing_support::HeadlessWorld world;
    engine::GameObject* canvas = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StoryWorld story;
    const nlohmann::json doc = engine::ParseJson(fuzz::Bytes(data, size));
    engine::GameObject* comic = BuildComic(story.canvas->transform(), doc, "fuzz");
    if (!comic) return 0;
    story.world.Step(8, 0.5f);
    // The comic may have ended and taken itself down while it played.
    engine::Transform& root = story.canvas->transform();
    for (int i = 0; i < root.childCount(); ++i)
        engine::Destroy(&root.GetChild(i)->gameObject());
    story.world.Step();
    return 0;
}
