// What the backend's own HTTP front must get right on the wire: a real
// lexiclaw-backend on a loopback port, spoken to over raw sockets, so a test sends
// exactly the bytes (and the pauses) a misbehaving or merely unusual client would.
#include "tests/support/BackendProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using nlohmann::json;
using testing_support::BackendProcess;

namespace
{

using Clock = std::chrono::steady_clock;

// What a request got back. A header sent twice keeps its last value, because the parser assigns
// into the map by name.
struct Answer
{
    // 0 stands for no answer, so a test that expects a real status also fails on a timeout or an
    // early close.
    int status = 0;
    std::map<std::string, std::string> headers; ///< names in lower case
    std::string body;
};

// One client connection that reads answers as they come, with a deadline on each
// wait so a server that never answers fails the test instead of hanging it.
class RawClient
{
  public:
    // A refused connection leaves m_fd at -1 rather than throwing. After that connected() is
    // false, Send() fails, and Read() comes back with status 0 once its wait has run out, since
    // poll ignores a negative descriptor.
    explicit RawClient(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        {
            ::close(m_fd);
            m_fd = -1;
        }
        // Without TCP_NODELAY the kernel may hold back small writes and join them, and the tests
        // that send a request in pieces would no longer reach the server in pieces.
        const int yes = 1;
        if (m_fd >= 0) ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    ~RawClient()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    // The object owns its descriptor, and a copy would close it a second time. Having no move
    // either, clients that live in a vector are held through unique_ptr.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_fd >= 0; }

    // Loops because send() may accept only part of the bytes; each pass drops what went out. False
    // means that the connection failed, possibly after some bytes had already gone.
    bool Send(std::string_view bytes)
    {
        while (!bytes.empty())
        {
            // MSG_NOSIGNAL turns a write to a connection the server has closed into an error
            // return. The SIGPIPE raised otherwise would end the whole test program.
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }

    /// The next answer (a "100 Continue" counts as one), or status 0 when none came
    /// in time. `toHead`: the answer to a HEAD, which has a length but no body.
    Answer Read(std::chrono::milliseconds wait = std::chrono::seconds(20), bool toHead = false)
    {
        // The deadline is fixed once, so an answer that trickles in cannot extend the wait with
        // every piece.
        const auto deadline = Clock::now() + wait;
        for (;;)
        {
            // The buffer is tried before the socket: pipelined answers often arrive together, and
            // those already received must still be handed out after the server has closed.
            if (auto a = Take(toHead)) return *a;
            if (m_closed || !Fill(deadline)) return {};
        }
    }

    /// True when the server closes the connection before `wait` is up.
    bool ClosedWithin(std::chrono::milliseconds wait)
    {
        // Bytes that arrive meanwhile are kept in m_in and do not count as a close, so unread
        // answers do not disturb the check.
        const auto deadline = Clock::now() + wait;
        while (!m_closed)
            if (!Fill(deadline)) return m_closed;
        return true;
    }

  private:
    // Waits for one batch of bytes and adds it to m_in. False means that time ran out or poll
    // failed. A close returns true with m_closed set, so that the caller looks at its state again
    // instead of taking it for a timeout.
    bool Fill(Clock::time_point deadline)
    {
        // The cast drops fractions, so less than one millisecond left counts as expired. Passing 0
        // or a negative number on to poll would mean "do not wait" or "wait forever".
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) return false;
        char buf[65536];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        // An end of stream (0) and a reset (-1) are both taken as the server closing.
        if (n <= 0)
        {
            m_closed = true;
            return true;
        }
        m_in.append(buf, size_t(n));
        return true;
    }

    // Cuts one whole answer off the front of m_in, or returns nothing and leaves the buffer as it
    // was, so the next call parses again from the start with more bytes.
    std::optional<Answer> Take(bool toHead)
    {
        const size_t end = m_in.find("\r\n\r\n");
        if (end == std::string::npos) return std::nullopt;
        Answer a;
        // The status begins at offset 9, right after "HTTP/1.1 ", and atoi stops at the space
        // behind the three digits.
        a.status = std::atoi(m_in.c_str() + 9);
        size_t at = m_in.find("\r\n") + 2;
        // `end` is where the last header's own line break starts, so that line is still read and
        // the loop then stops. For a head with no headers, such as a bare "100 Continue", `at` is
        // already past `end` and the loop is skipped.
        while (at < end)
        {
            const size_t eol = m_in.find("\r\n", at);
            const std::string line = m_in.substr(at, eol - at);
            const size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (char& ch : name)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            a.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            at = eol + 2;
        }
        // An answer without Content-Length is taken to have no body, which suits "100 Continue".
        // For a HEAD the announced length must be ignored, or the reader would wait for bytes that
        // do not come.
        const size_t length =
            !toHead && a.headers.count("content-length") ? std::stoul(a.headers["content-length"]) : 0;
        // For "HTTP/1.1 200 OK", "Content-Length: 2" and the body "{}", `end` is 34, the body
        // starts at 38, and 40 bytes must be there before the answer is taken.
        if (m_in.size() < end + 4 + length) return std::nullopt;
        a.body = m_in.substr(end + 4, length);
        // Only this answer is removed; whatever follows is the beginning of the next one.
        m_in.erase(0, end + 4 + length);
        return a;
    }

    int m_fd = -1;
    // Received bytes not yet handed out. Its first byte is always the first byte of an answer,
    // which the parser's fixed offsets rely on.
    std::string m_in;
    bool m_closed = false;
};

// Builds a complete request with the body at the very end. Each line in `extraHeaders` must bring
// its own line break. A POST or PUT gets a Content-Length even when it is 0, so the server knows
// where the request stops.
std::string Request(const std::string& method, const std::string& path, const std::string& body = "",
                    const std::string& extraHeaders = "")
{
    std::string r = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders;
    if (!body.empty() || method == "POST" || method == "PUT")
        r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

const std::string kSignIn = R"({"deviceId":"front-device-0123456789abcdef","createAccount":true})";

// Signs in on a connection of its own and returns the ticket, or an empty string when there was no
// answer, no JSON object or no ticket. Callers that depend on the ticket therefore check its
// length.
std::string SignIn(int port)
{
    RawClient c(port);
    c.Send(Request("POST", "/v1/auth/device", kSignIn));
    const json j = json::parse(c.Read().body, nullptr, false);
    return j.is_object() ? j.value("ticket", "") : "";
}

TEST(HttpFront, PipelinedRequestsAreAnsweredInOrder)
{
    BackendProcess server;
    ASSERT_GT(server.port(), 0) << server.error();
    const std::string ticket = SignIn(server.port());
    ASSERT_EQ(ticket.size(), 64u);
    const std::string auth = "Authorization: Bearer " + ticket + "\r\n";

    // Quick routes answered on the loop and database routes answered by a worker,
    // interleaved in one write: the answers must come back in the order asked.
    RawClient c(server.port());
    // The write has to succeed as a whole before anything is read, so all eight requests are on
    // their way before the first answer is looked at.
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.Send(Request("GET", "/v1/noop") +
                       Request("PUT", "/v1/objects/PlayerSave", R"({"data":{"n":1}})", auth) +
                       Request("GET", "/v1/health") + Request("GET", "/v1/objects", "", auth) +
                       Request("PUT", "/v1/objects/PlayerSave", R"({"data":{"n":2}})", auth) +
                       Request("GET", "/remoteconfig") + Request("GET", "/nowhere") +
                       Request("HEAD", "/v1/noop", "", "Connection: close\r\n")));
    // Declarators are initialised from left to right, so each name receives the answer at its
    // place in the request order. The last read is told about the HEAD, otherwise it would wait
    // for a two-byte body.
    Answer noop = c.Read(), first = c.Read(), health = c.Read(), list = c.Read(), second = c.Read(),
           settings = c.Read(), missing = c.Read(), head = c.Read(std::chrono::seconds(20), true);
    EXPECT_EQ(noop.status, 200);
    EXPECT_EQ(noop.body, "{}");
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(json::parse(first.body, nullptr, false).value("version", 0), 1);
    EXPECT_EQ(json::parse(health.body, nullptr, false).value("status", ""), "ok");
    // The list was asked for between the two writes, so it must show n as 1. A 2 here would mean
    // that the later PUT had overtaken it.
    EXPECT_EQ(json::parse(list.body, nullptr, false)["objects"][0]["data"]["n"], 1);
    EXPECT_EQ(json::parse(second.body, nullptr, false).value("version", 0), 2);
    EXPECT_TRUE(json::parse(settings.body, nullptr, false).contains("appversion"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(json::parse(missing.body, nullptr, false).value("code", 0), 1002);
    // HEAD: the GET's headers and length, no body; then the close that was asked for.
    EXPECT_EQ(head.status, 200);
    // 2 is the length of "{}", the body that the GET of the same route returned above.
    EXPECT_EQ(head.headers["content-length"], "2");
    EXPECT_EQ(head.headers["connection"], "close");
    EXPECT_TRUE(c.ClosedWithin(std::chrono::seconds(5)));
    EXPECT_EQ(server.Stop(), 0);
}

TEST(HttpFront, RequestsSplitOverManyReadsAreServed)
{
    // The three blocks share one server and one ticket, so the stored version runs on from 1 to 3.
    // A request that was dropped or applied twice would show in the next number.
    BackendProcess server;
    ASSERT_GT(server.port(), 0) << server.error();
    const std::string ticket = SignIn(server.port());
    const std::string auth = "Authorization: Bearer " + ticket + "\r\n";
    const std::string body = R"({"data":{"playerlocaldata":{"nickname":"Jolly Milo","mmr":1030}}})";

    // Byte by byte, with the line breaks themselves split.
    {
        RawClient c(server.port());
        const std::string whole = Request("PUT", "/v1/objects/PlayerSave", body, auth);
        for (char ch : whole)
        {
            ASSERT_TRUE(c.Send(std::string(1, ch)));
            // The pause gives the server a chance to read each byte by itself instead of finding
            // many of them gathered in its socket buffer.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        Answer a = c.Read();
        EXPECT_EQ(a.status, 200) << a.body;
        EXPECT_EQ(json::parse(a.body, nullptr, false).value("version", 0), 1);
    }
    // A chunked body, its chunks in separate writes.
    {
        RawClient c(server.port());
        ASSERT_TRUE(c.Send("PUT /v1/objects/PlayerSave HTTP/1.1\r\nHost: x\r\n" + auth +
                           "Transfer-Encoding: chunked\r\n\r\n"));
        // The body is 65 bytes, so this sends six chunks of 10, each announced as "a" in
        // hexadecimal, and a last one of 5.
        for (size_t at = 0; at < body.size(); at += 10)
        {
            const std::string part = body.substr(at, 10);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", part.size());
            ASSERT_TRUE(c.Send(size + part + "\r\n"));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The zero-sized chunk ends the body and the empty line ends the request; until both
        // arrive the server cannot know that it is complete.
        ASSERT_TRUE(c.Send("0\r\n\r\n"));
        Answer a = c.Read();
        EXPECT_EQ(a.status, 200) << a.body;
        EXPECT_EQ(json::parse(a.body, nullptr, false).value("version", 0), 2);
    }
    // "Expect: 100-continue" (libcurl sends it before larger uploads): the head
    // alone gets "100 Continue", then the body its answer.
    {
        RawClient c(server.port());
        std::string head = Request("PUT", "/v1/objects/PlayerSave", body, auth + "Expect: 100-continue\r\n");
        // Cuts the body off the end while the Content-Length in the head still announces it, so
        // the server knows that 65 bytes are to follow.
        head.resize(head.size() - body.size());
        ASSERT_TRUE(c.Send(head));
        EXPECT_EQ(c.Read().status, 100);
        ASSERT_TRUE(c.Send(body));
        Answer a = c.Read();
        EXPECT_EQ(a.status, 200) << a.body;
        EXPECT_EQ(json::parse(a.body, nullptr, false).value("version", 0), 3);
    }
    EXPECT_EQ(server.Stop(), 0);
}

TEST(HttpFront, OversizedOrMalformedRequestsGetAJsonErrorAndAClose)
{
    // The small body limit lets the 5000-byte and the 0x800 (2048) byte cases below go over it
    // with little data.
    BackendProcess server({"--max-body", "1024"});
    ASSERT_GT(server.port(), 0) << server.error();
    std::string manyHeaders;
    // The 150 headers come to about 2,400 bytes, far less than the single 9000-byte header of the
    // case before it, so it is their number that is tested and not their size.
    for (int i = 0; i < 150; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": x\r\n";
    struct Case
    {
        const char* what;
        std::string bytes;
        int status;
        int code;
    };
    // Several cases stop short on purpose. The declared body is never sent, so its length alone
    // must bring the 413, and the chunked one has no final chunk, so the refusal must come from
    // the bytes counted so far.
    const Case cases[] = {
        {"request line", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414, 1000},
        {"one long header", Request("GET", "/v1/noop", "", "X-Big: " + std::string(9000, 'b') + "\r\n"), 431,
         1000},
        {"too many headers", Request("GET", "/v1/noop", "", manyHeaders), 431, 1000},
        {"declared body", "POST /v1/auth/device HTTP/1.1\r\nContent-Length: 5000\r\n\r\n", 413, 1003},
        {"chunked body",
         "POST /v1/auth/device HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" +
             std::string(0x800, 'x') + "\r\n",
         413, 1003},
        {"bad length", "POST /v1/auth/device HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n", 400, 1000},
        {"two lengths", "POST /v1/auth/device HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
         400, 1000},
        {"length and chunked",
         "POST /v1/auth/device HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n", 400,
         1000},
        {"not http", "HELLO\r\n\r\n", 400, 1000},
        {"bad escape", "GET /v1/no%zzop HTTP/1.1\r\n\r\n", 400, 1000},
    };
    for (const Case& k : cases)
    {
        // Each case needs a fresh connection, because the server closes the one it has refused a
        // request on.
        RawClient c(server.port());
        ASSERT_TRUE(c.Send(k.bytes)) << k.what;
        Answer a = c.Read();
        EXPECT_EQ(a.status, k.status) << k.what;
        const json body = json::parse(a.body, nullptr, false);
        EXPECT_EQ(body.value("code", 0), k.code) << k.what << ": " << a.body;
        EXPECT_TRUE(body.contains("error")) << k.what;
        EXPECT_TRUE(c.ClosedWithin(std::chrono::seconds(5))) << k.what;
    }
    // An answer that quotes the request (an unknown path here) is still an answer when
    // the request's bytes are not UTF-8, never the service's own failure.
    RawClient odd(server.port());
    // A \x escape takes in every hexadecimal digit that follows, and it ends here only because "n"
    // is not one. The byte 0xa1 cannot begin a UTF-8 character.
    ASSERT_TRUE(odd.Send("GET /v1/\xa1nope HTTP/1.1\r\n\r\n"));
    const Answer oddAnswer = odd.Read();
    EXPECT_EQ(oddAnswer.status, 404) << oddAnswer.body;
    EXPECT_TRUE(json::parse(oddAnswer.body, nullptr, false).contains("error")) << oddAnswer.body;
    // The limits leave room for what the game sends.
    RawClient ok(server.port());
    ok.Send(Request("POST", "/v1/auth/device", kSignIn));
    EXPECT_EQ(ok.Read().status, 200);
    EXPECT_EQ(server.Stop(), 0);
}

TEST(HttpFront, SlowClientsHoldNoLoopAndAreDroppedInTime)
{
    // With a single loop and a single worker, one stalled client that held either of them would
    // block everybody else.
    BackendProcess server({"--loops", "1", "--threads", "1", "--request-timeout", "2"});
    ASSERT_GT(server.port(), 0) << server.error();
    // More stalled requests than loops and workers: half a head, and a head whose
    // body never comes.
    std::vector<std::unique_ptr<RawClient>> slow;
    // Odd numbers stop in the middle of a header name; even ones finish the head and send 1 of 100
    // body bytes.
    for (int i = 0; i < 4; ++i)
    {
        slow.push_back(std::make_unique<RawClient>(server.port()));
        ASSERT_TRUE(
            slow.back()->Send(i % 2 ? "GET /v1/noop HTTP/1.1\r\nHost: x\r\nX-Wait"
                                    : "PUT /v1/objects/PlayerSave HTTP/1.1\r\nContent-Length: 100\r\n\r\n{"));
    }
    // Meanwhile others are served, on the quick routes and the database ones.
    for (int i = 0; i < 3; ++i)
    {
        RawClient c(server.port());
        c.Send(Request("GET", "/v1/noop") + Request("POST", "/v1/auth/device", kSignIn));
        // One second is shorter than the two-second request timeout, so an answer that had to wait
        // until the stalled clients were dropped would come too late.
        EXPECT_EQ(c.Read(std::chrono::seconds(1)).status, 200);
        EXPECT_EQ(c.Read(std::chrono::seconds(1)).status, 200);
    }
    // The stalled ones get 408 and the close once their time is up.
    for (auto& c : slow)
    {
        Answer a = c->Read(std::chrono::seconds(10));
        EXPECT_EQ(a.status, 408);
        EXPECT_EQ(json::parse(a.body, nullptr, false).value("code", 0), 1000);
        EXPECT_TRUE(c->ClosedWithin(std::chrono::seconds(5)));
    }
    EXPECT_EQ(server.Stop(), 0);
}

TEST(HttpFront, ManyMoreConnectionsThanThreadsAreAllServed)
{
    BackendProcess server({"--loops", "2", "--threads", "2", "--rate-address", "0"});
    ASSERT_GT(server.port(), 0) << server.error();
    constexpr int kConnections = 300;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < kConnections; ++i)
    {
        clients.push_back(std::make_unique<RawClient>(server.port()));
        ASSERT_TRUE(clients.back()->connected()) << i;
    }
    // Every connection stays open and asks twice: a quick route, then one that
    // goes to the two workers (a sign-in without an account to make: 404).
    for (int round = 0; round < 2; ++round)
    {
        // All 300 requests are sent before the first answer is read, so they are outstanding
        // together. The second round uses the same connections, which must have stayed open after
        // their first answer.
        for (auto& c : clients)
            ASSERT_TRUE(c->Send(
                round == 0 ? Request("GET", "/v1/noop")
                           : Request("POST", "/v1/auth/device", R"({"deviceId":"nobody-here-0123456789"})")));
        int answered = 0;
        // Counting instead of stopping at the first miss lets a failure show how many connections
        // went without their answer; one that timed out has status 0 and is not counted.
        for (auto& c : clients)
            answered += c->Read().status == (round == 0 ? 200 : 404);
        EXPECT_EQ(answered, kConnections) << "round " << round;
    }
    EXPECT_EQ(server.Stop(), 0);
}

TEST(HttpFront, SigtermFinishesTheRequestsInFlight)
{
    BackendProcess server({"--rate-address", "0", "--rate-entity", "0"});
    ASSERT_GT(server.port(), 0) << server.error();
    const std::string ticket = SignIn(server.port());
    ASSERT_EQ(ticket.size(), 64u);
    // Shared by the six object writers and the main thread. `highest` is the largest version that
    // any writer has seen confirmed.
    std::atomic<int> acknowledged{0}, broken{0}, highest{0};
    std::atomic<bool> stopNow{false};
    std::vector<std::thread> writers;
    // Analytics batches are answered from the database's own thread after their
    // commit: the stop must wait for those answers too.
    auto batch = [](int t, int i)
    { return R"({"events":[{"id":")" + std::to_string(t) + "-" + std::to_string(i) + R"("}]})"; };
    // One slot per analytics poster. Each thread writes only its own, and the main thread reads
    // them after the joins, so no lock is needed.
    std::vector<int> batchesAcknowledged(3, 0);
    for (int t = 0; t < 3; ++t)
        writers.emplace_back(
            [&, t]
            {
                httplib::Client c(server.url());
                c.set_read_timeout(20);
                for (int i = 0; i < 20000; ++i)
                {
                    auto r = c.Post("/v1/analytics/events", {{"Authorization", "Bearer " + ticket}},
                                    batch(t, i), "application/json");
                    // No answer is the expected end once the service stops. Any status other than
                    // 200 is counted as broken, because a stopping service must finish a request
                    // properly or not answer it at all.
                    if (!r) return;
                    if (r->status != 200)
                    {
                        ++broken;
                        return;
                    }
                    // A poster leaves at its first failure, so a count of i + 1 means that batches
                    // 0 to i were all confirmed, without gaps.
                    batchesAcknowledged[size_t(t)] = i + 1;
                }
            });
    for (int t = 0; t < 6; ++t)
        writers.emplace_back(
            [&]
            {
                httplib::Client c(server.url());
                c.set_read_timeout(20);
                for (int i = 0; i < 2000; ++i)
                {
                    auto r = c.Put("/v1/objects/PlayerSave", {{"Authorization", "Bearer " + ticket}},
                                   R"({"data":{"n":1}})", "application/json");
                    if (!r) return; // the service has gone: no answer, never a half one
                    if (r->status != 200)
                    {
                        ++broken;
                        return;
                    }
                    const int v = json::parse(r->body, nullptr, false).value("version", 0);
                    // Raises `highest` to v unless it is already there. A failed exchange reloads
                    // `seen`: with v at 42, a rival's 41 leads to another try, while a rival's 43
                    // ends the loop.
                    for (int seen = highest; v > seen && !highest.compare_exchange_weak(seen, v);)
                    {
                    }
                    // Each increment yields a different number, so exactly one thread sees 200.
                    // The stop is then asked for with most of the 12,000 possible writes still to
                    // come.
                    if (++acknowledged == 200) stopNow = true;
                }
            });
    while (!stopNow && acknowledged < 12000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The stop comes before the joins on purpose: the writers must still be sending while the
    // service shuts down, and its going away is what ends their loops.
    EXPECT_EQ(server.Stop(), 0);
    for (std::thread& t : writers)
        t.join();
    EXPECT_EQ(broken, 0);
    // Every write answered before the stop is stored.
    ASSERT_TRUE(server.Restart()) << server.error();
    httplib::Client c(server.url());
    auto r = c.Get("/v1/objects", {{"Authorization", "Bearer " + ticket}});
    ASSERT_TRUE(r);
    // At least, not equal: a write may have been stored although its answer no longer reached the
    // client. The ticket from before the restart must still be accepted too.
    EXPECT_GE(json::parse(r->body, nullptr, false)["objects"][0].value("version", 0), highest.load());
    for (int t = 0; t < 3; ++t)
    {
        // Without a confirmed batch the loop below would check nothing and pass.
        EXPECT_GT(batchesAcknowledged[size_t(t)], 0);
        for (int i = 0; i < batchesAcknowledged[size_t(t)]; ++i)
        {
            // Sends the same event ids again, such as "2-17" for poster 2 and batch 17. A "stored"
            // of 0 shows that the service already had the event; the default of -1 makes an answer
            // without that field fail.
            auto again = c.Post("/v1/analytics/events", {{"Authorization", "Bearer " + ticket}}, batch(t, i),
                                "application/json");
            ASSERT_TRUE(again);
            ASSERT_EQ(json::parse(again->body, nullptr, false).value("stored", -1), 0)
                << "acknowledged batch " << i << " of poster " << t << " was lost";
        }
    }
    EXPECT_EQ(server.Stop(), 0);
}

// HTTPS is cpp-httplib's; it must hand the same routes their headers and bodies intact.
TEST(HttpFront, HttpsServesTheSameRoutes)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/lexiclaw-front-tls-XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string cert = std::string(dir) + "/cert.pem", key = std::string(dir) + "/key.pem";
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout " + key + " -out " +
        cert + " > /dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl program to make a test certificate";
    BackendProcess server({"--cert", cert, "--key", key});
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::SSLClient c("127.0.0.1", server.port());
    // The certificate made above is signed by itself, so no authority vouches for it and
    // verification would refuse the connection.
    c.enable_server_certificate_verification(false);
    c.set_read_timeout(20);
    auto signIn = c.Post("/v1/auth/device", kSignIn, "application/json");
    ASSERT_TRUE(signIn);
    ASSERT_EQ(signIn->status, 200) << signIn->body;
    const httplib::Headers auth = {
        {"Authorization", "Bearer " + json::parse(signIn->body, nullptr, false).value("ticket", "")}};
    auto write = c.Put("/v1/objects/PlayerSave", auth, R"({"data":{"n":7}})", "application/json");
    ASSERT_TRUE(write);
    EXPECT_EQ(json::parse(write->body, nullptr, false).value("version", 0), 1);
    auto list = c.Get("/v1/objects", auth);
    ASSERT_TRUE(list);
    EXPECT_EQ(json::parse(list->body, nullptr, false)["objects"][0]["data"]["n"], 7);
    // The same client without the header must get 401, which shows that access hangs on the header
    // of each request and not on the connection that signed in.
    auto anonymous = c.Get("/v1/objects");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 401);
    auto missing = c.Get("/nowhere");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(json::parse(missing->body, nullptr, false).value("code", 0), 1002);
    EXPECT_EQ(server.Stop(), 0);
    std::filesystem::remove_all(dir);
}

TEST(HttpFront, NoTicketReachesTheRequestLog)
{
    // The service's standard error, which it inherits, goes to a file for its lifetime.
    char dir[] = "/tmp/lexiclaw-front-log-XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string logFile = std::string(dir) + "/stderr.txt";
    // Keeps the test's own standard error so that it can be put back. The redirection has to
    // surround the construction of the server, since a child process takes its descriptors when it
    // starts; restoring them here later does not affect the child.
    const int saved = ::dup(2);
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(log, 2);
    BackendProcess server({"--log-requests"});
    ::dup2(saved, 2);
    ::close(saved);
    ::close(log);
    ASSERT_GT(server.port(), 0) << server.error();
    const std::string ticket = SignIn(server.port());
    ASSERT_EQ(ticket.size(), 64u);
    const std::string auth = "Authorization: Bearer " + ticket + "\r\n";
    {
        RawClient c(server.port());
        // The ticket travels in a header each time and once in the query string as well, where a
        // log line that copied the whole target would reveal it.
        c.Send(Request("GET", "/v1/objects", "", auth) +
               Request("PUT", "/v1/objects/PlayerSave", R"({"data":{}})", auth) +
               Request("GET", "/v1/objects?ticket=" + ticket, "", auth) +
               Request("POST", "/v1/functions/Nothing", "{}", auth));
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(c.Read().status, 0);
    }
    {
        // Refused before any route: too long a header, with the ticket in it.
        RawClient c(server.port());
        c.Send(Request("GET", "/v1/objects", "", auth + "X-Pad: " + std::string(9000, 'p') + "\r\n"));
        EXPECT_EQ(c.Read().status, 431);
    }
    // The service must have ended before its log is read, so that nothing is still to be written.
    EXPECT_EQ(server.Stop(), 0);
    std::ifstream in(logFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    // Proves that requests were logged at all; with an empty file the two searches below would
    // succeed without showing anything.
    EXPECT_NE(text.find("PUT /v1/objects/PlayerSave 200"), std::string::npos) << "no request lines: " << text;
    // Searching for the first 16 and the last 16 of the 64 characters also catches a ticket that
    // was logged only in shortened form.
    EXPECT_EQ(text.find(ticket.substr(0, 16)), std::string::npos) << text;
    EXPECT_EQ(text.find(ticket.substr(48)), std::string::npos) << text;
}

} // namespace
