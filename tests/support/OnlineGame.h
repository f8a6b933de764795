#pragma once
// Headless games for the relay tests, each its own process with its own data
// directory, and a content folder whose online level is short, so a match takes
// seconds of real time, not minutes.
#include "tests/support/RelayProcess.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace relaytest
{

namespace fs = std::filesystem;

/// A content folder that links to the shipped data but for the online level.
class QuickOnlineContent
{
  public:
    explicit QuickOnlineContent(int roundSeconds = 15, int houseHealth = 12)
    {
        const fs::path data = LEXICLAW_SOURCE_DATA_DIR;
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().filename() != "levels")
                fs::create_directory_symlink(entry.path(), m_dir.path() / entry.path().filename());
        fs::create_directory(m_dir.path() / "levels");
        for (const auto& entry : fs::directory_iterator(data / "levels"))
            if (entry.path().filename() != "multiplayer")
                fs::create_directory_symlink(entry.path(), m_dir.path() / "levels" / entry.path().filename());
        fs::copy(data / "levels" / "multiplayer", m_dir.path() / "levels" / "multiplayer",
                 fs::copy_options::recursive);
        const fs::path level = m_dir.path() / "levels" / "multiplayer" / "mp_standard.json";
        std::ifstream in(level);
        nlohmann::json j = nlohmann::json::parse(in);
        in.close();
        j["PlayerMaxHealth"] = houseHealth;
        j["GameTimer"] = roundSeconds;
        std::ofstream(level) << j.dump(2);
    }
    std::string path() const { return m_dir.path().string(); }

  private:
    testing_support::TempDir m_dir;
};

class Game
{
  public:
    Game(const std::string& name, std::vector<std::string> args)
    {
        std::vector<std::string> argv = {LEXICLAW_GAME_BIN, "--headless", "--data-dir",
                                         m_data.path().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        process = std::make_unique<ChildProcess>(argv, name);
    }
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        std::istringstream in(process->Output());
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    // The friend-room code a host prints once its room is made; empty if none came
    // within `seconds`.
    std::string FriendCode(double seconds = 30) const
    {
        if (!process->WaitForOutput("code: ", seconds)) return {};
        std::smatch code;
        const std::string out = process->Output();
        return std::regex_search(out, code, std::regex("code: ([A-Y]{4})")) ? code[1].str() : std::string();
    }
    testing_support::TempDir m_data;
    std::unique_ptr<ChildProcess> process;
};

} // namespace relaytest
