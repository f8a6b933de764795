#pragma once
// A battlefield in an offline room: the board, both walls and health bars, two
// player objects, and helpers to spawn groups where they meet soon.
#include "engine/audio/SoundManager.h"
#include "engine/net/Network.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattlePrefabs.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace battle_test
{

using namespace lexiclaw;

class Battlefield
{
  public:
    explicit Battlefield(std::vector<std::string> lanes = {"C", "A", "T", "S", "D"}, uint64_t seed = 1234)
        : world(seed)
    {
        engine::SoundManager::Install(world.engine(), false);
        net = &engine::net::Network::Install(world.engine());
        net->SetOfflineMode(true);
        net->CreateRoom("battle");
        world.StepUntil([&] { return net->inRoom(); }, 30);
        RegisterBattlePrefabs(world.engine().prefabs());
        stage = BuildBattleStage(world.scene(), lanes);
        board = stage.board;
        for (int id = 0; id < 2; ++id)
        {
            engine::GameObject* go =
                net->Instantiate(kBattlePlayerPrefab, {}, 0.f, {engine::net::Value(int32_t(id))});
            players[id] = go->GetComponent<PlayerData>();
        }
        world.Step();
    }

    /// Spawns `word`'s groups for `player` and returns the new ones.
    std::vector<TroopMaster*> Spawn(int player, const std::string& word, int health, bool palindrome = false,
                                    float travel = 0.f, int lane = -1)
    {
        std::set<TroopMaster*> before;
        for (TroopMaster* t : board->AllTroops())
            before.insert(t);
        PlayerData::CreateMasterTroop(players[player], word, health, palindrome, travel, lane);
        std::vector<TroopMaster*> out;
        for (TroopMaster* t : board->AllTroops())
            if (!before.count(t)) out.push_back(t);
        return out;
    }

    TroopMaster* One(int player, int health, int lane, float travel, bool palindrome = false)
    {
        auto v = Spawn(player, "w", health, palindrome, travel, lane);
        EXPECT_EQ(v.size(), 1u);
        return v.empty() ? nullptr : v.front();
    }

    /// Travel fractions at which a bottom and a top group stand at the same height.
    static constexpr float kMeetTravel = 0.4375f;

    testing_support::HeadlessWorld world;
    engine::net::Network* net = nullptr;
    BattleStage stage;
    BattleBoard* board = nullptr;
    PlayerData* players[2] = {nullptr, nullptr};
};

} // namespace battle_test
