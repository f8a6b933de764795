// A home screen nobody touches: once its cats come to rest the window draws
// nothing new and the frame loop may sleep; a touch brings it back to life.
#include "MenuFixture.h"

#include "engine/core/Engine.h"
#include "engine/gfx/Input.h"
#include "engine/gfx/Renderer.h"

TEST(MenuIdle, AStillHomeScreenDrawsNothingNewUntilThePlayerMoves)
{
    testing_support::HeadlessWorld world(8);
    testing_support::InstallDeviceNetwork(world, nullptr, "A");
    std::shared_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(108, 192);
    if (!renderer) GTEST_SKIP() << "no offscreen renderer here";
    world.engine().SetService(renderer);
    renderer->Attach(world.engine());
    renderer->SetSkipUnchangedFrames(true);
    lexiclaw::MenuSceneOptions options;
    options.splash = false;
    lexiclaw::BuildMenuScene(world.scene(), options);
    auto framesDrawn = [&](int frames)
    {
        int drawn = 0;
        for (int i = 0; i < frames; ++i)
        {
            world.Step();
            if (!renderer->lastFrameSkipped()) ++drawn;
        }
        return drawn;
    };

    EXPECT_EQ(framesDrawn(30), 30) << "the title cats bob when the menu opens";
    world.StepSeconds(12.f);
    EXPECT_EQ(framesDrawn(30), 0) << "left alone, the home screen comes to rest";
    EXPECT_GE(world.engine().SecondsUntilDue(), 0.1) << "and nothing asks the frame loop to wake soon";

    // A touch on an empty stretch of the home screen, so nothing but the cats answers it.
    engine::Input& in = engine::Input::Of(world.engine());
    in.PointerDown({-500.f, -940.f});
    world.Step();
    in.PointerUp({-500.f, -940.f});
    EXPECT_EQ(framesDrawn(30), 30) << "the player's touch sets the cats going again";
    renderer->Detach();
}
