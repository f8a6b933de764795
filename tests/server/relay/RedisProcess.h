#pragma once
// A Redis server for the multi-node relay tests: the one tools/ci-redis.sh started
// (LEXICLAW_TEST_REDIS, each test on its own database so they never see each
// other's rooms), or a throwaway redis-server on a free loopback port. Without
// either the tests skip, saying why.
#include "tests/support/RelayProcess.h"

#include <hiredis/hiredis.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace relaytest
{

class RedisServer
{
  public:
    /// `database`: the test's own database on a shared server (1 to 15).
    /// `ownServer`: always start a private one (a test that restarts it).
    /// `extra`: more redis-server options for a private one.
    explicit RedisServer(int database, bool ownServer = false, std::vector<std::string> extra = {})
        : m_extra(std::move(extra))
    {
        const char* shared = std::getenv("LEXICLAW_TEST_REDIS");
        if (shared && *shared && !ownServer)
        {
            std::string base = shared;
            while (!base.empty() && base.back() == '/')
                base.pop_back();
            m_url = base + "/" + std::to_string(database);
            ParseHostPort(base);
            m_db = database;
            Flush();
            return;
        }
        m_binary = Binary();
        if (m_binary.empty())
        {
            m_skip = "redis-server is not installed (apt-get install redis-server), and LEXICLAW_TEST_REDIS "
                     "names no server: the multi-node relay tests need one";
            return;
        }
        m_port = FreePort();
        m_host = "127.0.0.1";
        Start();
        m_url = "redis://127.0.0.1:" + std::to_string(m_port);
    }

    /// Why the test can not run, or empty.
    const std::string& skip() const { return m_skip; }
    const std::string& url() const { return m_url; }
    bool own() const { return m_process != nullptr; }
    std::string Output() const { return m_process ? m_process->Output() : std::string("(shared server)"); }

    /// A crash and a fresh start on the same port, with nothing kept.
    bool Restart()
    {
        if (!m_process) return false;
        m_process->Stop(SIGKILL);
        return Start();
    }
    void Kill()
    {
        if (m_process) m_process->Stop(SIGKILL);
    }
    bool Start()
    {
        std::vector<std::string> argv{
            m_binary, "--port", std::to_string(m_port), "--bind", "127.0.0.1", "--save", "", "--appendonly",
            "no",     "--dir",  m_dir.path().string()};
        argv.insert(argv.end(), m_extra.begin(), m_extra.end());
        m_process = std::make_unique<ChildProcess>(argv, "redis");
        return m_process->WaitForOutput("Ready to accept connections", 20);
    }

    /// One command's answer: its strings (an array flattened, a string or status
    /// alone), or its integer as text; empty for nil or when Redis is down.
    std::vector<std::string> Command(std::vector<std::string> args) const
    {
        std::vector<std::string> out;
        redisContext* c = redisConnectWithTimeout(m_host.c_str(), m_port, timeval{1, 0});
        if (!c || c->err)
        {
            if (c) redisFree(c);
            return out;
        }
        auto run = [&](const std::vector<std::string>& a) -> redisReply*
        {
            std::vector<const char*> argv;
            std::vector<size_t> lens;
            for (auto& s : a)
            {
                argv.push_back(s.data());
                lens.push_back(s.size());
            }
            return static_cast<redisReply*>(redisCommandArgv(c, int(argv.size()), argv.data(), lens.data()));
        };
        if (m_db) freeReplyObject(run({"SELECT", std::to_string(m_db)}));
        if (redisReply* r = run(args))
        {
            if (r->type == REDIS_REPLY_ARRAY)
                for (size_t i = 0; i < r->elements; ++i)
                    out.emplace_back(r->element[i]->str ? r->element[i]->str : "");
            else if (r->type == REDIS_REPLY_INTEGER)
                out.push_back(std::to_string(r->integer));
            else if (r->str)
                out.emplace_back(r->str, r->len);
            freeReplyObject(r);
        }
        redisFree(c);
        return out;
    }

  private:
    static std::string Binary()
    {
        if (const char* env = std::getenv("LEXICLAW_REDIS_SERVER"); env && *env)
            return std::filesystem::exists(env) ? env : "";
        for (const char* p : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"})
            if (std::filesystem::exists(p)) return p;
        return {};
    }
    static int FreePort()
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }
    void ParseHostPort(const std::string& url)
    {
        std::string rest = url.substr(url.find("//") + 2);
        const size_t colon = rest.rfind(':');
        m_host = rest.substr(0, colon);
        m_port = colon == std::string::npos ? 6379 : std::atoi(rest.c_str() + colon + 1);
    }
    void Flush() { Command({"FLUSHDB"}); }

    std::vector<std::string> m_extra;
    std::string m_skip;
    std::string m_url;
    std::string m_binary;
    std::string m_host;
    int m_port = 0;
    int m_db = 0;
    testing_support::TempDir m_dir;
    std::unique_ptr<ChildProcess> m_process;
};

} // namespace relaytest
