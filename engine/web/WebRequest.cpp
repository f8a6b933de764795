#include "engine/web/WebRequest.h"

#include "engine/core/Engine.h"
#include "engine/core/Jobs.h"
#include "engine/core/Log.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace engine
{

namespace
{

using Clock = std::chrono::steady_clock;

struct Url
{
    std::string host;
    std::string port = "80";
    std::string target = "/";
};

// Refuses anything that could smuggle extra lines into the request.
bool SafeText(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 0x21 || c == 0x7f) return false;
    return true;
}

bool ParseUrl(const std::string& url, Url& out, std::string& error)
{
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0)
    {
        error = "only http:// addresses are supported: " + url;
        return false;
    }
    if (!SafeText(url))
    {
        error = "address contains spaces or control characters";
        return false;
    }
    std::string rest = url.substr(scheme.size());
    size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos) out.target = rest.substr(slash);
    if (authority.find('@') != std::string::npos)
    {
        error = "addresses with credentials are refused";
        return false;
    }
    size_t colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']') == std::string::npos)
    {
        out.port = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
        if (out.port.empty() || out.port.find_first_not_of("0123456789") != std::string::npos)
        {
            error = "bad port in " + url;
            return false;
        }
    }
    if (!authority.empty() && authority.front() == '[' && authority.back() == ']')
        authority = authority.substr(1, authority.size() - 2);
    if (authority.empty())
    {
        error = "no host in " + url;
        return false;
    }
    out.host = authority;
    return true;
}

int RemainingMs(Clock::time_point deadline)
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms < 0 ? 0 : int(ms);
}

struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

bool ConnectWithDeadline(const Url& u, Clock::time_point deadline, Fd& sock, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (int rc = ::getaddrinfo(u.host.c_str(), u.port.c_str(), &hints, &res); rc != 0)
    {
        error = "cannot find host " + u.host + ": " + ::gai_strerror(rc);
        return false;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(res, ::freeaddrinfo);
    error = "cannot connect to " + u.host + ":" + u.port;
    for (addrinfo* ai = res; ai; ai = ai->ai_next)
    {
        Fd s;
        s.fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (s.fd < 0) continue;
        int rc = ::connect(s.fd, ai->ai_addr, ai->ai_addrlen);
        if (rc != 0 && errno != EINPROGRESS) continue;
        if (rc != 0)
        {
            pollfd p{s.fd, POLLOUT, 0};
            if (::poll(&p, 1, RemainingMs(deadline)) <= 0)
            {
                error = "timed out connecting to " + u.host + ":" + u.port;
                continue;
            }
            int soErr = 0;
            socklen_t len = sizeof soErr;
            ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
            if (soErr != 0)
            {
                error = "cannot connect to " + u.host + ":" + u.port + ": " + std::strerror(soErr);
                continue;
            }
        }
        sock.fd = s.fd;
        s.fd = -1;
        return true;
    }
    return false;
}

bool DecodeChunked(const std::string& in, std::string& out)
{
    size_t pos = 0;
    for (;;)
    {
        size_t eol = in.find("\r\n", pos);
        if (eol == std::string::npos) return false;
        size_t size = std::strtoul(in.substr(pos, eol - pos).c_str(), nullptr, 16);
        pos = eol + 2;
        if (size == 0) return true;
        if (pos + size > in.size()) return false;
        out.append(in, pos, size);
        pos += size + 2;
    }
}

} // namespace

namespace Web
{

WebResponse Perform(const WebRequest& req)
{
    WebResponse r;
    Url u;
    if (!ParseUrl(req.url, u, r.error)) return r;
    for (auto& [k, v] : req.headers)
        if (!SafeText(k) || v.find_first_of("\r\n") != std::string::npos)
        {
            r.error = "header " + k + " contains control characters";
            return r;
        }
    if (!SafeText(req.method))
    {
        r.error = "bad method";
        return r;
    }
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(int(std::max(0.05f, req.timeoutSeconds) * 1000.f));
    Fd sock;
    if (!ConnectWithDeadline(u, deadline, sock, r.error)) return r;
    r.error.clear();

    std::string msg =
        req.method + " " + u.target + " HTTP/1.1\r\nHost: " + u.host + "\r\nConnection: close\r\n";
    for (auto& [k, v] : req.headers)
        msg += k + ": " + v + "\r\n";
    if (!req.body.empty() || req.method == "POST" || req.method == "PUT")
        msg += "Content-Length: " + std::to_string(req.body.size()) + "\r\n";
    msg += "\r\n" + req.body;

    size_t sent = 0;
    while (sent < msg.size())
    {
        pollfd p{sock.fd, POLLOUT, 0};
        if (::poll(&p, 1, RemainingMs(deadline)) <= 0)
        {
            r.error = "timed out sending to " + u.host;
            return r;
        }
        ssize_t n = ::send(sock.fd, msg.data() + sent, msg.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
        {
            r.error = std::string("send failed: ") + std::strerror(errno);
            return r;
        }
        if (n > 0) sent += size_t(n);
    }

    std::string raw;
    char buf[16384];
    constexpr size_t kMaxResponse = 32u << 20; // a download larger than this is not ours
    for (;;)
    {
        pollfd p{sock.fd, POLLIN, 0};
        int pr = ::poll(&p, 1, RemainingMs(deadline));
        if (pr <= 0)
        {
            r.error = "timed out waiting for " + u.host;
            return r;
        }
        ssize_t n = ::recv(sock.fd, buf, sizeof buf, 0);
        if (n == 0) break;
        if (n < 0)
        {
            if (errno == EAGAIN || errno == EINTR) continue;
            r.error = std::string("receive failed: ") + std::strerror(errno);
            return r;
        }
        raw.append(buf, size_t(n));
        if (raw.size() > kMaxResponse)
        {
            r.error = "answer too large";
            return r;
        }
    }

    size_t headEnd = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/", 0) != 0 || headEnd == std::string::npos)
    {
        r.error = "not an HTTP answer";
        return r;
    }
    size_t sp = raw.find(' ');
    r.status = std::atoi(raw.c_str() + sp + 1);
    size_t lineStart = raw.find("\r\n") + 2;
    while (lineStart < headEnd)
    {
        size_t eol = raw.find("\r\n", lineStart);
        std::string line = raw.substr(lineStart, eol - lineStart);
        size_t colon = line.find(':');
        if (colon != std::string::npos)
        {
            std::string key = line.substr(0, colon);
            for (auto& c : key)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            size_t vs = line.find_first_not_of(' ', colon + 1);
            r.headers[key] = vs == std::string::npos ? "" : line.substr(vs);
        }
        lineStart = eol + 2;
    }
    std::string body = raw.substr(headEnd + 4);
    if (auto it = r.headers.find("transfer-encoding"); it != r.headers.end() && it->second == "chunked")
    {
        if (!DecodeChunked(body, r.body)) r.error = "broken chunked answer";
    }
    else
        r.body = std::move(body);
    return r;
}

void Send(WebRequest request, std::function<void(WebResponse)> done)
{
    Engine* e = Engine::Current();
    if (!e)
    {
        Log::Error("[Web.Send] no engine to answer {}", request.url);
        return;
    }
    e->jobs().Run<WebResponse>([request = std::move(request)] { return Perform(request); },
                               [done = std::move(done)](WebResponse r)
                               {
                                   if (done) done(std::move(r));
                               });
}

void Get(const std::string& url, float timeoutSeconds, std::function<void(WebResponse)> done)
{
    WebRequest r;
    r.url = url;
    r.timeoutSeconds = timeoutSeconds;
    Send(std::move(r), std::move(done));
}

} // namespace Web

} // namespace engine
