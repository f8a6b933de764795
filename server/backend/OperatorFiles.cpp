/*
 * Serves a file's content from memory and swaps in a new copy when the file on disk changes.
 * Callers of Current trigger the check themselves, so there is no watcher thread, and one mutex
 * guards the content, its tag and the file stamp together. New content replaces the old only after
 * it has been read and has passed the validator.
 */
#include "server/backend/OperatorFiles.h"

#include "server/backend/Crypto.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <sstream>

namespace backend
{

namespace
{
constexpr auto kCheckEvery = std::chrono::milliseconds(250);

// A strong tag from the content alone, the same on every node.
std::string EntityTag(const std::string& content)
{
    std::string tag = "\"";
    tag.append(Sha256Hex(content), 0, 32).append("\"");
    return tag;
}
} // namespace

ReloadingFile::ReloadingFile(std::filesystem::path path, std::string name,
                             std::function<std::string(const std::string&)> validate)
    : m_path(std::move(path)), m_name(std::move(name)), m_validate(std::move(validate))
{
}

std::shared_ptr<const std::string> ReloadingFile::Current()
{
    std::lock_guard lock(m_mutex);
    auto now = std::chrono::steady_clock::now();
    if (now >= m_nextCheck)
    {
        // Set before the check, so a file that fails to load also waits for the next interval.
        m_nextCheck = now + kCheckEvery;
        ReloadIfChanged();
    }
    return m_content;
}

std::pair<std::shared_ptr<const std::string>, std::string> ReloadingFile::CurrentTagged()
{
    // Current locks the mutex itself, so it must finish before the lock below. Another thread may
    // reload in between; the tag is then computed from the copy held here, so the pair still
    // matches.
    auto content = Current();
    std::lock_guard lock(m_mutex);
    return {content, m_content == content ? m_etag : EntityTag(content ? *content : std::string())};
}

void ReloadingFile::ReloadIfChanged()
{
    std::error_code ec;
    auto mtime = std::filesystem::last_write_time(m_path, ec);
    if (ec)
    {
        if (!m_missingLogged)
            spdlog::warn("[ReloadingFile] {} {} cannot be read ({}); {}", m_name, m_path.string(),
                         ec.message(), m_content ? "keeping the last good copy" : "nothing to serve");
        m_missingLogged = true;
        return;
    }
    auto size = std::filesystem::file_size(m_path, ec);
    if (m_mtime && *m_mtime == mtime && m_size == size) return;
    std::ifstream in(m_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in)
    {
        spdlog::warn("[ReloadingFile] {} {} could not be read", m_name, m_path.string());
        // The stamp is left as it was, so the next check tries again.
        return;
    }
    // Recorded before validation, so rejected content is logged once and not read again until the
    // file changes.
    m_mtime = mtime;
    m_size = size;
    m_missingLogged = false;
    std::string content = text.str();
    if (m_validate)
        if (std::string why = m_validate(content); !why.empty())
        {
            spdlog::warn("[ReloadingFile] {} {} ignored: {}; {}", m_name, m_path.string(), why,
                         m_content ? "keeping the last good copy" : "nothing to serve");
            return;
        }
    bool first = !m_content;
    m_etag = EntityTag(content);
    // A new string each time: readers still holding the old pointer keep their copy unchanged.
    m_content = std::make_shared<const std::string>(std::move(content));
    spdlog::info("[ReloadingFile] {} {} {}", m_name, m_path.string(), first ? "loaded" : "reloaded");
}

bool WriteIfMissing(const std::filesystem::path& path, const std::string& content)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return true;
    std::ofstream out(path, std::ios::binary);
    out << content;
    // Closing flushes, so a late write failure shows in the test below.
    out.close();
    if (!out)
    {
        spdlog::error("[WriteIfMissing] could not write {}", path.string());
        return false;
    }
    return true;
}

} // namespace backend
