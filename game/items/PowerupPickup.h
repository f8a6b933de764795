#pragma once
// PowerupPickup: a powerup on the board ("BaseItemObject"). The master client
// creates it where a deer dropped it; it sits in its lane at a fixed height until
// a troop group walks through it. The group's player stores it in the item grid
// (the other client shows it in the opponent's display); once used, the opponent
// sees it flash at the user's house before the master removes it.
//
// Instantiation data: [0] int enabled-item index, [1] float height fraction
// (0.25 ... 0.75, from the master's bottom house), [2] int lane. The owner (the
// master) serialises itemLibraryIndex, myLane and ownerID.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/net/NetworkView.h"

#include <string>

namespace Tessel
{
class TslModel;
class TslSlotItem;
} // namespace Tessel

namespace lexiclaw
{

class BaseItem;

class PowerupPickup : public engine::Component, public engine::net::NetworkSerializable
{
  public:
    static constexpr const char* kPrefabName = "BaseItemObject";

    engine::Ref<Tessel::TslModel> PickupToInventory;
    bool ShowDebugMessages = false;
    bool ShowDebugCanMessages = false;
    bool ResizeBoundsOnStart = true;
    engine::Ref<Tessel::TslSlotItem> Item;
    int itemLibraryIndex = 0;
    int myLane = 0;
    float heightFraction = 0.5f;
    engine::Vec2 defaultScale{1.f, 1.f};
    int ownerID = -1;
    std::string pickupInvEffect;
    bool isUsed = false;
    /// The lane letter shown on the powerup's white label.
    std::string Letter;
    std::string spawnEffect;
    engine::Ref<BaseItem> myBaseItem;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnSerializeNetworkView(engine::net::SerializeStream& stream,
                                const engine::net::MessageInfo& info) override;

    /// Reads the instantiation data; fewer than 3 values leave it where it is.
    void InitFromData(const engine::net::ValueArray& data);
    /// This client's player picked it up: into the grid if there is room.
    bool PickupItem(int OwnerID);
    /// The opponent picked it up: into the first free slot of the opponent display.
    bool PickupForEnemy();
    /// A group of player `playerID` walked through it on this device. Offline the
    /// pickup happens here at once; online the master alone decides who got it (the
    /// first group it sees) and tells both devices, so two groups arriving together
    /// never leave it filed as the opponent's on both.
    void OnGroupContact(int playerID);
    /// The master's decision: player `playerID` picked it up.
    void RPC_PickedUpBy(int playerID);
    /// On the master: the player it gave this to had a full grid, so it goes back
    /// on the board (out of the opponent display) for anyone to pick up.
    void RPC_PickupRefused();
    void ShiftToValidLaneSpot();
    void Expire();
    /// Used by player `castingPlayerID` (on the device that cast; -1: not known).
    void UseItem(int castingPlayerID = -1);
    void ShowEnemyUsedItem();
    void RPC_ShowEnemyUsedItem(int playerID);
    void DelayNetworkDestroy(float time);
    void DelayDestroy();
    void SetModel(Tessel::TslModel* model);
    void SetPhysicalManifestation(bool on);

    /// Board position for `lane` at `fraction` seen from this client.
    static engine::Vec2 BoardSpot(int lane, float fraction);
    /// The height fraction as this client draws it (mirrored on the non-master).
    static float LocalFraction(float fraction);
    /// The display name of the item it carries ("?" before it knows).
    std::string ItemName() const;

  private:
    void HookGridEvents();
    void DebugLine(const char* fragment, const char* joiner, const std::string& slot,
                   const std::string& model, bool question) const;
    void NetworkDestroySelf();
    void Fly(bool toBottom);

    engine::net::NetworkView* m_view = nullptr;
    bool m_initialised = false;
    int m_shownLane = -1;
    bool m_shownUsed = false;
    bool m_claimed = false;
    bool m_useCounted = false;
    int m_usedBy = -1;
};

/// Builds a powerup's components (the "BaseItemObject" prefab's factory).
void BuildPowerupObject(engine::GameObject& object);

} // namespace lexiclaw
