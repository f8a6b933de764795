// lexiclaw-backend: see README.md in this folder for the endpoints and settings.
#include "server/backend/BackendService.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace
{

// The defaults quoted in this text are typed by hand and main() never reads them, so a default
// changed elsewhere has to be changed here too.
const char* kUsage = R"(usage: lexiclaw-backend --data-dir DIR [options]

Accounts, cloud saves, remote settings, blocked names and analytics for Lexiclaw.

  --port N               TCP port (default 8080; 0 picks a free one and prints it first)
  --bind ADDR            address to listen on (default 0.0.0.0)
  --data-dir DIR         where the database and the operator files live (required)
  --db URL               database: sqlite:FILE (default DIR/backend.db) or
                         postgresql://USER@HOST:PORT/NAME (password from PGPASSFILE,
                         ~/.pgpass or PGPASSWORD rather than the command line)
  --db-connections N     PostgreSQL connections this node keeps open (default 8)
  --remote-config FILE   remote settings, one JSON object (default DIR/remoteconfig.json)
  --blocked-names FILE   blocked names, one per line (default DIR/blacklist.txt)
  --cert FILE --key FILE serve HTTPS with this certificate and private key
  --threads N            threads for the requests that wait on the database (default 96;
                         with HTTPS, the connections served at once)
  --loops N              event loops for plain HTTP (default: one per CPU the process may use)
  --request-timeout N    seconds a request may take to arrive whole (default 10)
  --ticket-seconds N     lifetime of a session ticket (default 86400)
  --deletion-grace N     seconds a deleted account can still be restored (default 1209600, 14 days)
  --purge-interval N     seconds between purges of deleted accounts (default 60)
  --max-body N           largest request body in bytes (default 1048576)
  --rate-address N       requests per second per client address, 0 = no limit (default 100)
  --rate-entity N        requests per second per account, 0 = no limit (default 50)
  --log-requests         log one line per request (address, method, path, status)
  --version              print the version
  --help                 this text
)";

// Succeeds only when the whole text is one number that fits T. For "80x" from_chars stops at the
// x, so `end` falls short of the text's end and the result is false, though `out` already holds
// 80. Empty text, a leading space or a leading plus sign fails as well, and then `out` keeps its
// old value.
template <class T> bool ParseNumber(const std::string& text, T& out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Returns the exit status for main() to pass on: 2 means the command line was wrong, while 1 is
// kept for a service that could not start, listen or go on serving.
int Usage(const std::string& problem)
{
    std::cerr << "lexiclaw-backend: " << problem << "\n\n" << kUsage;
    return 2;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// libpqxx 6.4 drops the libpq result of a statement that meets a broken connection
// without freeing it (a few hundred bytes each time a connection is lost). The
// sanitizer builds would otherwise fail every run that reconnects.
extern "C" const char* __lsan_default_suppressions()
{
    // The leak checker looks this function up by its exact name, hence the C linkage. A leak is
    // ignored when a function in its allocation stack matches the pattern after "leak:".
    return "leak:PQmakeEmptyPGresult\n";
}
#endif

// Reads the options into a ServiceConfig, blocks the stop signals, then builds the service, binds
// it and stays in Listen() until it is stopped. The signals must be blocked before the service
// exists, and the signal thread must be joined before the service is destroyed.
int main(int argc, char** argv)
{
    // The log goes to stderr so that stdout carries nothing but the port number when serving, and
    // a script can read it from there.
    spdlog::set_default_logger(spdlog::stderr_color_mt("backend"));
    spdlog::set_pattern("%Y-%m-%d %H:%M:%S.%e %^%l%$ %v");

    backend::ServiceConfig config;
    bool haveDataDir = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value and moves the loop past it. Whatever
        // follows is taken, even text that itself begins with two dashes.
        auto value = [&](std::string& out)
        {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help")
        {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version")
        {
            std::cout << "lexiclaw-backend " << LEXICLAW_VERSION << "\n";
            return 0;
        }
        if (arg == "--log-requests")
        {
            config.logRequests = true;
            continue;
        }
        // Options without a value were handled above, so from here each argument needs one, and it
        // is fetched before the name is checked. A last argument "foo" is therefore reported as
        // unknown, but a last "--foo" as needing a value.
        if (!value(v))
            return Usage(arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unknown argument " + arg);
        bool ok = true;
        // The range is tested only after a successful parse. Port 0 passes, since it asks for a
        // free port.
        if (arg == "--port")
            ok = ParseNumber(v, config.port) && config.port >= 0 && config.port <= 65535;
        else if (arg == "--bind")
            config.bindAddress = v;
        else if (arg == "--data-dir")
        {
            config.dataDir = v;
            // An empty directory counts as not given, and when the option is repeated the last one
            // decides.
            haveDataDir = !v.empty();
        }
        else if (arg == "--db")
            config.db = v;
        else if (arg == "--db-connections")
            ok = ParseNumber(v, config.dbConnections) && config.dbConnections > 0 &&
                 config.dbConnections <= 256;
        else if (arg == "--remote-config")
            config.remoteConfigFile = v;
        else if (arg == "--blocked-names")
            config.blockedNamesFile = v;
        else if (arg == "--cert")
            config.certFile = v;
        else if (arg == "--key")
            config.keyFile = v;
        else if (arg == "--threads")
            ok = ParseNumber(v, config.threads) && config.threads > 0 && config.threads <= 4096;
        else if (arg == "--loops")
            ok = ParseNumber(v, config.loops) && config.loops > 0 && config.loops <= 64;
        else if (arg == "--request-timeout")
            ok = ParseNumber(v, config.requestSeconds) && config.requestSeconds > 0 &&
                 config.requestSeconds <= 3600;
        else if (arg == "--ticket-seconds")
            ok = ParseNumber(v, config.ticketSeconds) && config.ticketSeconds >= 0;
        else if (arg == "--deletion-grace")
            ok = ParseNumber(v, config.deletionGraceSeconds) && config.deletionGraceSeconds >= 0;
        else if (arg == "--purge-interval")
            ok = ParseNumber(v, config.purgeIntervalSeconds) && config.purgeIntervalSeconds > 0;
        else if (arg == "--max-body")
            ok = ParseNumber(v, config.maxBodyBytes) && config.maxBodyBytes > 0;
        else if (arg == "--rate-address")
        {
            ok = ParseNumber(v, config.addressRate) && config.addressRate >= 0;
            // The burst is two seconds' worth of requests, so a rate of 100 gives a burst of 200.
            // It is set only along with the option; otherwise both values keep their ServiceConfig
            // defaults.
            config.addressBurst = config.addressRate * 2;
        }
        else if (arg == "--rate-entity")
        {
            ok = ParseNumber(v, config.entityRate) && config.entityRate >= 0;
            config.entityBurst = config.entityRate * 2;
        }
        else
            return Usage("unknown argument " + arg);
        if (!ok) return Usage("bad value for " + arg + ": " + v);
    }
    if (!haveDataDir) return Usage("--data-dir is required");
    // True when exactly one of the two is set. An empty value counts as unset.
    if (config.certFile.empty() != config.keyFile.empty()) return Usage("--cert and --key go together");

    // SIGTERM and SIGINT are taken by one thread that stops the server; every other
    // thread (the workers included) inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // A new thread copies the mask of the thread that starts it, so this has to come before the
    // service is built. A thread with these signals unblocked could receive SIGTERM itself, and
    // its default action would end the process without Stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed then fails with an error instead of ending the
    // whole process.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<backend::BackendService> service;
    try
    {
        service = std::make_unique<backend::BackendService>(config);
    }
    catch (const std::exception& e)
    {
        spdlog::error("cannot start: {}", e.what());
        return 1;
    }
    const int port = service->Bind();
    if (port < 0)
    {
        spdlog::error("cannot listen on {}:{}", config.bindAddress, config.port);
        return 1;
    }
    // Prints the port actually bound, which matters with --port 0. std::endl flushes, so a parent
    // process reading through a pipe sees the number at once.
    std::cout << port << std::endl;
    spdlog::info("lexiclaw-backend {} serving accounts, cloud saves, server functions, remote settings, "
                 "blocked names and analytics on {}://{}:{} (data in {}, database {})",
                 LEXICLAW_VERSION, service->tls() ? "https" : "http", config.bindAddress, port,
                 config.dataDir.string(),
                 config.db.empty() ? "sqlite:" + (config.dataDir / "backend.db").string()
                                   : backend::RedactedDatabaseUrl(config.db));

    // The lambda uses `service` and `stopSignals` by reference, so both must outlive this thread.
    std::thread signalThread(
        [&]
        {
            int sig = 0;
            // Waits in an ordinary thread, not in a signal handler, so logging and Stop() may take
            // locks. It takes one signal; a further one stays blocked and does not cut the
            // shutdown short.
            sigwait(&stopSignals, &sig);
            if (sig == SIGTERM || sig == SIGINT)
            {
                spdlog::info("signal {}: finishing requests in flight, then stopping", sig);
                service->Stop();
            }
        });
    const bool served = service->Listen();
    // Listen() also returns when the socket fails; wake the signal thread then. It
    // blocks SIGTERM and takes it in sigwait, so this wakes it and terminates nothing.
    // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread)
    pthread_kill(signalThread.native_handle(), SIGTERM);
    // Joined before the reset below, because the thread may still be inside Stop() on the service.
    // Destroying a joinable std::thread would also terminate the process.
    signalThread.join();
    // Destroyed here and not at the end of main(), so that "stopped" is logged after the service's
    // destructor has finished.
    service.reset();
    spdlog::info("stopped");
    return served ? 0 : 1;
}
