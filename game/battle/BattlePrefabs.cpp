/*
 * Registers the object factories for troop groups and players, and assembles the fixed parts of a
 * battlefield. The board comes first because walls, bars and fires are all placed from its two
 * spawn points. The returned stage holds plain pointers to components on objects created in the
 * scene.
 */
#include "game/battle/BattlePrefabs.h"

#include "engine/core/GameObject.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Scene.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BoardView.h"
#include "game/battle/PlayerData.h"
#include "game/battle/PlayerWall.h"
#include "game/battle/ProgBarHealth.h"
#include "game/battle/TroopMaster.h"

namespace lexiclaw
{

void RegisterBattlePrefabs(engine::Prefabs& prefabs)
{
    // Registering only when absent lets a factory installed earlier under the same name stay in
    // force.
    if (!prefabs.Has(TroopMaster::kPrefabName))
        prefabs.Register(TroopMaster::kPrefabName, BuildTroopMasterObject);
    if (!prefabs.Has(kBattlePlayerPrefab)) prefabs.Register(kBattlePlayerPrefab, BuildPlayerObject);
}

BattleStage BuildBattleStage(engine::Scene& scene, const std::vector<std::string>& laneLetters)
{
    BattleStage stage;
    engine::GameObject* boardObj = scene.CreateObject("BattleBoard");
    stage.board = boardObj->AddComponent<BattleBoard>();
    stage.board->settings.laneLetters = laneLetters;
    boardObj->AddComponent<BoardView>();

    // Each wall stands 140 units from its house's spawn point toward the middle, hence the
    // opposite signs.
    const float wallOffset = 140.f;
    BuildWall(scene, stage.board->localPlayer_SpawnTransform.y + wallOffset, true);
    BuildWall(scene, stage.board->enemyPlayer_SpawnTransform.y - wallOffset, false);

    for (int i = 0; i < 2; ++i)
    {
        // Bar 0 shows the bottom house (player 0 on the master), bar 1 the top house.
        engine::GameObject* go = scene.CreateObject(i == 0 ? "HealthBarBottom" : "HealthBarTop");
        const engine::Vec2 house =
            i == 0 ? stage.board->localPlayer_SpawnTransform : stage.board->enemyPlayer_SpawnTransform;
        go->transform().SetPosition({-60.f, i == 0 ? -915.f : 915.f});
        auto* bar = go->AddComponent<ProgBarHealth>();
        bar->playerNumber = i;
        // The fire sits 90 units behind the spawn point, on the side away from the middle.
        bar->player_Housefire.position = house + engine::Vec2{0.f, i == 0 ? -90.f : 90.f};
        stage.bars[i] = bar;
    }
    return stage;
}

} // namespace lexiclaw
