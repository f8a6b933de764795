#pragma once
// The game's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app
{

struct Options
{
    enum class Play
    {
        Menu,
        Story,
        Arcade,
        Fallback
    };
    Play play = Play::Menu;
    int storyLevel = 1;
    bool headless = false;
    std::optional<uint64_t> seed;
    std::optional<double> speed; // headless: simulated seconds per wall second
    std::string screenshot;      // PNG path; empty: no screenshot
    std::string scene;           // --scene NAME
    int frames = 60;
    std::string dataDir;
    std::string webHost; // --web-host URL: the backend for this and later runs
    bool version = false;
    bool help = false;
};

/// Parses argv. On a bad flag or value returns nullopt and puts the reason in `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string Usage();

} // namespace app
