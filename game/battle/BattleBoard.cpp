#include "game/battle/BattleBoard.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/net/Network.h"
#include "engine/net/NetworkView.h"
#include "game/battle/BattleRules.h"
#include "game/battle/BattlefieldLane.h"
#include "game/battle/DamageNumber.h"
#include "game/battle/MatchKeys.h"
#include "game/battle/PlayerData.h"
#include "game/battle/ProgBarHealth.h"
#include "game/battle/TroopMaster.h"
#include "game/word/GameController.h"
#include "game/word/LevelDataController.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/StringTools.h"

#include <algorithm>
#include <cctype>

namespace lexiclaw
{

void BattleBoard::RefreshLookups() const
{
    const uint64_t frame = engine::Time::frameCount();
    // The stored frame starts at the largest uint64 value, so the first call does look up. A
    // controller created later in the same frame is picked up on the next one.
    if (frame == m_lookupFrame) return;
    m_lookupFrame = frame;
    m_controller = GameController::Instance();
    m_levelController = LevelDataController::Instance();
}

GameController* BattleBoard::Controller() const
{
    if (detached) return GameController::Instance();
    RefreshLookups();
    return m_controller.Get();
}

LevelDataController* BattleBoard::LevelController() const
{
    if (detached) return LevelDataController::Instance();
    RefreshLookups();
    return m_levelController.Get();
}

BattleBoard& Board()
{
    if (BattleBoard* b = BattleBoard::Instance()) return *b;
    // A plain static, not a component added to a scene object, so methods must test `detached`
    // before using gameObject(). It lasts for the whole process, and values written to it remain
    // for later callers.
    static BattleBoard quiet;
    quiet.detached = true;
    return quiet;
}

void BattleBoard::Update()
{
    // Kill-X-troops levels decide the round through the troop count: the
    // computer's health bar has nothing to say there.
    if (IsSinglePlayer() && ModeKillXTroops() > 0)
        if (PlayerData* p1 = GetPlayer(1))
            if (auto* bar = p1->healthBar.Get()) bar->gameObject().SetActive(false);
}

// --- Lane geometry -------------------------------------------------------------

engine::Vec2 BattleBoard::GetTroopStartPos(bool bGoingAway) const
{
    // With the default values, groups going away start at y -700 and the others at y 700.
    return (bGoingAway ? localPlayer_SpawnTransform : enemyPlayer_SpawnTransform) + spawnOffset;
}

engine::Vec2 BattleBoard::GetTroopEndPos(bool bGoingAway) const
{
    // The path ends beyond the opposite spawn point: with the defaults, 700 + 200 = 900 going away
    // and -700 - 200 = -900 coming back.
    return bGoingAway ? enemyPlayer_SpawnTransform + endPosOffset : localPlayer_SpawnTransform - endPosOffset;
}

int BattleBoard::boardLaneCount() const
{
    // Single lane wins over the number of letters dealt, and LaneLetters cuts its list to match.
    if (IsSingleLane()) return 1;
    if (const GameController* gc = Controller()) return gc->boardLaneCount();
    return int(settings.laneLetters.size());
}

std::vector<std::string> BattleBoard::LaneLetters() const
{
    std::vector<std::string> out;
    if (const GameController* gc = Controller())
        for (const AlphabetScore& u : gc->uniques)
            out.push_back(StringTools::ToUpper(u.letter));
    else
        for (const std::string& l : settings.laneLetters)
            out.push_back(StringTools::ToUpper(l));
    // Keeps the first letter and drops the rest; "A" is used only when the list was empty.
    if (IsSingleLane()) out.resize(1, "A");
    return out;
}

std::string BattleBoard::LaneLetter(int lane) const
{
    const std::vector<std::string> letters = LaneLetters();
    if (letters.empty()) return {};
    // Clamped against the letters themselves, not boardLaneCount, so the index fits this list. The
    // empty list has already returned above.
    return letters[size_t(battle::ClampLane(lane, int(letters.size())))];
}

float BattleBoard::LaneX(int lane) const
{
    // At least 1, so the division below never meets zero.
    const int count = std::max(1, boardLaneCount());
    lane = battle::ClampLane(lane, count);
    if (size_t(lane) < laneImages.size())
        if (BattlefieldLane* img = laneImages[size_t(lane)].Get()) return img->transform().position().x;
    if (count == 1) return 0.f;
    const float step = laneSpan / float(count);
    // Each lane sits in the middle of its share. With laneSpan 840 and 3 lanes the step is 280, so
    // lane 0 is at -420 + 140 = -280, lane 1 at 0 and lane 2 at 280.
    return -laneSpan * 0.5f + step * (float(lane) + 0.5f);
}

void BattleBoard::RefreshLaneImages()
{
    const std::vector<std::string> letters = LaneLetters();
    const int count = boardLaneCount();
    for (size_t i = 0; i < laneImages.size(); ++i)
        if (BattlefieldLane* img = laneImages[i].Get())
        {
            const bool shown = int(i) < count;
            img->gameObject().SetActive(shown);
            // Count and letters are fetched separately, so an image without a matching letter gets
            // an empty one instead of reading past the end.
            if (shown) img->SetLetter(i < letters.size() ? letters[i] : std::string());
        }
}

void BattleBoard::MoveTroopsToValidLanes()
{
    const int count = boardLaneCount();
    // Groups already inside the range get their own lane again; those beyond it move to the
    // nearest valid lane.
    for (TroopMaster* t : AllTroops())
        t->SetNewLane(battle::ClampLane(t->myLane, count));
}

// --- Match state -----------------------------------------------------------------

bool BattleBoard::IsSinglePlayer() const
{
    if (const GameController* gc = Controller()) return gc->isPlayingSinglePlayer;
    return settings.singlePlayer;
}

bool BattleBoard::IsArcade() const
{
    if (const GameController* gc = Controller()) return gc->isPlayingArcadeMode;
    return settings.arcade;
}

bool BattleBoard::IsSingleLane() const
{
    if (const GameController* gc = Controller()) return gc->m_useSingleLane;
    return settings.singleLane;
}

bool BattleBoard::SuddenDeath() const
{
    if (const GameController* gc = Controller()) return gc->m_suddenDeath;
    return settings.suddenDeath;
}

int BattleBoard::ModeKillXTroops() const
{
    if (const GameController* gc = Controller()) return gc->m_modeKillXTroops;
    return settings.modeKillXTroops;
}

int BattleBoard::PlayerMaxHealth() const
{
    if (const GameController* gc = Controller()) return gc->playerMaxHealth;
    return settings.playerMaxHealth;
}

float BattleBoard::RoomTroopSpeed() const
{
    if (GameController* gc = Controller()) return gc->room().GetFloat(RoomKeys::TroopSpeed, 1.f);
    return settings.troopSpeed;
}

std::string BattleBoard::LevelId() const
{
    if (const GameController* gc = Controller())
    {
        auto level = gc->CurrentLevel();
        if (level && level->levelData) return level->levelData->id();
        // A loaded controller without a current level gives an empty id; `settings.levelId` is not
        // consulted then.
        return {};
    }
    return settings.levelId;
}

bool BattleBoard::GameInProgress() const
{
    if (const GameController* gc = Controller()) return gc->bGameInProgress;
    return settings.gameInProgress;
}

bool BattleBoard::IsGameActive() const
{
    // Unlike the queries above, this one asks a hook before `settings`, not the controller.
    if (hooks.isGameActive) return hooks.isGameActive();
    return settings.gameActive;
}

float BattleBoard::MatchTime() const
{
    // The curves run on the match's own clock, which starts with the first accepted
    // word; the engine clock has been running since the app started.
    if (const GameController* gc = Controller()) return std::max(0.f, gc->currentMatchTime);
    // Negative times count as 0, so the curves are never evaluated before the start of the match.
    return std::max(0.f, settings.matchTime);
}

const MatchProgressionCurves& BattleBoard::Curves() const
{
    // Returns a reference into the catalogue or this board, so use it at once and don't keep it
    // across a scene change.
    if (const LevelDataController* ldc = LevelController()) return ldc->matchProgressSettings;
    return arcadeCurves;
}

float BattleBoard::ArcadeTroopSpeed() const
{
    return Curves().TroopSpeed.EvalCurve(MatchTime());
}

float BattleBoard::ArcadeDamageMultiplier() const
{
    return Curves().PlayerTakeDamageMultipler.EvalCurve(MatchTime());
}

float BattleBoard::ArcadeEnemyTroopMultiplier() const
{
    return Curves().EnemyTroopDamageMultipler.EvalCurve(MatchTime());
}

float BattleBoard::FishFluTroopSpeed() const
{
    if (const LevelDataController* ldc = LevelController())
        return ldc->fishfluTroopSpeed.EvalCurve(MatchTime());
    return fishfluTroopSpeed.EvalCurve(MatchTime());
}

// --- Network side ------------------------------------------------------------------

bool BattleBoard::IsOffline() const
{
    const engine::net::Network* net = engine::net::Network::Current();
    return !net || !net->inRoom() || net->offlineMode();
}

int BattleBoard::GetMyPlayerNumber() const
{
    const engine::net::Network* net = engine::net::Network::Current();
    // Offline play and being outside a room both put the local player in seat 0. In a room, seat 0
    // stays 0 and any other seat becomes 1, which keeps GetEnemyNumber within 0 and 1.
    if (!net || !net->inRoom() || net->offlineMode()) return 0;
    return net->localSeat() == 0 ? 0 : 1;
}

bool BattleBoard::IsMasterClient() const
{
    const engine::net::Network* net = engine::net::Network::Current();
    // Without a network or a room this device decides for itself, so it counts as master.
    return !net || !net->inRoom() || net->isMasterClient();
}

double BattleBoard::ServerTime() const
{
    if (const engine::net::Network* net = engine::net::Network::Current()) return net->time();
    // Without a network this is a local clock, not comparable with another device's.
    return engine::Time::unscaledTimeAsDouble();
}

// --- Players -------------------------------------------------------------------------

PlayerData* BattleBoard::GetPlayer(int index) const
{
    // Guards the two-element array below.
    if (index < 0 || index > 1) return nullptr;
    if (PlayerData* p = m_players[index].Get()) return p;
    // A player object made before this board (or on another path) is still found.
    if (detached) return nullptr;
    // The player found here is not stored, so the search repeats on each call until RegisterPlayer
    // fills the slot.
    for (PlayerData* p : gameObject().scene().FindObjectsOfType<PlayerData>())
        if (p->playerID == index) return p;
    return nullptr;
}

void BattleBoard::RegisterPlayer(PlayerData& player)
{
    if (player.playerID < 0 || player.playerID > 1)
    {
        engine::Log::Warn("[BattleBoard.RegisterPlayer] player number {} is not 0 or 1", player.playerID);
        return;
    }
    // A later player with the same number replaces the earlier one.
    m_players[player.playerID] = &player;
}

std::vector<TroopMaster*> BattleBoard::AllTroops() const
{
    if (detached)
    {
        engine::Engine* e = engine::Engine::Current();
        return e ? e->scenes().FindObjectsOfType<TroopMaster>(true) : std::vector<TroopMaster*>{};
    }
    return gameObject().scene().FindObjectsOfType<TroopMaster>(true);
}

// --- Kill-X-troops and arcade ------------------------------------------------------------

void BattleBoard::CountKilledTroops(int damage)
{
    GameController* gc = Controller();
    // A reference, so the subtraction lands in the controller's counter when there is one and in
    // the board's own otherwise.
    int& left = gc ? gc->nTroopsLeftToKill : nTroopsLeftToKill;
    left -= damage;
    // The counter itself may go below zero, but the hook does not see that: with 3 left and 5
    // damage it becomes -2, the hook gets 0, and player 1 then takes the 999 that ends the round.
    if (hooks.troopsLeftChanged) hooks.troopsLeftChanged(std::max(0, left));
    if (left <= 0)
        if (PlayerData* p1 = GetPlayer(1)) p1->InflictDamage(p1, 999);
}

void BattleBoard::AddArcadeScore(int score)
{
    arcadeScore += score;
    if (hooks.arcadeScoreChanged) hooks.arcadeScoreChanged(arcadeScore);
}

// --- Feedback ------------------------------------------------------------------------------

void BattleBoard::CreateDamageNumber(int damage, engine::Vec2 position, bool bIsEnemy)
{
    // 900 is still shown; from 901 up even the hook stays silent.
    if (damage > 900) return;
    // Called before the engine check, so listeners hear of the hit even where no object can be
    // created.
    if (hooks.damageNumberCreated) hooks.damageNumberCreated(damage, position, bIsEnemy);
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    engine::GameObject* go = e->scenes().ActiveScene().CreateObject("DamageNumber");
    go->transform().SetPosition(position);
    go->AddComponent<DamageNumber>(damage, bIsEnemy);
}

void BattleBoard::PlaySound(const std::string& cue, float volume, float pitch) const
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    engine::SoundManager::Of(*e).Play(cue, volume, pitch);
}

void BattleBoard::PlaySoundForEnemy(const std::string& cue) const
{
    // Does nothing while the opponent has no player object. PlaySoundIDForEnemy works the same way
    // but sends its cue under a different RPC.
    if (PlayerData* enemy = GetPlayer(GetEnemyNumber())) enemy->SendSound(MatchKeys::RPC_PlaySound, cue);
}

void BattleBoard::PlaySoundIDForEnemy(const std::string& cueId) const
{
    if (PlayerData* enemy = GetPlayer(GetEnemyNumber())) enemy->SendSound(MatchKeys::RPC_PlaySoundID, cueId);
}

} // namespace lexiclaw
