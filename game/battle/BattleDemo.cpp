/*
 * Builds a small battle scene with two players and fills it with troop groups on request.
 * BuildBattleDemo must run first, because the spawn methods use the stage and players it stores in
 * the returned BattleDemo.
 */
#include "game/battle/BattleDemo.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Scene.h"
#include "engine/net/NetworkView.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/TroopMaster.h"

#include <algorithm>

namespace lexiclaw
{

TroopMaster* BattleDemo::Spawn(int player, int health, int lane, float travel, bool palindrome)
{
    // `player` indexes the array unchecked, so it must be 0 or 1.
    PlayerData* p = players[player];
    if (!p) return nullptr;
    const auto before = stage.board->AllTroops();
    PlayerData::CreateMasterTroop(p, palindrome ? "tat" : "cat", health, palindrome, travel, lane);
    // The new group is found by comparing the board's list before and after the call; null means
    // none appeared.
    for (TroopMaster* t : stage.board->AllTroops())
        if (std::find(before.begin(), before.end(), t) == before.end()) return t;
    return nullptr;
}

void BattleDemo::SpawnMeetingGroups(int count, int health)
{
    const int lanes = std::max(1, stage.board->boardLaneCount());
    for (int i = 0; i < count; ++i)
    {
        const int pair = i / 2;
        // Groups 2k and 2k + 1 share a lane, one per player. With 3 lanes, group 7 is in pair 3,
        // so it goes to lane 0 with travel 0.42 - 0.05 = 0.37.
        const int lane = pair % lanes;
        // Pairs in one lane queue up behind each other, so meetings keep coming.
        const float travel = 0.42f - 0.05f * float(pair / lanes);
        Spawn(i % 2, health, lane, travel);
    }
}

BattleDemo BuildBattleDemo(engine::Scene& scene, const std::vector<std::string>& lanes)
{
    BattleDemo demo;
    if (engine::Engine* e = engine::Engine::Current()) RegisterBattlePrefabs(e->prefabs());
    demo.stage = BuildBattleStage(scene, lanes);
    for (int id = 0; id < 2; ++id)
    {
        engine::GameObject* go = scene.CreateObject(id == 0 ? "Player0" : "Player1");
        // The view is added before PlayerData, and only if the object lacks one.
        if (!go->GetComponent<engine::net::NetworkView>()) go->AddComponent<engine::net::NetworkView>();
        demo.players[id] = go->AddComponent<PlayerData>(id);
    }
    return demo;
}

} // namespace lexiclaw
