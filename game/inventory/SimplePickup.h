#pragma once
// SimplePickup: an item lying in the world that goes into a grid when clicked. Its
// grid notifications hide it when stored and show it again when dropped.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Tessel
{

class TslModel;
class TslSlotItem;

class SimplePickup : public engine::Component
{
  public:
    engine::Ref<TslModel> PickupToInventory;
    bool ShowDebugMessages = false;
    bool ShowDebugCanMessages = false;
    /// Fits the object's box collider to its sprite at start.
    bool ResizeBoundsOnStart = false;
    engine::Ref<TslSlotItem> Item;
    bool bPickupOnClick = true;

    void Awake() override;
    void Start() override;
    /// A click on the object: stores it into the grid when `bPickupOnClick` is set.
    bool OnClick();
};

} // namespace Tessel
