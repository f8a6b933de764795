/*
 * Keeps one house's health alike on both devices by two routes: hit messages sent to all clients,
 * and the view owner's periodic figure, reconciled with them through m_hitsHeard and
 * m_hitsCounted. Losses from either route meet in LoseHealth, which shows the damage number and
 * calls Death at zero. Awake has to fetch the view before OnEnable reads the player number from
 * it, and that number in turn picks the room player.
 */
#include "game/battle/PlayerData.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/net/Network.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleNet.h"
#include "game/battle/LaneClearingUnit.h"
#include "game/battle/MatchKeys.h"
#include "game/battle/ProgBarHealth.h"
#include "game/battle/TroopMaster.h"

#include <algorithm>

namespace lexiclaw
{

using engine::net::RpcTarget;
using engine::net::Value;
using engine::net::ValueArray;

void PlayerData::Awake()
{
    for (auto& lane : myTroops)
        lane.clear();
    m_view = gameObject().GetComponent<engine::net::NetworkView>();
    // Without a view no messages are registered, and OnEnable keeps the player number the object
    // already has.
    if (!m_view) return;
    m_view->OnRpc<float>(MatchKeys::RPC_Hit, [this](float damage) { RPC_Hit(damage); });
    m_view->OnRpc<int32_t, int32_t>(MatchKeys::RPC_KillAllInLane,
                                    [this](int32_t lane, int32_t id) { RPC_KillAllInLane(lane, id); });
    m_view->OnRpc<std::string>(MatchKeys::RPC_PlaySound, [this](const std::string& s) { RPC_PlaySound(s); });
    m_view->OnRpc<std::string>(MatchKeys::RPC_PlaySoundID,
                               [this](const std::string& s) { RPC_PlaySoundID(s); });
}

void PlayerData::OnEnable()
{
    if (m_view && !m_view->instantiationData().empty())
    {
        const int id = m_view->instantiationData()[0].AsInt(playerID);
        // Only 0 and 1 exist; anything else from a peer keeps the scene's number.
        if (id == 0 || id == 1)
            playerID = id;
        else
            engine::Log::Warn("[PlayerData.OnEnable] player number {} from the network ignored", id);
    }
    // Reset first, so that 0 remains outside a room or when the room's list is too short; player
    // number 1 needs a second entry there.
    networkPlayer = 0;
    if (const auto* net = engine::net::Network::Current(); net && net->inRoom())
    {
        const auto players = net->players();
        if (playerID >= 0 && size_t(playerID) < players.size())
            networkPlayer = players[size_t(playerID)]->actorNumber;
    }
    playerHealth = GetPlayerMaxHealth();
    Board().RegisterPlayer(*this);
    UpdateUI();
}

void PlayerData::Update()
{
    for (auto& lane : myTroops)
    {
        // Expired references must go before the sort, since its comparator dereferences both
        // sides. The sort is stable, so groups level with each other keep their order from frame
        // to frame; travel of 0.2, 0.7 and 0.5 becomes 0.7, 0.5, 0.2.
        std::erase_if(lane, [](const engine::Ref<TroopMaster>& r) { return !r; });
        std::stable_sort(lane.begin(), lane.end(),
                         [](const engine::Ref<TroopMaster>& a, const engine::Ref<TroopMaster>& b)
                         { return a->travelPercentage > b->travelPercentage; });
    }
}

void PlayerData::OnSerializeNetworkView(engine::net::SerializeStream& stream, const engine::net::MessageInfo&)
{
    if (stream.isWriting())
    {
        stream.SendNext(Value(int32_t(playerHealth)));
        stream.SendNext(Value(int32_t(m_hitsCounted)));
        return;
    }
    // A peer's house can only be somewhere between empty and full. Both devices apply
    // every MatchKeys::RPC_Hit themselves, and the service hands each the house's hits
    // in the same order, so the owner's figure and ours are alike once both hold the
    // same number of hits. The figure travels apart from the hits, though: a hit lost
    // on the wire and sent again comes after the figure that already holds it. So the
    // owner's figure counts only when it holds more hits than ours, and the hits it
    // holds are not applied again when they arrive.
    const int received =
        std::clamp(stream.ReceiveNext().AsInt(playerHealth), 0, std::max(0, GetPlayerMaxHealth()));
    const int hits = stream.ReceiveNext().AsInt(-1);
    if (hits < 0)
    {
        // A peer that sends no count: the older rule, a house only ever loses health.
        playerHealth = std::min(playerHealth, received);
        return;
    }
    // With 3 hits counted, a figure holding 5 is taken and the count jumps to 5, while one holding
    // 3 or fewer is dropped as nothing new.
    if (hits <= m_hitsCounted) return;
    m_hitsCounted = hits;
    // A drop goes through LoseHealth so that it shows a number and can end the round just as a hit
    // does. A rise is only stored; the bar notices it in its own Update.
    if (received < playerHealth)
        LoseHealth(playerHealth - received);
    else
        playerHealth = received;
}

int PlayerData::GetPlayerMaxHealth() const
{
    return BattleBoard::HasInstance() ? Board().PlayerMaxHealth() : 0;
}

std::vector<engine::Ref<TroopMaster>>* PlayerData::GetTroopMastersInLane(int lane)
{
    if (lane < 0 || lane >= battle::kMaxLanes) return nullptr;
    return &myTroops[size_t(lane)];
}

void PlayerData::AddToLane(TroopMaster& troop, int lane)
{
    // A group already listed is not added twice. A new one sits at the back until the next Update
    // sorts the lane.
    if (auto* list = GetTroopMastersInLane(lane))
        if (std::find(list->begin(), list->end(), &troop) == list->end()) list->push_back(&troop);
}

void PlayerData::RemoveFromLane(TroopMaster& troop, int lane)
{
    if (auto* list = GetTroopMastersInLane(lane))
        std::erase_if(*list, [&](const engine::Ref<TroopMaster>& r) { return !r || r.Get() == &troop; });
}

bool PlayerData::IsMine() const
{
    return battle::Owns(m_view);
}

void PlayerData::InflictDamage(PlayerData* targetPlayer, int damage)
{
    if (!targetPlayer || !IsMine()) return;
    // The lambda holds an engine::Ref instead of the bare pointer, so a target destroyed before it
    // runs is skipped.
    battle::Send(targetPlayer->view(), MatchKeys::RPC_Hit, RpcTarget::All, ValueArray{Value(float(damage))},
                 [t = engine::Ref<PlayerData>(targetPlayer), damage]
                 {
                     if (t) t->RPC_Hit(float(damage));
                 });
}

void PlayerData::WallHit(PlayerData* targetPlayer, int damage)
{
    if (!targetPlayer || !battle::DecidesFights()) return;
    battle::Send(targetPlayer->view(), MatchKeys::RPC_Hit, RpcTarget::All, ValueArray{Value(float(damage))},
                 [t = engine::Ref<PlayerData>(targetPlayer), damage]
                 {
                     if (t) t->RPC_Hit(float(damage));
                 });
}

// Each arrival raises m_hitsHeard, even one that is skipped, because the comparison works by
// position in the sequence. If the owner's figure has already set the count to 5, hits 4 and 5
// return early and hit 6 is applied, bringing both counters to 6.
void PlayerData::RPC_Hit(float damage)
{
    // Already in the owner's figure, which came first (see OnSerializeNetworkView).
    if (++m_hitsHeard <= m_hitsCounted) return;
    m_hitsCounted = m_hitsHeard;
    if (Board().IsArcade())
        TrackScore(damage);
    else
        TakeDamage(damage);
}

// Offline, a hit on any house but player 0's becomes score; player 0's house, and both houses
// online, take it as damage.
void PlayerData::TrackScore(float score)
{
    BattleBoard& board = Board();
    if (!board.IsOffline() || playerID == 0)
    {
        TakeDamage(score);
        return;
    }
    if (!(score > 0.f)) return; // a score only grows
    // The cap keeps the conversion to int in range, as 1e9 is below the largest 32-bit value of
    // 2147483647.
    board.AddArcadeScore(int(std::min(score, 1e9f)));
}

void PlayerData::TakeDamage(float damage)
{
    if (playerHealth <= 0) return;
    BattleBoard& board = Board();
    const bool suddenDeath = playerID == 0 && board.IsMasterClient() && board.IsOffline() &&
                             board.IsSinglePlayer() && board.SuddenDeath();
    const float multiplier = board.IsArcade() ? board.ArcadeDamageMultiplier() : 1.f;
    LoseHealth(battle::HouseDamage(damage, playerHealth, suddenDeath, multiplier));
}

void PlayerData::LoseHealth(int d)
{
    // Stopping at zero health keeps Death from running again for later hits on a fallen house.
    if (d <= 0 || playerHealth <= 0) return;
    BattleBoard& board = Board();
    // With 5 health left and a loss of 8 the house stops at 0, while the damage number below still
    // gets 8.
    playerHealth = std::max(0, playerHealth - d);

    // Offline this device owns both players, so ownership cannot tell the houses apart and the
    // player number does.
    const bool opponentsHouse = board.IsOffline() ? playerID == 1 : !IsMine();
    if (ProgBarHealth* bar = healthBar.Get())
    {
        const engine::Vec2 barPos = bar->transform().position();
        const float max = float(std::max(1, GetPlayerMaxHealth()));
        // The bar is 1.15 board units wide; the number pops from where the fill now ends.
        const float x = battle::DamageNumberX(playerHealth, int(max), barPos.x / 100.f) * 100.f;
        board.CreateDamageNumber(d, {x, barPos.y}, opponentsHouse);
    }
    if (playerHealth <= 0)
    {
        if (board.hooks.logAction)
            board.hooks.logAction(std::string(opponentsHouse ? "ENEMY" : "YOU") + " died!", true);
        Death();
    }
}

void PlayerData::Death()
{
    BattleBoard& board = Board();
    // The round end is reported before the match is asked for its verdict, so the answer can take
    // this round into account. An unset matchDecided hook counts as decided, and then positions
    // are not reset.
    if (board.hooks.onRoundEnd) board.hooks.onRoundEnd(playerID);
    const bool decided = board.hooks.matchDecided ? board.hooks.matchDecided() : true;
    if (!decided)
    {
        UpdateUI();
        if (board.hooks.resetPlayersPositions) board.hooks.resetPlayersPositions();
    }
}

void PlayerData::UpdateUI()
{
    if (ProgBarHealth* bar = healthBar.Get())
        bar->SetValue(float(playerHealth), float(GetPlayerMaxHealth()), false);
}

void PlayerData::CreateMasterTroop(PlayerData* player, const std::string& word, int health,
                                   bool bIsPalindrome, float travelPercentage, int forceLane)
{
    if (!player || !player->IsMine()) return;
    BattleBoard& board = Board();
    int lane = forceLane;
    // A negative forceLane means the word picks the lane through its key; any other value is used
    // as given.
    if (lane < 0)
        lane = battle::LaneForKey(board.LaneLetters(), battle::LaneKeyForWord(word, board.IsSingleLane()));
    int index = 0;
    // Each chunk becomes a group of its own. The index restarts at 0 for every word, while
    // troopSpawnCounter keeps rising across words.
    for (int chunk : battle::ChunkHealth(health))
    {
        ++player->troopSpawnCounter;
        // These values travel as a bare array that InitFromData receives without names, so their
        // order and types are a contract with it.
        ValueArray data{Value(int32_t(player->playerID)),
                        Value(int32_t(chunk)),
                        Value(word),
                        Value(int32_t(lane)),
                        Value(bIsPalindrome),
                        Value(travelPercentage),
                        Value(int32_t(player->troopSpawnCounter)),
                        Value(int32_t(index++)),
                        Value(board.ServerTime())};
        battle::Instantiate(TroopMaster::kPrefabName, {}, std::move(data),
                            [](engine::GameObject& go, const ValueArray& d)
                            {
                                if (auto* tm = go.GetComponent<TroopMaster>()) tm->InitFromData(d);
                            });
    }
}

void PlayerData::CastKillAllInLane(int laneNumber)
{
    battle::Send(m_view, MatchKeys::RPC_KillAllInLane, RpcTarget::All,
                 ValueArray{Value(int32_t(laneNumber)), Value(int32_t(playerID))},
                 [self = engine::Ref<PlayerData>(this), laneNumber, id = playerID]
                 {
                     if (self) self->RPC_KillAllInLane(laneNumber, id);
                 });
}

void PlayerData::RPC_KillAllInLane(int lane, int launcherID)
{
    BattleBoard& board = Board();
    // The number ends up in GetPlayer, so an unknown one is refused, whereas a bad lane is just
    // clamped to the board.
    if (launcherID != 0 && launcherID != 1)
    {
        engine::Log::Warn("[PlayerData.RPC_KillAllInLane] unknown player {}", launcherID);
        return;
    }
    lane = battle::ClampLane(lane, board.boardLaneCount());
    // The enemy number is relative to this device, so one cast is mirrored: the launcher's own
    // device sends the unit up the board at +300, the opponent's sends it down at -300.
    const bool fromOpponent = launcherID == board.GetEnemyNumber();
    engine::Vec2 start = board.GetTroopStartPos(!fromOpponent);
    start.x = board.LaneX(lane);
    const engine::Vec2 velocity{0.f, fromOpponent ? -300.f : 300.f};
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    engine::GameObject* go = e->scenes().ActiveScene().CreateObject("LaneClearingUnit");
    go->transform().SetPosition(start);
    auto* unit = BuildLaneClearingUnit(*go);
    unit->Init(lane, board.GetPlayer(launcherID), !fromOpponent);
    if (unit->rb) unit->rb->SetVelocity(velocity);
    engine::Destroy(go, 30.f);
}

void PlayerData::RPC_PlaySound(const std::string& soundName)
{
    Board().PlaySound(soundName, 0.75f, 1.f);
}

void PlayerData::RPC_PlaySoundID(const std::string& soundID)
{
    Board().PlaySound(soundID, 1.f, 1.f);
}

void PlayerData::SendSound(const std::string& rpcName, const std::string& cue)
{
    const bool byId = rpcName == MatchKeys::RPC_PlaySoundID;
    battle::Send(m_view, rpcName, RpcTarget::All, ValueArray{Value(cue)},
                 [self = engine::Ref<PlayerData>(this), cue, byId]
                 {
                     if (!self) return;
                     if (byId)
                         self->RPC_PlaySoundID(cue);
                     else
                         self->RPC_PlaySound(cue);
                 });
}

void BuildPlayerObject(engine::GameObject& object)
{
    // The view comes first because PlayerData::Awake looks it up on the object and keeps the
    // pointer.
    if (!object.GetComponent<engine::net::NetworkView>()) object.AddComponent<engine::net::NetworkView>();
    object.AddComponent<PlayerData>();
}

} // namespace lexiclaw
