/*
 * Takes a powerup from its appearance on a lane through pickup and use to its removal, in step on
 * both devices. Awake binds the grid and network handlers and reads the spawn data. On a group's
 * contact the master claims it, puts it into its own grid or on the opponent's display, and tells
 * the other device, which does the mirror image or refuses. A use is announced to both devices and
 * shown on the opponent's. In a room only the master destroys the networked object. m_claimed
 * keeps the master from giving it away twice, and isUsed shuts out late pickup messages.
 */
#include "game/items/PowerupPickup.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Tween.h"
#include "engine/gfx/SpriteRenderer.h"
#include "engine/net/Network.h"
#include "engine/physics/CircleCollider2D.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/MatchKeys.h"
#include "game/inventory/TslModel.h"
#include "game/items/BaseItem.h"
#include "game/items/EnemyDummyItem.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupLabel.h"
#include "game/items/PowerupSpawner.h"

namespace lexiclaw
{

using engine::net::Value;
using engine::net::ValueArray;

namespace
{

constexpr const char* kOwnerDestroy = "OwnerDestroyGameObjectOnUse";

// Without a network or a room this device counts as the master, so offline play takes the same
// paths as the deciding device.
bool IsMaster()
{
    engine::net::Network* net = engine::net::Network::Current();
    return !net || !net->inRoom() || net->isMasterClient();
}

} // namespace

// Height fractions are given as the master sees the board; the other device sees it from the
// opposite end, so 0.25 there becomes 0.75.
float PowerupPickup::LocalFraction(float fraction)
{
    return IsMaster() ? fraction : 1.f - fraction;
}

engine::Vec2 PowerupPickup::BoardSpot(int lane, float fraction)
{
    BattleBoard& b = Board();
    const float f = LocalFraction(fraction);
    // Fraction 0 is this player's spawn height and 1 the opponent's. With spawn heights of -600
    // and 600, a fraction of 0.25 lands at -300 on the master and at 300 on the other device,
    // which is the same distance from the master's player on both.
    const float y = b.localPlayer_SpawnTransform.y +
                    (b.enemyPlayer_SpawnTransform.y - b.localPlayer_SpawnTransform.y) * f;
    return {b.LaneX(lane), y};
}

void PowerupPickup::Awake()
{
    isUsed = false;
    m_view = gameObject().GetComponent<engine::net::NetworkView>();
    myBaseItem = engine::Ref<BaseItem>(gameObject().GetComponent<BaseItem>());
    Item = engine::Ref<Tessel::TslSlotItem>(gameObject().GetComponent<Tessel::TslSlotItem>());
    // Needs Item, so it comes after the lookup above.
    HookGridEvents();
    if (m_view)
    {
        // The handlers hold this reference and test it before use, so a message that finds it
        // empty does nothing.
        engine::Ref<PowerupPickup> self(this);
        m_view->OnRpc<int32_t>(MatchKeys::RPC_ShowEnemyUsedItem,
                               [self](int32_t id)
                               {
                                   if (self) self->RPC_ShowEnemyUsedItem(id);
                               });
        m_view->OnRpc<int32_t>(MatchKeys::RPC_PickedUpBy,
                               [self](int32_t id)
                               {
                                   if (self) self->RPC_PickedUpBy(id);
                               });
        m_view->OnRpc<>(MatchKeys::RPC_PickupRefused,
                        [self]
                        {
                            if (!self || !self->m_view) return;
                            // Only the player it was given to can hand it back.
                            const engine::net::Network* net = engine::net::Network::Current();
                            const engine::net::PlayerInfo* master = net ? net->masterClient() : nullptr;
                            if (master && self->m_view->currentMessage().senderActor == master->actorNumber)
                                return;
                            self->RPC_PickupRefused();
                        });
        m_view->OnRpc<>(kOwnerDestroy,
                        [self]
                        {
                            if (self) self->NetworkDestroySelf();
                        });
        // Comes last because InitFromData uses myBaseItem, which has to be looked up by then.
        if (m_view->isInstantiated()) InitFromData(m_view->instantiationData());
    }
}

void PowerupPickup::InitFromData(const ValueArray& data)
{
    // The data is item index, height fraction and lane, in that order. It is taken once; a shorter
    // array is ignored and leaves the pickup uninitialised.
    if (m_initialised || data.size() < 3) return;
    m_initialised = true;
    itemLibraryIndex = data[0].AsInt();
    heightFraction = data[1].AsFloat(0.5f);
    myLane = data[2].AsInt();
    if (ItemsManager* mgr = ItemsManager::Instance())
    {
        SetModel(mgr->GetInventoryModel());
        // The index counts within the enabled items, not the whole library, so this device's
        // enabled list must be built, and match the sender's, before a powerup appears.
        if (BaseItem* b = myBaseItem.Get()) b->Init(mgr->EnabledItem(itemLibraryIndex));
    }
    transform().SetPosition(BoardSpot(myLane, heightFraction));
    // The scale is remembered before it is set to zero, since Start grows the object back to this
    // value. The other way round it would stay invisible.
    defaultScale = transform().localScale();
    transform().SetLocalScale({0.f, 0.f});
    ownerID = -1;
    Letter = Board().LaneLetter(myLane);
    // Keeps the lane as received, not clamped, so that Update notices a lane beyond the board and
    // moves the pickup.
    m_shownLane = myLane;
}

void PowerupPickup::Start()
{
    if (ResizeBoundsOnStart)
        if (auto* col = gameObject().GetComponent<engine::CircleCollider2D>(); col && defaultScale.x > 0.f)
            col->radius = 40.f / defaultScale.x; // 40 canvas units whatever the art's scale
    // A powerup first shown only once used (picked while inactive) must not grow back onto the board.
    if (isUsed || m_shownUsed) return;
    engine::Tweens::Scale(&gameObject(), defaultScale, 1.f).SetEase(engine::Ease::OutBack);
    if (!spawnEffect.empty() && engine::Prefabs::Current().Has(spawnEffect))
        if (engine::GameObject* fx =
                engine::Prefabs::Current().Instantiate(spawnEffect, transform().position()))
            engine::Destroy(fx, 5.f);
    if (ShowDebugMessages) engine::Log::Warn("[PowerupPickup.Start] {} is on the board", gameObject().name());
}

void PowerupPickup::Update()
{
    // A pickup without a network view belongs to this device.
    const bool owner = !m_view || m_view->IsMine();
    if (!owner) return;
    if (!isUsed && ownerID >= 0 && ownerID != Board().GetMyPlayerNumber())
    {
        gameObject().SetActive(false);
        return;
    }
    // With 3 lanes left, a pickup shown in lane 4 clamps to 2; the two differ, so it moves. After
    // the move both are 2 and the test stays quiet until the lanes change again. With no lanes at
    // all the limit is 0.
    if (m_shownLane != std::min(myLane, std::max(0, Board().boardLaneCount() - 1))) ShiftToValidLaneSpot();
}

void PowerupPickup::OnSerializeNetworkView(engine::net::SerializeStream& stream,
                                           const engine::net::MessageInfo&)
{
    // The same calls write or read depending on the stream's direction, so their order is the wire
    // format and must match on both devices. Locals take the values so that a lane change can be
    // told apart below.
    int32_t idx = itemLibraryIndex, lane = myLane, owner = ownerID;
    stream.Serialize(idx);
    stream.Serialize(lane);
    stream.Serialize(owner);
    if (stream.isReading())
    {
        itemLibraryIndex = idx;
        owner = owner < -1 ? -1 : owner;
        ownerID = owner;
        // Moving only on a change matters, because each shift starts a new one-second tween.
        if (lane != myLane)
        {
            myLane = lane;
            ShiftToValidLaneSpot();
        }
    }
}

void PowerupPickup::SetModel(Tessel::TslModel* model)
{
    PickupToInventory = engine::Ref<Tessel::TslModel>(model);
}

void PowerupPickup::SetPhysicalManifestation(bool on)
{
    if (auto* col = gameObject().GetComponent<engine::CircleCollider2D>()) col->SetEnabled(on);
    if (auto* sr = gameObject().GetComponent<engine::SpriteRenderer>()) sr->SetEnabled(on);
}

// Puts the item into this device's grid. It returns false in two different cases: without a grid
// the object is destroyed, while a grid that refuses it leaves it in place and without a new
// owner.
bool PowerupPickup::PickupItem(int OwnerID)
{
    Tessel::TslModel* model = PickupToInventory.Get();
    if (!model)
        if (engine::Engine* e = engine::Engine::Current())
            model = e->scenes().FindObjectOfType<Tessel::TslModel>(true);
    if (!model)
    {
        engine::Log::Warn("[PowerupPickup.PickupItem] no item grid in the scene; {} removed",
                          gameObject().name());
        engine::Destroy(&gameObject());
        return false;
    }
    SetModel(model);
    // The item index can change through the stream after the first Init, so the device that is not
    // the master binds the definition again before storing it.
    if (!IsMaster())
        if (ItemsManager* mgr = ItemsManager::Instance())
            if (BaseItem* b = myBaseItem.Get()) b->Init(mgr->EnabledItem(itemLibraryIndex));
    Tessel::TslSlotItem* si = Item.Get();
    if (!si || !model->Pickup(*si)) return false; // store-failed notifications have fired; it stays here
    // Set only after the grid took the item, so a refused pickup never looks owned.
    ownerID = OwnerID;
    Fly(true);
    const std::string text = "powerup picked up: player " + std::to_string(OwnerID) + " '" + ItemName() + "'";
    engine::Log::Info("[PowerupPickup.PickupItem] {}", text);
    PowerupSpawner::Report(text);
    return true;
}

// Shows the item as the opponent's by putting it into the first empty display slot. The slot
// refers to this object itself, which is how RPC_PickupRefused finds it again.
bool PowerupPickup::PickupForEnemy()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return false;
    for (EnemyDummyItem* slot : e->scenes().FindObjectsOfType<EnemyDummyItem>(true))
    {
        if (slot->item.Get()) continue;
        if (ItemsManager* mgr = ItemsManager::Instance(); mgr && !IsMaster())
            if (BaseItem* b = myBaseItem.Get()) b->Init(mgr->EnabledItem(itemLibraryIndex));
        slot->item = engine::Ref<engine::GameObject>(&gameObject());
        Fly(false);
        gameObject().SetActive(false);
        const std::string text = "powerup picked up: player " + std::to_string(Board().GetEnemyNumber()) +
                                 " '" + ItemName() + "' (opponent's display)";
        engine::Log::Info("[PowerupPickup.PickupForEnemy] {}", text);
        PowerupSpawner::Report(text);
        return true;
    }
    return false; // a full display leaves it on the board
}

void PowerupPickup::OnGroupContact(int playerID)
{
    engine::net::Network* net = engine::net::Network::Current();
    // Offline mode, no room or a view without an id all mean there is nobody to agree with, so the
    // pickup is applied here at once.
    const bool online = net && net->inRoom() && !net->offlineMode() && m_view && m_view->viewId() != 0;
    if (!online)
    {
        if (playerID == Board().GetMyPlayerNumber())
            PickupItem(playerID);
        else
            PickupForEnemy();
        return;
    }
    // Only the master decides. If each device acted on its own contacts, two groups arriving at
    // nearly the same time could both get the item.
    if (!net->isMasterClient() || m_claimed || (playerID != 0 && playerID != 1)) return;
    m_claimed = true;
    // Taken here first and then sent on, so the other device hears of this device's
    // pickups and item uses in the order they happened here; waiting for its own echo,
    // a use made meanwhile reached the other device ahead of the pickup before it.
    if (playerID == Board().GetMyPlayerNumber() && !PickupItem(playerID))
    {
        m_claimed = false; // a full grid leaves it on the board, for anyone to pick up later
        return;
    }
    // The opponent's own grid decides whether the pickup holds, not this display, so the message
    // goes out whatever PickupForEnemy returns.
    if (playerID != Board().GetMyPlayerNumber()) PickupForEnemy();
    net->Rpc(*m_view, MatchKeys::RPC_PickedUpBy, engine::net::RpcTarget::Others,
             ValueArray{Value(int32_t(playerID))});
}

// Runs on the device that did not decide. If player 1 got the item, player 1's device stores it in
// the grid, while the master has already put it on its opponent display.
void PowerupPickup::RPC_PickedUpBy(int playerID)
{
    if (isUsed || (playerID != 0 && playerID != 1)) return;
    if (playerID == Board().GetMyPlayerNumber())
    {
        // A full grid leaves it on the board, to be picked up again later; the master,
        // which already shows it among this player's items, must put it back too.
        if (!PickupItem(playerID))
        {
            m_claimed = false;
            if (engine::net::Network* net = engine::net::Network::Current(); net && m_view && !IsMaster())
                net->Rpc(*m_view, MatchKeys::RPC_PickupRefused, engine::net::RpcTarget::MasterClient);
        }
    }
    else
        PickupForEnemy();
}

// Undoes PickupForEnemy on the master: the claim is released, the display slot emptied and the
// object shown again, so a later contact can claim it. Without a claim there is nothing to undo
// and the message is ignored.
void PowerupPickup::RPC_PickupRefused()
{
    if (!IsMaster() || isUsed || !m_claimed) return;
    m_claimed = false;
    ownerID = -1;
    if (engine::Engine* e = engine::Engine::Current())
        for (EnemyDummyItem* slot : e->scenes().FindObjectsOfType<EnemyDummyItem>(true))
            if (slot->item.Get() == &gameObject()) slot->item.Reset();
    gameObject().SetActive(true);
    engine::Log::Info("[PowerupPickup.RPC_PickupRefused] the opponent's grid is full; {} stays on the board",
                      gameObject().name());
}

// Animates a throwaway copy, because the pickup itself is hidden as soon as it is stored or
// displayed. The copy lives 0.251 seconds, just longer than its 0.25 second move.
void PowerupPickup::Fly(bool toBottom)
{
    auto* sr = gameObject().GetComponent<engine::SpriteRenderer>();
    if (!sr) return;
    engine::GameObject* copy = gameObject().scene().CreateObject("PowerupFlight");
    copy->transform().SetPosition(transform().position());
    copy->transform().SetLocalScale(transform().localScale());
    copy->AddComponent<engine::SpriteRenderer>(sr->sprite, sr->size);
    BattleBoard& b = Board();
    engine::Tweens::Move(copy, toBottom ? b.localPlayer_SpawnTransform : b.enemyPlayer_SpawnTransform, 0.25f);
    engine::Destroy(copy, 0.251f);
}

std::string PowerupPickup::ItemName() const
{
    const BaseItem* b = myBaseItem.Get();
    return b && b->item ? b->item->itemName : std::string("?");
}

void PowerupPickup::ShiftToValidLaneSpot()
{
    const int lanes = Board().boardLaneCount();
    // The outer limit of 0 wins when there are no lanes: the inner one gives -1, which becomes 0.
    // The clamped lane is written back, so the next stream sends it.
    myLane = std::max(0, std::min(myLane, lanes - 1));
    m_shownLane = myLane;
    // Only the lane position changes; the height is kept from where the object is now.
    const engine::Vec2 to{Board().LaneX(myLane), transform().position().y};
    engine::Tweens::Move(&gameObject(), to, 1.f);
    Letter = Board().LaneLetter(myLane);
}

void PowerupPickup::Expire()
{
    engine::Tweens::Scale(&gameObject(), {0.f, 0.f}, 1.f);
    // The delay equals the shrink time, so the object is gone from sight before it is removed.
    if (IsMaster()) Invoke([this] { NetworkDestroySelf(); }, 1.f);
}

void PowerupPickup::UseItem(int castingPlayerID)
{
    isUsed = true;
    // Must be set before ShowEnemyUsedItem, which outside a room runs the handler at once, and the
    // handler reads it to count the use.
    m_usedBy = castingPlayerID;
    ShowEnemyUsedItem();
    if (IsMaster()) Invoke([this] { NetworkDestroySelf(); }, 1.f);
}

void PowerupPickup::ShowEnemyUsedItem()
{
    engine::Tweens::Kill(&gameObject()); // a grow or lane move still running must not show it again
    gameObject().SetActive(true);
    // On the caster's side the object is active but has no size, so taking it out of the grid does
    // not make it appear on the board.
    transform().SetLocalScale({0.f, 0.f});
    // The message names the player who should see the effect. When player 0 casts, it carries 1:
    // player 1's device shows the item and player 0's stops after counting.
    const int enemy = Board().GetEnemyNumber();
    engine::net::Network* net = engine::net::Network::Current();
    if (m_view && net && net->inRoom() && m_view->viewId() != 0)
        net->Rpc(*m_view, MatchKeys::RPC_ShowEnemyUsedItem, engine::net::RpcTarget::All,
                 ValueArray{Value(int32_t(enemy))});
    else
        RPC_ShowEnemyUsedItem(enemy);
}

void PowerupPickup::RPC_ShowEnemyUsedItem(int playerID)
{
    // Every device hears of every use here once, the caster's too: the one place
    // both can count it. The caster names its opponent as seen from its own seat,
    // which on the one device of an offline match is player 1 whoever cast, so the
    // device that cast counts by the caster it knows.
    if (!m_useCounted && (playerID == 0 || playerID == 1))
    {
        m_useCounted = true;
        // When player 0 casts online, the caster's device counts 0 from m_usedBy, and a device
        // that does not know the caster counts 1 - 1 = 0 from the message. When player 1 casts
        // offline, the message also says 1, but m_usedBy gives the right 1.
        Board().tally.CountItemUse(m_usedBy == 0 || m_usedBy == 1 ? m_usedBy : 1 - playerID, ItemName());
    }
    if (playerID != Board().GetMyPlayerNumber()) return;
    // Set before the object is activated, since that may be when Start first runs, and Start
    // checks this flag before growing the object.
    m_shownUsed = true;
    engine::Tweens::Kill(&gameObject());
    // Turns collider and sprite off together; the sprite comes back on in the next step, so the
    // item is visible but can no longer be touched by a group.
    SetPhysicalManifestation(false);
    if (auto* sr = gameObject().GetComponent<engine::SpriteRenderer>()) sr->SetEnabled(true);
    gameObject().SetActive(true);
    transform().SetPosition(Board().enemyPlayer_SpawnTransform);
    transform().SetLocalScale({0.3f, 0.3f});
    engine::Tweens::PunchRotation(&gameObject(), 30.f, 1.f)
        .OnComplete(
            [self = engine::Ref<PowerupPickup>(this)]
            {
                if (self) self->Expire();
            });
    engine::Log::Info("[PowerupPickup.RPC_ShowEnemyUsedItem] the opponent used a powerup");
}

void PowerupPickup::DelayNetworkDestroy(float time)
{
    Invoke([this] { DelayDestroy(); }, time);
}

// In a room, a device that is not the master asks the master to destroy the object, because
// NetworkDestroySelf does nothing there. Otherwise it is removed directly.
void PowerupPickup::DelayDestroy()
{
    engine::net::Network* net = engine::net::Network::Current();
    if (m_view && net && net->inRoom() && m_view->viewId() != 0 && !net->isMasterClient())
        net->Rpc(*m_view, kOwnerDestroy, engine::net::RpcTarget::MasterClient);
    else
        NetworkDestroySelf();
}

void PowerupPickup::NetworkDestroySelf()
{
    // Several timers and messages can ask for the removal of the same object; the first one takes
    // effect and later ones stop here.
    if (gameObject().isDestroyPending()) return;
    engine::net::Network* net = engine::net::Network::Current();
    if (m_view && net && net->inRoom() && m_view->viewId() != 0)
    {
        // A device that is not the master leaves the object alone and waits for the master's
        // removal to reach it.
        if (net->isMasterClient()) net->Destroy(&gameObject());
        return;
    }
    engine::Destroy(&gameObject());
}

void PowerupPickup::DebugLine(const char* fragment, const char* joiner, const std::string& slot,
                              const std::string& model, bool question) const
{
    // Either of the two flags turns on all of these lines, questions and results alike.
    if (!ShowDebugMessages && !ShowDebugCanMessages) return;
    engine::Log::Info("{}{}{}{} {}{}", fragment, gameObject().name(), joiner, slot, model,
                      question ? "?" : "");
}

void PowerupPickup::HookGridEvents()
{
    Tessel::TslSlotItem* si = Item.Get();
    if (!si) return;
    engine::Ref<PowerupPickup> self(this);
    auto names = [](Tessel::TslModel& m, Tessel::TslSlot* s)
    {
        // An event without a slot concerns the grid as a whole and is logged under that word.
        return std::pair<std::string, std::string>(s ? s->gameObject().name() : std::string("grid"),
                                                   m.gameObject().name());
    };
    // Makes a handler that logs one kind of event. For item X, slot S and model M, the joiner " to
    // " gives a line ending in X to S M, with a question mark for the queries.
    auto line = [self, names](const char* frag, const char* joiner, bool q)
    {
        return [self, names, frag, joiner, q](Tessel::TslSlotItem&, Tessel::TslModel& m, Tessel::TslSlot* s)
        {
            if (!self) return;
            auto [slot, model] = names(m, s);
            self->DebugLine(frag, joiner, slot, model, q);
        };
    };
    si->OnCanStore.Add(line("<color=yellow>Can store</color> ", " in ", true));
    si->OnCanRemove.Add(line("<color=yellow>Can remove</color> ", " from ", true));
    si->OnCanEquip.Add(line("<color=yellow>Can equip</color> ", " to ", true));
    si->OnCanUnequip.Add(line("<color=yellow>Can unequip</color> ", " from ", true));
    si->OnStoreInInventoryFailed.Add(line("<color=red>Failed to store</color> ", " in ", false));
    si->OnEquip.Add(line("<color=blue>Equipped</color> ", " to ", false));
    si->OnEquipFailed.Add(line("<color=red>Failed to equip</color> ", " to ", false));
    si->OnUnequip.Add(line("<color=cyan>Unequipped</color> ", " from ", false));
    // Besides logging, storing hides the object, and the removal handler below shows it again, so
    // an item does not stand on the board while it lies in the grid.
    si->OnStoreInInventory.Add(
        [self, line](Tessel::TslSlotItem& i, Tessel::TslModel& m, Tessel::TslSlot* s)
        {
            line("<b>Storing</b> ", " in ", false)(i, m, s);
            if (self) self->gameObject().SetActive(false);
        });
    si->OnRemoveFromInventory.Add(
        [self, line](Tessel::TslSlotItem& i, Tessel::TslModel& m, Tessel::TslSlot* s)
        {
            line("<color=grey>Dropping</color> ", " from ", false)(i, m, s);
            if (self) self->gameObject().SetActive(true);
        });
}

// Assembles a powerup from its parts. PowerupPickup looks up the view, the slot item and the base
// item when it wakes, so it has to be added after them.
void BuildPowerupObject(engine::GameObject& object)
{
    // An object that already carries a view keeps it, so it does not end up with two.
    if (!object.GetComponent<engine::net::NetworkView>()) object.AddComponent<engine::net::NetworkView>();
    object.AddComponent<engine::SpriteRenderer>("items/item_frame", engine::Vec2{90.f, 90.f});
    auto* col = object.AddComponent<engine::CircleCollider2D>(40.f);
    // As a trigger it reports contacts without pushing groups aside.
    col->isTrigger = true;
    object.AddComponent<Tessel::TslSlotItem>();
    object.AddComponent<BaseItem>();
    object.AddComponent<PowerupPickup>();
    object.AddComponent<PowerupLabel>();
}

} // namespace lexiclaw
