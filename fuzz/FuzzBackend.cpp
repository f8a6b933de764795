// The backend's request handling, with no sockets: the input is the bytes of one
// or more HTTP requests as a game or anyone else could send them, answered by the
// service's own routes over a SQLite store in a scratch directory. "@TICKET@" in
// the input stands for a valid session ticket, so the signed-in routes are reached.
// Whatever arrives, the service answers, and never with its own failure (500).
#include "fuzz/FuzzCheck.h"
#include "server/backend/BackendService.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <unistd.h>

namespace backend
{

class InProcessProbe
{
  public:
    InProcessProbe()
    {
        spdlog::set_level(spdlog::level::off);
        char pattern[] = "/dev/shm/lexiclaw-fuzz-backend-XXXXXX";
        const char* dir = mkdtemp(pattern);
        FUZZ_CHECK(dir != nullptr);
        m_dir = dir;
        ServiceConfig config;
        config.dataDir = m_dir;
        config.port = 0;
        config.addressRate = 0;
        config.entityRate = 0;
        config.maxBodyBytes = 64 * 1024;
        m_service = std::make_unique<BackendService>(config);
        const std::string signIn =
            Answer("POST /v1/auth/device HTTP/1.1\r\nContent-Type: application/json\r\n"
                   "Content-Length: 58\r\n\r\n"
                   "{\"deviceId\":\"fuzz-device-0123456789\",\"createAccount\":true}");
        const size_t at = signIn.find("\"ticket\":\"");
        FUZZ_CHECK(at != std::string::npos);
        m_ticket = signIn.substr(at + 10, 64);
    }
    ~InProcessProbe()
    {
        m_service.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // The connection's bytes as the event loops read them: the front's own parser,
    // then the service's routes, answer after answer.
    std::string Answer(std::string request)
    {
        for (size_t at = request.find("@TICKET@"); at != std::string::npos; at = request.find("@TICKET@", at))
            request.replace(at, 8, m_ticket);
        HttpLimits limits;
        limits.maxBody = m_service->config().maxBodyBytes;
        RequestParser parser(limits);
        std::string_view rest = request;
        std::string out;
        // A connection may carry several requests; a bounded number keeps a run short.
        for (int i = 0; i < 8 && !rest.empty(); ++i)
        {
            const RequestParser::State state = parser.Parse(rest);
            if (state == RequestParser::State::NeedMore) break; // the connection would wait for more
            HttpResponse res;
            if (state == RequestParser::State::Error)
            {
                m_service->Refuse(parser.errorStatus(), parser.errorMessage(), res);
                out += SerializeResponse(res, false, false);
                break;
            }
            HttpRequest req = std::move(parser.request());
            rest.remove_prefix(parser.consumed());
            parser.Reset();
            req.remoteAddr = "127.0.0.1";
            if (m_service->Blocks(req))
            {
                // As the loops hand it on: answered maybe later, from the database's thread.
                std::promise<HttpResponse> answered;
                std::future<HttpResponse> later = answered.get_future();
                m_service->HandleThen(req,
                                      [&answered](HttpResponse& r) { answered.set_value(std::move(r)); });
                res = later.get();
            }
            else
                m_service->Handle(req, res);
            out += SerializeResponse(res, req.method == "HEAD", req.keepAlive);
            if (!req.keepAlive) break;
        }
        return out;
    }

  private:
    std::filesystem::path m_dir;
    std::unique_ptr<BackendService> m_service;
    std::string m_ticket;
};

} // namespace backend

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static backend::InProcessProbe probe;
    const std::string out = probe.Answer(std::string(fuzz::Bytes(data, size)));
    FUZZ_CHECK(out.find("HTTP/1.1 500") == std::string::npos);
    return 0;
}
