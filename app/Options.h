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
    bool explain = false;        // headless: after the result, every deal's words explained
    bool autoplay = false;       // --autoplay: the computer plays the player's seat too, in a window
    std::string screenshot;      // PNG path; empty: no screenshot
    std::string scene;           // --scene NAME
    int frames = 60;
    int screenshotWidth = 1080; // pixels of the PNG; the canvas scales into it
    int screenshotHeight = 1920;
    std::string dataDir;
    std::string webHost;  // --web-host URL: the backend for this and later runs
    std::string renderer; // --renderer auto|software|accelerated: kept for this and later runs
    bool version = false;
    bool help = false;

    // Online play through lexiclaw-relay.
    enum class Online
    {
        None,
        Matchmake,  ///< --matchmake: a rated match with whoever searches too
        FriendHost, ///< --friend-host: make a friend room and print its code
        FriendJoin, ///< --friend-join CODE
    };
    Online online = Online::None;
    std::string relay;      ///< --relay HOST:PORT; empty: the "RelayAddress" preference
    std::string friendCode; ///< --friend-join CODE, upper case
    int rematches = 0;      ///< --rematch N: rematches played in the same room

    /// --difficulty N: the "AIDifficulty" level the computer plays this device's
    /// side at (the human's seat); empty: the match's own.
    std::optional<int> difficulty;
    static constexpr int kMaxDifficulty = 9;
};

/// Parses argv. On a bad flag or value returns nullopt and puts the reason in `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string Usage();

} // namespace app
