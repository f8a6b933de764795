#pragma once
// TroopMaster: one troop group - a network-instantiated object that belongs to
// a player, lives in one lane, carries an integer health and walks from its
// owner's house to the opposing one. Its visible body, the crowd (Troop), carries
// the collider through which it meets other groups and the walls.
//
// Health is never sent: every client applies the same contacts to its own copy.
// Only the owner of the network object sends the travel fraction.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/net/NetworkView.h"

#include <string>
#include <vector>

namespace lexiclaw
{

class PlayerData;
class Troop;

class TroopMaster : public engine::Component, public engine::net::NetworkSerializable
{
  public:
    static constexpr const char* kPrefabName = "TroopMaster";

    engine::Ref<PlayerData> Owner;
    engine::Ref<PlayerData> OriginalOwner;
    int ownerID = -1;
    std::string originalWord;
    std::string letter;
    int myLane = 0;
    float travelPercentage = -1.f;
    float timeToReachTarget = 10.f;
    float minionSpeed = 1.f;
    bool betrayedTroop = false;
    engine::Ref<Troop> myTroop;
    int local_health = 0;
    int remote_health = 0;
    bool m_isPalindrome = false;
    std::vector<int> pendingDamage;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnSerializeNetworkView(engine::net::SerializeStream& stream,
                                const engine::net::MessageInfo& info) override;

    /// Reads the instantiation data (player, health, word, lane, palindrome, travel,
    /// ...). Fewer than 6 values leave the group uninitialised (travel -1, no crowd).
    /// Runs once; later calls are ignored.
    void InitFromData(const engine::net::ValueArray& data);
    bool isInitialised() const { return m_initialised; }

    int Health() const;
    void SetHealth(int value);
    PlayerData* GetOwner() const { return Owner.Get(); }
    PlayerData* GetOriginalOwner() const { return OriginalOwner.Get(); }
    /// The player whose skin the crowd wears: the spawner while betrayed.
    PlayerData* VisualOwner() const;

    /// Queues damage for the next frame update; ignored unless damage > 0 and health > 0.
    void Damage(int damage);
    /// Adds health at once; ignored unless newHealth > 0 and health > 0.
    void AddHealth(int newHealth);
    void ChangeSpeed(float newSpeed);
    /// AddHealth on every device's copy ("RPC_AddHealth"), for an item's effect: the
    /// amount is fixed here, so copies that met a fight in another order still agree.
    void AddHealthOnAll(int newHealth);
    /// ChangeSpeed on every device's copy ("RPC_ChangeSpeed").
    void ChangeSpeedOnAll(float newSpeed);
    float GetMinionSpeed() const;

    /// Changes the group's side. With `requireNotify` (an item) the flip goes to every
    /// device and each, this one too, flips when it arrives; without (a fight every
    /// device sees itself) it happens here at once.
    void FlipOwner(bool requireNotify);
    void RPC_FlipOwner();
    void SetNewLane(int newLane);
    /// The owner's device spawns the copy; the group moves lane on every device.
    void SplitMinionIntoTwo();
    void DestroyMe();
    void Die(float delay);
    bool IsBottomPlayer() const;

    /// Sum of the damage waiting for the next update.
    int PendingDamageTotal() const;

  private:
    void Init(PlayerData* owner);
    void CreateTroop();
    void RefreshLetter();

    engine::net::NetworkView* m_view = nullptr;
    bool m_initialised = false;
    bool m_dying = false;
    double m_spawnLag = 0.0;
    int m_registeredLane = -1;
    engine::Ref<PlayerData> m_registeredOwner;
};

/// Builds a troop group's components (the "TroopMaster" prefab's factory).
void BuildTroopMasterObject(engine::GameObject& object);

} // namespace lexiclaw
