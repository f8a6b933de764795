#include "game/items/ItemInteractionHandler.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/inventory/TslView.h"
#include "game/items/BaseItem.h"

#include <algorithm>
#include <cmath>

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

} // namespace

bool ItemInteractionHandler::IsOwn(const Troop& troop)
{
    const TroopMaster* m = troop.myMaster.Get();
    const int owner = m ? m->ownerID : troop.ownerID;
    return owner == Board().GetMyPlayerNumber();
}

void ItemInteractionHandler::Start()
{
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

Tessel::TslView* ItemInteractionHandler::View()
{
    if (!view.Get())
        if (engine::Engine* e = engine::Engine::Current())
            view = engine::Ref<Tessel::TslView>(e->scenes().FindObjectOfType<Tessel::TslView>());
    return view.Get();
}

BaseItem* ItemInteractionHandler::DraggedBaseItem() const
{
    Tessel::TslView* v = const_cast<ItemInteractionHandler*>(this)->View();
    if (!v || !v->DraggedItem) return nullptr;
    Tessel::DragIcon* icon = v->dragIcon.Get();
    if (!icon || !icon->gameObject().activeInHierarchy() || !icon->enabled()) return nullptr;
    Tessel::TslSlotItem* si = v->DraggedItem->Item.Get();
    return si ? si->gameObject().GetComponent<BaseItem>() : nullptr;
}

void ItemInteractionHandler::ClearTargets()
{
    Unhighlight(targetedFriendlyTroop);
    Unhighlight(targetedEnemyTroop);
    targetedFriendlyTroop = {};
    targetedEnemyTroop = {};
}

void ItemInteractionHandler::Update()
{
    BaseItem* base = DraggedBaseItem();
    if (!base)
    {
        Show(laneHighlighter, false);
        Show(boardHighlighter, false);
        ClearTargets();
        Show(playerHouseHighlighter, false);
        Show(enemyHouseHighlighter, false);
        return;
    }
    if (!base->item) return;
    const BaseEquippableItem& def = *base->item;
    switch (def.targetType)
    {
    case eItemTargetType::TARGET_LANE:
        Show(laneHighlighter, true);
        break;
    case eItemTargetType::TARGET_TROOP:
        if (def.targetTeam != eItemTargetTeam::TEAM_PLAYER && targetedEnemyTroop.Get())
            targetedEnemyTroop.Get()->SetHighlighted(true);
        else if (def.targetTeam != eItemTargetTeam::TEAM_ENEMY && targetedFriendlyTroop.Get())
            targetedFriendlyTroop.Get()->SetHighlighted(true);
        break;
    case eItemTargetType::TARGET_HOUSE:
        if (def.targetTeam == eItemTargetTeam::TEAM_PLAYER && targetedPlayerHouse.Get())
            Show(playerHouseHighlighter, true);
        if (def.targetTeam == eItemTargetTeam::TEAM_ENEMY && targetedEnemyHouse.Get())
            Show(enemyHouseHighlighter, true);
        break;
    case eItemTargetType::TARGET_BOARD:
        Show(boardHighlighter, true);
        break;
    }
    if (pointerWorldPosition)
        if (auto p = pointerWorldPosition()) UpdateDrag(*p);
}

void ItemInteractionHandler::UpdateDrag(engine::Vec2 worldPos)
{
    mouseWorldPos = worldPos;
    BattleBoard& board = Board();
    engine::Engine* e = engine::Engine::Current();
    allTroops.clear();
    if (e)
        for (Troop* t : e->scenes().FindObjectsOfType<Troop>())
            allTroops.push_back(engine::Ref<Troop>(t));

    const float toTop = (worldPos - board.enemyPlayer_SpawnTransform).Length();
    const float toBottom = (worldPos - board.localPlayer_SpawnTransform).Length();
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

    Troop* own = nullptr;
    Troop* other = nullptr;
    for (auto& r : allTroops)
    {
        Troop* t = r.Get();
        if (!t) continue;
        const float d = (t->transform().position() - worldPos).Length();
        if (d < t->transform().localScale().x * minionSelectRadius) (IsOwn(*t) ? own : other) = t;
    }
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

    const float half = boardRect.size.y / referencePixelsPerUnit * 0.125f;
    targetedLaneYPos = std::clamp(worldPos.y, boardRect.center.y - half, boardRect.center.y + half);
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

bool ItemInteractionHandler::AcceptsDrop(const engine::GameObject& item) const
{
    const auto* base = item.GetComponent<BaseItem>();
    if (!base || !base->item) return false;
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

void ItemInteractionHandler::DropOnBoard(engine::GameObject& item)
{
    if (auto* base = item.GetComponent<BaseItem>()) base->OnDragOntoBoard();
}

} // namespace lexiclaw
