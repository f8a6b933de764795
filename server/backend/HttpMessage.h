#pragma once
// HTTP/1.1 requests and answers as the backend's routes see them, whichever front
// (the event loops for plain HTTP, cpp-httplib for HTTPS) carried them, and the
// incremental request parser the event loops use. No sockets here.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backend
{

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest
{
    std::string method;               ///< as sent, e.g. "GET"
    std::string path;                 ///< percent-decoded, without the query
    std::string query;                ///< after '?', as sent
    HttpHeaders headers;              ///< in arrival order, names as sent
    std::string body;                 ///< de-chunked
    std::string remoteAddr;           ///< the peer's address, no port
    std::vector<std::string> matches; ///< set by the router: the whole path, then each group
    bool keepAlive = true;

    /// The first header of that name (any case), or "".
    const std::string& Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

struct HttpResponse
{
    int status = 200;
    HttpHeaders headers; ///< besides Content-Type, Content-Length and Connection
    std::string contentType;
    std::string body;

    void SetHeader(std::string name, std::string value);
    void SetContent(std::string text, std::string type);
};

/// The wire form of `res`. `headOnly` leaves the body out (HEAD) but keeps its
/// length; `keepAlive` false adds "Connection: close".
std::string SerializeResponse(const HttpResponse& res, bool headOnly, bool keepAlive);
const char* ReasonPhrase(int status);

struct HttpLimits
{
    size_t maxRequestLine = 8192; ///< longer: 414
    size_t maxHeaderLine = 8192;  ///< one header longer: 431
    size_t maxHeaderBytes = 64 * 1024;
    size_t maxHeaders = 100;
    size_t maxBody = 1 << 20; ///< larger: 413
};

/// Reads one request at a time from the front of a connection's input. Feed it
/// the whole unconsumed input each time more arrives; it remembers how far it got,
/// so a request split over many reads is scanned once.
class RequestParser
{
  public:
    enum class State
    {
        NeedMore,
        Complete,
        Error,
    };

    explicit RequestParser(HttpLimits limits) : m_limits(limits) {}

    /// On Complete, request() holds the request and consumed() bytes of `input`
    /// belong to it; on Error, errorStatus() and errorMessage() say what to answer
    /// before closing. Call Reset() before the next request.
    State Parse(std::string_view input);
    void Reset();

    HttpRequest& request() { return m_request; }
    size_t consumed() const { return m_consumed; }
    int errorStatus() const { return m_errorStatus; }
    const std::string& errorMessage() const { return m_errorMessage; }
    /// The head is in, asks for "100 Continue", and the body has not come yet.
    bool WantsContinue() const { return m_headDone && m_expectContinue && m_state == State::NeedMore; }
    /// Some bytes of a request have arrived (a connection in this state is not idle).
    bool Started() const { return m_started; }

  private:
    State Fail(int status, std::string message);
    State ParseHead(std::string_view head);
    State ParseChunked(std::string_view input);

    HttpLimits m_limits;
    HttpRequest m_request;
    State m_state = State::NeedMore;
    bool m_started = false;
    bool m_headDone = false;
    bool m_chunked = false;
    bool m_expectContinue = false;
    size_t m_scanFrom = 0;  ///< where the search for the end of the head goes on
    size_t m_bodyStart = 0; ///< offset of the body in the input
    size_t m_contentLength = 0;
    size_t m_chunkAt = 0; ///< next chunk header, as an offset in the input
    size_t m_consumed = 0;
    int m_errorStatus = 0;
    std::string m_errorMessage;
};

} // namespace backend
