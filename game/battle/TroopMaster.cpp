#include "game/battle/TroopMaster.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleNet.h"
#include "game/battle/BattleRules.h"
#include "game/battle/MatchKeys.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lexiclaw
{

using engine::net::Value;
using engine::net::ValueArray;

namespace
{
/// Longest a group waits for a side change to come back; past it, it walks on.
constexpr float kFlipHoldSeconds = 1.5f;
/// How long a group takes to make up the ground a speed change heard late lost it:
/// at a poor latency's trip the crowd then runs at under twice its pace.
constexpr float kCatchUpSeconds = 0.5f;
} // namespace

void TroopMaster::Awake()
{
    m_view = gameObject().GetComponent<engine::net::NetworkView>();
    if (m_view)
    {
        // Asked of the deciding device; elsewhere the change arrives as the group's state.
        m_view->OnRpc<>(MatchKeys::RPC_FlipOwner,
                        [this]
                        {
                            if (battle::DecidesFights()) RPC_FlipOwner();
                        });
        m_view->OnRpc<int32_t>(MatchKeys::RPC_AddHealth, [this](int32_t h) { AddHealth(h); });
        m_view->OnRpc<float>(MatchKeys::RPC_ChangeSpeed,
                             [this](float v)
                             {
                                 // Every device, the caster's too, hears of it a trip late: walk
                                 // as if the new speed had held since it was sent, so the copies
                                 // and the owner's travel stay where the others put them. The
                                 // ground lost is made up over a few frames: at a poor latency
                                 // it is a leap the eye would catch.
                                 const float before = timeToReachTarget;
                                 ChangeSpeed(v);
                                 const double lag =
                                     Board().ServerTime() - m_view->currentMessage().sentServerTime;
                                 if (m_initialised && std::isfinite(lag) && lag > 0.0 && lag < 5.0 &&
                                     before > 0.f && timeToReachTarget > 0.f && m_holdSeconds <= 0.f)
                                 {
                                     const double now = Board().ServerTime();
                                     const float gain = 1.f / timeToReachTarget - 1.f / before;
                                     m_catchUp += float(lag) * gain;
                                     m_catchUpTotal = m_catchUp;
                                     m_catchUpGain = gain;
                                     m_catchUpHeardAt = now;
                                     m_catchUpSentAt = now - lag;
                                 }
                             });
        m_view->OnRpc<int32_t>(MatchKeys::RPC_SetNewLane,
                               [this](int32_t lane)
                               {
                                   if (battle::DecidesFights()) SetNewLane(lane);
                               });
        m_view->OnRpc<int32_t, int32_t, int32_t>(MatchKeys::RPC_GroupState,
                                                 [this](int32_t health, int32_t owner, int32_t lane)
                                                 {
                                                     if (battle::FromMaster(*m_view))
                                                         RPC_GroupState(health, owner, lane);
                                                 });
        m_view->OnRpc<int32_t, int32_t>(MatchKeys::RPC_GroupFate,
                                        [this](int32_t fate, int32_t side)
                                        {
                                            if (battle::FromMaster(*m_view)) RPC_GroupFate(fate, side);
                                        });
    }
    if (m_view && m_view->isInstantiated()) InitFromData(m_view->instantiationData());
}

void TroopMaster::InitFromData(const ValueArray& data)
{
    if (m_initialised) return;
    travelPercentage = -1.f;
    if (data.size() < 6) return;
    m_initialised = true;
    BattleBoard& board = Board();
    PlayerData* owner = board.GetPlayer(data[0].AsInt() == 1 ? 1 : 0);
    local_health = remote_health = data[1].AsInt();
    originalWord = data[2].AsString();
    myLane = battle::ClampLane(data[3].AsInt(), board.boardLaneCount());
    RefreshLetter();
    m_isPalindrome = data[4].AsBool();
    const float travel = data[5].AsFloat();
    travelPercentage = std::isfinite(travel) ? travel : 0.f;
    // A peer's group has been walking since it was spawned there: start where it is
    // now, as a serialisation would put it, not a trip behind.
    m_spawnLag = 0.0;
    if (data.size() > 8 && !battle::Owns(m_view))
    {
        const double lag = board.ServerTime() - data[8].AsDouble();
        if (std::isfinite(lag) && lag > 0.0 && lag < 5.0) m_spawnLag = lag;
    }
    Init(owner);
}

void TroopMaster::Init(PlayerData* owner)
{
    if (!owner)
    {
        Owner.Reset();
        OriginalOwner.Reset();
        ownerID = -1;
        engine::Log::Warn("[TroopMaster.Init] no player for the group of \"{}\"; it removes itself",
                          originalWord);
        DestroyMe();
        return;
    }
    Owner = owner;
    OriginalOwner = owner;
    ownerID = owner->playerID;
    betrayedTroop = false;
    Board().tally.CountSpawn(ownerID);
    gameObject().SetName(
        fmt::format("minion_{}_{}_{}_{}", letter, Health(), engine::Time::unscaledTime(), travelPercentage));
    minionSpeed = battle::CappedTroopSpeed(Board().RoomTroopSpeed());
    timeToReachTarget = battle::TimeToReachTarget(GetMinionSpeed());
    travelPercentage += float(m_spawnLag) / timeToReachTarget;
    CreateTroop();
    owner->AddToLane(*this, myLane);
    m_registeredOwner = owner;
    m_registeredLane = myLane;
    // Both devices start from the same instantiation data: only changes are sent.
    m_sharedHealth = Health();
    m_sharedOwner = ownerID;
    m_sharedLane = myLane;
}

void TroopMaster::CreateTroop()
{
    BattleBoard& board = Board();
    if (!board.GameInProgress()) return;
    const bool g = IsBottomPlayer();
    const engine::Vec2 s = board.GetTroopStartPos(g);
    const engine::Vec2 e = board.GetTroopEndPos(g);
    const float x = board.LaneX(myLane);
    const engine::Vec2 pos = engine::Vec2::Lerp({x, s.y}, {x, e.y}, travelPercentage);
    Troop* crowd = BuildCrowd(gameObject().scene(), pos);
    myTroop = crowd;
    crowd->SpawnTroops(this, !g);
    engine::Destroy(&crowd->gameObject(), 100.f);
}

void TroopMaster::RefreshLetter()
{
    BattleBoard& board = Board();
    myLane = battle::ClampLane(myLane, board.boardLaneCount());
    letter = board.LaneLetter(myLane);
}

int TroopMaster::Health() const
{
    return Board().IsMasterClient() ? local_health : remote_health;
}

void TroopMaster::SetHealth(int value)
{
    if (Board().IsMasterClient())
        local_health = value;
    else
        remote_health = value;
}

PlayerData* TroopMaster::VisualOwner() const
{
    return betrayedTroop ? OriginalOwner.Get() : Owner.Get();
}

void TroopMaster::Damage(int damage)
{
    if (damage <= 0 || Health() <= 0 || !battle::DecidesFights()) return;
    pendingDamage.push_back(damage);
}

void TroopMaster::AddHealth(int newHealth)
{
    if (newHealth <= 0 || Health() <= 0 || !battle::DecidesFights()) return;
    SetHealth(Health() + newHealth);
}

void TroopMaster::ChangeSpeed(float newSpeed)
{
    if (!std::isfinite(newSpeed)) return;
    minionSpeed = newSpeed;
    timeToReachTarget = battle::TimeToReachTarget(GetMinionSpeed());
}

float TroopMaster::CatchUpLeft(double at) const
{
    if (m_catchUpTotal == 0.f || at <= m_catchUpSentAt) return 0.f;
    // Before it was heard the group walked at the old speed while the new one held:
    // what it had to make up grew with the time since the change was sent.
    if (at < m_catchUpHeardAt)
        return std::clamp(float(at - m_catchUpSentAt) * m_catchUpGain, std::min(0.f, m_catchUpTotal),
                          std::max(0.f, m_catchUpTotal));
    const float spent = float(at - m_catchUpHeardAt) / kCatchUpSeconds;
    return spent >= 1.f ? 0.f : m_catchUpTotal * (1.f - spent);
}

void TroopMaster::AddHealthOnAll(int newHealth)
{
    battle::ToFightDecider(m_view, MatchKeys::RPC_AddHealth, {Value(int32_t(newHealth))},
                           [this, newHealth] { AddHealth(newHealth); });
}

void TroopMaster::ChangeSpeedOnAll(float newSpeed)
{
    battle::SendToAll(m_view, MatchKeys::RPC_ChangeSpeed, {Value(newSpeed)},
                      [this, newSpeed] { ChangeSpeed(newSpeed); });
}

float TroopMaster::GetMinionSpeed() const
{
    if (ownerID != 1) return minionSpeed;
    BattleBoard& board = Board();
    const std::string level = board.LevelId();
    if (level == battle::kZombieLevel) return 0.05f;
    if (level == battle::kFishFluLevel) return board.FishFluTroopSpeed();
    if (board.IsArcade()) return board.ArcadeTroopSpeed();
    return minionSpeed;
}

int TroopMaster::PendingDamageTotal() const
{
    return std::accumulate(pendingDamage.begin(), pendingDamage.end(), 0);
}

void TroopMaster::Update()
{
    if (!m_initialised) return;
    if (m_holdSeconds > 0.f)
    {
        m_holdSeconds -= engine::Time::deltaTime();
        if (m_holdSeconds <= 0.f) m_awaitingFlip = false; // the decider never turned it: walk on
    }
    else
    {
        travelPercentage += engine::Time::deltaTime() / timeToReachTarget;
        if (m_catchUp != 0.f)
        {
            const float left = CatchUpLeft(Board().ServerTime());
            travelPercentage += m_catchUp - left;
            m_catchUp = left;
        }
    }

    if (!pendingDamage.empty())
    {
        const int sum = PendingDamageTotal();
        pendingDamage.clear();
        const int before = Health();
        SetHealth(before - sum);
        RefreshLetter();
        BattleBoard& board = Board();
        // Damage is only queued where fights are decided: this is the one count of
        // the kill, and the other device hears of it.
        if (before > 0 && Health() <= 0 && !m_reachedHouse && !m_fateCounted && board.IsGameActive())
        {
            m_fateCounted = true;
            board.tally.CountFate(ownerID, int(TroopTally::Fate::Killed));
            if (battle::Online())
                battle::Send(m_view, MatchKeys::RPC_GroupFate, engine::net::RpcTarget::Others,
                             {Value(int32_t(TroopTally::Fate::Killed)), Value(int32_t(ownerID))}, nullptr);
        }
        if (board.IsSinglePlayer() && board.ModeKillXTroops() > 0 && Owner && Owner->playerID == 1)
            board.CountKilledTroops(sum);
    }
    if (Health() <= 0) Die(1.5f);
    // Past the far end: the deciding device removes it. The other waits for that
    // word, as the decider's copy may still be about to reach the wall and hit.
    const bool decides = battle::DecidesFights();
    if (travelPercentage > 1.05f && (decides || Health() <= 0)) DestroyMe();
    if (decides) ShareState();
}

void TroopMaster::ShareState()
{
    const int health = Health();
    if (health == m_sharedHealth && ownerID == m_sharedOwner && myLane == m_sharedLane) return;
    m_sharedHealth = health;
    m_sharedOwner = ownerID;
    m_sharedLane = myLane;
    if (!battle::Online()) return;
    battle::Send(m_view, MatchKeys::RPC_GroupState, engine::net::RpcTarget::Others,
                 {Value(int32_t(health)), Value(int32_t(ownerID)), Value(int32_t(myLane))}, nullptr);
}

void TroopMaster::RPC_GroupState(int health, int owner, int lane)
{
    if (!m_initialised || ownerID < 0 || battle::DecidesFights()) return;
    if ((owner == 0 || owner == 1) && owner != ownerID) RPC_FlipOwner();
    if (lane != myLane) SetNewLane(lane);
    if (health != Health())
    {
        SetHealth(health);
        RefreshLetter();
    }
}

void TroopMaster::ReachedHouse()
{
    if (!battle::DecidesFights() || m_reachedHouse || m_fateCounted) return;
    m_reachedHouse = true;
    m_fateCounted = true;
    Board().tally.CountFate(ownerID, int(TroopTally::Fate::ReachedHouse));
    if (battle::Online())
        battle::Send(m_view, MatchKeys::RPC_GroupFate, engine::net::RpcTarget::Others,
                     {Value(int32_t(TroopTally::Fate::ReachedHouse)), Value(int32_t(ownerID))}, nullptr);
}

void TroopMaster::RPC_GroupFate(int fate, int side)
{
    if (!m_initialised || battle::DecidesFights() || m_fateCounted) return;
    m_fateCounted = true;
    if (fate == int(TroopTally::Fate::ReachedHouse)) m_reachedHouse = true;
    Board().tally.CountFate(side, fate);
}

void TroopMaster::Die(float delay)
{
    if (m_dying) return;
    m_dying = true;
    Invoke([this] { DestroyMe(); }, delay);
}

void TroopMaster::DestroyMe()
{
    if (Troop* crowd = myTroop.Get()) crowd->gameObject().SetActive(false);
    if (battle::Owns(m_view))
    {
        if (!gameObject().isDestroyPending()) battle::DestroyNetworked(gameObject());
    }
    else
    {
        SetHealth(-1);
    }
}

void TroopMaster::OnDestroy()
{
    if (PlayerData* owner = m_registeredOwner.Get()) owner->RemoveFromLane(*this, m_registeredLane);
    if (Troop* crowd = myTroop.Get()) engine::Destroy(&crowd->gameObject(), 0.05f);
}

bool TroopMaster::IsBottomPlayer() const
{
    const bool master = Board().IsMasterClient();
    const int id = Owner ? Owner->playerID : ownerID;
    return (id == 0 && master) || (id == 1 && !master);
}

void TroopMaster::FlipOwner(bool requireNotify)
{
    if (!requireNotify)
    {
        RPC_FlipOwner();
        return;
    }
    if (!battle::DecidesFights())
    {
        // The owner's travel will come back from where the decider turned it, which
        // is where it stands now plus the trip there and back again.
        m_awaitingFlip = true;
        m_holdSeconds = kFlipHoldSeconds;
    }
    battle::ToFightDecider(m_view, MatchKeys::RPC_FlipOwner, {}, [this] { RPC_FlipOwner(); });
}

void TroopMaster::RPC_FlipOwner()
{
    if (!m_initialised || ownerID < 0) return;
    BattleBoard& board = Board();
    if (PlayerData* old = m_registeredOwner.Get()) old->RemoveFromLane(*this, m_registeredLane);
    ownerID = ownerID != 1 ? 1 : 0;
    Owner = board.GetPlayer(ownerID);
    betrayedTroop = !betrayedTroop;
    // Ground still to make up was along the old way; the turn starts from where it stands.
    m_catchUp = m_catchUpTotal = 0.f;

    const bool g = IsBottomPlayer();
    const float sy = board.GetTroopStartPos(g).y;
    const float ey = board.GetTroopEndPos(g).y;
    float y = engine::math::Lerp(sy, ey, travelPercentage);
    if (Troop* crowd = myTroop.Get())
        y = crowd->rb ? crowd->rb->position().y : crowd->transform().position().y;
    if (ey != sy) travelPercentage = (y - sy) / (ey - sy);

    if (PlayerData* owner = Owner.Get())
    {
        owner->AddToLane(*this, myLane);
        m_registeredOwner = owner;
        m_registeredLane = myLane;
    }
    // On a device that does not own the group, it waits where it turned for the
    // owner's first travel on the new side, so it does not walk on and snap back.
    m_awaitingFlip = false;
    m_holdSeconds = battle::Online() && !battle::Owns(m_view) ? kFlipHoldSeconds : 0.f;
    if (Troop* crowd = myTroop.Get()) crowd->ChangeOwner();
}

void TroopMaster::SetNewLane(int newLane)
{
    if (PlayerData* owner = m_registeredOwner.Get()) owner->RemoveFromLane(*this, m_registeredLane);
    myLane = battle::ClampLane(newLane, Board().boardLaneCount());
    RefreshLetter();
    if (PlayerData* owner = Owner.Get())
    {
        owner->AddToLane(*this, myLane);
        m_registeredOwner = owner;
        m_registeredLane = myLane;
    }
}

void TroopMaster::SplitMinionIntoTwo()
{
    PlayerData* owner = Owner.Get();
    // Only the device of the group's player can spawn the copy for it.
    if (!owner || !owner->IsMine()) return;
    const battle::SplitPlan plan = battle::PlanSplit(myLane, Health(), Board().boardLaneCount());
    PlayerData::CreateMasterTroop(owner, originalWord, plan.copyHealth, m_isPalindrome, travelPercentage,
                                  plan.copyLane);
    battle::ToFightDecider(m_view, MatchKeys::RPC_SetNewLane, {Value(int32_t(plan.ownLane))},
                           [this, lane = plan.ownLane] { SetNewLane(lane); });
}

void TroopMaster::OnSerializeNetworkView(engine::net::SerializeStream& stream,
                                         const engine::net::MessageInfo& info)
{
    if (stream.isWriting())
    {
        stream.SendNext(Value(travelPercentage));
        stream.SendNext(Value(betrayedTroop));
        return;
    }
    const float received = stream.ReceiveNext().AsFloat(travelPercentage);
    // Travel measured on the group's other side (sent before a flip reached the
    // sender, or before it reached us) runs the other way; it would throw the crowd
    // across the board.
    const Value side = stream.ReceiveNext();
    if (m_awaitingFlip || (!side.isNull() && side.AsBool() != betrayedTroop)) return;
    if (!std::isfinite(received)) return;
    m_holdSeconds = 0.f;
    const double now = Board().ServerTime();
    const double lag = std::fabs(now - info.sentServerTime);
    // Ground a speed change still has to make up here comes over the next frames, as
    // on the owner's device; a figure sent while the owner had ground of its own to
    // make up is read with that ground.
    const float left = CatchUpLeft(now);
    travelPercentage = received + float(lag) / timeToReachTarget + CatchUpLeft(now - lag) - left;
    m_catchUp = left;
}

void BuildTroopMasterObject(engine::GameObject& object)
{
    if (!object.GetComponent<engine::net::NetworkView>()) object.AddComponent<engine::net::NetworkView>();
    object.AddComponent<TroopMaster>();
}

} // namespace lexiclaw
