/*
 * Plays one match in the terminal by turning the command line's options into match options and
 * handing them to the match runner. Audio is installed first without a device, then mode,
 * difficulty, output and pacing are filled in, since the runner takes them all in one call.
 * Play-by-play lines and pacing come back through the two callbacks set here.
 */
#include "app/Headless.h"

#include "engine/audio/SoundManager.h"
#include "game/match/HeadlessMatch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace app
{

int RunHeadless(engine::Engine& engine, const Options& options)
{
    engine::SoundManager::Install(engine, /*openDevice=*/false);

    lexiclaw::HeadlessMatchOptions match;
    switch (options.play)
    {
    case Options::Play::Story:
        match.mode = lexiclaw::OfflineMode::Story;
        break;
    case Options::Play::Fallback:
        match.mode = lexiclaw::OfflineMode::Fallback;
        break;
    case Options::Play::Menu:
    case Options::Play::Arcade:
        match.mode = lexiclaw::OfflineMode::Arcade;
        break;
    }
    match.storyLevel = options.storyLevel;
    match.explain = options.explain;
    // The balance tool pins both computers' difficulty: "<player 0>,<player 1>", each
    // an "AIDifficulty" value.
    if (const char* pinned = std::getenv("LEXICLAW_HEADLESS_DIFFICULTY"))
    {
        int a = 0, b = 0;
        // "3,2" gives player 0 difficulty 3 and player 1 difficulty 2; a lone "3" fills only one
        // number, so it is reported and neither side is pinned.
        if (std::sscanf(pinned, "%d,%d", &a, &b) == 2 && a >= 0 && b >= 0 && a < 100 && b < 100)
        {
            match.difficulty[0] = a;
            match.difficulty[1] = b;
        }
        else
            std::fprintf(stderr,
                         "lexiclaw: LEXICLAW_HEADLESS_DIFFICULTY='%s' is not two numbers like 3,2; ignored\n",
                         pinned);
    }
    // Applied after the environment variable, so it wins for player 0 only: "3,2" with
    // --difficulty 7 gives 7 and 2.
    if (options.difficulty) match.difficulty[0] = *options.difficulty;
    match.out = [](const std::string& line)
    {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    };
    using Clock = std::chrono::steady_clock;
    const auto wallStart = Clock::now();
    if (options.speed && *options.speed > 0)
    {
        const double speed = *options.speed;
        match.onFrame = [wallStart, speed](double simulated)
        {
            // Measured from the fixed start, so small delays don't add up: at speed 2, simulated
            // second 30 is due 15 wall seconds in. A frame already late doesn't wait.
            std::this_thread::sleep_until(wallStart + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(simulated / speed)));
        };
    }
    const lexiclaw::HeadlessMatchResult result = lexiclaw::RunHeadlessMatch(engine, match);
    std::fflush(stdout);
    return result.finished ? 0 : 1;
}

} // namespace app
