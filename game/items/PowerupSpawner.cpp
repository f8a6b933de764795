/*
 * Decides, on the room's master client, when a deer sets off with a powerup and which lane it
 * heads for. The schedule compares the match clock with one stored due time; an attempt that finds
 * room draws item, lane, height and side at random and sends them as the deer's instantiation
 * data. The lanes come from a separate chain of two coroutines that refills valid_powerup_lanes,
 * and while that list is empty attempts pass without a deer.
 */
#include "game/items/PowerupSpawner.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/net/Network.h"
#include "game/battle/BattleBoard.h"
#include "game/items/Deer.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"
#include "game/word/GameController.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace lexiclaw
{

using engine::net::Value;
using engine::net::ValueArray;

double PowerupSpawner::Now() const
{
    if (gameTime) return gameTime();
    if (GameController* gc = GameController::Instance()) return gc->GameTime();
    return engine::Time::timeAsDouble();
}

void PowerupSpawner::Update()
{
    if (m_playStarted) return;
    GameController* gc = GameController::Instance();
    if (!gc) return;
    const bool playing = gc->hooks.isGameInProgress ? gc->hooks.isGameInProgress() : gc->bGameInProgress;
    if (!playing) return;
    // Set before the callback runs, so the callback already sees playStarted() as true and cannot
    // be called a second time.
    m_playStarted = true;
    if (onPlayStarted) onPlayStarted();
}

void PowerupSpawner::OnLevelStarted()
{
    m_nextPowerupSpawnAt = float(Now()) + m_timeForFirstPowerupSpawn;
}

std::vector<PowerupPickup*> PowerupSpawner::OnBoardPowerups()
{
    std::vector<PowerupPickup*> out;
    // A used powerup can stay in the scene for a while; leaving it out frees its lane and its
    // place in the limit of three at once.
    if (engine::Engine* e = engine::Engine::Current())
        for (PowerupPickup* p : e->scenes().FindObjectsOfType<PowerupPickup>())
            if (!p->gameObject().isDestroyPending() && !p->isUsed) out.push_back(p);
    return out;
}

void PowerupSpawner::HandlePowerupItemSpawns()
{
    engine::net::Network* net = engine::net::Network::Current();
    if (!net || !net->inRoom() || !net->isMasterClient()) return;
    if (onPlayStarted && !m_playStarted) return; // waits for the match's first frame of play
    ItemsManager* items = ItemsManager::Instance();
    if (!items || items->enabledItems.empty()) return;
    const double now = Now();
    if (now <= m_nextPowerupSpawnAt) return;
    // Counted from this frame, not from the old due time: due at 10 s but handled at 10.02 s, the
    // next attempt is due at 40.02 s.
    m_nextPowerupSpawnAt = float(now) + m_timeBetweenPowerupSpawns;
    ++attempts;

    const auto onBoard = OnBoardPowerups();
    if (onBoard.size() >= 3) return;
    // A copy, because occupied lanes are struck out for this attempt only: with valid lanes 0, 2
    // and 4 and a powerup in 2, the draw is between 0 and 4.
    std::vector<int> candidates = valid_powerup_lanes;
    for (PowerupPickup* p : onBoard)
        if (auto it = std::find(candidates.begin(), candidates.end(), p->myLane); it != candidates.end())
            candidates.erase(it);
    if (candidates.empty()) return;

    engine::Random& rng = engine::Random::Default();
    const int index = rng.Range(0, int(items->enabledItems.size()));
    const int lane = candidates[size_t(rng.Range(0, int(candidates.size())))];
    const float fraction = rng.Range(0.25f, 0.75f);
    // Below 0.5 of [0, 1): Range(0, 1) includes 1, which is never below 0.5 anyway.
    const bool left = rng.Range(0.f, 1.f) < 0.5f;
    if (net->InstantiateRoomObject(
            Deer::kPrefabName, {}, 0.f,
            ValueArray{Value(int32_t(index)), Value(int32_t(lane)), Value(fraction), Value(left)}))
    {
        ++deerSent;
        engine::Log::Info("[PowerupSpawner.HandlePowerupItemSpawns] a deer carries powerup '{}' to lane {}",
                          items->enabledItems[size_t(index)].itemName, lane);
    }
}

void PowerupSpawner::RunValidPowerupLaneCheck()
{
    // A new tile set inside the delay restarts it; otherwise two coroutines would fill the same
    // list.
    StopRoutine(m_laneCheck);
    m_laneCheck = StartRoutine(UpdatePowerupValidLanes(this));
}

engine::Routine PowerupSpawner::UpdatePowerupValidLanes(PowerupSpawner* self)
{
    co_await engine::Wait(1.25f);
    // The stored id now names the second stage, so RunValidPowerupLaneCheck can stop whichever
    // stage is pending.
    self->m_laneCheck = self->StartRoutine(GenerateValidPowerupLanes(self));
}

engine::Routine PowerupSpawner::GenerateValidPowerupLanes(PowerupSpawner* self)
{
    // Cleared only after the delay, so attempts made during it still use the previous lanes.
    self->valid_powerup_lanes.clear();
    GameController* gc = GameController::Instance();
    const bool palindromes =
        self->requirePalindromes ? self->requirePalindromes() : gc && gc->m_requirePalindromes;
    if (!palindromes)
    {
        for (int i = 0; i < Board().boardLaneCount(); ++i)
            self->valid_powerup_lanes.push_back(i);
        co_await engine::NextFrame();
        co_return;
    }
    while (!self->readyToSetPowerupLanes)
        co_await engine::Wait(2.f);
    // Only first letters matter: "level" and "Ada" give L and A. The cast is needed because
    // toupper is undefined for negative char values.
    std::set<char> firsts;
    for (const auto& w : self->validPowerupLanesWordList)
        if (!w.empty()) firsts.insert(char(std::toupper(static_cast<unsigned char>(w[0]))));
    if (firsts.empty()) co_return;
    for (int i = 0; i < Board().boardLaneCount(); ++i)
    {
        const std::string letter = Board().LaneLetter(i);
        if (!letter.empty() && firsts.count(char(std::toupper(static_cast<unsigned char>(letter[0])))))
            self->valid_powerup_lanes.push_back(i);
        // One lane is tested per frame, so an attempt in between sees only the lanes accepted so
        // far.
        co_await engine::NextFrame();
    }
}

void PowerupSpawner::Report(const std::string& line)
{
    if (PowerupSpawner* s = Instance()) s->m_reports.push_back(line);
}

std::vector<std::string> PowerupSpawner::TakeReports()
{
    return std::exchange(m_reports, {});
}

void PowerupSpawner::SubmitValidWordList(const std::vector<std::string>& wordList)
{
    validPowerupLanesWordList = wordList;
    readyToSetPowerupLanes = true;
}

void PowerupSpawner::MovePowerupToValidLane()
{
    for (PowerupPickup* p : OnBoardPowerups())
        p->ShiftToValidLaneSpot();
}

void PowerupSpawner::DestroyOnBoardPowerups()
{
    for (PowerupPickup* p : OnBoardPowerups())
        p->Expire();
}

} // namespace lexiclaw
