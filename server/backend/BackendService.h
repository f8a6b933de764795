#pragma once
// The HTTP face of lexiclaw-backend: routes, limits and answers. One object per
// listening service; several may run in one process (tests do). Plain HTTP is
// carried by the service's own event loops (HttpFront), HTTPS by cpp-httplib;
// both hand every request to the same routes. The quick routes run on the loops,
// the ones that wait on the database on worker threads; everything they share is
// thread-safe.
#include "server/backend/HttpFront.h"
#include "server/backend/OperatorFiles.h"
#include "server/backend/RateLimiter.h"
#include "server/backend/Storage.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
} // namespace httplib

namespace backend
{

struct ServiceConfig
{
    std::string bindAddress = "0.0.0.0";
    int port = 8080;
    std::filesystem::path dataDir;
    std::string db;                         ///< empty: SQLite in dataDir
    int dbConnections = 8;                  ///< PostgreSQL only
    std::filesystem::path remoteConfigFile; ///< empty: dataDir/remoteconfig.json
    std::filesystem::path blockedNamesFile; ///< empty: dataDir/blacklist.txt
    std::string certFile, keyFile;          ///< both set: HTTPS
    int threads = 96;        ///< requests waiting on the database at once (HTTPS: connections served at once)
    int loops = 0;           ///< plain HTTP event loops; 0: one per CPU the process may use
    int requestSeconds = 10; ///< a request must arrive whole within this; idle connections close after 10 s
    int64_t ticketSeconds = 24 * 3600;
    int64_t deletionGraceSeconds = 14 * 24 * 3600;
    int64_t purgeIntervalSeconds = 60;
    size_t maxBodyBytes = 1 << 20;
    int maxJsonDepth = 32;
    size_t maxEventsPerBatch = 500;
    double addressRate = 100, addressBurst = 200; ///< requests per second per client address; 0 = off
    double entityRate = 50, entityBurst = 100;    ///< requests per second per signed-in entity; 0 = off
    bool logRequests = false;
};

class BackendService : public HttpHandler
{
  public:
    static constexpr const char* kEntityType = "title_player_account";
    /// The answer code while an account deletion is being processed.
    static constexpr int kDeletionInProgress = 1322;

    /// Opens the storage and the operator files; throws (StorageError or
    /// std::runtime_error) with a message naming what failed.
    explicit BackendService(ServiceConfig config);
    ~BackendService() override;

    /// Binds the port (0 picks a free one); returns the port, or -1 when binding failed.
    int Bind();
    /// Serves until Stop(); requests in flight are finished before it returns.
    bool Listen();
    /// Thread-safe; also safe before Listen().
    void Stop();

    const ServiceConfig& config() const { return m_config; }
    bool tls() const;

    // HttpHandler: every request of either front comes through here.
    bool Blocks(const HttpRequest& req) const override;
    void Handle(HttpRequest& req, HttpResponse& res) override;
    /// As Handle; analytics batches are answered from the database's thread once
    /// their commit is done, the others here.
    void HandleThen(HttpRequest& req, Answer answer) override;
    void Refuse(int status, const std::string& message, HttpResponse& res) override;

  private:
    using Handler = std::function<void(HttpRequest&, HttpResponse&)>;
    /// A route's handler for callers that can be answered later: fills `res` and
    /// returns false, or returns true having passed `answer` on to whatever answers.
    using LaterHandler = std::function<bool(HttpRequest&, HttpResponse&, Answer&)>;
    /// A path that is `prefix` alone, or `prefix` and one name of 1 to 64 of the
    /// characters in `nameChars` (then matches[1]).
    struct Route
    {
        std::string method;
        std::string prefix;
        std::string nameChars;
        bool blocks = false; ///< reaches the database
        Handler handler;
        LaterHandler later; ///< may be empty: `handler` then serves every caller
    };

    void Routes();
    void Add(std::string method, std::string prefix, std::string nameChars, bool blocks, Handler handler,
             LaterHandler later = {});
    const Route* Find(HttpRequest& req) const;
    /// True when the route took `later` over to answer; then `res` is not the answer.
    bool Dispatch(HttpRequest& req, HttpResponse& res, Answer* later);
    /// Fills `res` with the answer to a request that threw `error`.
    void Failed(const std::string& method, const std::string& path, HttpResponse& res,
                const std::exception_ptr& error) const;
    void LogAnswer(const std::string& addr, const std::string& method, const std::string& path,
                   int status) const;
    void BridgeTls();
    void BackgroundLoop();
    void Heartbeat();
    std::optional<SessionAccount> Authenticate(const HttpRequest& req, HttpResponse& res);

    ServiceConfig m_config;
    std::unique_ptr<Storage> m_storage;
    std::vector<Route> m_routes;
    std::unique_ptr<HttpFront> m_front;     ///< plain HTTP
    std::unique_ptr<httplib::Server> m_tls; ///< HTTPS
    ReloadingFile m_remoteConfig;
    ReloadingFile m_blockedNames;
    RateLimiter m_addressLimiter;
    RateLimiter m_entityLimiter;
    std::mutex m_stopMutex;
    std::condition_variable m_stopSignal;
    bool m_stopping = false;
    std::thread m_purgeThread;
    const std::string m_nodeId;
    std::atomic<int> m_nodes{1}; ///< nodes serving on this database, this one included
};

} // namespace backend
