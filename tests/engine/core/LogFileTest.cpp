// The log file in the data directory: it survives a crash and the next start.
#include "tests/support/HeadlessWorld.h"

#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::string Read(const std::filesystem::path& p)
{
    return engine::ReadFile(p).value_or("");
}

} // namespace

TEST(LogFile, LinesReachTheDiskAtOnceAndTheLastRunIsKept)
{
    testing_support::TempDir game, elsewhere;
    const auto file = game.path() / "lexiclaw.log";

    engine::Log::AttachFile(game.path());
    engine::Log::Info("[LogFile.Test] first run line");
    // No flush and no exit: a crash right now would leave this on the disk.
    EXPECT_NE(Read(file).find("first run line"), std::string::npos);

    // Attaching the same file again in one run goes on writing to it.
    engine::Log::AttachFile(game.path());
    engine::Log::Warn("[LogFile.Test] still the first run");
    EXPECT_NE(Read(file).find("first run line"), std::string::npos);
    EXPECT_NE(Read(file).find("still the first run"), std::string::npos);

    // A new run (another file meanwhile stands for the process ending) keeps the old log.
    engine::Log::AttachFile(elsewhere.path());
    engine::Log::AttachFile(game.path());
    engine::Log::Info("[LogFile.Test] second run line");
    const std::string previous = Read(game.path() / "lexiclaw.log.1");
    EXPECT_NE(previous.find("first run line"), std::string::npos);
    EXPECT_NE(previous.find("still the first run"), std::string::npos);
    const std::string current = Read(file);
    EXPECT_NE(current.find("second run line"), std::string::npos);
    EXPECT_EQ(current.find("first run line"), std::string::npos);

    // A third run replaces the older copy with the second run's log.
    engine::Log::AttachFile(elsewhere.path());
    engine::Log::AttachFile(game.path());
    EXPECT_NE(Read(game.path() / "lexiclaw.log.1").find("second run line"), std::string::npos);
    engine::Log::AttachFile(elsewhere.path());
}
