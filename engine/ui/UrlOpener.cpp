/*
 * Checks an address against a short list of schemes and passes it to xdg-open in a separate
 * process. Open is the entry point: it applies IsAllowed, then calls the virtual Launch, so a
 * replacement launcher gets the same check. Of supplies the engine's instance, registering a
 * default one on first use.
 */
#include "engine/ui/UrlOpener.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace engine::ui
{

bool UrlOpener::IsAllowed(std::string_view url)
{
    if (url.empty() || url.size() > 2048) return false;
    // The cast matters: where char is signed, bytes of 0x80 and up would be negative and count as
    // control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    // Only the address is lowered, so prefixes must be written in lower case.
    auto startsWith = [url](std::string_view prefix)
    {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    if (startsWith("http://") || startsWith("https://"))
        return url.find_first_not_of('/', url.find(':') + 1) != std::string_view::npos;
    if (startsWith("mailto:")) return url.size() > 7;
    return false;
}

UrlOpener& UrlOpener::Of(Engine& engine)
{
    if (auto* o = engine.GetService<UrlOpener>()) return *o;
    return engine.SetService<UrlOpener>(std::make_shared<UrlOpener>());
}

bool UrlOpener::Open(const std::string& url)
{
    if (!IsAllowed(url))
    {
        Log::Warn("[UrlOpener.Open] refused to open a link that is not an http, https or mailto address");
        return false;
    }
    return Launch(url);
}

bool UrlOpener::Launch(const std::string& url)
{
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno, hence strerror(rc) below.
    // Success means only that the process started.
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0)
    {
        Log::Warn("[UrlOpener.Open] could not start xdg-open: {}", std::strerror(rc));
        return false;
    }
    // Reap the handler when it exits so it leaves no zombie; it may outlive the game.
    std::thread(
        [pid]
        {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return true;
}

} // namespace engine::ui
