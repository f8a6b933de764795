// The two ways the game shows itself: a window with a real-time frame loop, and an
// offscreen renderer that draws the same frames into a PNG with no display.
#include "app/Frontend.h"

#include "app/AppScenes.h"
#include "app/Headless.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Jobs.h"
#include "engine/core/Log.h"
#include "engine/core/Memory.h"
#include "engine/core/Prefs.h"
#include "engine/core/SceneManager.h"
#include "engine/gfx/Fonts.h"
#include "engine/gfx/Input.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Window.h"
#include "game/match/MatchScene.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace app
{

namespace
{

// --scene NAME, else the menu when it is there, else the first scene we know.
std::string StartScene(engine::Engine& engine, const Options& options)
{
    auto& scenes = engine.scenes();
    if (!options.scene.empty()) return options.scene;
    if (scenes.IsRegistered("MenuScene")) return "MenuScene";
    if (!AppSceneList().empty()) return AppSceneList().front().name;
    return scenes.RegisteredNames().empty() ? std::string() : scenes.RegisteredNames().front();
}

} // namespace

bool DisplayAvailable()
{
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

int RunWindowed(engine::Engine& engine, const Options& options)
{
    std::string error;
    std::unique_ptr<engine::Window> window = engine::Window::Open("Lexiclaw", engine.prefs(), error);
    if (!window)
    {
        std::printf("lexiclaw: %s, so the computer plays both sides here in the terminal.\n", error.c_str());
        engine::Log::Warn("[Frontend.RunWindowed] no window: {}", error);
        return RunHeadless(engine, options);
    }
    engine.SetService(window->renderer());
    window->renderer()->Attach(engine);
    engine::SoundManager::Install(engine, /*openDevice=*/true);
    // Escape quits unless something on screen (a dialog, a screen's back) used it
    // during the frame. This handler is added before the input service exists, so
    // it runs before the input clears its edges at the same frame end.
    engine::Input* input = nullptr;
    auto escapeHandler = engine.frameEnded.Add(
        [&]
        {
            if (input && input->escapePressedUnconsumed()) engine.Quit();
        });
    input = &engine::Input::Of(engine);

    // A match scene waits behind its loading screen for the word lists, never the frames for it.
    lexiclaw::PreloadWordLists(engine, /*holdMatchScene=*/true);
    std::string scene = StartScene(engine, options);
    if (scene.empty() || !engine.scenes().LoadScene(scene))
    {
        std::fprintf(stderr, "lexiclaw: no scene to start\n");
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    constexpr auto kFrame = std::chrono::microseconds(16667);
    // A still screen sleeps until input, a worker's result or a timer wakes it, and
    // looks again this often for what nothing announces: a network message, a
    // condition a routine waits on, an Update that starts moving something.
    constexpr double kStillPollSeconds = 0.1;
    const std::shared_ptr<engine::Renderer>& renderer = window->renderer();
    renderer->SetSkipUnchangedFrames(true);
    engine.jobs().SetMainThreadWake(&engine::Window::Wake);
    // A screen that is gone leaves its images in the renderer's caches and its freed
    // memory with the allocator; once a new scene has settled (its opening
    // transition drawn), both are given back, so the menu after a match weighs what
    // the menu weighed before it.
    constexpr auto kSettleAfterLoad = std::chrono::seconds(2);
    std::optional<Clock::time_point> trimAt;
    auto loadedHandler = engine.scenes().sceneLoaded.Add([&](engine::Scene&, engine::LoadSceneMode)
                                                         { trimAt = Clock::now(); });
    auto last = Clock::now();
    while (!engine.quitRequested())
    {
        if (!window->PumpEvents(*input)) break;
        auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        engine.Step(dt);
        if (trimAt && now - *trimAt >= kSettleAfterLoad)
        {
            trimAt.reset();
            const size_t before = engine::memory::ResidentBytes();
            renderer->TrimCaches();
            engine::memory::ReturnFreedMemory();
            engine::Log::Info("[Frontend.RunWindowed] scene settled: resident memory {:.1f} -> {:.1f} MB",
                              double(before) / 1048576.0,
                              double(engine::memory::ResidentBytes()) / 1048576.0);
        }
        // Vsync normally holds the pace; a software renderer or a hidden window may
        // not wait at all, so the loop never runs faster than 60 frames a second.
        auto next = now + kFrame;
        if (renderer->lastFrameSkipped())
        {
            double wait = std::min(engine.SecondsUntilDue(), kStillPollSeconds);
            auto until =
                now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
            if (until > next)
            {
                window->WaitForEvents(std::chrono::duration<double>(until - Clock::now()).count());
                continue;
            }
        }
        if (Clock::now() < next) std::this_thread::sleep_until(next);
    }
    engine.jobs().SetMainThreadWake({});
    engine.scenes().sceneLoaded.Remove(loadedHandler);
    engine.frameEnded.Remove(escapeHandler);
    engine.prefs().Save();
    return 0;
}

int RunScreenshot(engine::Engine& engine, const Options& options)
{
    // Nothing here needs a display; SDL's own video driver is never started.
    std::shared_ptr<engine::Renderer> renderer =
        engine::Renderer::CreateOffscreen(options.screenshotWidth, options.screenshotHeight);
    if (!renderer)
    {
        std::fprintf(stderr, "lexiclaw: cannot make the offscreen renderer; see the log\n");
        return 1;
    }
    engine.SetService(renderer);
    renderer->Attach(engine);
    engine::SoundManager::Install(engine, /*openDevice=*/false);
    engine::Input::Of(engine);

    std::string scene = StartScene(engine, options);
    if (scene.empty() || !engine.scenes().LoadScene(scene))
    {
        std::fprintf(stderr, "lexiclaw: no scene to render\n");
        return 1;
    }
    int frames = std::max(1, options.frames);
    for (int i = 0; i < frames && !engine.quitRequested(); ++i)
        engine.Step(1.f / 60.f);
    if (!renderer->SavePng(options.screenshot))
    {
        std::fprintf(stderr, "lexiclaw: could not write %s\n", options.screenshot.c_str());
        return 1;
    }
    std::printf("wrote %s (%s, %d frames)\n", options.screenshot.c_str(), scene.c_str(), frames);
    return 0;
}

} // namespace app
