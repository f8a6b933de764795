/*
 * Ties a world object's visibility to its slot item's grid events. Awake subscribes to those
 * events, and OnClick only asks the target model to pick the item up. The model raises the events
 * in turn, so hiding and showing are done by the listeners.
 */
#include "game/inventory/SimplePickup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gfx/SpriteRenderer.h"
#include "engine/physics/BoxCollider2D.h"
#include "game/inventory/TslModel.h"

namespace Tessel
{

void SimplePickup::Awake()
{
    // An Item set beforehand is kept; with neither that nor one on this object, no listener is
    // added.
    if (!Item.Get()) Item = engine::Ref<TslSlotItem>(gameObject().GetComponent<TslSlotItem>());
    TslSlotItem* si = Item.Get();
    if (!si) return;
    // The item may live on another object and outlast this component, so every listener tests this
    // reference before using it.
    engine::Ref<SimplePickup> self(this);
    si->OnStoreInInventory.Add(
        [self](TslSlotItem&, TslModel& m, TslSlot*)
        {
            if (!self) return;
            if (self->ShowDebugMessages)
                engine::Log::Info("<b>Storing</b> {} in {}", self->gameObject().name(),
                                  m.gameObject().name());
            self->gameObject().SetActive(false);
        });
    si->OnRemoveFromInventory.Add(
        [self](TslSlotItem&, TslModel& m, TslSlot*)
        {
            if (!self) return;
            if (self->ShowDebugMessages)
                engine::Log::Info("<color=grey>Dropping</color> {} from {}", self->gameObject().name(),
                                  m.gameObject().name());
            self->gameObject().SetActive(true);
        });
    si->OnStoreInInventoryFailed.Add(
        [self](TslSlotItem&, TslModel& m, TslSlot*)
        {
            if (self && self->ShowDebugMessages)
                engine::Log::Info("<color=red>Failed to store</color> {} in {}", self->gameObject().name(),
                                  m.gameObject().name());
        });
}

void SimplePickup::Start()
{
    if (!ResizeBoundsOnStart) return;
    auto* box = gameObject().GetComponent<engine::BoxCollider2D>();
    auto* sr = gameObject().GetComponent<engine::SpriteRenderer>();
    if (box && sr) box->size = sr->size;
}

// True when the item was stored, equipped or fully merged into a stack.
bool SimplePickup::OnClick()
{
    TslModel* model = PickupToInventory.Get();
    TslSlotItem* si = Item.Get();
    if (!bPickupOnClick || !model || !si) return false;
    return model->Pickup(*si);
}

} // namespace Tessel
