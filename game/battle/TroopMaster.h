#pragma once
// TroopMaster: one troop group - a network-instantiated object that belongs to
// a player, lives in one lane, carries an integer health and walks from its
// owner's house to the opposing one. Its visible body, the crowd (Troop), carries
// the collider through which it meets other groups and the walls.
//
// One device decides what happens to a group (battle::DecidesFights: the master
// online): its contacts, damage, side changes and lane moves. It sends the group's
// health, side and lane as "RPC_GroupState" whenever they change, and the other
// device shows them; both devices resolving contacts on copies a few units apart
// made fights that happened on one screen only. Only the owner of the network
// object sends the travel fraction.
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

    /// Queues damage for the next frame update; ignored unless damage > 0 and health > 0,
    /// and on a device that does not decide fights (its copy follows the decider's).
    void Damage(int damage);
    /// Adds health at once; ignored unless newHealth > 0 and health > 0, and on a
    /// device that does not decide fights.
    void AddHealth(int newHealth);
    void ChangeSpeed(float newSpeed);
    /// AddHealth for an item's effect, on the deciding device ("RPC_AddHealth" to the
    /// master from the other one): the amount is fixed here, when it was cast.
    void AddHealthOnAll(int newHealth);
    /// ChangeSpeed on every device's copy ("RPC_ChangeSpeed").
    void ChangeSpeedOnAll(float newSpeed);
    float GetMinionSpeed() const;

    /// Changes the group's side. With `requireNotify` (an item) a device that does not
    /// decide fights asks the master ("RPC_FlipOwner"), and the flip comes back with
    /// the group's state; otherwise it happens here at once.
    void FlipOwner(bool requireNotify);
    /// The flip itself, on this device's copy.
    void RPC_FlipOwner();
    void SetNewLane(int newLane);
    /// The owner's device spawns the copy; the deciding device moves the group.
    void SplitMinionIntoTwo();
    /// The deciding device's health, side and lane of this group; taken only from
    /// the master, and only on the device that does not decide.
    void RPC_GroupState(int health, int owner, int lane);
    /// On the deciding device: the group walked into the opposing house; counted
    /// here and told to the other device, so it is not taken for a kill when its
    /// health drops.
    void ReachedHouse();
    /// The deciding device's word on how one of `side`'s groups ended (a
    /// TroopTally::Fate); taken only from the master, on the device that does not decide.
    void RPC_GroupFate(int fate, int side);
    void DestroyMe();
    void Die(float delay);
    bool IsBottomPlayer() const;

    /// Sum of the damage waiting for the next update.
    int PendingDamageTotal() const;

  private:
    void Init(PlayerData* owner);
    void CreateTroop();
    void RefreshLetter();
    /// On the deciding device: sends health, side and lane once they changed.
    void ShareState();
    /// What a speed change heard late left this group to make up at service time
    /// `at`: the same on every device that heard it at the same time, so a figure the
    /// owner sent while it was still making up ground is read with that ground.
    float CatchUpLeft(double at) const;

    engine::net::NetworkView* m_view = nullptr;
    bool m_initialised = false;
    bool m_dying = false;
    double m_spawnLag = 0.0;
    int m_registeredLane = -1;
    engine::Ref<PlayerData> m_registeredOwner;
    /// Seconds the group still stands where it is while a side change is on its way
    /// (0: walking). It turns where it stands instead of walking on and then being
    /// pulled back by the owner's travel.
    float m_holdSeconds = 0.f;
    /// A speed change heard late: the travel the group still has to make up, all it
    /// had to make up, the travel per second the new speed adds, and the service times
    /// at which it was sent and heard. It is made up evenly over a few frames.
    float m_catchUp = 0.f;
    float m_catchUpTotal = 0.f;
    float m_catchUpGain = 0.f;
    double m_catchUpSentAt = 0.0;
    double m_catchUpHeardAt = 0.0;
    /// A turn-around was asked of the deciding device and has not come back yet.
    bool m_awaitingFlip = false;
    /// It walked into a house: its end is not a kill.
    bool m_reachedHouse = false;
    /// Its end has been counted in the match's tally.
    bool m_fateCounted = false;
    int m_sharedHealth = 0;
    int m_sharedOwner = -1;
    int m_sharedLane = -1;
};

/// Builds a troop group's components (the "TroopMaster" prefab's factory).
void BuildTroopMasterObject(engine::GameObject& object);

} // namespace lexiclaw
