#pragma once
// The battlefield as the inventory sees it while an item is dragged out of a slot.
// The item layer provides it, so the inventory never needs to know what an item does
// or what it may be dropped on.
#include "engine/core/Math.h"

namespace engine
{
class GameObject;
}

namespace Tessel
{

class BoardDropTarget
{
  public:
    virtual ~BoardDropTarget() = default;
    /// The pointer is at `worldPos` (battlefield coordinates) during a drag.
    virtual void UpdateDrag(engine::Vec2 worldPos) = 0;
    /// Whether letting go of `item` now would use it on the battlefield.
    virtual bool AcceptsDrop(const engine::GameObject& item) const = 0;
    /// `item` was let go where AcceptsDrop said yes.
    virtual void DropOnBoard(engine::GameObject& item) = 0;

    /// The one in the current engine's loaded scenes (inactive ones included), or nullptr.
    static BoardDropTarget* Find();
};

} // namespace Tessel
