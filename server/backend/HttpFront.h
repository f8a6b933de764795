#pragma once
// The backend's plain-HTTP front: a few epoll loops that each carry many kept-alive
// connections, so an idle connection costs a buffer rather than a thread, and a
// small pool of worker threads for the requests that wait on the database. The
// loops read, parse, answer the quick routes themselves and write; a request
// whose handler may block is handed to a worker and the connection reads no
// further request until its answer is out, which keeps pipelined answers in order.
#include "server/backend/HttpMessage.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace backend
{

/// What the front serves. Thread-safe: Handle runs on the loops and the workers at once.
class HttpHandler
{
  public:
    virtual ~HttpHandler() = default;
    /// Whether answering `req` may wait (on the database); such requests run on a worker.
    virtual bool Blocks(const HttpRequest& req) const = 0;
    /// Fills `res` for `req`; never throws.
    virtual void Handle(HttpRequest& req, HttpResponse& res) = 0;
    using Answer = std::function<void(HttpResponse& res)>;
    /// Handle for a request that Blocks: calls `answer` exactly once, here or later
    /// from another thread (a database's own, once its commit is done), so the
    /// worker that called it is free meanwhile. Never throws. This one calls Handle.
    virtual void HandleThen(HttpRequest& req, Answer answer);
    /// The answer to a request that could not be read: `status` (400, 408, 413,
    /// 414, 431, 501) and what was wrong with it.
    virtual void Refuse(int status, const std::string& message, HttpResponse& res) = 0;
};

struct HttpFrontConfig
{
    std::string bindAddress = "0.0.0.0";
    int port = 8080;  ///< 0 picks a free one
    int loops = 0;    ///< 0: one per CPU this process may run on (at most 16)
    int workers = 64; ///< threads for the requests that block
    HttpLimits limits;
    int keepAliveSeconds = 10; ///< an idle connection is closed after this long
    int requestSeconds = 10;   ///< a request must arrive whole this long after its first byte
};

class HttpFront
{
  public:
    HttpFront(HttpFrontConfig config, HttpHandler& handler);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    /// Opens the listening socket; returns the port, or -1 (logged) when it cannot.
    int Bind();
    /// Serves until Stop(): then accepts no more connections, finishes the requests
    /// in flight (at most requestSeconds more), answers them with "Connection:
    /// close" and returns. False when the loops could not be set up.
    bool Run();
    /// Thread-safe, also before Run().
    void Stop();

    int loops() const;

  private:
    struct Loop;
    struct Connection;
    class Workers;

    void LoopMain(Loop& loop);
    void Accept(Loop& loop);
    void Adopt(Loop& loop, int fd, std::string addr);
    void OnReadable(Loop& loop, Connection& c, bool toTheEnd = false);
    void Process(Loop& loop, Connection& c);
    void Flush(Loop& loop, Connection& c);
    void Refuse(Loop& loop, Connection& c, int status, const std::string& message);
    void Close(Loop& loop, Connection& c);
    void Sweep(Loop& loop);
    void Wake(Loop& loop);

    HttpFrontConfig m_config;
    HttpHandler& m_handler;
    int m_listenFd = -1;
    std::vector<std::unique_ptr<Loop>> m_loops;
    std::unique_ptr<Workers> m_workers;
    std::atomic<bool> m_stopping{false};
    std::atomic<size_t> m_nextLoop{0};
    // Requests handed to the workers whose answers have not reached their loop:
    // the loops may not be torn down before every one of them has.
    std::mutex m_pendingMutex;
    std::condition_variable m_pendingDone;
    size_t m_pending = 0;
    void WaitForAnswers();
};

} // namespace backend
