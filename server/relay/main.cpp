// lexiclaw-relay: the real-time room service online matches go through.
//   lexiclaw-relay --port 5055
// See README.md for what it serves and the rules it holds clients to.
#include "server/relay/RedisDirectory.h"
#include "server/relay/RelayServer.h"
#include "server/relay/ShortSlice.h"

#include "engine/core/Log.h"
#include "engine/core/ParseNumber.h"

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#ifndef LEXICLAW_VERSION
// Turns the command line into a relay::RelayConfig, starts a relay::RelayServer with it and steps
// that server on the main thread until SIGINT or SIGTERM sets a shared stop flag. Options are
// checked as they are read, and the first bad one ends the process with status 2 before a server
// is built; a failed start gives 1 and a normal run 0. The port is asked of the server only after
// Start has succeeded, and Shutdown follows the last Step.
#define LEXICLAW_VERSION "dev"
#endif

namespace
{

// Atomic because the handler can interrupt the program at any point while the loop in main keeps
// reading the flag.
std::atomic<bool> g_stop{false};

// Only sets the flag, since little else is allowed inside a signal handler; main tells the clients
// once its loop has seen the change.
void OnSignal(int)
{
    g_stop = true;
}

const char* kUsage =
    "usage: lexiclaw-relay [options]\n"
    "  --port N          UDP port to serve (default 5055; 0 picks a free one and prints it\n"
    "                    on the first line)\n"
    "  --bind ADDRESS    IPv4 address to listen on (default 0.0.0.0, every interface)\n"
    "  --max-clients N   connections served at once, 1 to 65520 (default 4000)\n"
    "  --player-ttl S    seconds a dropped player's seat is kept (default 30)\n"
    "  --peer-timeout S  seconds of silence after which a connection counts as dropped\n"
    "                    (default 10)\n"
    "  --threads N       threads serving the network, 1 to 64 (default: one per core this\n"
    "                    process may run on, e.g. under taskset)\n"
    "  --log-level L     trace, debug, info, warn or error (default info)\n"
    "  --redis URL       redis://HOST:PORT[/DB]: share the lobby, room codes and where each\n"
    "                    room is with the other relay nodes on that Redis (default: alone)\n"
    "  --node-address A  host[:port] other nodes' games dial to reach this node (default:\n"
    "                    the --bind address, or this machine's name)\n"
    "  --version         print the version\n"
    "  --help            this text\n";

using engine::ParseNumber;

// Returns the status instead of exiting, so main can write `return BadUsage(...)` and still unwind
// normally. The text goes to stderr, which keeps stdout for the port and the startup lines.
int BadUsage(const std::string& why)
{
    std::fprintf(stderr, "lexiclaw-relay: %s\n\n%s", why.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    relay::RelayConfig config;
    std::string level = "info";
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        // Takes the next argument and moves the loop's own index onto it, so the loop's ++i lands
        // on the following option. For "--port 5055" at i = 0 it returns args[1], leaves i at 1,
        // and the next pass starts at 2.
        auto value = [&]() -> std::optional<std::string>
        {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--help" || a == "-h")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version")
        {
            std::printf("lexiclaw-relay %s (protocol %d)\n", LEXICLAW_VERSION,
                        engine::net::wire::kProtocolVersion);
            return 0;
        }
        // Names are checked before a value is taken, so a mistyped last option is called unknown
        // rather than short of a value. A new option has to be added here as well as to the chain
        // below, or it is refused.
        if (a != "--port" && a != "--bind" && a != "--max-clients" && a != "--player-ttl" &&
            a != "--peer-timeout" && a != "--log-level" && a != "--redis" && a != "--node-address" &&
            a != "--threads")
            return BadUsage("unknown option '" + a + "'");
        auto v = value();
        if (!v) return BadUsage(a + " needs a value");
        if (a == "--port")
        {
            unsigned port = 0;
            // Parsed into a wider type than the port's, so 65536 is caught here instead of
            // wrapping to 0 in the uint16_t cast.
            if (!ParseNumber(*v, port) || port > 65535)
                return BadUsage("--port needs 0 to 65535, not '" + *v + "'");
            config.port = uint16_t(port);
        }
        else if (a == "--bind")
            config.bind = *v;
        else if (a == "--redis")
        {
            std::string host, why;
            int port = 0, db = 0;
            // The parsed host, port and db are dropped: this call only makes a bad URL a usage
            // error with its reason. The config keeps the whole text.
            if (!relay::RedisDirectory::ParseUrl(*v, host, port, db, why)) return BadUsage(why);
            config.redis = *v;
        }
        else if (a == "--node-address")
            config.nodeAddress = *v;
        else if (a == "--max-clients")
        {
            if (!ParseNumber(*v, config.maxClients) || config.maxClients < 1 ||
                config.maxClients > relay::kMaxClients)
                return BadUsage("--max-clients needs 1 to " + std::to_string(relay::kMaxClients) + ", not '" +
                                *v + "'");
        }
        else if (a == "--threads")
        {
            if (!ParseNumber(*v, config.threads) || config.threads < 1 || config.threads > 64)
                return BadUsage("--threads needs 1 to 64, not '" + *v + "'");
        }
        else if (a == "--player-ttl")
        {
            if (!ParseNumber(*v, config.playerTtl) || config.playerTtl < 0 || config.playerTtl > 3600)
                return BadUsage("--player-ttl needs seconds from 0 to 3600, not '" + *v + "'");
        }
        else if (a == "--peer-timeout")
        {
            double seconds = 0;
            if (!ParseNumber(*v, seconds) || seconds < 0.5 || seconds > 600)
                return BadUsage("--peer-timeout needs seconds from 0.5 to 600, not '" + *v + "'");
            // The range above keeps this within 500 to 600000 ms, which fits uint32_t.
            config.peerTimeoutMs = uint32_t(seconds * 1000);
        }
        else if (a == "--log-level")
        {
            // spdlog's from_str turns a name it does not know into "off", so a typo let through
            // here would silence the log.
            if (*v != "trace" && *v != "debug" && *v != "info" && *v != "warn" && *v != "error")
                return BadUsage("--log-level takes trace, debug, info, warn or error, not '" + *v + "'");
            level = *v;
        }
    }
    engine::Log::SetLevel(spdlog::level::from_str(level));

    relay::RelayServer server(config);
    std::string error;
    if (!server.Start(error))
    {
        std::fprintf(stderr, "lexiclaw-relay: %s\n", error.c_str());
        return 1;
    }
    // config.port still holds the 0 that was asked for, so the port really in use comes from the
    // server.
    if (config.port == 0) std::printf("%u\n", unsigned(server.port()));
    std::printf(
        "lexiclaw-relay %s serving online rooms on UDP %s:%u (ENet, protocol %d), up to %zu clients on %zu "
        "hosts (%zu network threads), seats kept %.0f s after a drop\n",
        LEXICLAW_VERSION, config.bind.c_str(), unsigned(server.port()), engine::net::wire::kProtocolVersion,
        config.maxClients, server.hostCount(), server.threadCount(), config.playerTtl);
    if (!config.redis.empty())
        std::printf("sharing the lobby and room codes through %s as node %s, reached at %s\n",
                    config.redis.c_str(), server.directory().nodeId().c_str(), server.nodeAddress().c_str());
    // stdout is block buffered when it is a pipe; without the flush a script waiting for the port
    // would not see it while the relay runs.
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // This thread is the room thread: every message crosses it.
    if (!relay::RequestShortSlice())
        engine::Log::Debug("[Relay.Start] the kernel keeps its own slices for the room thread");
    // The flag is looked at between steps, so a signal takes effect once the current Step returns.
    while (!g_stop)
        server.Step(5);
    engine::Log::Info("[Relay.Shutdown] telling {} clients the server is closing", server.clientCount());
    server.Shutdown();
    std::printf("lexiclaw-relay stopped\n");
    return 0;
}
