#pragma once
// Files the operator edits while the service runs: the remote settings (one JSON
// object) and the blocked-name list (one entry per line). Each is re-read when its
// modification time or size changes, looked at no more than a few times a second.
// A remote-settings file that stops being a JSON object keeps the last good one in
// service (and says so in the log), so a typo never takes the settings away.
// Thread-safe.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace backend
{

class ReloadingFile
{
  public:
    /// `validate` returns an error text for content that must not be served, or
    /// empty when it is fine. `name` names the file in log lines.
    ReloadingFile(std::filesystem::path path, std::string name,
                  std::function<std::string(const std::string&)> validate = {});

    /// The content now in service; null when the file never had good content.
    std::shared_ptr<const std::string> Current();
    /// The same, with its entity tag: a quoted digest of the content, so every node
    /// serving the same file gives the same tag and a client's If-None-Match holds
    /// whichever node it reaches next.
    std::pair<std::shared_ptr<const std::string>, std::string> CurrentTagged();
    const std::filesystem::path& path() const { return m_path; }

  private:
    void ReloadIfChanged();

    std::filesystem::path m_path;
    std::string m_name;
    std::function<std::string(const std::string&)> m_validate;
    std::mutex m_mutex;
    std::shared_ptr<const std::string> m_content;
    std::string m_etag;
    std::optional<std::filesystem::file_time_type> m_mtime;
    std::uintmax_t m_size = 0;
    bool m_missingLogged = false;
    std::chrono::steady_clock::time_point m_nextCheck{};
};

/// Writes `content` to `path` unless a file is already there (a starting point for
/// the operator). Returns false, logged, when it cannot be written.
bool WriteIfMissing(const std::filesystem::path& path, const std::string& content);

} // namespace backend
