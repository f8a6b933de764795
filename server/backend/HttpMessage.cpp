/*
 * Turns raw connection bytes into an HttpRequest and an HttpResponse back into bytes, without
 * touching a socket. Parse finds the end of the head, ParseHead splits it into method, path, query
 * and headers and decides how the body is framed, and the body is then taken by its length or
 * handed to ParseChunked. Progress is kept as offsets from the start of the input, so until a
 * request is Complete the caller must pass the same bytes again with new ones appended. Complete
 * and Error both stick until Reset. The small helpers at the top carry the rules for names,
 * escapes and lists that the parser and the header lookups share.
 */
#include "server/backend/HttpMessage.h"

#include <algorithm>
#include <charconv>
#include <strings.h>

namespace backend
{

namespace
{

// Compares ASCII names in any case. The sizes are compared first because strncasecmp needs a
// common length: the views are not NUL-terminated.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The characters HTTP permits in a method or header name. Space and colon are not among them, so
// "Host : x" is refused rather than read as a header named "Host ".
bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes into `out`; a '+' stays a '+'. On false, `out` holds only what was decoded
// before the bad escape. For example "%2F" gives 2 * 16 + 15 = 47, a '/'.
bool PercentDecode(std::string_view in, std::string& out)
{
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] != '%')
        {
            out += in[i];
            continue;
        }
        // Both digits must lie inside the input: "%4" has size 2, and 0 + 2 >= 2 refuses it.
        if (i + 2 >= in.size()) return false;
        const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
        // %00 is refused along with non-hex digits, so an escape can't put a NUL into the path.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Looks for `token` as a whole element of a comma-separated list, in any case. "Upgrade, Close"
// holds "close", while "closed" does not.
bool HasToken(std::string_view list, std::string_view token)
{
    while (!list.empty())
    {
        const size_t comma = list.find(',');
        if (SameName(Trim(list.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

// The reference points into `headers`, so it lasts only until that vector changes. An absent
// header and one sent empty look the same here; HasHeader tells them apart.
const std::string& HttpRequest::Header(std::string_view name) const
{
    // Static because a reference to it is returned and must outlive the call.
    static const std::string kNone;
    for (const auto& [n, v] : headers)
        if (SameName(n, name)) return v;
    return kNone;
}

bool HttpRequest::HasHeader(std::string_view name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return SameName(h.first, name); });
}

// Replaces the first header of that name in any case, keeping the spelling it was first stored
// with, or appends a new one.
void HttpResponse::SetHeader(std::string name, std::string value)
{
    for (auto& h : headers)
        if (SameName(h.first, name))
        {
            h.second = std::move(value);
            return;
        }
    headers.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::SetContent(std::string text, std::string type)
{
    body = std::move(text);
    contentType = std::move(type);
}

// Returns string literals, so the pointer stays valid for good. A status not listed takes the
// phrase of its range: 302 gives "OK", 422 "Bad Request", 502 "Internal Server Error".
const char* ReasonPhrase(int status)
{
    switch (status)
    {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
    }
}

std::string SerializeResponse(const HttpResponse& res, bool headOnly, bool keepAlive)
{
    // HTTP gives these statuses no body. Sending one would make the client take its bytes for the
    // start of the next answer on a kept connection.
    const bool bodyless = res.status < 200 || res.status == 204 || res.status == 304;
    std::string out;
    out.reserve(160 + res.body.size());
    out += "HTTP/1.1 ";
    out += std::to_string(res.status);
    out += ' ';
    out += ReasonPhrase(res.status);
    out += "\r\n";
    if (!res.contentType.empty() && !bodyless)
    {
        out += "Content-Type: ";
        out += res.contentType;
        out += "\r\n";
    }
    // Written even for an empty body, since on a kept connection the length is how the client
    // knows where the answer ends. With `headOnly` it is still the size of the body left out.
    if (!bodyless)
    {
        out += "Content-Length: ";
        out += std::to_string(res.body.size());
        out += "\r\n";
    }
    out += keepAlive ? "Keep-Alive: timeout=10\r\n" : "Connection: close\r\n";
    for (const auto& [name, value] : res.headers)
    {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += "\r\n";
    if (!headOnly && !bodyless) out += res.body;
    return out;
}

// Returns everything but the limits to the starting state, the request included, so the request
// and consumed() must be used before this. The offsets restart at 0, so the next Parse expects
// input that begins after the consumed bytes.
void RequestParser::Reset()
{
    m_request = HttpRequest{};
    m_state = State::NeedMore;
    m_started = m_headDone = m_chunked = m_expectContinue = false;
    m_scanFrom = m_bodyStart = m_contentLength = m_chunkAt = m_consumed = 0;
    m_errorStatus = 0;
    m_errorMessage.clear();
}

// Records the error and makes it final: later Parse calls return Error at once, until Reset.
RequestParser::State RequestParser::Fail(int status, std::string message)
{
    m_errorStatus = status;
    m_errorMessage = std::move(message);
    return m_state = State::Error;
}

RequestParser::State RequestParser::Parse(std::string_view input)
{
    if (m_state != State::NeedMore) return m_state;
    if (!m_headDone)
    {
        // Blank lines before a request are allowed (and skipped).
        size_t start = 0;
        while (start < input.size() && (input[start] == '\r' || input[start] == '\n'))
            ++start;
        // Nothing but blank lines so far: m_started stays false, so the connection still counts as
        // idle.
        if (start == input.size()) return State::NeedMore;
        m_started = true;
        // Resumes at the first unfinished line. After "GET / HTTP/1.1\r\nHo" m_scanFrom is 16, and
        // the next call counts the one newline before it, so `lines` is 1 again and the header
        // limit applies rather than the request line's.
        size_t lineStart = std::max(m_scanFrom, start);
        size_t lines = size_t(std::count(input.begin() + long(start), input.begin() + long(lineStart), '\n'));
        for (;;)
        {
            const size_t nl = input.find('\n', lineStart);
            const size_t end = nl == std::string_view::npos ? input.size() : nl;
            const size_t length = end - lineStart;
            // The limits are checked before looking at whether the line is finished, so an endless
            // line is refused as soon as it is too long instead of being buffered.
            if (lines == 0 && length > m_limits.maxRequestLine)
                return Fail(414,
                            "request line longer than " + std::to_string(m_limits.maxRequestLine) + " bytes");
            if (lines > 0 && length > m_limits.maxHeaderLine)
                return Fail(431, "header longer than " + std::to_string(m_limits.maxHeaderLine) + " bytes");
            // `lines` counts finished lines, the request line among them, hence the + 1: with a
            // limit of 100, the blank line after 100 headers is met at 101 and passes, while a
            // 101st header brings it to 102.
            if (end - start > m_limits.maxHeaderBytes || lines > m_limits.maxHeaders + 1)
                return Fail(431, "request headers larger than " + std::to_string(m_limits.maxHeaderBytes) +
                                     " bytes or more than " + std::to_string(m_limits.maxHeaders) +
                                     " headers");
            if (nl == std::string_view::npos)
            {
                m_scanFrom = lineStart;
                return State::NeedMore;
            }
            const bool blank = length == 0 || (length == 1 && input[lineStart] == '\r');
            if (blank && lines > 0)
            {
                m_headDone = true;
                // Offsets count from the start of the input, so skipped blank lines end up in
                // m_consumed as well.
                m_bodyStart = m_chunkAt = nl + 1;
                // The head is passed without its blank line. NeedMore from ParseHead means it was
                // accepted, and the body is then tried in this same call.
                if (State s = ParseHead(input.substr(start, lineStart - start)); s == State::Error) return s;
                break;
            }
            ++lines;
            lineStart = nl + 1;
        }
    }
    if (m_chunked) return ParseChunked(input);
    // Without a Content-Length the length is 0 and the request is complete here with an empty
    // body. With a head of 50 bytes and a length of 5 it completes at 55 bytes, and anything after
    // those belongs to the next request. The subtraction relies on the head still being in the
    // input.
    if (input.size() - m_bodyStart < m_contentLength) return State::NeedMore;
    m_request.body.assign(input.substr(m_bodyStart, m_contentLength));
    m_consumed = m_bodyStart + m_contentLength;
    return m_state = State::Complete;
}

// Runs once per request, on a whole head in which each line ends in a newline. Fills m_request and
// sets m_chunked, m_contentLength and m_expectContinue, which decide how Parse goes on. Returns
// NeedMore when the head is fine.
RequestParser::State RequestParser::ParseHead(std::string_view head)
{
    auto nextLine = [&head]()
    {
        const size_t nl = head.find('\n');
        std::string_view line = head.substr(0, nl);
        head.remove_prefix(nl == std::string_view::npos ? head.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    };

    const std::string_view requestLine = nextLine();
    const size_t sp1 = requestLine.find(' ');
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    // Exactly two spaces are accepted, so a target with a raw space in it is refused.
    if (sp2 == std::string_view::npos || requestLine.find(' ', sp2 + 1) != std::string_view::npos)
        return Fail(400, "malformed request line");
    const std::string_view method = requestLine.substr(0, sp1);
    const std::string_view target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = requestLine.substr(sp2 + 1);
    if (method.empty() || !std::all_of(method.begin(), method.end(), IsTokenChar))
        return Fail(400, "malformed request method");
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return Fail(400, "only HTTP/1.0 and HTTP/1.1 are served");
    if (target.empty() || target.front() != '/') return Fail(400, "the request target must be a path");
    m_request.method.assign(method);
    const size_t q = target.find('?');
    // The target is split at '?' before decoding, so an escaped question mark stays in the path:
    // "/a%3Fb?x=%20" gives the path "/a?b" and the query "x=%20", which is left encoded.
    if (!PercentDecode(target.substr(0, q), m_request.path)) return Fail(400, "malformed escape in the path");
    if (q != std::string_view::npos) m_request.query.assign(target.substr(q + 1));

    while (!head.empty())
    {
        const std::string_view line = nextLine();
        const size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return Fail(400, "malformed header line");
        const std::string_view name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return Fail(400, "malformed header name");
        m_request.headers.emplace_back(std::string(name), std::string(Trim(line.substr(colon + 1))));
    }

    bool haveLength = false;
    for (const auto& [name, value] : m_request.headers)
    {
        if (SameName(name, "Content-Length"))
        {
            size_t n = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // At most 18 digits, which a 64-bit size_t holds without overflow. Comparing `end`
            // refuses trailing text such as "5, 5", and from_chars takes no sign for an unsigned
            // number.
            if (value.empty() || value.size() > 18 || ec != std::errc() || end != value.data() + value.size())
                return Fail(400, "malformed Content-Length");
            // Two lengths that disagree would let a proxy and this server split the
            // stream differently.
            if (haveLength && n != m_contentLength) return Fail(400, "conflicting Content-Length headers");
            haveLength = true;
            m_contentLength = n;
        }
        else if (SameName(name, "Transfer-Encoding"))
        {
            // The whole value must be "chunked"; a list such as "gzip, chunked" gets 501.
            if (!SameName(Trim(value), "chunked"))
                return Fail(501, "only the chunked transfer encoding is served");
            m_chunked = true;
        }
        else if (SameName(name, "Expect") && SameName(Trim(value), "100-continue"))
            m_expectContinue = true;
    }
    // The two would give different ends for the body, so neither is preferred. The check waits
    // until after the loop because the headers may come in either order.
    if (m_chunked && haveLength) return Fail(400, "both Content-Length and Transfer-Encoding given");
    // Refused from the announced length, before the body is waited for.
    if (m_contentLength > m_limits.maxBody)
        return Fail(413, "request body larger than " + std::to_string(m_limits.maxBody) + " bytes");
    const std::string& connection = m_request.Header("Connection");
    // HTTP/1.1 keeps the connection unless told "close"; HTTP/1.0 closes it unless told
    // "keep-alive".
    m_request.keepAlive =
        version == "HTTP/1.1" ? !HasToken(connection, "close") : HasToken(connection, "keep-alive");
    return State::NeedMore;
}

// Appends each whole chunk to the body and only then moves m_chunkAt past it. A chunk that is
// still incomplete is read again from its size line on the next call, so no data is appended
// twice. For "5\r\nhello\r\n" at offset 0, the data starts at 3, `after` goes from 8 to 9, and the
// next chunk header is at 10.
RequestParser::State RequestParser::ParseChunked(std::string_view input)
{
    for (;;)
    {
        const size_t nl = input.find('\n', m_chunkAt);
        if (nl == std::string_view::npos)
        {
            // Bounds how much is buffered while waiting for the end of a size line.
            if (input.size() - m_chunkAt > 1024) return Fail(400, "malformed chunk header");
            return State::NeedMore;
        }
        std::string_view line = input.substr(m_chunkAt, nl - m_chunkAt);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Chunk extensions, from ';' on, are dropped.
        line = Trim(line.substr(0, line.find(';')));
        size_t size = 0;
        auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
        // Fifteen hex digits are 60 bits, so neither the size nor the sums made with it below
        // overflow a 64-bit size_t.
        if (line.empty() || line.size() > 15 || ec != std::errc() || end != line.data() + line.size())
            return Fail(400, "malformed chunk size");
        // Checked on the announced size, before the chunk's data is waited for. The body so far
        // never exceeds maxBody, so chunks can't add up past the limit.
        if (m_request.body.size() + size > m_limits.maxBody)
            return Fail(413, "request body larger than " + std::to_string(m_limits.maxBody) + " bytes");
        if (size == 0)
        {
            // Trailers, if any, end with a blank line; they are read and dropped.
            size_t at = nl + 1;
            for (;;)
            {
                const size_t tl = input.find('\n', at);
                if (tl == std::string_view::npos)
                {
                    if (input.size() - nl > m_limits.maxHeaderBytes)
                        return Fail(431, "chunk trailers too large");
                    // m_chunkAt still points at the zero chunk, so the next call reads it and its
                    // trailers again.
                    return State::NeedMore;
                }
                const bool blank = tl == at || (tl == at + 1 && input[at] == '\r');
                at = tl + 1;
                if (blank) break;
            }
            // For "0\r\n\r\n" at offset 0, `nl` is 2, the blank line ends at 4 and 5 bytes are
            // consumed.
            m_consumed = at;
            return m_state = State::Complete;
        }
        const size_t data = nl + 1;
        // The + 1 is the least that can end a chunk, a lone newline. If a '\r' stands there
        // instead, one byte more is needed before the ending can be judged.
        if (input.size() < data + size + 1) return State::NeedMore;
        size_t after = data + size;
        if (input[after] == '\r')
        {
            if (input.size() < after + 2) return State::NeedMore;
            ++after;
        }
        if (input[after] != '\n') return Fail(400, "malformed chunk");
        m_request.body.append(input.substr(data, size));
        m_chunkAt = after + 1;
    }
}

} // namespace backend
