/*
 * Serves plain HTTP over non-blocking sockets on one or more epoll loops, each with its own
 * thread. The first loop accepts and deals the sockets out in turn; from then on a connection
 * belongs to one loop, and while serving only that loop's thread touches it. Requests that may
 * block go to worker threads, the others are answered on the loop. Finished worker answers come
 * back through a mutex-guarded list and an eventfd wake. Bind must succeed before Run, which
 * returns after Stop, once the loops have drained and no answer is still owed.
 */
#include "server/backend/HttpFront.h"

#include <spdlog/spdlog.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace backend
{

namespace
{

using Clock = std::chrono::steady_clock;

// Event tags that are not connections; connection ids start above them.
constexpr uint64_t kWakeTag = 0;
constexpr uint64_t kListenTag = 1;
// How often a loop looks for connections past their time.
constexpr auto kSweepEvery = std::chrono::milliseconds(250);
// After the last answer on a closing connection, its unread input is drained this
// long, so closing does not reset the connection before the client reads the answer.
constexpr auto kLinger = std::chrono::seconds(2);
// While the process is out of file descriptors, accepting pauses this long.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// Counts the CPUs in the process's affinity mask, so a process pinned to 4 CPUs of a 64-CPU
// machine gets 4. Falls back to 2 when the mask cannot be read.
int CpusAvailable()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 2;
    return std::max(1, CPU_COUNT(&set));
}

std::string PeerAddress(const sockaddr_storage& addr)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
    {
        const auto& a6 = reinterpret_cast<const sockaddr_in6&>(addr);
        // An IPv4 client on an IPv6 socket has its address in the last 4 of the 16 bytes, from
        // index 12. Writing it as plain IPv4 gives a client the same text on either kind of
        // socket.
        if (IN6_IS_ADDR_V4MAPPED(&a6.sin6_addr))
            ::inet_ntop(AF_INET, &a6.sin6_addr.s6_addr[12], text, sizeof text);
        else
            ::inet_ntop(AF_INET6, &a6.sin6_addr, text, sizeof text);
    }
    return text;
}

} // namespace

// One client socket with its buffers and state. It alternates between reading and `busy`;
// `closing`, `lingering` and `dead` lead one way, to its end. The loop's map owns it.
struct HttpFront::Connection
{
    Connection(uint64_t i, int f, std::string a, HttpLimits limits)
        : id(i), fd(f), addr(std::move(a)), parser(limits)
    {
    }

    uint64_t id;
    int fd;
    std::string addr;
    std::string in;
    size_t inAt = 0; ///< start of the request being read
    std::string out;
    // Bytes of `out` the kernel has already taken; equal to out.size() when nothing is waiting to
    // be sent.
    size_t outAt = 0;
    RequestParser parser;
    bool busy = false;      ///< a worker has its request
    bool closing = false;   ///< close once the pending answer is out
    bool lingering = false; ///< answer out, write side shut, draining input
    // Set when the input buffer has reached its cap. Events are edge-triggered, so nothing new
    // reports the bytes already waiting in the socket; LoopMain has to resume the reading itself
    // once the worker's answer is in.
    bool readPaused = false;
    bool peerDone = false; ///< the client shut its side
    bool continueSent = false;
    // The socket is closed, but the object stays until the end of the loop's pass, so references
    // held further up the call stack remain valid.
    bool dead = false;
    // Last time bytes moved either way or a worker's answer came back. The idle and stalled-write
    // limits count from here.
    Clock::time_point lastActivity;
    std::optional<Clock::time_point> requestStarted;
    Clock::time_point lingerUntil;
};

// State of one event loop. Other threads may touch only `adopted` and `done`, under `mutex`, and
// write to wakeFd; the rest belongs to the loop's own thread while it runs.
struct HttpFront::Loop
{
    int epfd = -1;
    int wakeFd = -1;
    std::thread thread;
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections;
    std::vector<uint64_t> dead;
    // Ids are not reused, unlike descriptor numbers: a late answer for a closed connection finds
    // no entry, instead of reaching a newer client that was given the same fd. Starts at 2, past
    // the two tags.
    uint64_t nextId = 2;
    Clock::time_point now;
    Clock::time_point nextSweep;
    std::optional<Clock::time_point> acceptPausedUntil;

    // An answer already serialized by the thread that produced it. It names its connection by id,
    // since that connection may be gone when the loop picks this up.
    struct Done
    {
        uint64_t id;
        std::string bytes;
        bool keepAlive;
    };
    std::mutex mutex; // guards what other threads hand over: adopted sockets, finished answers
    std::vector<std::pair<int, std::string>> adopted;
    std::vector<Done> done;

    // Needs the loop's thread to have ended. Dead connections are skipped because their descriptor
    // number may already belong to something else; sockets handed over but not yet adopted are
    // closed here too.
    ~Loop()
    {
        for (auto& [id, c] : connections)
            if (!c->dead) ::close(c->fd);
        for (auto& [fd, addr] : adopted)
            ::close(fd);
        if (epfd >= 0) ::close(epfd);
        if (wakeFd >= 0) ::close(wakeFd);
    }
};

// Threads that run the handlers that block. Each answer goes back to the loop of
// its connection.
class HttpFront::Workers
{
  public:
    struct Task
    {
        Loop* loop;
        uint64_t id;
        HttpRequest request;
        bool keepAlive;
    };

    Workers(HttpFront& front, int count) : m_front(front)
    {
        for (int i = 0; i < std::max(1, count); ++i)
            m_threads.emplace_back([this, &front] { Run(front); });
    }
    // Run leaves only when the queue is empty, so the joins wait until each queued task has gone
    // through the handler. The flag is set under the mutex so that a worker about to wait cannot
    // miss it.
    ~Workers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    // Counts the answer as owed before the task becomes visible. The other way round, a quick
    // worker could lower the count first, and WaitForAnswers could see 0 with work still queued.
    void Push(Task task)
    {
        {
            std::lock_guard pending(m_front.m_pendingMutex);
            ++m_front.m_pending;
        }
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_ready.notify_one();
    }

  private:
    void Run(HttpFront& front)
    {
        for (;;)
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty()) return; // stopping, and every request taken has been answered
            Task task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();

            // The answer goes straight to the connection's loop from whichever
            // thread has it: this one, or the database's after its commit.
            Loop* loop = task.loop;
            // Copied out because the answer may come from another thread after `task` has gone out
            // of scope; the callback must not refer to the task.
            const uint64_t id = task.id;
            const bool head = task.request.method == "HEAD", keepAlive = task.keepAlive;
            front.m_handler.HandleThen(task.request,
                                       [&front, loop, id, head, keepAlive](HttpResponse& res)
                                       {
                                           std::string bytes = SerializeResponse(res, head, keepAlive);
                                           {
                                               std::lock_guard done(loop->mutex);
                                               loop->done.push_back({id, std::move(bytes), keepAlive});
                                           }
                                           front.Wake(*loop);
                                           // Must stay the last step: once the count reaches 0 the
                                           // front and its loops may be destroyed. Notifying under
                                           // the lock keeps the waiter from going on during the
                                           // call.
                                           std::lock_guard pending(front.m_pendingMutex);
                                           if (--front.m_pending == 0) front.m_pendingDone.notify_all();
                                       });
        }
    }

    HttpFront& m_front;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// The default answers on the calling thread before it returns. An override may keep `answer` and
// call it later from another thread.
void HttpHandler::HandleThen(HttpRequest& req, Answer answer)
{
    HttpResponse res;
    Handle(req, res);
    answer(res);
}

HttpFront::HttpFront(HttpFrontConfig config, HttpHandler& handler)
    : m_config(std::move(config)), m_handler(handler)
{
    // A configured count is taken as it is; the automatic one is capped, so 4 CPUs give 4 loops
    // and 64 give 16.
    const int loops = m_config.loops > 0 ? m_config.loops : std::min(16, CpusAvailable());
    for (int i = 0; i < loops; ++i)
    {
        auto loop = std::make_unique<Loop>();
        loop->epfd = ::epoll_create1(EPOLL_CLOEXEC);
        loop->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (loop->epfd < 0 || loop->wakeFd < 0)
            throw std::runtime_error(std::string("cannot set up the HTTP event loops: ") +
                                     std::strerror(errno));
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kWakeTag;
        ::epoll_ctl(loop->epfd, EPOLL_CTL_ADD, loop->wakeFd, &ev);
        m_loops.push_back(std::move(loop));
    }
}

// The order matters. Loop threads push to the workers, and workers write to the loops, so the
// threads end first, then the workers, then answers still due from other threads are awaited; only
// after that may the loops be freed.
HttpFront::~HttpFront()
{
    Stop();
    for (auto& loop : m_loops)
        if (loop->thread.joinable()) loop->thread.join();
    m_workers.reset();
    WaitForAnswers();
    if (m_listenFd >= 0) ::close(m_listenFd);
}

int HttpFront::loops() const
{
    return int(m_loops.size());
}

// Tries the resolved addresses in turn and keeps the first that both binds and listens. The port
// is read back from the socket, so a configured port 0 returns the one the kernel picked.
int HttpFront::Bind()
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(m_config.port);
    if (int rc = ::getaddrinfo(m_config.bindAddress.c_str(), port.c_str(), &hints, &found); rc != 0)
    {
        spdlog::error("cannot listen on {}: {}", m_config.bindAddress, ::gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next)
    {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0)
        {
            spdlog::error("cannot listen on {}:{}: {}", m_config.bindAddress, m_config.port,
                          std::strerror(errno));
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    m_listenFd = fd;
    if (bound.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
}

// Blocks until each loop has ended; false when there is no listening socket or epoll refuses it.
// The socket joins the first loop only, so a single thread accepts. The workers are created before
// the loop threads because Process pushes to them.
bool HttpFront::Run()
{
    if (m_listenFd < 0) return false;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenTag;
    if (::epoll_ctl(m_loops[0]->epfd, EPOLL_CTL_ADD, m_listenFd, &ev) != 0) return false;
    m_workers = std::make_unique<Workers>(*this, m_config.workers);
    for (auto& loop : m_loops)
        loop->thread = std::thread([this, l = loop.get()] { LoopMain(*l); });
    for (auto& loop : m_loops)
        loop->thread.join();
    // Every loop is done; the workers finish what they hold (answers nobody reads now).
    m_workers.reset();
    WaitForAnswers();
    return true;
}

void HttpFront::WaitForAnswers()
{
    // An answer still to come holds a pointer to its loop; the database answers
    // every request it took, also while it stops.
    std::unique_lock lock(m_pendingMutex);
    m_pendingDone.wait(lock, [this] { return m_pending == 0; });
}

// Only asks for the stop and does not wait. The flag is set before the wakes, so a loop woken here
// finds it; each loop then winds down on its own thread.
void HttpFront::Stop()
{
    m_stopping = true;
    for (auto& loop : m_loops)
        Wake(*loop);
}

// An eventfd adds writes up, so several wakes before the loop reads it make one event. A write
// that fails because the counter is full loses nothing: the fd is readable already.
void HttpFront::Wake(Loop& loop)
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(loop.wakeFd, &one, sizeof one);
}

// Each pass handles socket events, then what other threads handed over, then stopping and time
// limits, and erases dead connections last.
void HttpFront::LoopMain(Loop& loop)
{
    const bool acceptor = &loop == m_loops[0].get();
    std::optional<Clock::time_point> drainUntil;
    epoll_event events[256];
    for (;;)
    {
        // The timeout lets sweeps run on a loop without traffic: it wakes at least about every 250
        // ms.
        const int n = ::epoll_wait(loop.epfd, events, 256, int(kSweepEvery.count()));
        loop.now = Clock::now();
        for (int i = 0; i < n; ++i)
        {
            const uint64_t tag = events[i].data.u64;
            if (tag == kWakeTag)
            {
                uint64_t count = 0;
                [[maybe_unused]] ssize_t r = ::read(loop.wakeFd, &count, sizeof count);
                continue;
            }
            if (tag == kListenTag)
            {
                Accept(loop);
                continue;
            }
            auto it = loop.connections.find(tag);
            if (it == loop.connections.end() || it->second->dead) continue;
            Connection& c = *it->second;
            // Errors and hang-ups take the read path too, where recv reports them and the
            // connection is closed.
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP))
                OnReadable(loop, c, (events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0);
            if (!c.dead && (events[i].events & EPOLLOUT) && c.outAt < c.out.size()) Flush(loop, c);
        }

        std::vector<std::pair<int, std::string>> adopted;
        std::vector<Loop::Done> done;
        {
            // Swapped out in one go, so the lock is held briefly and other threads can hand over
            // more while these are handled.
            std::lock_guard lock(loop.mutex);
            adopted.swap(loop.adopted);
            done.swap(loop.done);
        }
        for (auto& [fd, addr] : adopted)
            Adopt(loop, fd, std::move(addr));
        for (Loop::Done& d : done)
        {
            auto it = loop.connections.find(d.id);
            if (it == loop.connections.end() || it->second->dead) continue;
            Connection& c = *it->second;
            // Cleared before Process, which does nothing but flush while it is set. With it
            // cleared, Process sends this answer and goes on to requests already buffered behind
            // it.
            c.busy = false;
            c.out += d.bytes;
            c.lastActivity = loop.now;
            if (!d.keepAlive || m_stopping) c.closing = true;
            Process(loop, c);
            if (!c.dead && c.readPaused)
            {
                c.readPaused = false;
                OnReadable(loop, c);
            }
        }

        if (m_stopping)
        {
            // Closed by the accepting thread itself, so the descriptor cannot vanish in the middle
            // of an accept.
            if (acceptor && m_listenFd >= 0)
            {
                ::epoll_ctl(loop.epfd, EPOLL_CTL_DEL, m_listenFd, nullptr);
                ::close(m_listenFd);
                m_listenFd = -1;
            }
            if (!drainUntil)
            {
                // Set once, on the first pass that sees the stop, so later passes do not push the
                // deadline out. At least 1 second even when requestSeconds is 0.
                drainUntil = loop.now + std::chrono::seconds(std::max(1, m_config.requestSeconds));
                loop.nextSweep = loop.now; // close the idle connections now
            }
        }
        if (loop.now >= loop.nextSweep) Sweep(loop);
        for (uint64_t id : loop.dead)
            loop.connections.erase(id);
        loop.dead.clear();
        if (drainUntil)
        {
            // The lock is needed because the accepting loop may be handing a socket over at this
            // moment.
            std::lock_guard lock(loop.mutex);
            if (loop.connections.empty() && loop.adopted.empty()) return;
        }
        if (drainUntil && loop.now >= *drainUntil)
        {
            if (!loop.connections.empty())
                spdlog::warn("stopping: closing {} connection(s) whose requests did not finish in time",
                             loop.connections.size());
            return;
        }
    }
}

void HttpFront::Accept(Loop& loop)
{
    // At most 64 sockets a call, so a rush of new clients does not hold up the connected ones. The
    // listening socket is level-triggered, so those left over are reported again by the next
    // epoll_wait.
    for (int i = 0; i < 64; ++i)
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int fd =
            ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            // A level-triggered socket would be reported again at once while accepting keeps
            // failing, and the loop would spin. It leaves epoll here, and Sweep puts it back.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            {
                // Waiting connections stay in the backlog until descriptors free up.
                spdlog::warn("cannot accept connections: {}; pausing", std::strerror(errno));
                ::epoll_ctl(loop.epfd, EPOLL_CTL_DEL, m_listenFd, nullptr);
                loop.acceptPausedUntil = loop.now + kAcceptPause;
            }
            return;
        }
        const int yes = 1;
        // Answers go out in one write each; without this a small answer can wait
        // for the client's delayed acknowledgement of the one before.
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        Loop& target = *m_loops[m_nextLoop++ % m_loops.size()];
        if (&target == &loop)
            Adopt(loop, fd, PeerAddress(addr));
        else
        {
            {
                std::lock_guard lock(target.mutex);
                target.adopted.emplace_back(fd, PeerAddress(addr));
            }
            Wake(target);
        }
    }
}

// Takes ownership of `fd`: closes it when stopping or when epoll refuses it, and otherwise leaves
// that to the connection. Must run on the loop's own thread, since it changes the connection map
// without a lock.
void HttpFront::Adopt(Loop& loop, int fd, std::string addr)
{
    if (m_stopping)
    {
        ::close(fd);
        return;
    }
    const uint64_t id = loop.nextId++;
    auto c = std::make_unique<Connection>(id, fd, std::move(addr), m_config.limits);
    c->lastActivity = loop.now = Clock::now();
    epoll_event ev{};
    // Edge-triggered both ways: a connection is read until the kernel has nothing
    // more, and written until it takes nothing more, with no re-arming calls.
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    ev.data.u64 = id;
    if (::epoll_ctl(loop.epfd, EPOLL_CTL_ADD, fd, &ev) != 0)
    {
        ::close(fd);
        return;
    }
    Connection& ref = *c;
    loop.connections.emplace(id, std::move(c));
    // Bytes may have arrived before the socket joined the loop; that edge is past.
    OnReadable(loop, ref);
}

// Reads until the kernel has no more or the buffer is full, then lets Process parse. `toTheEnd` is
// set when the event told of a hang-up or error, and keeps a short read from ending the loop
// before recv has reported it. On a lingering connection the input is thrown away.
void HttpFront::OnReadable(Loop& loop, Connection& c, bool toTheEnd)
{
    // Enough for one request of the largest size plus what a pipelining client has
    // sent behind it; past that, reading waits until the request ahead is answered.
    const size_t cap = m_config.limits.maxHeaderBytes + m_config.limits.maxBody + 64 * 1024;
    constexpr size_t kChunk = 16 * 1024;
    for (;;)
    {
        if (c.lingering)
        {
            char sink[kChunk];
            const ssize_t n = ::recv(c.fd, sink, sizeof sink, 0);
            if (n > 0) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) Close(loop, c);
            return;
        }
        // Measured from inAt, so requests already taken out of the buffer do not count toward the
        // cap.
        if (c.in.size() - c.inAt >= cap)
        {
            c.readPaused = true;
            break;
        }
        const size_t old = c.in.size();
        // Grows the buffer by a chunk, reads into it, then trims to what came: with 100 bytes held
        // and 300 received the size goes 100, 16484, 400. On failure n is -1 and the trim restores
        // the old size.
        c.in.resize(old + kChunk);
        const ssize_t n = ::recv(c.fd, c.in.data() + old, kChunk, 0);
        c.in.resize(old + size_t(std::max<ssize_t>(n, 0)));
        if (n > 0)
        {
            c.lastActivity = loop.now;
            // A short read emptied the socket and the next arrival is a new edge;
            // but a close that came with the data has no edge of its own to come.
            if (size_t(n) < kChunk && !toTheEnd) break;
            continue;
        }
        if (n == 0)
        {
            c.peerDone = true;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        Close(loop, c);
        return;
    }
    Process(loop, c);
}

// Works through the buffered requests in order and stops at one given to a worker, so answers to
// pipelined requests cannot overtake each other. LoopMain calls it again when the worker's answer
// is in.
void HttpFront::Process(Loop& loop, Connection& c)
{
    while (!c.busy && !c.closing && !c.dead)
    {
        const std::string_view input = std::string_view(c.in).substr(c.inAt);
        const RequestParser::State state = c.parser.Parse(input);
        if (state == RequestParser::State::NeedMore)
        {
            if (c.parser.Started() && !c.requestStarted) c.requestStarted = loop.now;
            // Parse runs again each time more input arrives, so the flag keeps the interim answer
            // to one per request.
            if (c.parser.WantsContinue() && !c.continueSent)
            {
                c.out += "HTTP/1.1 100 Continue\r\n\r\n";
                c.continueSent = true;
            }
            break;
        }
        if (state == RequestParser::State::Error)
        {
            Refuse(loop, c, c.parser.errorStatus(), c.parser.errorMessage());
            break;
        }
        HttpRequest req = std::move(c.parser.request());
        c.inAt += c.parser.consumed();
        c.parser.Reset();
        c.requestStarted.reset();
        c.continueSent = false;
        // Answered input is normally skipped by moving inAt. Erasing shifts the bytes behind it,
        // so that waits until more than 65536 used bytes have piled up; a fully used buffer is
        // just cleared.
        if (c.inAt == c.in.size())
        {
            c.in.clear();
            c.inAt = 0;
        }
        else if (c.inAt > 64 * 1024)
        {
            c.in.erase(0, c.inAt);
            c.inAt = 0;
        }
        req.remoteAddr = c.addr;
        const bool keepAlive = req.keepAlive && !m_stopping && !c.peerDone;
        if (m_handler.Blocks(req))
        {
            // While this is set the loop parses no further request of this connection, and Sweep
            // leaves it alone however long the worker takes.
            c.busy = true;
            m_workers->Push({&loop, c.id, std::move(req), keepAlive});
            break;
        }
        HttpResponse res;
        m_handler.Handle(req, res);
        c.out += SerializeResponse(res, req.method == "HEAD", keepAlive);
        if (!keepAlive) c.closing = true;
    }
    Flush(loop, c);
}

// Keep-alive is off because after a malformed or unfinished request there is no telling where the
// next one begins.
void HttpFront::Refuse(Loop& loop, Connection& c, int status, const std::string& message)
{
    HttpResponse res;
    m_handler.Refuse(status, message, res);
    c.out += SerializeResponse(res, false, false);
    c.closing = true;
    Flush(loop, c);
}

// Sends as much as the kernel takes and keeps the rest for EPOLLOUT. Once all is out, it also ends
// a connection that is due to close, unless a worker still has its request.
void HttpFront::Flush(Loop& loop, Connection& c)
{
    while (c.outAt < c.out.size())
    {
        // MSG_NOSIGNAL turns a write to a vanished client into an error return; otherwise SIGPIPE
        // would by default end the process.
        const ssize_t n = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
        if (n > 0)
        {
            c.outAt += size_t(n);
            c.lastActivity = loop.now;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return; // EPOLLOUT brings the rest
        Close(loop, c);
        return;
    }
    c.out.clear();
    c.outAt = 0;
    // A client that shut its side has had the answers to all it sent.
    if (c.peerDone && !c.busy && !c.lingering)
    {
        Close(loop, c);
        return;
    }
    // Only the write side is shut: the client sees the end of the stream after the answer, while
    // this side still receives. The call to OnReadable starts the draining, as input already
    // waiting brings no new event.
    if (c.closing && !c.busy && !c.lingering)
    {
        ::shutdown(c.fd, SHUT_WR);
        c.lingering = true;
        c.lingerUntil = loop.now + kLinger;
        OnReadable(loop, c);
    }
}

// Only the first call has an effect. The object is merely marked and its id noted; LoopMain erases
// it at the end of the pass, so this may be called while the map is being walked.
void HttpFront::Close(Loop& loop, Connection& c)
{
    if (c.dead) return;
    c.dead = true;
    ::close(c.fd);
    loop.dead.push_back(c.id);
}

// Applies the time limits to the connections. The cases are tried in order: an unsent answer is
// judged by the last activity even if a further request has begun.
void HttpFront::Sweep(Loop& loop)
{
    loop.nextSweep = loop.now + kSweepEvery;
    // The pause is checked only on sweeps, so it lasts until the first sweep after its 100 ms have
    // passed.
    if (loop.acceptPausedUntil && loop.now >= *loop.acceptPausedUntil && m_listenFd >= 0 && !m_stopping)
    {
        loop.acceptPausedUntil.reset();
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kListenTag;
        ::epoll_ctl(loop.epfd, EPOLL_CTL_ADD, m_listenFd, &ev);
    }
    const auto keepAlive = std::chrono::seconds(m_config.keepAliveSeconds);
    const auto requestTime = std::chrono::seconds(m_config.requestSeconds);
    for (auto& [id, ptr] : loop.connections)
    {
        Connection& c = *ptr;
        if (c.dead || c.busy) continue;
        if (c.lingering)
        {
            if (loop.now >= c.lingerUntil || m_stopping) Close(loop, c);
        }
        else if (c.outAt < c.out.size())
        {
            // The client reads nothing of its answer.
            if (loop.now - c.lastActivity > keepAlive) Close(loop, c);
        }
        else if (c.requestStarted)
        {
            // Counted from the start of the request, not its last byte: with a limit of 10 s, a
            // client sending one byte a second still gets the 408 once 10 s are over.
            if (loop.now - *c.requestStarted > requestTime)
                Refuse(loop, c, 408, "the request did not arrive in time");
        }
        else if (m_stopping || loop.now - c.lastActivity > keepAlive)
            Close(loop, c);
    }
}

} // namespace backend
