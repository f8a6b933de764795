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
#include "engine/core/SceneManager.h"

#include <cstdio>
#include <string>
#include <vector>

#ifndef LEXICLAW_VERSION
#define LEXICLAW_VERSION "dev"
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
    for (auto& s : app::AppSceneList())
        engine.scenes().Register(s.name, s.build);
    // Online play, from the menu or the command line, reaches lexiclaw-relay.
    app::InstallOnlineConnector(engine, options.relay);

    if (!options.screenshot.empty()) return app::RunScreenshot(engine, options);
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
