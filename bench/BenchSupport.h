#pragma once
// Setup shared by the benchmark programs: an engine with no window, no log file, one
// job thread and a fixed seed, on a throwaway data directory.
#include "engine/core/Engine.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace bench_support
{

/// A data directory under the system temp directory, removed when it goes. Named
/// per process unless asked otherwise, so runs side by side keep apart.
struct TempDataDir
{
    explicit TempDataDir(const std::string& name, bool perProcess = true)
        : path(std::filesystem::temp_directory_path() /
               (perProcess ? name + "-" + std::to_string(::getpid()) : name))
    {
    }
    ~TempDataDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    std::filesystem::path path;
};

/// An engine on the given data directory (the engine makes the directory).
inline std::unique_ptr<engine::Engine> MakeBenchEngine(const TempDataDir& dir, uint64_t seed = 0)
{
    engine::EngineConfig cfg;
    cfg.dataDir = dir.path;
    cfg.seed = seed;
    cfg.randomSeed = false;
    cfg.logToFile = false;
    cfg.jobThreads = 1;
    return std::make_unique<engine::Engine>(cfg);
}

} // namespace bench_support
