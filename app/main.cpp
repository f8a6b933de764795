// Lexiclaw: a real-time word battle. This file reads the command line and hands
// the engine to the window, the screenshot renderer or the headless match.
#include "app/AppScenes.h"
#include "app/Frontend.h"
#include "app/Headless.h"
#include "app/HeadlessOnline.h"
#include "app/OnlineConnector.h"
#include "app/Options.h"
#include "app/scenes/PlayRouting.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/SceneManager.h"
#include "engine/gfx/RendererChoice.h"
#include "game/analytics/BackendInterface.h"
#include "game/match/MatchScene.h"
#include "game/menu/GameScenes.h"

#include <cstdio>
#include <string>
#include <vector>

#ifndef LEXICLAW_VERSION
#define LEXICLAW_VERSION "dev"
#endif

// GCC says it builds with AddressSanitizer through a macro, clang through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEXICLAW_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LEXICLAW_ADDRESS_SANITIZER)
// SDL's video start reaches the session bus through libdbus, which keeps a buffer
// for the life of the process; sanitizer builds would otherwise fail every run in a
// window.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto parsed = app::ParseOptions(args, error);
    if (!parsed)
    {
        std::fprintf(stderr, "lexiclaw: %s\n\n%s", error.c_str(), app::Usage().c_str());
        return 2;
    }
    const app::Options& options = *parsed;
    if (options.help)
    {
        std::fputs(app::Usage().c_str(), stdout);
        return 0;
    }
    if (options.version)
    {
        std::printf("lexiclaw %s\n", LEXICLAW_VERSION);
        return 0;
    }
    if (!options.scene.empty() && !app::FindAppScene(options.scene))
    {
        std::fprintf(stderr, "lexiclaw: unknown scene '%s'; known scenes:\n", options.scene.c_str());
        for (auto& s : app::AppSceneList())
            std::fprintf(stderr, "  %-22s %s\n", s.name.c_str(), s.description.c_str());
        return 2;
    }

    engine::EngineConfig config;
    config.dataDir = options.dataDir;
    if (options.seed)
    {
        config.seed = *options.seed;
        config.randomSeed = false;
    }
    engine::Engine engine(config);
    // The menu is scene 0 and the match scene 1, whatever the galleries are called:
    // restarting the scene flow loads scene 0.
    const app::AppScene* menu = app::FindAppScene(lexiclaw::kSceneOrder[0]);
    const app::AppScene* match = app::FindAppScene(lexiclaw::kSceneOrder[1]);
    if (menu && match) lexiclaw::RegisterGameScenes(engine.scenes(), menu->build, match->build);
    for (auto& s : app::AppSceneList())
        if (!engine.scenes().IsRegistered(s.name)) engine.scenes().Register(s.name, s.build);
    // Online play, from the menu or the command line, reaches lexiclaw-relay.
    app::InstallOnlineConnector(engine, options.relay);
    if (!options.webHost.empty())
    {
        engine.prefs().SetString(lexiclaw::BackendInterface::kWebHostPref, options.webHost);
        engine.prefs().Save();
    }
    // Every match of this run, from the menu or --play, has the computer on both seats.
    if (options.autoplay) lexiclaw::MatchLaunch::Of(engine).botOnHumanSeat = true;
    if (!options.renderer.empty())
    {
        engine.prefs().SetString(engine::kPrefRenderer, options.renderer);
        engine.prefs().Save();
    }
    // The word lists load while the menu is up; a match waits for them behind its loading screen.
    lexiclaw::PreloadWordLists(engine);

    if (auto refused = app::CheckPlayChoice(engine, options))
    {
        std::fprintf(stderr, "lexiclaw: %s\n", refused->c_str());
        return 2;
    }

    if (!options.screenshot.empty())
    {
        // --play renders that match, as the window would show it.
        app::Options shot = options;
        if (auto scene = app::PreparePlay(engine, options)) shot.scene = *scene;
        return app::RunScreenshot(engine, shot);
    }
    if (options.headless && options.online != app::Options::Online::None)
        return app::RunHeadlessOnline(engine, options);
    if (options.headless) return app::RunHeadless(engine, options);
    if (!app::DisplayAvailable())
    {
        std::printf("lexiclaw: no display found (DISPLAY and WAYLAND_DISPLAY are unset), so the computer "
                    "plays both sides here in the terminal.\n");
        return app::RunHeadless(engine, options);
    }
    // --play goes straight into the match instead of the menu.
    if (auto scene = app::PreparePlay(engine, options))
    {
        app::Options play = options;
        play.scene = *scene;
        return app::RunWindowed(engine, play);
    }
    return app::RunWindowed(engine, options);
}
