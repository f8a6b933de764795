// The battlefield on its own, for screenshots and for watching fights in a window:
//   "battle"        groups of several sizes fighting in several lanes, a betrayed
//                   group walking home, a burning house with its damage number and a
//                   lane-clearing unit on its way
#include "app/AppScenes.h"
#include "app/scenes/FrameScript.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleDemo.h"
#include "game/battle/PlayerData.h"
#include "game/battle/TroopMaster.h"

#include <functional>
#include <utility>
#include <vector>

namespace
{

using namespace lexiclaw;

using BattleScript = app::FrameScript;

void BuildBattle(engine::Scene& scene)
{
    BattleDemo demo = BuildBattleDemo(scene, {"C", "L", "A", "W", "S", "E", "X"});
    BattleBoard* board = demo.stage.board;
    board->settings.troopSpeed = 0.35f; // slow, so the still shows the moment of the fights
    auto* script = scene.CreateObject("BattleScript")->AddComponent<BattleScript>();
    // The opponent wears the ninja troop, so a betrayed group shows whose it was.
    demo.players[1]->troopOverride = "NINJACAT";

    // Lane C: a full crowd marching up. Lane L: 9 against 12, meeting soon.
    demo.Spawn(0, 15, 0, 0.28f);
    demo.Spawn(0, 9, 1, 0.40f);
    demo.Spawn(1, 12, 1, 0.43f);
    // Lane A: a small group behind a middle one; lane W: the opponent's 6 coming down.
    demo.Spawn(0, 2, 2, 0.12f);
    demo.Spawn(0, 7, 2, 0.33f);
    demo.Spawn(1, 6, 3, 0.30f);
    // Lane S: a palindrome meets the opponent's 11 and turns it (betrayed) back home.
    demo.Spawn(0, 4, 4, 0.41f, true);
    demo.Spawn(1, 11, 4, 0.45f);
    // Lane X: the opponent's 15 far up the board.
    demo.Spawn(1, 15, 6, 0.18f);

    PlayerData* me = demo.players[0];
    PlayerData* them = demo.players[1];
    // The opponent's house has been hit hard: it burns, and the last hit's number floats.
    script->steps.emplace_back(2, [them] { them->RPC_Hit(4.f); });
    script->steps.emplace_back(40, [them] { them->RPC_Hit(3.f); });
    script->steps.emplace_back(20, [me] { me->CastKillAllInLane(5); });
}

} // namespace

LEXICLAW_APP_SCENE("battle",
                   "troop groups fighting in several lanes, a betrayed group, a burning house, a lane clear",
                   BuildBattle);
