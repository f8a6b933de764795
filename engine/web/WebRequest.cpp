/*
 * Performs HTTP requests with libcurl and turns every outcome, including refusal, into a
 * WebResponse. Send moves the request into a job, the job calls the blocking Perform, and the
 * result goes to the caller's callback. Perform checks the URL first, then sets up its thread's
 * curl handle, whose callbacks fill the response while the transfer runs. Handles are per thread
 * and global initialisation happens once, so several workers can perform requests at the same
 * time.
 */
#include "engine/web/WebRequest.h"

#include "engine/core/Engine.h"
#include "engine/core/Jobs.h"
#include "engine/core/Log.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <cctype>
#include <mutex>

namespace engine
{

namespace
{

// Larger answers are cut off with an error: nothing we fetch comes near this.
constexpr size_t kMaxResponse = 8 << 20;

// Workers may arrive here together; call_once makes the latecomers wait until curl is initialised.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string s)
{
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsLoopback(const std::string& host)
{
    if (Lower(host) == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

// Handed to both curl callbacks as their user pointer; it lives on Perform's stack for the length
// of the transfer.
struct Answer
{
    WebResponse* response;
    bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* a = static_cast<Answer*>(user);
    const size_t n = size * count;
    // Tested before appending, so the body never exceeds 8388608 bytes. Returning 0 for a
    // non-empty block makes curl abort with a write error, and the flag lets Perform report the
    // real cause.
    if (a->response->body.size() + n > kMaxResponse)
    {
        a->tooLarge = true;
        return 0;
    }
    a->response->body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* a = static_cast<Answer*>(user);
    const size_t n = size * count;
    // curl passes a length and no terminating zero. Status lines and the closing blank line come
    // through here too.
    std::string line(data, n);
    // A new status line (after a 100 Continue) starts the headers afresh.
    if (line.rfind("HTTP/", 0) == 0) a->response->headers.clear();
    const size_t colon = line.find(':');
    if (colon != std::string::npos)
    {
        std::string value = line.substr(colon + 1);
        const size_t b = value.find_first_not_of(" \t");
        const size_t e = value.find_last_not_of(" \t\r\n");
        // For " text/html\r\n", b is 1 and e is 9, which keeps the nine characters "text/html". A
        // value of blanks alone becomes empty.
        value = b == std::string::npos ? std::string() : value.substr(b, e - b + 1);
        // A repeated header name overwrites the earlier value, so the last one wins.
        a->response->headers[Lower(line.substr(0, colon))] = value;
    }
    return n;
}

// One handle per worker thread, so connections to the same service are reused.
CURL* ThreadHandle()
{
    struct Holder
    {
        CURL* h = nullptr;
        ~Holder()
        {
            if (h) curl_easy_cleanup(h);
        }
    };
    thread_local Holder holder;
    // A reset clears the previous request's options but keeps the handle's open connections, so no
    // setting leaks into the next request.
    if (!holder.h)
        holder.h = curl_easy_init();
    else
        curl_easy_reset(holder.h);
    return holder.h;
}

} // namespace

namespace Web
{

std::string RefusalReason(const std::string& url)
{
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) return "address contains spaces or control characters";
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return "not a web address: " + url;
    const std::string scheme = Lower(url.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https")
        return "only https:// (and http:// to this machine) is spoken: " + url;
    std::string rest = url.substr(schemeEnd + 3);
    // The authority ends at the first slash, question mark or hash, so an '@' or ':' later in the
    // path or query is not mistaken for credentials or a port.
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string::npos) return "addresses with credentials are refused";
    std::string host = authority;
    // IPv6 hosts contain colons, so the port is sought only after the bracket: "[::1]:8080" gives
    // port ":8080" and host "::1", without the brackets IsLoopback could not parse.
    if (!host.empty() && host.front() == '[')
    {
        const size_t close = host.find(']');
        if (close == std::string::npos) return "bad address " + url;
        const std::string port = host.substr(close + 1);
        if (!port.empty() && (port[0] != ':' || port.size() == 1 ||
                              port.find_first_not_of("0123456789", 1) != std::string::npos))
            return "bad port in " + url;
        host = host.substr(1, close - 1);
    }
    else if (const size_t colon = host.rfind(':'); colon != std::string::npos)
    {
        const std::string port = host.substr(colon + 1);
        if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos)
            return "bad port in " + url;
        host = host.substr(0, colon);
    }
    if (host.empty()) return "no host in " + url;
    if (scheme == "http" && !IsLoopback(host))
        return "plain http:// is only allowed to this machine; use https:// for " + host;
    return {};
}

WebResponse Perform(const WebRequest& request)
{
    WebResponse r;
    if (std::string why = RefusalReason(request.url); !why.empty())
    {
        r.error = why;
        return r;
    }
    GlobalInit();
    CURL* h = ThreadHandle();
    if (!h)
    {
        r.error = "cannot start a web request";
        return r;
    }
    Answer answer{&r};
    curl_slist* headers = nullptr;
    for (const auto& [k, v] : request.headers)
    {
        const std::string line = k + ": " + v;
        // A line break inside a value would start another header line. The list built so far must
        // be freed before this early return.
        if (line.find_first_of("\r\n") != std::string::npos)
        {
            curl_slist_free_all(headers);
            r.error = "header contains a line break";
            return r;
        }
        headers = curl_slist_append(headers, line.c_str());
    }
    // Without this curl waits a second for "100 Continue" before larger bodies.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as a plain 3xx answer, for which ok() is false; its target has not
    // been through RefusalReason.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for time-outs, which is unsuitable on worker threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
    // 2.5 seconds becomes 2500 ms. The floor of 1 is needed because curl takes a total time-out of
    // 0 as no limit.
    const long timeoutMs = std::max(1L, long(request.timeoutSeconds * 1000.f));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    if (request.method == "GET")
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    else
    {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        // curl does not copy these bytes, so request.body must stay unchanged until the transfer
        // ends. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(h);
    // curl reads the header list during the transfer, so it can be freed only now.
    curl_slist_free_all(headers);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Comes first because rc would show just a generic write error for an oversized answer.
    if (answer.tooLarge)
        r.error = "answer too large";
    else if (rc == CURLE_OPERATION_TIMEDOUT)
        r.error = "timed out after " + std::to_string(timeoutMs) + " ms";
    else if (rc != CURLE_OK)
        r.error = errorText[0] ? errorText : curl_easy_strerror(rc);
    // A transfer that fails midway reports 0 even if a status line had already arrived.
    r.status = rc == CURLE_OK ? int(status) : 0;
    return r;
}

// Without a current engine the request is dropped and `done` is never called. Refused addresses do
// reach `done`, since the check runs inside Perform.
void Send(WebRequest request, std::function<void(WebResponse)> done)
{
    Engine* e = Engine::Current();
    if (!e)
    {
        Log::Error("[Web.Send] no engine to answer a request");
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
