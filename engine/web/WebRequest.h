#pragma once
// Plain HTTP requests with a time-out. The request runs on the engine's job pool;
// the answer comes back on the main thread during a later frame. Only http:// URLs
// are spoken here (our own services on the local network or behind a proxy).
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
};

namespace Web
{
/// Sends `request` in the background; `done` runs on the main thread of the current
/// engine. A refused URL answers at once (next frame) with an error.
void Send(WebRequest request, std::function<void(WebResponse)> done);
void Get(const std::string& url, float timeoutSeconds, std::function<void(WebResponse)> done);
/// Blocking form, for tools and the job itself.
WebResponse Perform(const WebRequest& request);
} // namespace Web

} // namespace engine
