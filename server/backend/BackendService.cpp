/*
 * Answers the game client's HTTP API: device sign-in, stored objects, account deletion, remote
 * settings, the blocked-name list and analytics events. The constructor opens the storage, fills
 * the route table and sets up either the plain HTTP front or the TLS server; Bind must then come
 * before Listen. A request from either goes through Dispatch, which applies the address limit and
 * the size limit, finds the route and runs its handler; handlers that need an account call
 * Authenticate first. Exceptions become JSON errors in Failed. A background thread keeps this
 * node's heartbeat and purges deleted accounts until Stop wakes it.
 */
#include "server/backend/BackendService.h"

#include "server/backend/Crypto.h"
#include "server/backend/JsonLimits.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace backend
{

using nlohmann::json;

namespace
{

// Error codes in every JSON error body ("code"), beside the HTTP status.
enum Code
{
    kInvalidRequest = 1000,
    kNotAuthenticated = 1001,
    kNotFound = 1002,
    kTooLarge = 1003,
    kTooManyRequests = 1004,
    kNotPendingDelete = 1005,
    kServerError = 1006,
    // Set by Failed alone, for storage that cannot be reached, so a client can tell "send the same
    // again shortly" from kServerError. CodeFor does not return it: a bare 503 maps to
    // kServerError.
    kUnavailable = 1007,
};

// Wall-clock seconds since the epoch, because session expiry, deletion times and heartbeats go to
// the storage, which several nodes may share; a steady clock has no meaning outside its own
// machine.
int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Reply(HttpResponse& res, int status, const json& body)
{
    res.status = status;
    // Messages can quote what the client sent (a path, a function name), which need not
    // be UTF-8: such bytes are replaced rather than failing the whole answer.
    res.SetContent(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Fail(HttpResponse& res, int status, int code, const std::string& message)
{
    Reply(res, status, json{{"error", message}, {"code", code}});
}

// Picks the body's code when only an HTTP status is known, as in Refuse and the TLS error handler.
// Statuses without a case fall into two groups: 405 gives kInvalidRequest, 502 gives kServerError.
int CodeFor(int status)
{
    switch (status)
    {
    case 401:
        return kNotAuthenticated;
    case 404:
        return kNotFound;
    case 413:
        return kTooLarge;
    case 429:
        return kTooManyRequests;
    default:
        return status >= 500 ? kServerError : kInvalidRequest;
    }
}

// Accepts 0x21 to 0x7e, so a space, a control character or a byte of a multi-byte UTF-8 character
// is refused. An empty string passes; the caller checks the length itself.
bool PrintableAscii(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

// Lower-case digits only: "ab12" passes and "AB12" does not. An empty string passes too, so
// Authenticate tests the length first.
bool IsHex(const std::string& s)
{
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The check handed to m_remoteConfig: an empty result means the text is usable, anything else is
// the reason it is not. Parsing runs with exceptions off, so bad JSON comes back as a discarded
// value instead of a throw.
std::string RemoteConfigProblem(const std::string& text)
{
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return "not valid JSON";
    if (!j.is_object()) return "not a JSON object";
    return {};
}

// Two raw strings with the version macro between them, joined by the compiler, so LEXICLAW_VERSION
// has to be a string literal. The quotes around the version belong to the raw strings: a version
// of 1.2 gives "appversion": "1.2".
const char* kStarterRemoteConfig = R"({
  "appversion": ")" LEXICLAW_VERSION R"(",
  "motd": {}
}
)";

// The HTTP library listens with a backlog of 5: when many clients connect at once
// (a load balancer's pool, a burst of players) the rest wait for SYN retries of one
// and three seconds. Calling listen() again on the bound socket raises the backlog;
// the socket is found by the port it is bound to.
void WidenListenBacklog(int port)
{
    // Relies on Linux's /proc. Where it cannot be opened the backlog simply stays as the library
    // set it, and the service still works.
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return;
    while (dirent* e = ::readdir(fds))
    {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        // Skips "." and "..", which do not parse as numbers, and the descriptor of this very
        // directory listing.
        if (end == e->d_name || *end || fd == ::dirfd(fds)) continue;
        int listening = 0;
        socklen_t len = sizeof listening;
        // Only sockets already listening are considered, so a client connection, whose local port
        // is the same number, is never passed to listen().
        if (::getsockopt(int(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
        sockaddr_storage addr{};
        len = sizeof addr;
        if (::getsockname(int(fd), reinterpret_cast<sockaddr*>(&addr), &len) != 0) continue;
        // Stays -1 for any other address family and so cannot equal the port, which Bind passes
        // only when it is above zero.
        int bound = -1;
        if (addr.ss_family == AF_INET) bound = ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
        if (addr.ss_family == AF_INET6) bound = ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
        if (bound == port) ::listen(int(fd), SOMAXCONN);
    }
    ::closedir(fds);
}

} // namespace

// The members after m_config read their settings from it, not from the parameter, which has been
// moved from by then. An empty file setting selects a default name inside the data directory.
BackendService::BackendService(ServiceConfig config)
    : m_config(std::move(config)),
      m_remoteConfig(m_config.remoteConfigFile.empty() ? m_config.dataDir / "remoteconfig.json"
                                                       : m_config.remoteConfigFile,
                     "remote settings", RemoteConfigProblem),
      m_blockedNames(m_config.blockedNamesFile.empty() ? m_config.dataDir / "blacklist.txt"
                                                       : m_config.blockedNamesFile,
                     "blocked-name list"),
      m_addressLimiter(m_config.addressRate, m_config.addressBurst),
      m_entityLimiter(m_config.entityRate, m_config.entityBurst), m_nodeId(RandomHex(8))
{
    // The directory has to exist before the storage is opened and the starter files are written.
    // Starter files are made only at the default places; a path the configuration names is left
    // alone even when nothing is there.
    std::error_code ec;
    std::filesystem::create_directories(m_config.dataDir, ec);
    if (ec) throw std::runtime_error("cannot create the data directory " + m_config.dataDir.string());
    m_storage = OpenStorage(m_config.db, m_config.dataDir.string(), m_config.dbConnections);
    if (m_config.remoteConfigFile.empty()) WriteIfMissing(m_remoteConfig.path(), kStarterRemoteConfig);
    if (m_config.blockedNamesFile.empty()) WriteIfMissing(m_blockedNames.path(), "");

    Routes();
    // One path is enough to choose TLS, so a half-filled configuration ends in BridgeTls's
    // exception instead of quietly serving plain HTTP. From here on exactly one of m_front and
    // m_tls is set, which Bind, Listen and Stop depend on.
    if (!m_config.certFile.empty() || !m_config.keyFile.empty())
        BridgeTls();
    else
    {
        HttpFrontConfig front;
        front.bindAddress = m_config.bindAddress;
        front.port = m_config.port;
        front.loops = m_config.loops;
        front.workers = std::max(1, m_config.threads);
        front.limits.maxBody = m_config.maxBodyBytes;
        front.requestSeconds = std::max(1, m_config.requestSeconds);
        m_front = std::make_unique<HttpFront>(front, *this);
    }
    // Run once here so the rate limits are shared out before the first request. The thread starts
    // last: it uses the storage and the limiters, and a constructor that threw with a running
    // std::thread member would end the program.
    Heartbeat();
    m_purgeThread = std::thread([this] { BackgroundLoop(); });
}

// The order matters: the thread is joined before ForgetNode, or a late heartbeat could enter this
// node again after it was removed. A storage failure is only logged, since an exception leaving a
// destructor ends the program; other nodes then drop this one by its age.
BackendService::~BackendService()
{
    Stop();
    if (m_purgeThread.joinable()) m_purgeThread.join();
    try
    {
        m_storage->ForgetNode(m_nodeId);
    }
    catch (const std::exception& e)
    {
        spdlog::warn("[Heartbeat] {}", e.what());
    }
}

bool BackendService::tls() const
{
    return !m_config.certFile.empty();
}

// Returns the bound port, or -1 when the TLS server cannot bind. A configured port of 0 lets the
// system choose, so callers must use the returned number and not the setting.
int BackendService::Bind()
{
    if (m_front) return m_front->Bind();
    int port = -1;
    if (m_config.port == 0)
        port = m_tls->bind_to_any_port(m_config.bindAddress);
    else if (m_tls->bind_to_port(m_config.bindAddress, m_config.port))
        port = m_config.port;
    if (port > 0) WidenListenBacklog(port);
    return port;
}

bool BackendService::Listen()
{
    return m_front ? m_front->Run() : m_tls->listen_after_bind();
}

// The flag is set under the mutex so that BackgroundLoop cannot check it, miss the change and then
// sleep through the notification. The destructor calls this as well, so it has to stand being
// called twice.
void BackendService::Stop()
{
    {
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopSignal.notify_all();
    if (m_front) m_front->Stop();
    if (m_tls) m_tls->stop();
}

namespace
{
// Nodes say they serve this often, and one not heard from for a few of these is
// taken to have gone (a node killed outright never says goodbye).
constexpr int64_t kHeartbeatSeconds = 2;
// Heartbeat passes the current time less this as the cutoff: at time 110 the cutoff is 100. A node
// that beats every 2 seconds can therefore miss about four beats in a row, through a pause or a
// slow database, before it stops counting.
constexpr int64_t kNodeGoneAfterSeconds = 10;
} // namespace

// Records this node as alive and takes the count of live nodes from the storage. With three nodes
// each limiter is told a share of 3, so the group together allows about what one node would. When
// the storage fails, the last known share stays in force.
void BackendService::Heartbeat()
{
    try
    {
        const int64_t now = Now();
        const int nodes = m_storage->Heartbeat(m_nodeId, now, now - kNodeGoneAfterSeconds);
        // The exchange stores the new count and yields the old one in a single step, so the log
        // line and the limiters are touched only when the number changes. The count is atomic
        // because the health route reads it from other threads.
        if (nodes != m_nodes.exchange(nodes))
        {
            spdlog::info("[Heartbeat] {} node(s) serve this database; each applies 1/{} of the rate limits",
                         nodes, nodes);
            m_addressLimiter.SetShare(nodes);
            m_entityLimiter.SetShare(nodes);
        }
    }
    catch (const std::exception& e)
    {
        spdlog::warn("[Heartbeat] {}", e.what());
    }
}

// Beats at each wake-up and purges when the interval has passed. The first purge comes at once,
// since nextPurge starts at the present; later ones fall on a wake-up, so an interval of 1 second
// still means about every 2.
void BackendService::BackgroundLoop()
{
    auto nextPurge = std::chrono::steady_clock::now();
    std::unique_lock lock(m_stopMutex);
    while (!m_stopping)
    {
        // The storage is called without the lock; otherwise Stop would have to wait for a slow
        // database before it could even set the flag.
        lock.unlock();
        Heartbeat();
        if (std::chrono::steady_clock::now() >= nextPurge)
        {
            // Set before the purge runs, so a failing purge is tried again after a full interval
            // and not at each heartbeat. The steady clock keeps the schedule free of changes to
            // the system time.
            nextPurge = std::chrono::steady_clock::now() +
                        std::chrono::seconds(std::max<int64_t>(1, m_config.purgeIntervalSeconds));
            try
            {
                if (int n = m_storage->Purge(Now()); n > 0)
                    spdlog::info("[Purge] removed {} deleted account(s)", n);
            }
            catch (const std::exception& e)
            {
                spdlog::error("[Purge] {}", e.what());
            }
        }
        lock.lock();
        // The predicate is checked with the lock held before sleeping, so a Stop made while the
        // storage was busy ends the loop without another wait.
        m_stopSignal.wait_for(lock, std::chrono::seconds(kHeartbeatSeconds), [this] { return m_stopping; });
    }
}

// Turns the request's Bearer ticket into its account. On nullopt `res` already holds the 401 or
// 429, and the caller must return without touching it. The deletion state in the result is the one
// read at this moment, so it may have changed by the time a handler acts on it.
std::optional<SessionAccount> BackendService::Authenticate(const HttpRequest& req, HttpResponse& res)
{
    const std::string& header = req.Header("Authorization");
    const std::string prefix = "Bearer ";
    std::string ticket = header.rfind(prefix, 0) == 0 ? header.substr(prefix.size()) : std::string();
    if (ticket.empty())
    {
        Fail(res, 401, kNotAuthenticated, "sign in first: no session ticket");
        return std::nullopt;
    }
    std::optional<SessionAccount> entity;
    // Only text shaped like a ticket costs a storage lookup. Sessions are stored under the
    // ticket's hash, so the lookup hashes it too. A malformed ticket gets the same answer as an
    // expired one.
    if (ticket.size() == 64 && IsHex(ticket)) entity = m_storage->Session(Sha256Hex(ticket), Now());
    if (!entity)
    {
        Fail(res, 401, kNotAuthenticated, "the session ticket is unknown or has expired; sign in again");
        return std::nullopt;
    }
    int retryAfter = 0;
    // Counted per account, not per ticket, so signing in again does not give a fresh allowance. It
    // can only run once the session is known; before that the address limit in Dispatch is what
    // applies.
    if (!m_entityLimiter.Allow(entity->entityId, retryAfter))
    {
        res.SetHeader("Retry-After", std::to_string(retryAfter));
        Fail(res, 429, kTooManyRequests, "too many requests for this account; try again later");
        return std::nullopt;
    }
    return entity;
}

// An empty `nameChars` makes `prefix` the whole path; otherwise the path must go on with a name
// made of those characters. `blocks` is true on the routes whose handlers call the storage.
// `later` may be empty, and then `handler` serves every caller.
void BackendService::Add(std::string method, std::string prefix, std::string nameChars, bool blocks,
                         Handler handler, LaterHandler later)
{
    m_routes.push_back({std::move(method), std::move(prefix), std::move(nameChars), blocks,
                        std::move(handler), std::move(later)});
}

// Returns the first fitting route, or nullptr, and fills `req.matches` with the path and, for
// named routes, the name, which handlers read as matches[1]. The result points into m_routes, so
// no route may be added once requests are being served.
const BackendService::Route* BackendService::Find(HttpRequest& req) const
{
    // A HEAD is answered as its GET, without the body.
    const std::string_view method =
        req.method == "HEAD" ? std::string_view("GET") : std::string_view(req.method);
    for (const Route& r : m_routes)
    {
        const std::string& path = req.path;
        if (path.compare(0, r.prefix.size(), r.prefix) != 0) continue;
        const std::string_view name = std::string_view(path).substr(r.prefix.size());
        // For the path "/v1/objects/save1" the prefix "/v1/objects" leaves "/save1", which a route
        // without a name refuses, while "/v1/objects/" leaves "save1", which fits. A name must
        // have 1 to 64 characters.
        if (r.nameChars.empty() ? !name.empty()
                                : name.empty() || name.size() > 64 ||
                                      name.find_first_not_of(r.nameChars) != std::string_view::npos)
            continue;
        if (r.method != method) continue;
        req.matches = {path};
        if (!r.nameChars.empty()) req.matches.emplace_back(name);
        return &r;
    }
    return nullptr;
}

// Looks the route up on a throwaway request, because Find writes to the one it is given. A path
// with no route does not block: its 404 needs no storage.
bool BackendService::Blocks(const HttpRequest& req) const
{
    HttpRequest probe;
    probe.method = req.method;
    probe.path = req.path;
    const Route* r = Find(probe);
    return r && r->blocks;
}

// Starts from a fresh response, so headers or a body set before the exception do not end up in the
// error answer. The exception's text goes to the log alone; the client gets a fixed sentence.
void BackendService::Failed(const std::string& method, const std::string& path, HttpResponse& res,
                            const std::exception_ptr& error) const
{
    res = HttpResponse{};
    try
    {
        std::rethrow_exception(error);
    }
    catch (const StorageUnavailable& e)
    {
        // Said as it is: the caller must not take this for done, and may try again.
        spdlog::warn("[{} {}] {}", method, path, e.what());
        res.SetHeader("Retry-After", "1");
        Fail(res, 503, kUnavailable, "the service cannot reach its database just now; try again shortly");
    }
    catch (const std::exception& e)
    {
        spdlog::error("[{} {}] {}", method, path, e.what());
        Fail(res, 500, kServerError, "the service could not complete the request");
    }
    catch (...)
    {
        spdlog::error("[{} {}] failed", method, path);
        Fail(res, 500, kServerError, "the service could not complete the request");
    }
}

void BackendService::LogAnswer(const std::string& addr, const std::string& method, const std::string& path,
                               int status) const
{
    if (m_config.logRequests)
        // Only the method, path and status: tickets travel in a header and never
        // reach this line.
        spdlog::info("{} {} {} {}", addr, method, path, status);
}

// Fills `res` before it returns. Passing no Answer makes Dispatch use the route's ordinary
// handler, which the TLS bridge needs because it copies the response straight afterwards.
void BackendService::Handle(HttpRequest& req, HttpResponse& res)
{
    try
    {
        Dispatch(req, res, nullptr);
    }
    catch (...)
    {
        Failed(req.method, req.path, res, std::current_exception());
    }
    LogAnswer(req.remoteAddr, req.method, req.path, res.status);
}

void BackendService::HandleThen(HttpRequest& req, Answer answer)
{
    HttpResponse res;
    try
    {
        // True means the route has taken over the answer and will log and send it itself, so doing
        // either here would answer twice. On false, `res` is complete and is sent below.
        if (Dispatch(req, res, &answer)) return;
    }
    catch (...)
    {
        Failed(req.method, req.path, res, std::current_exception());
    }
    LogAnswer(req.remoteAddr, req.method, req.path, res.status);
    answer(res);
}

void BackendService::Refuse(int status, const std::string& message, HttpResponse& res)
{
    Fail(res, status, CodeFor(status), message);
}

// Returns true only when a later handler took the answer; in every other case `res` is filled. The
// address limit comes first, so requests for unknown paths and oversized bodies use up the
// allowance too.
bool BackendService::Dispatch(HttpRequest& req, HttpResponse& res, Answer* later)
{
    int retryAfter = 0;
    if (!m_addressLimiter.Allow(req.remoteAddr, retryAfter))
    {
        res.SetHeader("Retry-After", std::to_string(retryAfter));
        Fail(res, 429, kTooManyRequests, "too many requests from this address; try again later");
        return false;
    }
    if (req.body.size() > m_config.maxBodyBytes)
    {
        Fail(res, 413, kTooLarge,
             "request body larger than " + std::to_string(m_config.maxBodyBytes) + " bytes");
        return false;
    }
    const Route* route = Find(req);
    if (!route)
    {
        Fail(res, 404, kNotFound, "no such endpoint: " + req.method + " " + req.path);
        return false;
    }
    // A later handler may still return false, for example for a batch it refuses, and then its
    // error in `res` goes out in the ordinary way.
    if (later && route->later) return route->later(req, res, *later);
    route->handler(req, res);
    return false;
}

// HTTPS goes through cpp-httplib, which reads and limits the request and hands it
// to the same routes.
void BackendService::BridgeTls()
{
    auto ssl = std::make_unique<httplib::SSLServer>(m_config.certFile.c_str(), m_config.keyFile.c_str());
    if (!ssl->is_valid())
        throw std::runtime_error("cannot use the certificate " + m_config.certFile + " with the key " +
                                 m_config.keyFile);
    m_tls = std::move(ssl);
    httplib::Server& s = *m_tls;
    const int threads = std::max(1, m_config.threads);
    // The server calls this when it starts listening and deletes the pool itself.
    s.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    // Headers and body go out in separate writes; without this each answer waits
    // for the client's delayed acknowledgement.
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(100000);
    s.set_keep_alive_timeout(10);
    s.set_read_timeout(std::max(1, m_config.requestSeconds));
    // Also holds for a body sent without a Content-Length, which the header check below cannot
    // judge.
    s.set_payload_max_length(m_config.maxBodyBytes);
    const size_t maxBody = m_config.maxBodyBytes;
    s.set_pre_routing_handler(
        [maxBody](const httplib::Request& req, httplib::Response& res)
        {
            // Refused before the body is read, as the plain front does.
            const std::string len = req.get_header_value("Content-Length");
            // At most 18 digits are converted, which always fits 64 bits, so a huge number is
            // refused by its length instead of overflowing. The leading "0" keeps std::stoull from
            // throwing on text without digits: "abc" becomes "0abc" and reads as 0.
            if (!len.empty() && (len.size() > 18 || std::stoull("0" + len) > maxBody))
            {
                HttpResponse answer;
                Fail(answer, 413, kTooLarge,
                     "request body larger than " + std::to_string(maxBody) + " bytes");
                res.status = answer.status;
                res.set_content(answer.body, answer.contentType.c_str());
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    s.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res)
        {
            // A body here means the routes or the check above already wrote their JSON error,
            // which must stay. Only the library's own bare errors get one made from their status.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            HttpResponse answer;
            Fail(answer, res.status, CodeFor(res.status), "HTTP status " + std::to_string(res.status));
            res.set_content(answer.body, answer.contentType.c_str());
            return httplib::Server::HandlerResponse::Handled;
        }));
    auto bridge = [this](const httplib::Request& in, httplib::Response& out)
    {
        HttpRequest req;
        req.method = in.method;
        req.path = in.path;
        req.headers.assign(in.headers.begin(), in.headers.end());
        req.body = in.body;
        req.remoteAddr = in.remote_addr;
        HttpResponse res;
        Handle(req, res);
        out.status = res.status;
        for (auto& [name, value] : res.headers)
            out.set_header(name, value);
        // An answer with no content type is passed on without a body.
        if (!res.contentType.empty()) out.set_content(res.body, res.contentType.c_str());
    };
    // The patterns leave the choice of path to the route table, so an unknown one gets the same
    // 404 as on the plain front. cpp-httplib also sends HEAD requests to the Get handler, and Find
    // then treats them as GET.
    s.Get(".*", bridge);
    s.Post(".*", bridge);
    s.Put(".*", bridge);
    s.Delete(".*", bridge);
    s.Patch(".*", bridge);
    s.Options(".*", bridge);
}

void BackendService::Routes()
{
    static const std::string kNameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    static const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // An empty body counts as an empty object, so calls without arguments need not send one. On
    // nullopt `res` already holds the 400. Handlers capture this lambda by value, because they
    // outlive Routes.
    auto parseBody = [this](const HttpRequest& req, HttpResponse& res) -> std::optional<json>
    {
        std::string error;
        auto j = ParseLimited(req.body.empty() ? std::string_view("{}") : std::string_view(req.body),
                              m_config.maxJsonDepth, error);
        if (!j)
            Fail(res, 400, kInvalidRequest, error);
        else if (!j->is_object())
        {
            Fail(res, 400, kInvalidRequest, "the body must be a JSON object");
            j.reset();
        }
        return j;
    };

    Add("GET", "/v1/noop", "", false,
        [](HttpRequest&, HttpResponse& res) { Reply(res, 200, json::object()); });
    Add("GET", "/v1/health", "", false,
        [this](HttpRequest&, HttpResponse& res) {
            Reply(res, 200, json{{"status", "ok"}, {"version", LEXICLAW_VERSION}, {"nodes", m_nodes.load()}});
        });

    Add("POST", "/v1/auth/device", "", true,
        [this, parseBody](HttpRequest& req, HttpResponse& res)
        {
            auto body = parseBody(req, res);
            if (!body) return;
            auto id = body->find("deviceId");
            if (id == body->end() || !id->is_string() || id->get_ref<const std::string&>().size() < 16 ||
                id->get_ref<const std::string&>().size() > 128 || !PrintableAscii(*id))
            {
                Fail(res, 400, kInvalidRequest, "deviceId must be a text of 16 to 128 visible characters");
                return;
            }
            const bool create = body->value("createAccount", false);
            const int64_t now = Now();
            // The storage is given only the hash of the device id. Without `createAccount` an
            // unknown device gets the 404 below and no account.
            auto entity = m_storage->SignIn(Sha256Hex(id->get<std::string>()), create, RandomHex(16), now);
            if (!entity)
            {
                Fail(res, 404, kNotFound, "no account for this device");
                return;
            }
            const std::string ticket = RandomHex(32);
            const int64_t expires = now + m_config.ticketSeconds;
            // Only the hash is kept, so the reply below is the one time the ticket can be read; a
            // client that loses it has to sign in again.
            m_storage->AddSession(Sha256Hex(ticket), *entity, expires);
            Reply(res, 200,
                  json{{"entityId", *entity},
                       {"entityType", kEntityType},
                       {"ticket", ticket},
                       {"expiresAt", expires}});
        });

    Add("GET", "/v1/objects", "", true,
        [this](HttpRequest& req, HttpResponse& res)
        {
            auto entity = Authenticate(req, res);
            if (!entity) return;
            // Only Processing blocks the objects; an account still in its grace period (Pending)
            // can read and write as usual.
            if (entity->deletion == DeletionState::Processing)
            {
                Fail(res, 409, kDeletionInProgress, "the account is being deleted");
                return;
            }
            json list = json::array();
            for (const StoredObject& o : m_storage->ListObjects(entity->entityId))
                list.push_back(json{
                    {"name", o.name}, {"data", json::parse(o.data, nullptr, false)}, {"version", o.version}});
            Reply(res, 200, json{{"objects", list}});
        });

    Add("PUT", "/v1/objects/", kNameChars, true,
        [this, parseBody](HttpRequest& req, HttpResponse& res)
        {
            auto entity = Authenticate(req, res);
            if (!entity) return;
            auto body = parseBody(req, res);
            if (!body) return;
            auto data = body->find("data");
            if (data == body->end() || !data->is_object())
            {
                Fail(res, 400, kInvalidRequest, "data must be a JSON object");
                return;
            }
            const int64_t now = Now();
            if (entity->deletion == DeletionState::Processing)
            {
                Fail(res, 409, kDeletionInProgress, "the account is being deleted");
                return;
            }
            const std::string name = req.matches[1];
            int64_t version = m_storage->WriteObject(entity->entityId, name, data->dump(), now);
            Reply(res, 200, json{{"name", name}, {"version", version}});
        });

    Add("POST", "/v1/functions/", kLetters, true,
        [this, parseBody](HttpRequest& req, HttpResponse& res)
        {
            auto entity = Authenticate(req, res);
            if (!entity) return;
            if (!parseBody(req, res)) return;
            const std::string name = req.matches[1];
            const int64_t now = Now();
            const DeletionState state = entity->deletion;
            const bool known =
                name == "DeleteAccount" || name == "RestoreAccount" || name == "IsAccountPendingDelete";
            // Checked before the deletion state, so a misspelt function gets its 404 even while
            // the account is being deleted. Names with other characters than letters do not get
            // this far: Find refuses them.
            if (!known)
            {
                Fail(res, 404, kNotFound, "no server function named " + name);
                return;
            }
            // Holds for all three functions, so IsAccountPendingDelete answers 409 here and not
            // true or false.
            if (state == DeletionState::Processing)
            {
                Fail(res, 409, kDeletionInProgress,
                     "the account deletion is being processed; try again later");
                return;
            }
            if (name == "DeleteAccount")
            {
                // Sets the end of the grace period: at time 1000 with 600 seconds of grace, 1600
                // is recorded. Nothing is removed here; that is left to the purge in
                // BackgroundLoop.
                m_storage->MarkForDeletion(entity->entityId, now + m_config.deletionGraceSeconds);
                spdlog::info("[DeleteAccount] account {} marked for deletion", entity->entityId);
                Reply(res, 200, json{{"result", true}});
            }
            else if (name == "RestoreAccount")
            {
                // The storage decides, not the state read at sign-in check, since that may be out
                // of date by now.
                if (!m_storage->CancelDeletion(entity->entityId))
                {
                    Fail(res, 409, kNotPendingDelete, "the account is not pending deletion");
                    return;
                }
                spdlog::info("[RestoreAccount] account {} restored", entity->entityId);
                Reply(res, 200, json{{"result", true}});
            }
            else
                Reply(res, 200, json{{"result", state == DeletionState::Pending}});
        });

    auto remoteConfig = [this](HttpRequest& req, HttpResponse& res)
    {
        // Text and tag are fetched in one call so that they belong together; a tag from another
        // moment could tell a client that old settings are current.
        auto [text, etag] = m_remoteConfig.CurrentTagged();
        if (!text)
        {
            Fail(res, 503, kServerError, "no remote settings are configured");
            return;
        }
        // Every client asks at each start and each return to the window; one that
        // has the current settings gets an empty answer.
        res.SetHeader("ETag", etag);
        // A cache may keep the copy but must ask again before using it, and that question carries
        // the If-None-Match tested below. The comparison is of the whole header, so a list of tags
        // simply gets the full text.
        res.SetHeader("Cache-Control", "no-cache");
        if (req.Header("If-None-Match") == etag)
        {
            res.status = 304;
            return;
        }
        res.SetContent(*text, "application/json");
    };
    Add("GET", "/remoteconfig", "", false, remoteConfig);
    Add("GET", "/v1/remoteconfig", "", false, remoteConfig);

    auto blockedNames = [this](HttpRequest&, HttpResponse& res)
    {
        auto text = m_blockedNames.Current();
        if (!text)
        {
            Fail(res, 503, kServerError, "no blocked-name list is configured");
            return;
        }
        res.SetContent(*text, "text/plain; charset=utf-8");
    };
    Add("GET", "/blacklist", "", false, blockedNames);
    Add("GET", "/v1/blacklist", "", false, blockedNames);

    // The batch a request carries and whose it is, or nullopt with `res` saying why not.
    auto readEvents = [this, parseBody](HttpRequest& req, HttpResponse& res)
        -> std::optional<std::pair<std::string, std::vector<IncomingEvent>>>
    {
        auto entity = Authenticate(req, res);
        if (!entity) return std::nullopt;
        auto body = parseBody(req, res);
        if (!body) return std::nullopt;
        auto events = body->find("events");
        if (events == body->end() || !events->is_array() || events->size() > m_config.maxEventsPerBatch)
        {
            Fail(res, 400, kInvalidRequest,
                 "events must be an array of at most " + std::to_string(m_config.maxEventsPerBatch) +
                     " events");
            return std::nullopt;
        }
        std::vector<IncomingEvent> batch;
        batch.reserve(events->size());
        // One bad event refuses the whole batch before anything is stored, so a client never has
        // to work out which part was accepted. An empty array passes.
        for (const json& e : *events)
        {
            auto id = e.is_object() ? e.find("id") : e.end();
            if (!e.is_object() || id == e.end() || !id->is_string() ||
                id->get_ref<const std::string&>().empty() || id->get_ref<const std::string&>().size() > 100)
            {
                Fail(res, 400, kInvalidRequest, "every event needs an id of 1 to 100 characters");
                return std::nullopt;
            }
            batch.push_back({id->get<std::string>(), e.dump()});
        }
        return std::make_pair(std::move(entity->entityId), std::move(batch));
    };
    Add(
        "POST", "/v1/analytics/events", "", true,
        [this, readEvents](HttpRequest& req, HttpResponse& res)
        {
            auto batch = readEvents(req, res);
            if (!batch) return;
            const int added = m_storage->AddEvents(batch->first, batch->second, Now());
            Reply(res, 200, json{{"received", batch->second.size()}, {"stored", added}});
        },
        // The answer is sent from the database's thread right after the commit
        // that carried the batch: no thread waits for that commit meanwhile.
        [this, readEvents](HttpRequest& req, HttpResponse& res, Answer& answer)
        {
            auto batch = readEvents(req, res);
            if (!batch) return false;
            // Read before the vector is moved into the storage call, after which its size can no
            // longer be relied on.
            const size_t received = batch->second.size();
            m_storage->AddEventsThen(
                batch->first, std::move(batch->second), Now(),
                [this, received, answer = std::move(answer), method = req.method, path = req.path,
                 addr = req.remoteAddr](int added, const std::exception_ptr& error)
                {
                    HttpResponse stored;
                    if (error)
                        Failed(method, path, stored, error);
                    else
                        Reply(stored, 200, json{{"received", received}, {"stored", added}});
                    LogAnswer(addr, method, path, stored.status);
                    answer(stored);
                });
            return true;
        });
}

} // namespace backend
