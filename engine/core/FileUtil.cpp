/*
 * Reads a file whole into a string, and replaces one through a temporary sibling: write
 * everything, flush, then rename. After the open, each failing step deletes the temporary and
 * reports through the shared fail lambda.
 */
#include "engine/core/FileUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace engine
{

std::optional<std::string> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // For an empty file this sets failbit on ss, not on in, so the result is an empty string and
    // not nullopt.
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view content, std::string* error)
{
    auto fail = [&](const char* what)
    {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path tmp = path.string() + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create temporary file");
    size_t done = 0;
    // write may take only part of the data: if 4 of 10 bytes go out, the next round sends 6 from
    // offset 4.
    while (done < content.size())
    {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("cannot write temporary file");
        }
        done += size_t(n);
    }
    // Flush before the rename, or a crash could leave the final name on incomplete data.
    if (::fsync(fd) != 0)
    {
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail("cannot flush temporary file");
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0)
    {
        ::unlink(tmp.c_str());
        return fail("cannot replace file");
    }
    return true;
}

} // namespace engine
