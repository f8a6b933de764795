/*
 * Works out what a dragged powerup is aimed at, marks the possible and current targets, and
 * decides whether a drop there counts. Update reads the dragged item from the grid view, refreshes
 * the markers and passes the pointer position to UpdateDrag, which stores the position, houses,
 * crowds and lane aimed at. AcceptsDrop and RefusalText judge by that stored state, so they are
 * only as fresh as the last UpdateDrag. An accepted item goes on through DropOnBoard, a refused
 * one through DropRefused.
 */
#include "game/items/ItemInteractionHandler.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/SpriteRenderer.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleNet.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/inventory/TslView.h"
#include "game/items/BaseItem.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lexiclaw
{

namespace
{

void Show(engine::Ref<engine::GameObject>& marker, bool on)
{
    if (engine::GameObject* go = marker.Get()) go->SetActive(on);
}

bool Shown(const engine::Ref<engine::GameObject>& marker)
{
    const engine::GameObject* go = marker.Get();
    return go && go->activeSelf();
}

void Unhighlight(engine::Ref<Troop>& t)
{
    if (Troop* troop = t.Get()) troop->SetHighlighted(false);
}

/// A house marker while an item is dragged: faint where the item could go, full
/// where it would land now.
void ShowHouse(engine::Ref<engine::GameObject>& marker, bool candidate, bool targeted)
{
    engine::GameObject* go = marker.Get();
    if (!go) return;
    go->SetActive(candidate || targeted);
    if (auto* sr = go->GetComponent<engine::SpriteRenderer>()) sr->color.a = targeted ? 1.f : 0.35f;
}

// A crowd without a master has no health to ask for and counts as dead.
bool Alive(const Troop& t)
{
    const TroopMaster* m = t.myMaster.Get();
    return m && m->Health() > 0;
}

} // namespace

// The master's owner takes precedence over the crowd's own ownerID, which is used only when there
// is no master.
bool ItemInteractionHandler::IsOwn(const Troop& troop)
{
    const TroopMaster* m = troop.myMaster.Get();
    const int owner = m ? m->ownerID : troop.ownerID;
    return owner == Board().GetMyPlayerNumber();
}

/// Lights every lane while a lane item is dragged, under the lane marker.
class LaneCandidates : public engine::Component, public engine::Drawable
{
  public:
    void OnEnable() override
    {
        sortingLayer = engine::kWorldLayer;
        sortingOrder = 14;
        RegisterDrawable();
    }
    void OnDisable() override { UnregisterDrawable(); }
    void Draw(engine::Renderer& r) override
    {
        // Relies on being parented below the handler, as Start arranges; without a handler above
        // it nothing is drawn.
        const ItemInteractionHandler* h = gameObject().GetComponentInParent<ItemInteractionHandler>();
        if (!h || !h->LanesLit()) return;
        const BattleBoard& board = Board();
        const int lanes = board.boardLaneCount();
        if (lanes <= 0) return;
        // A single lane has no neighbour to measure against, so it gets a fixed spacing of 200.
        // Each strip reaches 0.3 of the spacing to both sides: at 200 it is 120 wide with gaps of
        // 80.
        const float spacing = lanes > 1 ? std::fabs(board.LaneX(1) - board.LaneX(0)) : 200.f;
        const float bottom = board.localPlayer_SpawnTransform.y + 180.f;
        const float top = board.enemyPlayer_SpawnTransform.y - 180.f;
        // Maps the sine from -1...1 to 0...1, so the fill's alpha swings between 0.12 and 0.20.
        // Unscaled time keeps it pulsing when game time stops.
        const float pulse = 0.5f + 0.5f * std::sin(engine::Time::unscaledTime() * 6.f);
        for (int i = 0; i < lanes; ++i)
        {
            const engine::Vec2 a = r.WorldToCanvas({board.LaneX(i) - spacing * 0.3f, bottom});
            const engine::Vec2 b = r.WorldToCanvas({board.LaneX(i) + spacing * 0.3f, top});
            r.DrawRect({a.x, a.y, b.x - a.x, b.y - a.y},
                       {kLaneGlow.WithAlpha(0.12f + 0.08f * pulse), 10.f, 3.f, kLaneGlow.WithAlpha(0.5f)});
        }
    }

  private:
    inline static const engine::Color kLaneGlow = engine::Color::FromHex("#FFE14D");
};

// Decides which crowds are marked as possible targets during a drag. The team is seen from this
// client, so the same crowd is valid for one player's item and invalid for the other's.
bool ItemInteractionHandler::IsValidCrowd(const BaseEquippableItem& def, const Troop& troop)
{
    if (def.targetType != eItemTargetType::TARGET_TROOP || !Alive(troop)) return false;
    switch (def.targetTeam)
    {
    case eItemTargetTeam::TEAM_PLAYER:
        return IsOwn(troop);
    case eItemTargetTeam::TEAM_ENEMY:
        return !IsOwn(troop);
    case eItemTargetTeam::TEAM_ANY:
        return false; // highlighted when aimed at, never used
    }
    return false;
}

// The reach within which a near miss still catches a crowd: the larger of the crowd's own radius
// and a fingertip's. Dividing by the zoom keeps the fingertip constant on screen; a thumbRadius of
// 60 at zoom 2 covers 30 world units. A missing renderer or a zoom of 0.01 or less counts as 1,
// which avoids dividing by almost nothing.
float ItemInteractionHandler::SnapRadius(float crowdScale) const
{
    float zoom = 1.f;
    if (engine::Engine* e = engine::Engine::Current())
        if (const engine::Renderer* r = e->GetService<engine::Renderer>(); r && r->cameraZoom > 0.01f)
            zoom = r->cameraZoom;
    return std::max(crowdScale * minionSelectRadius, thumbRadius / zoom);
}

// Tells the player why a drop failed. A lost connection comes first because AcceptsDrop then
// refuses every target, and advice about where to drop would mislead. For crowd items the wording
// also depends on whether the last pointer position was on the board.
std::string ItemInteractionHandler::RefusalText(const BaseEquippableItem& def) const
{
    if (battle::OwnConnectionDown()) return battle::kConnectionDownMessage;
    const std::string& name = def.itemName;
    const bool onBoard = boardRect.Contains(mouseWorldPos);
    switch (def.targetType)
    {
    case eItemTargetType::TARGET_TROOP:
        if (def.targetTeam == eItemTargetTeam::TEAM_PLAYER)
            return onBoard ? "None of your crowds there.\nDrop " + name + " on one of yours."
                           : "Drop " + name + " on one of your crowds.";
        if (def.targetTeam == eItemTargetTeam::TEAM_ENEMY)
            return onBoard ? "No enemy crowd there.\nDrop " + name + " on one of theirs."
                           : "Drop " + name + " on an enemy crowd.";
        return name + " can't be used on a crowd.";
    case eItemTargetType::TARGET_HOUSE:
        if (def.targetTeam == eItemTargetTeam::TEAM_PLAYER) return "Drop " + name + " on your own house.";
        if (def.targetTeam == eItemTargetTeam::TEAM_ENEMY)
            return "Drop " + name + " on your opponent's house.";
        return name + " can't be used on a house.";
    case eItemTargetType::TARGET_LANE:
        return "Drop " + name + " on one of the lanes.";
    case eItemTargetType::TARGET_BOARD:
        return "Drop " + name + " on the board.";
    }
    return {};
}

void ItemInteractionHandler::DropRefused(const BaseEquippableItem& def)
{
    const std::string why = RefusalText(def);
    engine::Log::Info("[ItemInteractionHandler.DropRefused] '{}' back in the grid: {}", def.itemName, why);
    // The message hook is optional; without it the refusal is only logged.
    if (tellPlayer) tellPlayer(why);
}

// Rewrites the flag on every crowd in the scene, so one that dies or changes sides during a drag
// loses or gains its mark at the next call. A null definition clears them all.
void ItemInteractionHandler::MarkCandidates(const BaseEquippableItem* def)
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    for (Troop* t : e->scenes().FindObjectsOfType<Troop>())
        t->targetCandidate = def && IsValidCrowd(*def, *t);
}

void ItemInteractionHandler::Start()
{
    // The search includes inactive children, so a prefab that already holds the component doesn't
    // get a second one drawing over it.
    if (!gameObject().GetComponentInChildren<LaneCandidates>(true))
    {
        engine::GameObject* lit = gameObject().scene().CreateObject("LaneCandidates");
        lit->transform().SetParent(&transform(), false);
        lit->AddComponent<LaneCandidates>();
    }
    allTroops.clear();
    targetedPlayerHouse = {};
    targetedEnemyHouse = {};
    ShowEnemyHasFreezeEffect(false);
}

void ItemInteractionHandler::ShowEnemyHasFreezeEffect(bool val)
{
    Show(enemyHouseFreezeHighlighter, val);
}

bool ItemInteractionHandler::EnemyFreezeShown() const
{
    return Shown(enemyHouseFreezeHighlighter);
}

// Caches the grid view and searches the scenes again whenever the reference is empty. The result
// may still be null.
Tessel::TslView* ItemInteractionHandler::View()
{
    if (!view.Get())
        if (engine::Engine* e = engine::Engine::Current())
            view = engine::Ref<Tessel::TslView>(e->scenes().FindObjectOfType<Tessel::TslView>());
    return view.Get();
}

BaseItem* ItemInteractionHandler::DraggedBaseItem() const
{
    // View() fills its cache and so can't be const; the cast changes nothing but that reference.
    Tessel::TslView* v = const_cast<ItemInteractionHandler*>(this)->View();
    if (!v || !v->DraggedItem) return nullptr;
    Tessel::DragIcon* icon = v->dragIcon.Get();
    // A drag counts only while its icon is active and enabled. Once the icon is hidden this
    // returns null, and Update then clears the markers even if DraggedItem is still set.
    if (!icon || !icon->gameObject().activeInHierarchy() || !icon->enabled()) return nullptr;
    Tessel::TslSlotItem* si = v->DraggedItem->Item.Get();
    return si ? si->gameObject().GetComponent<BaseItem>() : nullptr;
}

// The highlight has to go off before the references are emptied, as afterwards there is no way
// back to the crowds that were lit.
void ItemInteractionHandler::ClearTargets()
{
    Unhighlight(targetedFriendlyTroop);
    Unhighlight(targetedEnemyTroop);
    targetedFriendlyTroop = {};
    targetedEnemyTroop = {};
}

// Runs the whole drag display each frame. The targets lit here are those UpdateDrag stored on an
// earlier frame, because it is called last; a new target therefore lights up one frame later.
void ItemInteractionHandler::Update()
{
    BaseItem* base = DraggedBaseItem();
    if (!base)
    {
        Show(laneHighlighter, false);
        Show(boardHighlighter, false);
        ClearTargets();
        MarkCandidates(nullptr);
        m_lanesLit = false;
        Show(playerHouseHighlighter, false);
        Show(enemyHouseHighlighter, false);
        return;
    }
    if (!base->item) return;
    const BaseEquippableItem& def = *base->item;
    MarkCandidates(&def);
    m_lanesLit = def.targetType == eItemTargetType::TARGET_LANE;
    switch (def.targetType)
    {
    case eItemTargetType::TARGET_LANE:
        Show(laneHighlighter, true);
        break;
    case eItemTargetType::TARGET_TROOP:
        // For an item that takes either team the enemy crowd wins when both are targeted, so no
        // more than one is lit by this step.
        if (def.targetTeam != eItemTargetTeam::TEAM_PLAYER && targetedEnemyTroop.Get())
            targetedEnemyTroop.Get()->SetHighlighted(true);
        else if (def.targetTeam != eItemTargetTeam::TEAM_ENEMY && targetedFriendlyTroop.Get())
            targetedFriendlyTroop.Get()->SetHighlighted(true);
        break;
    case eItemTargetType::TARGET_HOUSE:
        // The house the item is for stays marked for the whole drag; it lights up
        // fully while the drop would land on it.
        if (def.targetTeam == eItemTargetTeam::TEAM_PLAYER)
            ShowHouse(playerHouseHighlighter, true, targetedPlayerHouse.Get() != nullptr);
        if (def.targetTeam == eItemTargetTeam::TEAM_ENEMY)
            ShowHouse(enemyHouseHighlighter, true, targetedEnemyHouse.Get() != nullptr);
        break;
    case eItemTargetType::TARGET_BOARD:
        Show(boardHighlighter, true);
        break;
    }
    // Without the hook, or while it reports no position, the previous targets and pointer position
    // stay in force.
    if (pointerWorldPosition)
        if (auto p = pointerWorldPosition()) UpdateDrag(*p);
}

// Recomputes each kind of target whatever the dragged item is for; Update and AcceptsDrop pick the
// ones that matter by target type.
void ItemInteractionHandler::UpdateDrag(engine::Vec2 worldPos)
{
    mouseWorldPos = worldPos;
    BattleBoard& board = Board();
    engine::Engine* e = engine::Engine::Current();
    // Rebuilt on each call, since crowds appear and vanish during a drag.
    allTroops.clear();
    if (e)
        for (Troop* t : e->scenes().FindObjectsOfType<Troop>())
            allTroops.push_back(engine::Ref<Troop>(t));

    const float toTop = (worldPos - board.enemyPlayer_SpawnTransform).Length();
    const float toBottom = (worldPos - board.localPlayer_SpawnTransform).Length();
    // The nearer spawn point decides the house, so one half of the board belongs to each side and
    // at most one house is targeted. At 300 from the top and 500 from the bottom it is the
    // enemy's; an exact tie goes to the enemy too.
    if (toTop > toBottom)
    {
        targetedPlayerHouse = engine::Ref<PlayerData>(board.GetPlayer(board.GetMyPlayerNumber()));
        targetedEnemyHouse = {};
    }
    else
    {
        targetedEnemyHouse = engine::Ref<PlayerData>(board.GetPlayer(board.GetEnemyNumber()));
        targetedPlayerHouse = {};
    }

    // A crowd under the pointer is hit as it always was (the last in the scene's
    // order wins); failing that, the nearest living crowd of each side within a
    // fingertip, so a moving crowd can be caught.
    Troop* own = nullptr;
    Troop* other = nullptr;
    Troop* nearOwn = nullptr;
    Troop* nearOther = nullptr;
    float bestOwn = 0.f, bestOther = 0.f;
    for (auto& r : allTroops)
    {
        Troop* t = r.Get();
        if (!t) continue;
        const float d = (t->transform().position() - worldPos).Length();
        const float scale = t->transform().localScale().x;
        const bool mine = IsOwn(*t);
        // A direct hit overwrites any earlier one and skips the distance contest below, so it
        // beats a nearer snap candidate of the same side.
        if (d < scale * minionSelectRadius)
        {
            (mine ? own : other) = t;
            continue;
        }
        if (!Alive(*t) || d >= SnapRadius(scale)) continue;
        // References to the pair for this crowd's side, so the comparison below updates the right
        // nearest crowd and distance without being written twice.
        Troop*& nearest = mine ? nearOwn : nearOther;
        float& best = mine ? bestOwn : bestOther;
        // The null test lets the first candidate in; the best distances start at 0, which no
        // distance could undercut.
        if (!nearest || d < best)
        {
            nearest = t;
            best = d;
        }
    }
    if (!own) own = nearOwn;
    if (!other) other = nearOther;
    // The old crowd is darkened only when the target really changes. The new one isn't lit here;
    // Update does that if the item suits it.
    if (targetedFriendlyTroop.Get() != own)
    {
        Unhighlight(targetedFriendlyTroop);
        targetedFriendlyTroop = engine::Ref<Troop>(own);
    }
    if (targetedEnemyTroop.Get() != other)
    {
        Unhighlight(targetedEnemyTroop);
        targetedEnemyTroop = engine::Ref<Troop>(other);
    }

    // Limits how far the lane marker follows the pointer vertically. With a board height of 800
    // and 100 reference pixels per unit, half is 800 / 100 * 0.125 = 1, so the marker stays within
    // 1 of the board's centre.
    const float half = boardRect.size.y / referencePixelsPerUnit * 0.125f;
    targetedLaneYPos = std::clamp(worldPos.y, boardRect.center.y - half, boardRect.center.y + half);
    // Stays -1 when there are no lanes or each is 999 or more away from the pointer; the marker
    // then keeps its old place.
    targetedLane = -1;
    float best = 999.f;
    const int lanes = board.boardLaneCount();
    // Lane images share one height, so only x separates them; the lowest index wins a tie.
    for (int i = 0; i < lanes; ++i)
    {
        const float d = std::fabs(board.LaneX(i) - worldPos.x);
        if (d < best)
        {
            best = d;
            targetedLane = i;
        }
    }
    if (targetedLane >= 0)
        if (engine::GameObject* m = laneHighlighter.Get())
            m->transform().SetPosition({board.LaneX(targetedLane), targetedLaneYPos});
}

// Checks the item against the targets left by the last UpdateDrag. Lane and board items need only
// a pointer on the board, and crowd items also need a targeted crowd of the right team. House
// items ignore the board's bounds, so a drop beyond its edge still counts. Crowd and house items
// for any team are never accepted.
bool ItemInteractionHandler::AcceptsDrop(const engine::GameObject& item) const
{
    const auto* base = item.GetComponent<BaseItem>();
    if (!base || !base->item || battle::OwnConnectionDown()) return false;
    const bool onBoard = boardRect.Contains(mouseWorldPos);
    const eItemTargetTeam team = base->item->targetTeam;
    switch (base->item->targetType)
    {
    case eItemTargetType::TARGET_LANE:
    case eItemTargetType::TARGET_BOARD:
        return onBoard;
    case eItemTargetType::TARGET_TROOP:
        return onBoard && ((team == eItemTargetTeam::TEAM_PLAYER && targetedFriendlyTroop.Get()) ||
                           (team == eItemTargetTeam::TEAM_ENEMY && targetedEnemyTroop.Get()));
    case eItemTargetType::TARGET_HOUSE:
        return (team == eItemTargetTeam::TEAM_PLAYER && targetedPlayerHouse.Get()) ||
               (team == eItemTargetTeam::TEAM_ENEMY && targetedEnemyHouse.Get());
    }
    return false;
}

// Passes the use on to the item itself and does nothing for an object without a BaseItem. It
// doesn't repeat the checks of AcceptsDrop, so the caller has to ask that first.
void ItemInteractionHandler::DropOnBoard(engine::GameObject& item)
{
    if (auto* base = item.GetComponent<BaseItem>()) base->OnDragOntoBoard();
}

} // namespace lexiclaw
