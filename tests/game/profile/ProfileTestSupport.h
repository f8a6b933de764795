#pragma once
// Small fixtures shared by the profile tests: a world with the persistent profile
// objects, a plain test section, and file helpers.
#include "engine/core/FileUtil.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"
#include "tests/support/HeadlessWorld.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace profile_test
{

using namespace lexiclaw;
namespace fs = std::filesystem;

/// A section holding whatever JSON the test gives it.
class TestSection : public SaveSection
{
  public:
    explicit TestSection(std::string id, SaveJson content = SaveJson::object())
        : m_id(std::move(id)), content(std::move(content))
    {
    }
    std::string SaveId() const override { return m_id; }
    SaveJson Save() override { return content; }
    bool LoadSave() override
    {
        ++loads;
        auto node = SaveStore::Instance()->LoadSection(*this);
        if (!node) return false;
        content = *node;
        return true;
    }

    std::string m_id;
    SaveJson content;
    int loads = 0;
};

/// One run of the game over a data directory: the save store, the data catalogues
/// and the profile, as the first scene creates them.
struct GameRun
{
    explicit GameRun(const fs::path& dir, bool withProfile = true) : world(1234, dir)
    {
        store = world.Create("SaveStore")->AddComponent<SaveStore>();
        data = world.Create("DataManager")->AddComponent<DataManager>();
        if (withProfile) profile = world.Create("PlayerLocalData")->AddComponent<PlayerLocalData>();
        world.Step();
    }
    testing_support::HeadlessWorld world;
    SaveStore* store = nullptr;
    DataManager* data = nullptr;
    PlayerLocalData* profile = nullptr;
};

inline std::string Slurp(const fs::path& p)
{
    return engine::ReadFile(p).value_or("<missing>");
}

inline void Spit(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

/// The file as the store writes it.
inline std::string Stored(const std::string& body)
{
    return savefile::Compose(body, savefile::Hash(body));
}

} // namespace profile_test
