#pragma once
// SlotBatch: one shared object holding the same layer of graphics (say every
// cell's highlight) of many slots, so the layer draws together instead of cell by
// cell. A graphic moved into a batch no longer moves with its slot by itself, so
// each remembers where it sat in its slot - its anchors (as fractions of the
// slot's size), offsets and scale - and is put back there for the slot's current
// size whenever that size changes (a merged multi-cell slot, a re-laid grid), and
// kept at its slot's position every frame.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <string_view>
#include <vector>

namespace Tessel
{

class TslSlot;

class SlotBatch : public engine::Component
{
  public:
    struct Child
    {
        engine::Ref<engine::GameObject> object;
        engine::Ref<TslSlot> slot;
        /// Position in the slot: anchor (fraction of the slot's size) plus offset.
        engine::Vec2 anchor{}, offset{};
        /// Drawn size (of its sprite) the same way; unused without a sprite.
        engine::Vec2 sizeAnchor{}, sizeOffset{};
        engine::Vec2 scale{1.f, 1.f};
        engine::Vec2 slotSize{-1.f, -1.f};
    };
    std::vector<Child> children;

    /// Moves `child`, a graphic under `slot`, into this batch, remembering where it
    /// sits in the slot at the slot's current size. False when it is not the slot's.
    bool Add(TslSlot& slot, engine::GameObject& child);
    /// The batched graphic of `slot` named `name`, or nullptr.
    engine::GameObject* Find(const TslSlot& slot, std::string_view name) const;
    /// Puts `c` back at its remembered place for its slot's current size.
    static void Restore(Child& c);

    void LateUpdate() override;
};

} // namespace Tessel
