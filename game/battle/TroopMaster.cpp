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
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"

#include <cmath>
#include <numeric>

namespace lexiclaw
{

using engine::net::Value;
using engine::net::ValueArray;

void TroopMaster::Awake()
{
    m_view = gameObject().GetComponent<engine::net::NetworkView>();
    if (m_view)
    {
        m_view->OnRpc<>("RPC_FlipOwner", [this] { RPC_FlipOwner(); });
        m_view->OnRpc<int32_t>("RPC_AddHealth", [this](int32_t h) { AddHealth(h); });
        m_view->OnRpc<float>("RPC_ChangeSpeed", [this](float v) { ChangeSpeed(v); });
        m_view->OnRpc<int32_t>("RPC_SetNewLane", [this](int32_t lane) { SetNewLane(lane); });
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
    gameObject().SetName(
        fmt::format("minion_{}_{}_{}_{}", letter, Health(), engine::Time::unscaledTime(), travelPercentage));
    minionSpeed = battle::CappedTroopSpeed(Board().RoomTroopSpeed());
    timeToReachTarget = battle::TimeToReachTarget(GetMinionSpeed());
    travelPercentage += float(m_spawnLag) / timeToReachTarget;
    CreateTroop();
    owner->AddToLane(*this, myLane);
    m_registeredOwner = owner;
    m_registeredLane = myLane;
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
    if (damage <= 0 || Health() <= 0) return;
    pendingDamage.push_back(damage);
}

void TroopMaster::AddHealth(int newHealth)
{
    if (newHealth <= 0 || Health() <= 0) return;
    SetHealth(Health() + newHealth);
}

void TroopMaster::ChangeSpeed(float newSpeed)
{
    if (!std::isfinite(newSpeed)) return;
    minionSpeed = newSpeed;
    timeToReachTarget = battle::TimeToReachTarget(GetMinionSpeed());
}

void TroopMaster::AddHealthOnAll(int newHealth)
{
    battle::SendToAll(m_view, "RPC_AddHealth", {Value(int32_t(newHealth))},
                      [this, newHealth] { AddHealth(newHealth); });
}

void TroopMaster::ChangeSpeedOnAll(float newSpeed)
{
    battle::SendToAll(m_view, "RPC_ChangeSpeed", {Value(newSpeed)},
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
    travelPercentage += engine::Time::deltaTime() / timeToReachTarget;

    if (!pendingDamage.empty())
    {
        const int sum = PendingDamageTotal();
        pendingDamage.clear();
        SetHealth(Health() - sum);
        RefreshLetter();
        BattleBoard& board = Board();
        if (board.IsSinglePlayer() && board.ModeKillXTroops() > 0 && Owner && Owner->playerID == 1)
            board.CountKilledTroops(sum);
    }
    if (Health() <= 0) Die(1.5f);
    if (travelPercentage > 1.05f) DestroyMe();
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
    // Flipped here at once, the group walked back under this device's copy while the
    // view's owner still sent the old way, and fights in between happened here only.
    battle::SendToAll(m_view, "RPC_FlipOwner", {}, [this] { RPC_FlipOwner(); });
}

void TroopMaster::RPC_FlipOwner()
{
    if (!m_initialised || ownerID < 0) return;
    BattleBoard& board = Board();
    if (PlayerData* old = m_registeredOwner.Get()) old->RemoveFromLane(*this, m_registeredLane);
    ownerID = ownerID != 1 ? 1 : 0;
    Owner = board.GetPlayer(ownerID);
    betrayedTroop = !betrayedTroop;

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
    battle::SendToAll(m_view, "RPC_SetNewLane", {Value(int32_t(plan.ownLane))},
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
    if (!side.isNull() && side.AsBool() != betrayedTroop) return;
    if (!std::isfinite(received)) return;
    const double lag = std::fabs(Board().ServerTime() - info.sentServerTime);
    travelPercentage = received + float(lag) / timeToReachTarget;
}

void BuildTroopMasterObject(engine::GameObject& object)
{
    if (!object.GetComponent<engine::net::NetworkView>()) object.AddComponent<engine::net::NetworkView>();
    object.AddComponent<TroopMaster>();
}

} // namespace lexiclaw
