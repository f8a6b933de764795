/*
 * Turns the command line into an Options value, or into a one-line error for the user. Parsing
 * runs in two stages: a loop reads the arguments from left to right and checks each value by
 * itself, then a series of checks refuses combinations that make no sense together. The second
 * stage waits for the loop to end, so the order of flags doesn't matter. The help text is written
 * by hand and has to follow the parser.
 */
#include "app/Options.h"

#include "engine/core/ParseNumber.h"
#include "engine/gfx/RendererChoice.h"
#include "engine/net/RelayWire.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace app
{

namespace
{
using engine::ParseNumber;
} // namespace

// Nothing ties this text to ParseOptions, so a new flag or limit has to be changed in both. The
// difficulty range is typed here as 0 to 9, for instance, while the parser checks against
// Options::kMaxDifficulty.
std::string Usage()
{
    return "usage: lexiclaw [options]\n"
           "  (no options)                 play in a window, from the menu\n"
           "  --play story N | arcade | fallback\n"
           "                               start straight into that match\n"
           "  --headless                   no window, no audio: the computer plays both sides and\n"
           "                               a play-by-play goes to stdout\n"
           "  --seed N                     seed every random draw, so a match replays exactly\n"
           "  --speed X                    headless only: simulated seconds per wall second\n"
           "  --explain                    headless only: after the result, every deal's words\n"
           "                               with their meanings and the best words nobody found\n"
           "  --autoplay                   in a window, the computer plays your side of every match\n"
           "                               too, to watch; results count in your record as usual\n"
           "  --screenshot FILE            render offscreen and write a PNG\n"
           "  --scene NAME                 the scene to start in (an unknown name lists them)\n"
           "  --frames N                   frames to run before the screenshot (default 60)\n"
           "  --size WxH                   pixel size of the screenshot (default 1080x1920)\n"
           "  --data-dir DIR               where the save file, preferences and logs live\n"
           "  --web-host URL               our backend service (kept as the WebHost preference)\n"
           "  --renderer auto|software|accelerated\n"
           "                               how the window draws: a GPU through OpenGL, or SDL's\n"
           "                               software renderer (auto: software where OpenGL would be\n"
           "                               a software rasteriser); kept as a preference\n"
           "  --relay HOST:PORT            the game server for online play (else the stored\n"
           "                               \"RelayAddress\", default 127.0.0.1:5055)\n"
           "  --matchmake                  headless: find a rated online match; the computer plays\n"
           "                               this side\n"
           "  --friend-host                headless: make a friend room, print \"code: XXXX\", play\n"
           "  --friend-join CODE           headless: join the friend room CODE and play\n"
           "  --rematch N                  headless online: play N rematches in the same room\n"
           "  --difficulty N               headless: how well and how quickly the computer plays\n"
           "                               your side, from 0 (slowest) to 9 (quickest), on the\n"
           "                               computer opponents' scale\n"
           "  --version                    print the version\n"
           "  --help                       this text\n";
}

// Returns nullopt with `error` filled at the first problem, and the half-filled Options is
// dropped, which is why some branches can parse straight into its fields. --help and --version
// only set a flag: the arguments after them are still parsed and can still fail. When a flag is
// repeated, the later value replaces the earlier one.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    // Fetches the value that follows a flag and moves the caller's index onto it, so the loop's
    // own increment then steps past it. With "--seed 7" at index 0, i becomes 1 here and the loop
    // goes on at 2. The pointer refers into `args`; null means the arguments ran out and `error`
    // is already set, so callers return at once.
    auto need = [&](size_t& i, const char* flag) -> const std::string*
    {
        if (i + 1 >= args.size())
        {
            error = std::string(flag) + " needs a value";
            return nullptr;
        }
        return &args[++i];
    };
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (a == "--headless")
            o.headless = true;
        else if (a == "--explain")
            o.explain = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--play")
        {
            auto* v = need(i, "--play");
            if (!v) return std::nullopt;
            if (*v == "arcade")
                o.play = Options::Play::Arcade;
            else if (*v == "fallback")
                o.play = Options::Play::Fallback;
            else if (*v == "story")
            {
                // A second value is taken for story alone, so "--play story 3" uses up three
                // arguments. The longer flag name makes the error say that the level is what is
                // missing.
                auto* n = need(i, "--play story");
                if (!n) return std::nullopt;
                // Levels count from 1, so 0 is refused along with text that isn't a number.
                if (!ParseNumber(*n, o.storyLevel) || o.storyLevel < 1)
                {
                    error = "--play story needs a level number from 1, not '" + *n + "'";
                    return std::nullopt;
                }
                o.play = Options::Play::Story;
            }
            else
            {
                error = "--play takes story N, arcade or fallback, not '" + *v + "'";
                return std::nullopt;
            }
        }
        else if (a == "--seed")
        {
            auto* v = need(i, "--seed");
            // Parsed into a local first, so o.seed is set only from a number that parsed; 0 is a
            // valid seed.
            uint64_t s = 0;
            if (!v) return std::nullopt;
            if (!ParseNumber(*v, s))
            {
                error = "--seed needs a whole number, not '" + *v + "'";
                return std::nullopt;
            }
            o.seed = s;
        }
        else if (a == "--speed")
        {
            auto* v = need(i, "--speed");
            double s = 0;
            if (!v) return std::nullopt;
            // Zero has to be refused because RunHeadless divides simulated time by this value to
            // find when a frame is due.
            if (!ParseNumber(*v, s) || s <= 0)
            {
                error = "--speed needs a positive number, not '" + *v + "'";
                return std::nullopt;
            }
            o.speed = s;
        }
        else if (a == "--screenshot")
        {
            auto* v = need(i, "--screenshot");
            if (!v) return std::nullopt;
            o.screenshot = *v;
        }
        else if (a == "--scene")
        {
            auto* v = need(i, "--scene");
            if (!v) return std::nullopt;
            o.scene = *v;
        }
        else if (a == "--frames")
        {
            auto* v = need(i, "--frames");
            if (!v) return std::nullopt;
            if (!ParseNumber(*v, o.frames) || o.frames < 1)
            {
                error = "--frames needs a whole number from 1, not '" + *v + "'";
                return std::nullopt;
            }
        }
        else if (a == "--relay")
        {
            auto* v = need(i, "--relay");
            if (!v) return std::nullopt;
            std::string host;
            uint16_t port = 0;
            // Only a check: host and port are thrown away and the text is kept whole, because the
            // online connector parses it again at each connect. Checking here reports a mistyped
            // address before anything starts.
            if (!engine::net::wire::ParseAddress(*v, host, port))
            {
                error = "--relay needs HOST:PORT such as 127.0.0.1:5055, not '" + *v + "'";
                return std::nullopt;
            }
            o.relay = *v;
        }
        else if (a == "--matchmake")
            o.online = Options::Online::Matchmake;
        else if (a == "--friend-host")
            o.online = Options::Online::FriendHost;
        else if (a == "--friend-join")
        {
            auto* v = need(i, "--friend-join");
            if (!v) return std::nullopt;
            std::string code;
            for (char ch : *v)
                code += char(std::toupper(static_cast<unsigned char>(ch)));
            // Checked after upper-casing, so "abcd" is accepted and stored as "ABCD", while "AB1D"
            // and "ABCDE" are refused. The spelled-out alphabet keeps the test to plain ASCII
            // letters whatever the locale.
            if (code.size() != 4 || code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
            {
                error = "--friend-join needs a four-letter room code, not '" + *v + "'";
                return std::nullopt;
            }
            o.online = Options::Online::FriendJoin;
            o.friendCode = code;
        }
        else if (a == "--rematch")
        {
            auto* v = need(i, "--rematch");
            if (!v) return std::nullopt;
            // Rematches come on top of the first match, so 100 means up to 101 matches.
            // RunHeadlessOnline also stretches its time limit by this number, 30 minutes for each
            // match.
            if (!ParseNumber(*v, o.rematches) || o.rematches < 0 || o.rematches > 100)
            {
                error = "--rematch needs a whole number from 0 to 100, not '" + *v + "'";
                return std::nullopt;
            }
        }
        else if (a == "--difficulty")
        {
            auto* v = need(i, "--difficulty");
            // A local is used so that o.difficulty stays empty unless a valid level was given; the
            // checks after the loop rely on that.
            int level = -1;
            if (!v) return std::nullopt;
            if (!ParseNumber(*v, level) || level < 0 || level > Options::kMaxDifficulty)
            {
                error = "--difficulty needs a whole number from 0 to " +
                        std::to_string(Options::kMaxDifficulty) + ", not '" + *v + "'";
                return std::nullopt;
            }
            o.difficulty = level;
        }
        else if (a == "--size")
        {
            auto* v = need(i, "--size");
            if (!v) return std::nullopt;
            const size_t x = v->find('x');
            // For "540x960" the x is at 3, so the parts are "540" and "960". The npos test must
            // come first, since the substr calls below depend on a real position. The limits
            // themselves are allowed: widths from 90 to 4320 and heights from 160 to 7680.
            if (x == std::string::npos || !ParseNumber(v->substr(0, x), o.screenshotWidth) ||
                !ParseNumber(v->substr(x + 1), o.screenshotHeight) || o.screenshotWidth < 90 ||
                o.screenshotHeight < 160 || o.screenshotWidth > 4320 || o.screenshotHeight > 7680)
            {
                error = "--size needs WIDTHxHEIGHT in pixels, e.g. 540x960, not '" + *v + "'";
                return std::nullopt;
            }
        }
        else if (a == "--data-dir")
        {
            auto* v = need(i, "--data-dir");
            if (!v) return std::nullopt;
            o.dataDir = *v;
        }
        else if (a == "--renderer")
        {
            auto* v = need(i, "--renderer");
            if (!v) return std::nullopt;
            // The parsed choice is used only as a validity test; the option keeps the text the
            // user typed.
            if (!engine::ParseRendererChoice(*v))
            {
                error = "--renderer takes auto, software or accelerated, not '" + *v + "'";
                return std::nullopt;
            }
            o.renderer = *v;
        }
        else if (a == "--web-host")
        {
            auto* v = need(i, "--web-host");
            if (!v) return std::nullopt;
            // rfind with position 0 can match only at the very start, which makes it a prefix
            // test. The comparison is case-sensitive, and a bare host name without a scheme is
            // refused.
            if (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0)
            {
                error = "--web-host needs an http:// or https:// address, not '" + *v + "'";
                return std::nullopt;
            }
            o.webHost = *v;
        }
        else
        {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    // From here on the flags are checked against each other, and the first conflict found is the
    // one reported.
    if (o.online != Options::Online::None && !o.headless)
    {
        error =
            "--matchmake, --friend-host and --friend-join work with --headless only (in a window, use the "
            "menu)";
        return std::nullopt;
    }
    // "--rematch 0" passes without an online flag, since it asks for nothing.
    if (o.rematches > 0 && o.online == Options::Online::None)
    {
        error = "--rematch works with --matchmake, --friend-host or --friend-join";
        return std::nullopt;
    }
    // No --play value maps to Menu, so anything else here means a match was asked for. "--play
    // arcade --scene gallery" is refused rather than letting one silently win.
    if (o.play != Options::Play::Menu && !o.scene.empty())
    {
        error = "--play and --scene each choose where to start; give one of them";
        return std::nullopt;
    }
    if (o.explain && !o.headless)
    {
        error = "--explain works with --headless only (in a window, the end screen's Words button shows it)";
        return std::nullopt;
    }
    // Tests whether a level was given, not its value, so "--difficulty 0" without --headless is
    // refused too.
    if (o.difficulty && !o.headless)
    {
        error = "--difficulty works with --headless only (in a window, you play your side)";
        return std::nullopt;
    }
    if (o.speed && !o.headless)
    {
        error = "--speed works with --headless only";
        return std::nullopt;
    }
    return o;
}

} // namespace app
