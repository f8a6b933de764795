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
#include <string>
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
struct BaseEquippableItem;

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
    /// A drop this close to a crowd of the right side (canvas units, as the player
    /// sees the board) snaps to it: about a fingertip on a phone, since a crowd
    /// marches on while the finger comes down.
    float thumbRadius = 90.f;
    /// The inventory view whose drag is followed; empty: the first in the scene.
    engine::Ref<Tessel::TslView> view;
    /// The pointer's board position while dragging; empty: no pointer, no targeting.
    std::function<std::optional<engine::Vec2>()> pointerWorldPosition;
    /// Tells the player why a drop was refused (the match screen shows it); the
    /// item has gone back to its cell by then.
    std::function<void(const std::string&)> tellPlayer;

    void Start() override;
    void Update() override;

    /// While a lane item is dragged, every lane it could go in is lit faintly (the
    /// lane marker shows the one it would land in).
    bool LanesLit() const { return m_lanesLit; }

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
    /// Whether a crowd is of the side `def` may be used on.
    static bool IsValidCrowd(const BaseEquippableItem& def, const Troop& troop);
    /// The pick radius in board units for a crowd of `crowdScale`: its own radius
    /// or a fingertip, whichever is larger.
    float SnapRadius(float crowdScale) const;
    /// Why a drop of `def` here does nothing, as the player is told it.
    std::string RefusalText(const BaseEquippableItem& def) const;
    /// A drop was refused: tells the player why.
    void DropRefused(const BaseEquippableItem& def);

    void OnPointerDown() {}
    void OnDrag() {}
    void OnPointerUp() {}

  private:
    bool m_lanesLit = false;
    void ClearTargets();
    /// Marks every crowd `def` could be used on (none without a drag).
    void MarkCandidates(const BaseEquippableItem* def);
    Tessel::TslView* View();
};

} // namespace lexiclaw
