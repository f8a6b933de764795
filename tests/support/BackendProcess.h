#pragma once
// A real lexiclaw-backend for a test: started on a free loopback port with its own
// temporary data directory, stopped by its pid (SIGTERM, or SIGKILL to test a
// crash). The data directory outlives a restart so a test can start the same
// service again on the same database.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support
{

class BackendProcess
{
  public:
    /// Starts the service with `extraArgs` added to its command line; on failure
    /// port() is 0 and error() says why.
    explicit BackendProcess(std::vector<std::string> extraArgs = {}, std::filesystem::path dataDir = {});
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    int port() const { return m_port; }
    const std::string& error() const { return m_error; }
    /// "http://127.0.0.1:PORT"
    std::string url() const;
    const std::filesystem::path& dataDir() const { return m_dataDir; }

    /// SIGTERM and wait; returns the exit status (or -1).
    int Stop();
    /// SIGKILL and wait.
    void Kill();
    /// Starts again on the same data directory and arguments (a new port).
    bool Restart();

  private:
    bool Start();

    std::vector<std::string> m_args;
    std::filesystem::path m_dataDir;
    bool m_ownDir = false;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_error;
};

} // namespace testing_support
