/*
 * Carries an item from a drop on the battlefield to its effects. OnDragOntoBoard picks a target
 * object by the definition's target type and side, then calls UseItem, which gives the feedback,
 * consumes one unit and finally lets ExecuteItem run the actions. Everything depends on the
 * optional definition in item: while it is empty, a drag is returned to its slot and a use does
 * nothing. An item that is used up is destroyed with a delay, since its actions run after it has
 * been consumed.
 */
#include "game/items/BaseItem.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/gfx/SpriteRenderer.h"
#include "engine/net/Network.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleNet.h"
#include "game/battle/MatchKeys.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/inventory/TslModel.h"
#include "game/inventory/TslView.h"
#include "game/items/ItemAction.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"
#include "game/items/PowerupSpawner.h"

#include <cstdlib>

namespace lexiclaw
{

namespace
{

constexpr float kUseEffectSeconds = 5.f;

/// On the device that network-instantiated its object: removes it for every device
/// after `seconds` of scaled time.
class RemoveEverywhereAfter : public engine::Component
{
  public:
    explicit RemoveEverywhereAfter(float seconds) : m_left(seconds) {}
    void Update() override
    {
        if (m_done) return;
        m_left -= engine::Time::deltaTime();
        if (m_left > 0.f) return;
        // Set before the request, so later updates cannot ask for the removal again while the
        // object is still there.
        m_done = true;
        battle::DestroyNetworked(gameObject());
    }

  private:
    float m_left;
    bool m_done = false;
};

} // namespace

int BaseItem::TypeIdOf(const std::string& itemName)
{
    // FNV-1a: the same on every client and build, unlike std::hash.
    uint32_t h = 2166136261u;
    for (unsigned char c : itemName)
        h = (h ^ c) * 16777619u;
    // Clearing the top bit keeps the id non-negative, and 0 is moved to 1, so ids run from 1 to
    // 2147483647. A hash of 0x80000005 gives 5, and 0x80000000 gives 1.
    const int32_t v = int32_t(h & 0x7fffffff);
    return v == 0 ? 1 : v;
}

void BaseItem::Init(const BaseEquippableItem* newItem)
{
    // Start passes null, which reapplies a definition already held to the sprite and slot item. An
    // object lacking either component just skips that part.
    if (newItem) item = *newItem;
    if (!item) return;
    if (auto* sr = gameObject().GetComponent<engine::SpriteRenderer>()) sr->sprite = item->icon;
    if (auto* si = gameObject().GetComponent<Tessel::TslSlotItem>())
    {
        si->Icon = item->icon;
        si->ItemTypeId = TypeIdOf(item->itemName);
        si->MaxStack = 1;
        si->Highlight = item->highlightColor;
    }
}

void BaseItem::StoreItem()
{
    if (item) item->Store();
}
void BaseItem::EquipItem()
{
    if (item) item->Equip();
}
void BaseItem::UnequipItem()
{
    if (item) item->Unequip();
}

void BaseItem::ExecuteItem(engine::GameObject& target, int lane, int castingPlayerID)
{
    if (!item) return;
    for (const ItemActionData& entry : item->ItemActions)
    {
        if (entry.actionTemplate.empty()) continue;
        // A troop item does nothing on a target without a Troop, so the action below is not handed
        // a null one.
        if (item->targetType == eItemTargetType::TARGET_TROOP && !target.GetComponent<Troop>()) continue;
        // Each action lives on its own child of the target, named after its template. The host is
        // destroyed again if AddItemAction returns nothing for that name, and the remaining
        // entries still run.
        engine::GameObject* host = target.scene().CreateObject(entry.actionTemplate);
        host->transform().SetParent(&target.transform(), false);
        ItemAction* action = AddItemAction(*host, entry.actionTemplate);
        if (!action)
        {
            engine::Destroy(host);
            continue;
        }
        action->SetItemActionData(*item, entry);
        switch (item->targetType)
        {
        case eItemTargetType::TARGET_LANE:
            action->OnUseItem(lane, castingPlayerID);
            break;
        case eItemTargetType::TARGET_HOUSE:
            action->OnUseItem(target.GetComponent<PlayerData>(), castingPlayerID);
            break;
        case eItemTargetType::TARGET_BOARD:
            action->OnUseItem(castingPlayerID);
            break;
        case eItemTargetType::TARGET_TROOP:
            action->OnUseItem(target.GetComponent<Troop>(), castingPlayerID);
            break;
        }
    }
    // Placed after the loop, so a pickup is told of its use once however many actions ran, even if
    // none did.
    if (auto* pickup = gameObject().GetComponent<PowerupPickup>()) pickup->UseItem(castingPlayerID);
}

void BaseItem::UseItem(engine::GameObject* target, int lane, bool bExecute, int castingPlayerID)
{
    if (!item) return;
    engine::Log::Info("[{}.{}] Player {} using item '{}'", "BaseItem", "UseItem", castingPlayerID,
                      item->itemName);
    PowerupSpawner::Report("powerup used: player " + std::to_string(castingPlayerID) + " '" + item->itemName +
                           "'");
    if (!item->useSound.empty())
    {
        if (ItemsManager* mgr = ItemsManager::Instance()) mgr->PlaySound(item->useSound);
        if (PlayerData* caster = Board().GetPlayer(castingPlayerID))
            caster->SendSound(MatchKeys::RPC_PlaySound, item->useSound);
    }
    if (!item->useEffect.empty() && target)
    {
        if (auto* net = engine::net::Network::Current();
            net && net->inRoom() && engine::Prefabs::Current().Has(item->useEffect))
        {
            // Every device shows it, so it is removed through the service, or it stays
            // on the opponent's screen for good.
            if (engine::GameObject* fx =
                    net->Instantiate(item->useEffect, target->transform().position(), 0.f, {}))
                fx->AddComponent<RemoveEverywhereAfter>(kUseEffectSeconds);
        }
        else if (engine::Prefabs::Current().Has(item->useEffect))
        {
            if (engine::GameObject* fx =
                    engine::Prefabs::Current().Instantiate(item->useEffect, target->transform().position()))
                engine::Destroy(fx, kUseEffectSeconds);
        }
    }

    auto* slotItem = gameObject().GetComponent<Tessel::TslSlotItem>();
    // With 3 in the stack, 2 remain and the object lives on; MarkDirty reports the change to the
    // model. The last unit takes the else branch, which removes the object itself.
    if (slotItem && slotItem->StackCount > 1)
    {
        --slotItem->StackCount;
        if (ItemsManager* mgr = ItemsManager::Instance())
            if (Tessel::TslModel* model = mgr->GetInventoryModel()) model->MarkDirty(slotItem);
    }
    else
    {
        if (slotItem && slotItem->IsEquipped())
            if (Tessel::TslModel* model = slotItem->Container.Get()) model->Unequip(*slotItem, true);
        if (slotItem && slotItem->IsStored())
            if (Tessel::TslModel* model = slotItem->Container.Get()) model->Remove(slotItem, false);
        // The one-second delay keeps this object and its pickup alive for ExecuteItem below, which
        // still reads the definition and calls UseItem on the pickup.
        if (auto* pickup = gameObject().GetComponent<PowerupPickup>())
            pickup->DelayNetworkDestroy(1.f);
        else
            engine::Destroy(&gameObject(), 1.f);
        // The name singles out the object made by OnDragOntoBoard; a troop or house target must
        // survive the use.
        if (target && target->name() == kDroppedItemName) engine::Destroy(target, 1.f);
    }
    if (bExecute && target) ExecuteItem(*target, lane, castingPlayerID);
}

void BaseItem::OnDragOntoBoard()
{
    ItemInteractionHandler* h = ItemInteractionHandler::Instance();
    auto fail = []
    {
        if (engine::Engine* e = engine::Engine::Current())
            if (auto* view = e->scenes().FindObjectOfType<Tessel::TslView>()) view->PlaceOnBoardFailed();
    };
    if (!item || !h)
    {
        fail();
        return;
    }
    // Checked before UseItem, so a drop without a connection costs nothing: the item goes back to
    // its slot and the handler is told of the refusal.
    if (battle::OwnConnectionDown())
    {
        fail();
        h->DropRefused(*item);
        return;
    }
    const int caster = Board().GetMyPlayerNumber();
    switch (item->targetType)
    {
    case eItemTargetType::TARGET_TROOP:
    case eItemTargetType::TARGET_HOUSE:
    {
        // Side and type together select one of four handler fields; an enemy house item, for
        // example, takes targetedEnemyHouse. If that field is empty the item is returned, not
        // used.
        const bool troop = item->targetType == eItemTargetType::TARGET_TROOP;
        engine::GameObject* target = nullptr;
        if (item->targetTeam == eItemTargetTeam::TEAM_ENEMY)
        {
            if (troop && h->targetedEnemyTroop.Get())
                target = &h->targetedEnemyTroop.Get()->gameObject();
            else if (!troop && h->targetedEnemyHouse.Get())
                target = &h->targetedEnemyHouse.Get()->gameObject();
        }
        else if (item->targetTeam == eItemTargetTeam::TEAM_PLAYER)
        {
            if (troop && h->targetedFriendlyTroop.Get())
                target = &h->targetedFriendlyTroop.Get()->gameObject();
            else if (!troop && h->targetedPlayerHouse.Get())
                target = &h->targetedPlayerHouse.Get()->gameObject();
        }
        if (!target)
        {
            fail();
            h->DropRefused(*item);
            return;
        }
        // Troops and houses are reached through the object itself, so the lane is passed as -1.
        UseItem(target, -1, true, caster);
        return;
    }
    case eItemTargetType::TARGET_LANE:
    case eItemTargetType::TARGET_BOARD:
    {
        // Lane and board items have no existing object to aim at, so an empty one is placed at the
        // pointer. It gives the effect its position and the action hosts their parent, and UseItem
        // recognises it by this name.
        engine::GameObject* dropped = gameObject().scene().CreateObject(kDroppedItemName);
        dropped->transform().SetPosition(h->mouseWorldPos);
        UseItem(dropped, h->targetedLane, true, caster);
        return;
    }
    }
}

} // namespace lexiclaw
