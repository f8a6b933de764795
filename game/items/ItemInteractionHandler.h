#pragma once
// ItemInteractionHandler: while an item is dragged out of the grid, finds what it
// would hit - the nearest lane, the crowd under the pointer, the nearer house or
// the board - and shows the matching marker. It also owns the frozen-opponent
// marker on the opponent's house. One per match screen; main thread only.
//
// Positions are board (world) coordinates, in the board's canvas units.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Singleton.h"
#include "game/inventory/BoardDropTarget.h"

#include <functional>
#include <optional>
#include <vector>

namespace Tessel
{
class TslView;
}

namespace lexiclaw
{

class PlayerData;
class Troop;
class BaseItem;

/// An axis-aligned rectangle: centre and size.
struct BoardRect
{
    engine::Vec2 center{};
    engine::Vec2 size{};
    bool Contains(engine::Vec2 p) const
    {
        return p.x >= center.x - size.x * 0.5f && p.x <= center.x + size.x * 0.5f &&
               p.y >= center.y - size.y * 0.5f && p.y <= center.y + size.y * 0.5f;
    }
};

class ItemInteractionHandler : public engine::Singleton<ItemInteractionHandler>,
                               public Tessel::BoardDropTarget
{
  public:
    engine::Ref<Troop> targetedFriendlyTroop;
    engine::Ref<Troop> targetedEnemyTroop;
    engine::Ref<PlayerData> targetedPlayerHouse;
    engine::Ref<PlayerData> targetedEnemyHouse;
    int targetedLane = -1;
    float targetedLaneYPos = 0.f;
    engine::Vec2 mouseWorldPos{};
    engine::Ref<engine::GameObject> laneHighlighter, boardHighlighter, playerHouseHighlighter,
        enemyHouseHighlighter;
    engine::Ref<engine::GameObject> enemyHouseFreezeHighlighter;
    std::vector<engine::Ref<Troop>> allTroops;
    /// The battlefield's area; a drop outside it is refused for lane, board and troop items.
    BoardRect boardRect{{0.f, 0.f}, {1080.f, 1500.f}};
    /// Canvas pixels per board unit (the lane marker's height range divides by it).
    float referencePixelsPerUnit = 1.f;
    /// Pick radius per unit of crowd scale.
    float minionSelectRadius = 50.f;
    /// The inventory view whose drag is followed; empty: the first in the scene.
    engine::Ref<Tessel::TslView> view;
    /// The pointer's board position while dragging; empty: no pointer, no targeting.
    std::function<std::optional<engine::Vec2>()> pointerWorldPosition;

    void Start() override;
    void Update() override;

    void ShowEnemyHasFreezeEffect(bool val);
    bool EnemyFreezeShown() const;
    /// One targeting step at `worldPos` (board coordinates, z dropped).
    void UpdateDrag(engine::Vec2 worldPos) override;
    /// Whether `item` (a base item) let go now has a target of its kind under the pointer.
    bool AcceptsDrop(const engine::GameObject& item) const override;
    /// Uses the base item `item` on what it was dropped on.
    void DropOnBoard(engine::GameObject& item) override;
    /// The base item of the drag in progress, or nullptr without a drag.
    BaseItem* DraggedBaseItem() const;
    /// Whether `troop` belongs to this client's player.
    static bool IsOwn(const Troop& troop);

    void OnPointerDown() {}
    void OnDrag() {}
    void OnPointerUp() {}

  private:
    void ClearTargets();
    Tessel::TslView* View();
};

} // namespace lexiclaw
