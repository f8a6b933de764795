#pragma once
// TslSlot: one cell of a grid view or one equipment slot of a model. Equipment
// slots hold one item each; grid cells only show what the model holds.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <string>

namespace Tessel
{

class TslModel;
class TslSlotItem;
class TslView;

class TslSlot : public engine::Component
{
  public:
    static constexpr float MinHoverTime = 0.75f;

    int xPos = -1;
    int yPos = -1;
    int EquipmentIndex = -1;
    int GridWidth = 1;
    int GridHeight = 1;
    engine::Ref<TslSlot> OverridingSlot;
    engine::Ref<TslView> View;
    engine::Ref<TslModel> Model;
    bool Blocked = false;
    bool Dirty = false;
    engine::Ref<TslSlotItem> Item;
    bool SkipAutoEquip = false;
    bool DontDestroyOldEquipped = false;
    std::string DefaultIcon;
    engine::Color DefaultColor = engine::Color::White();
    /// Current highlight; alpha <= 0.001 hides the highlight image.
    engine::Color HighlightColor = engine::Color::Clear();
    /// The icon the slot shows (item's or default); white tint when an item is shown.
    std::string ShownIcon;
    /// Drawn size in canvas units (the merged block for a multi-cell item).
    engine::Vec2 size{};
    /// Hidden under a merged slot.
    bool hidden = false;

    /// (slot, item) - an equipment slot's own "can equip" veto and its notifications.
    engine::Event<TslSlot&, TslSlotItem&> OnCanEquip, OnEquip, OnUnequip;
    engine::Event<TslSlot&> OnClick, OnHover, OnEndHover;

    bool IsEquipmentSlot() const { return EquipmentIndex >= 0; }
    bool HighlightVisible() const { return HighlightColor.a > 0.001f; }
    void SetHighlightColor(engine::Color c) { HighlightColor = c; }
    /// Shows the item's icon, or the default icon without one.
    void AssignItem(TslSlotItem* item);

    /// Whether a release on the slot is a click: never when it ends a drag, nor on a
    /// touch screen once the finger rested on the slot for more than MinHoverTime
    /// (that long press showed the hover information instead).
    static bool ReleaseIsClick(bool endsDrag, bool touchScreen, float restedSeconds);
    /// A release on the slot: when it is a click, the slot's and then its item's
    /// click events fire. Returns whether it was a click.
    bool PointerClick(bool endsDrag, bool touchScreen, float restedSeconds);
};

} // namespace Tessel
