// The backend's request handling, with no sockets: the input is the bytes of one
// or more HTTP requests as a game or anyone else could send them, answered by the
// service's own routes over a SQLite store in a scratch directory. "@TICKET@" in
// the input stands for a valid session ticket, so the signed-in routes are reached.
// Whatever arrives, the service answers, and never with its own failure (500).
#include "fuzz/FuzzCheck.h"
#include "server/backend/BackendService.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace backend
{

namespace
{

// One connection's bytes: what the client sent, and what the service wrote back.
class MemoryStream : public httplib::Stream
{
  public:
    explicit MemoryStream(std::string in) : m_in(std::move(in)) {}
    bool is_readable() const override { return m_at < m_in.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override
    {
        const size_t n = std::min(size, m_in.size() - m_at);
        std::copy_n(m_in.data() + m_at, n, ptr);
        m_at += n;
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        out.append(ptr, size);
        return ssize_t(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 8080;
    }
    socket_t socket() const override { return INVALID_SOCKET; }
    bool done() const { return m_at >= m_in.size(); }

    std::string out;

  private:
    std::string m_in;
    size_t m_at = 0;
};

// The one way to hand a stream to a server's request processing from outside.
struct ServerAccess : httplib::Server
{
    static bool Process(httplib::Server& server, httplib::Stream& stream, bool& closed)
    {
        auto process = &ServerAccess::process_request;
        return (server.*process)(stream, false, closed, [](httplib::Request&) {});
    }
};

} // namespace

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

    std::string Answer(std::string request)
    {
        for (size_t at = request.find("@TICKET@"); at != std::string::npos; at = request.find("@TICKET@", at))
            request.replace(at, 8, m_ticket);
        MemoryStream stream(std::move(request));
        bool closed = false;
        // A connection may carry several requests; a bounded number keeps a run short.
        for (int i = 0; i < 8 && !closed && !stream.done(); ++i)
            if (!ServerAccess::Process(*m_service->m_server, stream, closed)) break;
        return stream.out;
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
