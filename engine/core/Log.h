#pragma once
// One logger for the whole program, to stderr and to a file in the data directory.
// Match-flow lines read "[Class.Operation] text".
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine
{

namespace Log
{
/// The shared logger; created on first use (stderr only until AttachFile).
spdlog::logger& Get();
/// Adds the file "lexiclaw.log" in `dir` (the one attached before is dropped). The
/// previous run's file is kept as "lexiclaw.log.1"; every line is flushed at once.
void AttachFile(const std::filesystem::path& dir);
void SetLevel(spdlog::level::level_enum level);

template <typename... Args> void Info(spdlog::format_string_t<Args...> fmt, Args&&... args)
{
    Get().info(fmt, std::forward<Args>(args)...);
}
template <typename... Args> void Warn(spdlog::format_string_t<Args...> fmt, Args&&... args)
{
    Get().warn(fmt, std::forward<Args>(args)...);
}
template <typename... Args> void Error(spdlog::format_string_t<Args...> fmt, Args&&... args)
{
    Get().error(fmt, std::forward<Args>(args)...);
}
template <typename... Args> void Debug(spdlog::format_string_t<Args...> fmt, Args&&... args)
{
    Get().debug(fmt, std::forward<Args>(args)...);
}
} // namespace Log

/// Records every line logged while it exists (for tests and the developer console).
class LogCapture
{
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear();

    struct Sink;

  private:
    std::shared_ptr<Sink> m_sink;
};

} // namespace engine
