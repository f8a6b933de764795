/*
 * Runs the backend as a forked child and learns its port from a pipe on the child's standard
 * output. Start blocks until that first line arrives or the wait fails. Stop and Kill both reap
 * the child and reset the pid to -1, the mark for no process, so Restart works after either.
 */
#include "tests/support/BackendProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support
{

namespace
{
#ifdef LEXICLAW_BACKEND_BIN
const char* kBinary = LEXICLAW_BACKEND_BIN;
#else
const char* kBinary = "lexiclaw-backend";
#endif
} // namespace

BackendProcess::BackendProcess(std::vector<std::string> extraArgs, std::filesystem::path dataDir)
    : m_args(std::move(extraArgs)), m_dataDir(std::move(dataDir))
{
    if (m_dataDir.empty())
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lexiclaw-backend-XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
        {
            m_dataDir = tmpl;
            // Only a directory made here is removed by the destructor; one passed in by the caller
            // stays.
            m_ownDir = true;
        }
    }
    Start();
}

BackendProcess::~BackendProcess()
{
    // The process must be gone before its directory is removed, or it could still write there.
    if (m_pid > 0) Kill();
    if (m_ownDir)
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dataDir, ec);
    }
}

std::string BackendProcess::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

bool BackendProcess::Start()
{
    m_port = 0;
    int out[2];
    if (::pipe(out) != 0)
    {
        m_error = "pipe failed";
        return false;
    }
    std::vector<std::string> args = {kBinary,      "--port",          "0", "--bind", "127.0.0.1",
                                     "--data-dir", m_dataDir.string()};
    args.insert(args.end(), m_args.begin(), m_args.end());
    m_pid = ::fork();
    if (m_pid == 0)
    {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The first line of its output is the port; give it a few seconds (sanitizer builds start slowly).
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[64];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        // End of file means the child exited early, for instance with 127 after a failed exec. It
        // is seen at once only because the parent has closed its own write end.
        if (n <= 0) break;
        line.append(buf, size_t(n));
    }
    ::close(out[0]);
    // "41873\n" gives 41873; an empty or non-numeric line gives 0 and counts as a failed start.
    m_port = std::atoi(line.c_str());
    if (m_port <= 0)
    {
        m_error = "lexiclaw-backend did not report a port (" + line + ")";
        Kill();
        return false;
    }
    return true;
}

int BackendProcess::Stop()
{
    if (m_pid <= 0) return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    // A child ended by a signal has no exit status, so it gives -1, as when nothing was running.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BackendProcess::Kill()
{
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

bool BackendProcess::Restart()
{
    if (m_pid > 0) Stop();
    return Start();
}

} // namespace testing_support
