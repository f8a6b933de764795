#pragma once
// Real processes for the relay tests: lexiclaw-relay on a free loopback port
// (--port 0, the port read from its first line) and headless games, each with its
// own temporary data directory, stopped by pid.
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace relaytest
{

/// A child process whose stdout (and stderr) go to a file in a temporary dir.
class ChildProcess
{
  public:
    ChildProcess(std::vector<std::string> argv, const std::string& name) : m_name(name)
    {
        m_out = m_dir.path() / (name + ".out");
        m_pid = fork();
        if (m_pid == 0)
        {
            std::FILE* f = std::fopen(m_out.c_str(), "w");
            if (f)
            {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            std::vector<char*> args;
            for (auto& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~ChildProcess() { Stop(SIGKILL); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    const std::filesystem::path& dir() const { return m_dir.path(); }
    std::string Output() const
    {
        std::ifstream in(m_out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    /// Waits until the output holds `text` (or the process ended, or time ran out).
    bool WaitForOutput(const std::string& text, double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until)
        {
            if (Output().find(text) != std::string::npos) return true;
            if (!Running()) return Output().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool Running()
    {
        if (m_pid <= 0 || m_exited) return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_exited = true;
            m_status = status;
            return false;
        }
        return true;
    }
    /// Waits for the process to end by itself; -1 when it did not in time.
    int WaitExit(double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (Running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (Running()) return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
    }
    /// Sends `sig` and waits for the end; the exit status (128 + signal when killed).
    int Stop(int sig = SIGTERM, double seconds = 10)
    {
        if (!Running())
            return m_exited ? (WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status)) : -1;
        kill(m_pid, sig);
        int code = WaitExit(seconds);
        if (code < 0)
        {
            kill(m_pid, SIGKILL);
            code = WaitExit(5);
        }
        return code;
    }

  private:
    std::string m_name;
    testing_support::TempDir m_dir;
    std::filesystem::path m_out;
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_status = 0;
};

/// lexiclaw-relay on 127.0.0.1 and a port of the system's choice.
class RelayProcess
{
  public:
    explicit RelayProcess(std::vector<std::string> extra = {})
    {
        std::vector<std::string> argv = {LEXICLAW_RELAY_BIN, "--port", "0", "--bind", "127.0.0.1"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        m_process = std::make_unique<ChildProcess>(argv, "relay");
        if (!m_process->WaitForOutput("serving", 20)) return;
        std::istringstream first(m_process->Output());
        int p = 0;
        first >> p;
        m_port = uint16_t(p);
    }
    uint16_t port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    ChildProcess& process() { return *m_process; }

  private:
    std::unique_ptr<ChildProcess> m_process;
    uint16_t m_port = 0;
};

} // namespace relaytest
