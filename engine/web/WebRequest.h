#pragma once
// HTTP requests with a time-out, spoken by libcurl. The request runs on the engine's
// job pool; the answer comes back on the main thread during a later frame.
//
// https:// is checked against the system's certificate authorities (or the file a
// request names); plain http:// is refused except to this machine's loopback
// addresses, so nothing the player sends crosses a network unencrypted.
#include <functional>
#include <map>
#include <string>

namespace engine
{

struct WebResponse
{
    /// HTTP status, or 0 when no answer came (see `error`).
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers; // names in lower case
    std::string error;
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

struct WebRequest
{
    std::string method = "GET";
    std::string url;
    std::string body;
    std::map<std::string, std::string> headers;
    float timeoutSeconds = 5.f;
    /// PEM file of certificate authorities to trust instead of the system's
    /// (a private service's own certificate); empty = the system's.
    std::string caFile;
};

namespace Web
{
/// Sends `request` in the background; `done` runs on the main thread of the current
/// engine. A refused URL answers at once (next frame) with an error.
void Send(WebRequest request, std::function<void(WebResponse)> done);
void Get(const std::string& url, float timeoutSeconds, std::function<void(WebResponse)> done);
/// Blocking form, for tools and the job itself. Any thread.
WebResponse Perform(const WebRequest& request);
/// Why `url` may not be fetched (empty when it may): scheme, loopback rule, shape.
std::string RefusalReason(const std::string& url);
} // namespace Web

} // namespace engine
