// HTTP requests against a tiny local server: answers, time-outs, refused addresses.
#include "engine/web/WebRequest.h"
#include "tests/support/BackendProcess.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace engine;

namespace
{

// The answer is made on another thread: wait in wall time (up to 10 s), stepping
// frames so it can be handed over, since a frame count alone can pass in a few
// milliseconds on an idle world.
bool StepUntilAnswered(testing_support::HeadlessWorld& w, const std::function<bool()>& done)
{
    // The steady clock is used because a change of the system time must not shorten or stretch the
    // limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
    {
        w.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more, so an answer handed over in the last step counts even if the deadline has
    // passed meanwhile.
    return done();
}

// Accepts one connection, reads the request, then sends `reply` (or nothing).
class OneShotServer
{
  public:
    // With silent set, the server accepts and reads but sends nothing, and holds the connection
    // open until it is destroyed.
    explicit OneShotServer(std::string reply, bool silent = false)
        : m_reply(std::move(reply)), m_silent(silent)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 1) != 0)
            ADD_FAILURE() << "the test server cannot listen on loopback";
        // The address was bound with port 0, so the kernel chose a free port. It has to be read
        // back before Url can name it.
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Started last, once the socket listens and the port is known. A client that connects
        // before accept runs waits in the listen queue.
        m_thread = std::thread([this] { Serve(); });
    }
    ~OneShotServer()
    {
        // The order matters: the flag ends the silent loop, shutdown wakes an accept that no
        // client ever reached, and the descriptor is closed only after the join, so the thread
        // cannot use a number that was closed or reused.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Filled by the server thread before it replies, so look at it only once the response has
    // arrived.
    std::string request;

  private:
    void Serve()
    {
        int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0) return;
        char buf[4096];
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n > 0) request.assign(buf, size_t(n));
        // MSG_NOSIGNAL turns a client that has already hung up into an error result; otherwise
        // SIGPIPE would end the whole test process.
        if (!m_silent) ::send(c, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
        // Closing now would give the client a dropped connection instead of the time-out this mode
        // is for.
        while (m_silent && !m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(c);
    }
    std::string m_reply;
    bool m_silent;
    std::atomic<bool> m_stop{false};
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

TEST(WebRequest, GetAnswersOnTheMainThread)
{
    // The body is 3 + 1 + 4 + 1 = 9 bytes, matching Content-Length.
    OneShotServer server(
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n\r\nbad\nword\n");
    testing_support::HeadlessWorld w;
    WebResponse got;
    bool done = false;
    // Returns before the answer is there. The callback runs while the world steps, on this thread,
    // so a plain bool is enough for done.
    Web::Get(server.Url("/blacklist"), 5.f,
             [&](WebResponse r)
             {
                 got = std::move(r);
                 done = true;
             });
    ASSERT_TRUE(StepUntilAnswered(w, [&] { return done; }));
    EXPECT_TRUE(got.ok()) << got.error;
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "bad\nword\n");
    // Header names are stored in lower case, whatever case the server used.
    EXPECT_EQ(got.headers["content-type"], "text/plain");
    // rfind with position 0 only tries the start of the string, so this means "begins with".
    EXPECT_EQ(server.request.rfind("GET /blacklist HTTP/1.1\r\n", 0), 0u);
}

TEST(WebRequest, ChunkedAndErrorStatus)
{
    // A chunk of 4 bytes, "nope", then the zero chunk that ends the body. The sizes must not show
    // up in the body, and an error status must still deliver its text.
    OneShotServer server(
        "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nnope\r\n0\r\n\r\n");
    WebRequest req;
    req.url = server.Url("/x");
    // Perform blocks until the answer or an error, so no world is needed to step.
    WebResponse r = Web::Perform(req);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "nope");
}

TEST(WebRequest, SilentServerTimesOut)
{
    OneShotServer server("", true);
    WebRequest req;
    req.url = server.Url("/slow");
    req.timeoutSeconds = 0.2f;
    WebResponse r = Web::Perform(req);
    // Status 0 means no HTTP answer came at all; the reason is in error.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
}

TEST(WebRequest, RefusedAddresses)
{
    // Each url comes with a piece of the expected message, so a request failing for some other
    // reason, such as a missing network, does not pass. The line break case matters because the
    // text after it would become a header line of its own.
    struct Case
    {
        const char* url;
        const char* why;
    };
    const Case cases[] = {
        {"http://example.org/", "only allowed to this machine"},
        {"http://10.0.0.7:8080/remoteconfig", "only allowed to this machine"},
        {"ftp://host/", "only https://"},
        {"file:///etc/passwd", "only https://"},
        {"https://host/a b", "spaces or control"},
        {"http://127.0.0.1/a\r\nX-Evil: 1", "spaces or control"},
        {"https://user:pw@host/", "credentials"},
        {"http://127.0.0.1:80x/", "bad port"},
        {"https:///path", "no host"},
    };
    for (auto& c : cases)
    {
        WebRequest req;
        req.url = c.url;
        WebResponse r = Web::Perform(req);
        EXPECT_FALSE(r.ok()) << c.url;
        EXPECT_NE(r.error.find(c.why), std::string::npos) << c.url << ": " << r.error;
    }
}

TEST(WebRequest, PlainHttpReachesLoopbackNames)
{
    for (const char* url :
         {"http://127.0.0.1:1/", "http://127.8.9.10/", "http://localhost/", "http://[::1]:8080/"})
        EXPECT_EQ(Web::RefusalReason(url), "") << url;
}

// HTTPS to our own service with a certificate of its own: refused until the request
// trusts that certificate, then answered.
TEST(WebRequest, HttpsChecksTheCertificate)
{
    testing_support::TempDir dir;
    const std::string cert = (dir.path() / "cert.pem").string(), key = (dir.path() / "key.pem").string();
    // The address is given as a subjectAltName because that is where clients look when the host is
    // an IP address. -nodes leaves the key without a passphrase, so the server can start
    // unattended.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                             key + " -out " + cert + " > /dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl program to make a test certificate";
    testing_support::BackendProcess server({"--cert", cert, "--key", key});
    ASSERT_GT(server.port(), 0) << server.error();

    WebRequest req;
    req.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/v1/health";
    WebResponse refused = Web::Perform(req);
    EXPECT_FALSE(refused.ok());
    // The connection fails before any HTTP is exchanged, hence status 0 with an error text.
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());

    // Nothing but the trusted certificate changes in the request, so that alone explains the
    // different result.
    req.caFile = cert;
    WebResponse answered = Web::Perform(req);
    EXPECT_TRUE(answered.ok()) << answered.error;
    EXPECT_NE(answered.body.find("\"ok\""), std::string::npos) << answered.body;
}
