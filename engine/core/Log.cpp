/*
 * Builds one spdlog logger on first use and changes its list of sinks while the program runs.
 * Attaching a file swaps the file sink held in two globals, and a LogCapture adds its own
 * in-memory sink for as long as it lives. A message passes the logger's level first, so a line
 * below that level reaches neither the file nor a capture.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <cstdlib>

namespace engine
{

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex>
{
    std::vector<std::string> lines;
    std::vector<std::string> Snapshot()
    {
        // The base class holds this same mutex while it calls sink_it_, so a copy taken here never
        // sees a half-added line.
        std::lock_guard<std::mutex> lock(mutex_);
        return lines;
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines.clear();
    }

  protected:
    // Called with mutex_ already held; locking it again here would deadlock. The payload is the
    // bare message, without the time and level that the patterns add.
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

namespace
{
std::shared_ptr<spdlog::logger>& Logger()
{
    static std::shared_ptr<spdlog::logger> logger = []
    {
        auto err = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        auto l = std::make_shared<spdlog::logger>("lexiclaw", err);
        l->set_pattern("%H:%M:%S.%e %^%L%$ %v");
        const char* quiet = std::getenv("LEXICLAW_LOG_QUIET");
        // Read once, when the logger is created. Any non-empty value counts, so "0" also silences
        // info lines.
        l->set_level(quiet && *quiet ? spdlog::level::warn : spdlog::level::info);
        return l;
    }();
    return logger;
}
// Null while no file is attached; g_filePath names the file this sink writes to.
std::shared_ptr<spdlog::sinks::sink> g_fileSink;
std::filesystem::path g_filePath;
} // namespace

namespace Log
{
spdlog::logger& Get()
{
    return *Logger();
}

void AttachFile(const std::filesystem::path& dir)
{
    auto& sinks = Logger()->sinks();
    const std::filesystem::path file = dir / "lexiclaw.log";
    // Attaching the same file again in one run keeps writing to it; a new run keeps
    // the previous run's log as "lexiclaw.log.1", so a crash can still be read.
    const bool sameFile = g_fileSink && g_filePath == file;
    // The old sink leaves the logger and is released before the rename below, so its file is
    // closed before it is moved or opened again.
    if (g_fileSink) std::erase(sinks, g_fileSink);
    g_fileSink.reset();
    std::string rotateError;
    if (!sameFile)
    {
        std::error_code ec;
        if (std::filesystem::exists(file, ec))
        {
            // On POSIX systems the rename replaces an earlier ".1", so just one previous log is
            // kept.
            std::filesystem::rename(file, file.string() + ".1", ec);
            if (ec) rotateError = ec.message();
        }
    }
    try
    {
        // The last argument is truncate. It is false for the same file, and also when the rename
        // failed, so that the old lines are added to rather than erased.
        g_fileSink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(),
                                                                         !sameFile && rotateError.empty());
        g_fileSink->set_pattern("%Y-%m-%d %H:%M:%S.%e %L %v");
        sinks.push_back(g_fileSink);
        g_filePath = file;
        // Every line reaches the disk at once: the log is most wanted after a crash,
        // and the game logs little enough for this to cost nothing.
        Logger()->flush_on(spdlog::level::trace);
    }
    catch (const spdlog::spdlog_ex& e)
    {
        g_filePath.clear();
        Logger()->warn("[Log.AttachFile] cannot write the log file in {}: {}", dir.string(), e.what());
    }
    // Reported only now, so that the warning also lands in the newly attached file.
    if (!rotateError.empty())
        Logger()->warn("[Log.AttachFile] cannot keep the previous log as {}.1: {}", file.string(),
                       rotateError);
}

void SetLevel(spdlog::level::level_enum level)
{
    Logger()->set_level(level);
}
} // namespace Log

LogCapture::LogCapture() : m_sink(std::make_shared<Sink>())
{
    Logger()->sinks().push_back(m_sink);
}

LogCapture::~LogCapture()
{
    std::erase(Logger()->sinks(), std::static_pointer_cast<spdlog::sinks::sink>(m_sink));
}

std::vector<std::string> LogCapture::Lines() const
{
    return m_sink->Snapshot();
}

bool LogCapture::Contains(std::string_view text) const
{
    return Count(text) > 0;
}

size_t LogCapture::Count(std::string_view text) const
{
    // Searches a copy, so the sink is not locked meanwhile. Lines are counted, not occurrences:
    // "a" in the single line "banana" gives 1, and an empty text matches every line.
    auto lines = Lines();
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

void LogCapture::Clear()
{
    m_sink->Reset();
}

} // namespace engine
