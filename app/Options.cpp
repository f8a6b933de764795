#include "app/Options.h"

#include <charconv>
#include <cstdlib>

namespace app
{

namespace
{
template <typename T> bool ParseNumber(const std::string& s, T& out)
{
    if (s.empty()) return false;
    if constexpr (std::is_floating_point_v<T>)
    {
        char* end = nullptr;
        out = T(std::strtod(s.c_str(), &end));
        return end && *end == '\0';
    }
    else
    {
        auto r = std::from_chars(s.data(), s.data() + s.size(), out);
        return r.ec == std::errc() && r.ptr == s.data() + s.size();
    }
}
} // namespace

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
           "  --screenshot FILE            render offscreen and write a PNG\n"
           "  --scene NAME                 the scene to start in (an unknown name lists them)\n"
           "  --frames N                   frames to run before the screenshot (default 60)\n"
           "  --data-dir DIR               where the save file, preferences and logs live\n"
           "  --web-host URL               our backend service (kept as the WebHost preference)\n"
           "  --version                    print the version\n"
           "  --help                       this text\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    Options o;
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
                auto* n = need(i, "--play story");
                if (!n) return std::nullopt;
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
        else if (a == "--data-dir")
        {
            auto* v = need(i, "--data-dir");
            if (!v) return std::nullopt;
            o.dataDir = *v;
        }
        else if (a == "--web-host")
        {
            auto* v = need(i, "--web-host");
            if (!v) return std::nullopt;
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
    if (o.speed && !o.headless)
    {
        error = "--speed works with --headless only";
        return std::nullopt;
    }
    return o;
}

} // namespace app
