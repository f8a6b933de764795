#pragma once
// PlayerData: one player on the battlefield - the house's health, the hits it
// takes ("RPC_Hit"), its per-lane registry of troop groups, the spawning of a
// word's groups, the lane-clearing request ("RPC_KillAllInLane") and the two
// sound messages. It lives on the network-instantiated player object; the owner
// of its view sends `playerHealth` with every periodic serialisation, together
// with how many hits that figure holds.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/net/NetworkView.h"
#include "game/battle/BattleRules.h"

#include <array>
#include <string>
#include <vector>

namespace lexiclaw
{

class TroopMaster;
class ProgBarHealth;

class PlayerData : public engine::Component, public engine::net::NetworkSerializable
{
  public:
    /// `scenePlayerID`: the player number when the object has no instantiation data.
    explicit PlayerData(int scenePlayerID = 0) : playerID(scenePlayerID) {}

    int playerID = 0;
    int playerHealth = 0;
    /// Actor number of `networkPlayer` in the room, or 0 when there is none.
    int networkPlayer = 0;
    std::array<std::vector<engine::Ref<TroopMaster>>, battle::kMaxLanes> myTroops;
    std::string troopOverride;
    engine::Ref<ProgBarHealth> healthBar;
    int troopSpawnCounter = 0;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnSerializeNetworkView(engine::net::SerializeStream& stream,
                                const engine::net::MessageInfo& info) override;

    int GetPlayerHealth() const { return playerHealth; }
    int GetPlayerMaxHealth() const;
    /// The lane's list, front-most group first; nullptr for lanes outside 0 ... 9.
    std::vector<engine::Ref<TroopMaster>>* GetTroopMastersInLane(int lane);
    void AddToLane(TroopMaster& troop, int lane);
    void RemoveFromLane(TroopMaster& troop, int lane);

    /// Hits `targetPlayer`'s house on every client; only the owner of this view sends.
    void InflictDamage(PlayerData* targetPlayer, int damage);
    /// Hits `targetPlayer`'s house on every client for a group of this player that
    /// reached its wall; sent by the device that decides fights (battle::DecidesFights),
    /// whoever owns this view, as that device alone saw the group arrive.
    void WallHit(PlayerData* targetPlayer, int damage);
    void RPC_Hit(float damage);
    void TrackScore(float score);
    void TakeDamage(float damage);
    void Death();
    void UpdateUI();

    /// Spawns the groups of one word: chunks of at most 15 in the word's lane
    /// (`forceLane` < 0) or in `forceLane`. Only the owner of this view spawns.
    static void CreateMasterTroop(PlayerData* player, const std::string& word, int health, bool bIsPalindrome,
                                  float travelPercentage, int forceLane);

    void CastKillAllInLane(int laneNumber);
    void RPC_KillAllInLane(int lane, int launcherID);
    void RPC_PlaySound(const std::string& soundName);
    void RPC_PlaySoundID(const std::string& soundID);
    /// Sends one of the two sound messages to every client on this player's view.
    void SendSound(const std::string& rpcName, const std::string& cue);

    /// This client owns the player's view (offline: both players).
    bool IsMine() const;
    engine::net::NetworkView* view() const { return m_view; }

    /// The "RPC_Hit"s this device has heard for this house, and how many of the
    /// house's hits `playerHealth` holds (more than heard when the owner's figure
    /// came in before a hit did).
    int hitsHeard() const { return m_hitsHeard; }
    int hitsCounted() const { return m_hitsCounted; }

  private:
    /// Takes `d` off the house: the damage number, and the fall when it is empty.
    void LoseHealth(int d);

    engine::net::NetworkView* m_view = nullptr;
    int m_hitsHeard = 0;
    int m_hitsCounted = 0;
};

/// Builds a player object's components (the player prefab's factory).
void BuildPlayerObject(engine::GameObject& object);

} // namespace lexiclaw
