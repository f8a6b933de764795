// Powerups in whole offline matches: the match scene with the match screen on it,
// the room the match starts from, the deer, the pickup by a real troop group and
// the player's drag from the grid onto the battlefield through the pointer.
#include "engine/gfx/Input.h"
#include "engine/gfx/Renderer.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/inventory/TslModel.h"
#include "game/inventory/TslView.h"
#include "game/items/BaseItem.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"
#include "game/items/PowerupSpawner.h"
#include "game/match/ItemsMatchSetup.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/MatchSettings.h"
#include "tests/game/match/MatchTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace lexiclaw;

/// An offline match in `mode` built as the window builds it: the match screen on
/// top and the board drawn through its camera. The computer is kept idle so the
/// board holds only what a test puts there.
struct ScreenMatch
{
    explicit ScreenMatch(OfflineMode mode, uint64_t seed = 7) : world(seed)
    {
        engine::Engine& e = world.engine();
        engine::SoundManager::Install(e, false);
        engine::Input::Of(e);
        // Only the camera maths is needed; nothing is drawn.
        renderer = engine::Renderer::CreateOffscreen(64, 64);
        if (renderer) e.SetService(renderer);
        MatchLaunch& launch = MatchLaunch::Of(e);
        launch.dictionary = SharedShippedDictionary(e);
        launch.decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
        StartOfflineMatch(e, mode, 1);
        started =
            world.StepUntil([] { return GameManager::Instance() && GameManager::Instance()->isGameActive; });
        for (AIPlayer* ai : world.scene().FindObjectsOfType<AIPlayer>())
            ai->SetEnabled(false);
        gc = GameController::Instance();
        items = ItemsManager::Instance();
        view = ItemInteractionHandler::Instance() ? ItemInteractionHandler::Instance()->view.Get() : nullptr;
    }

    /// Steps until the first powerup lies on the board (the first deer comes after 10 s).
    PowerupPickup* WaitForDrop()
    {
        world.StepUntil([] { return !PowerupSpawner::OnBoardPowerups().empty(); }, 60 * 30);
        const auto on = PowerupSpawner::OnBoardPowerups();
        return on.empty() ? nullptr : on.front();
    }

    engine::Vec2 ToCanvas(engine::Vec2 world) const
    {
        return renderer ? renderer->WorldToCanvas(world) : world;
    }

    testing_support::HeadlessWorld world;
    std::shared_ptr<engine::Renderer> renderer;
    bool started = false;
    GameController* gc = nullptr;
    ItemsManager* items = nullptr;
    Tessel::TslView* view = nullptr;
};

std::vector<std::string> EnabledNames(const ItemsManager& m)
{
    std::vector<std::string> out;
    for (const auto& d : m.enabledItems)
        out.push_back(d.assetName);
    return out;
}

TEST(MatchItems, FallbackRoomEnablesTheLibraryAndStoryTakesTheLevelsList)
{
    {
        ScreenMatch m(OfflineMode::Fallback);
        ASSERT_TRUE(m.started);
        ASSERT_TRUE(m.items);
        const auto names = m.items->ItemNames();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(ItemNamesForRoom(), names)
            << "the room is written before the manager exists, in the same order";
        // The room's flags: one per library item, off only for the level's disabled powerups.
        ASSERT_TRUE(m.gc->room().Has(RoomKeys::ItemsEnabledList));
        const auto level = m.gc->CurrentLevel();
        ASSERT_TRUE(level && level->levelData);
        EXPECT_EQ(m.gc->m_itemsEnabledList,
                  m.items->ItemEnableListFromDisableList(level->levelData->disabledPowerups()));
        EXPECT_FALSE(m.gc->isPlayingSinglePlayer);
        EXPECT_EQ(EnabledNames(*m.items).size(),
                  size_t(std::count(m.gc->m_itemsEnabledList.begin(), m.gc->m_itemsEnabledList.end(), true)));
        EXPECT_FALSE(m.items->enabledItems.empty());
        EXPECT_NE(m.WaitForDrop(), nullptr) << "a deer brings a powerup in the fallback match";
    }
    {
        ScreenMatch m(OfflineMode::Story);
        ASSERT_TRUE(m.started);
        // Single player: no flags in the room; the level's own list decides.
        EXPECT_FALSE(m.gc->room().Has(RoomKeys::ItemsEnabledList));
        const auto level = m.gc->CurrentLevel();
        ASSERT_TRUE(level && level->levelData);
        std::vector<std::string> expected;
        const auto& disabled = level->levelData->disabledPowerups();
        for (const auto& n : m.items->ItemNames())
            if (std::find(disabled.begin(), disabled.end(), n) == disabled.end()) expected.push_back(n);
        EXPECT_EQ(EnabledNames(*m.items), expected);
        EXPECT_NE(m.WaitForDrop(), nullptr) << "a deer brings a powerup in a story match";
    }
}

/// Where on the battlefield (world) the player aims `def`, given the group that
/// picked it up in `lane`; may put an opponent's group on the board for it.
engine::Vec2 AimFor(ScreenMatch& m, const BaseEquippableItem& def, TroopMaster* mine, int lane)
{
    BattleBoard& board = Board();
    switch (def.targetType)
    {
    case eItemTargetType::TARGET_LANE:
    case eItemTargetType::TARGET_BOARD:
        return {board.LaneX(lane), 0.f};
    case eItemTargetType::TARGET_HOUSE:
        return def.targetTeam == eItemTargetTeam::TEAM_ENEMY ? board.enemyPlayer_SpawnTransform
                                                             : board.localPlayer_SpawnTransform;
    case eItemTargetType::TARGET_TROOP:
        if (def.targetTeam == eItemTargetTeam::TEAM_ENEMY)
        {
            PlayerData::CreateMasterTroop(board.GetPlayer(1), "cat", 3, false, 0.3f, lane);
            m.world.Step(3);
            for (TroopMaster* t : board.AllTroops())
                if (t->ownerID == 1 && t->myTroop.Get()) return t->myTroop->transform().position();
        }
        if (mine && mine->myTroop.Get()) return mine->myTroop->transform().position();
        break;
    }
    return {board.LaneX(lane), 0.f};
}

/// One arcade match with the given seed: the first drop, picked up and used by drag.
void PickUpAndUseTheFirstDrop(uint64_t seed)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScreenMatch m(OfflineMode::Arcade, seed);
    ASSERT_TRUE(m.started);
    ASSERT_TRUE(m.renderer) << "the test needs the camera of the match screen";
    ASSERT_TRUE(m.view);
    ASSERT_FALSE(m.items->enabledItems.empty()) << "arcade matches have powerups";

    PowerupPickup* drop = m.WaitForDrop();
    ASSERT_TRUE(drop) << "the deer drops a powerup";
    const int lane = drop->myLane;
    engine::Ref<PowerupPickup> dropRef(drop);

    // One of the player's groups walks up its lane and through the powerup.
    PlayerData::CreateMasterTroop(Board().GetPlayer(0), "paw", 3, false, 0.f, lane);
    TroopMaster* mine = nullptr;
    for (TroopMaster* t : Board().AllTroops())
        if (t->ownerID == 0) mine = t;
    engine::Ref<TroopMaster> mineRef(mine);
    ASSERT_TRUE(m.world.StepUntil([&] { return dropRef && dropRef->Item.Get() && dropRef->Item->IsStored(); },
                                  60 * 20))
        << "picked up on contact";
    Tessel::TslSlotItem* si = drop->Item.Get();
    BaseItem* base = si->gameObject().GetComponent<BaseItem>();
    ASSERT_TRUE(base && base->item);
    m.world.Step(2);

    // The grid shows it: the cell under the item has its icon.
    Tessel::TslSlot* slot = m.view->CellAt(si->xInvPos, si->yInvPos);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->Item.Get(), si);
    EXPECT_EQ(slot->ShownIcon, si->Icon);
    EXPECT_FALSE(slot->ShownIcon.empty());
    EXPECT_TRUE(m.view->gameObject().activeInHierarchy()) << "the grid is on the game screen";

    // Press on the cell, drag to the target, release: the item is used.
    const engine::Vec2 aim = AimFor(m, *base->item, mineRef.Get(), lane);
    engine::Input& in = engine::Input::Of(m.world.engine());
    in.PointerDown(slot->transform().position());
    m.world.Step();
    const engine::Vec2 target = m.ToCanvas(aim);
    in.PointerMove(target);
    m.world.Step();
    ASSERT_TRUE(m.view->DraggedItem.has_value()) << "the press moved off the cell picks the item up";
    EXPECT_NEAR(ItemInteractionHandler::Instance()->mouseWorldPos.x, aim.x, 1.f)
        << "targeting sees the battlefield point under the pointer, not the canvas point";
    EXPECT_NEAR(ItemInteractionHandler::Instance()->mouseWorldPos.y, aim.y, 1.f);
    in.PointerUp(target);
    m.world.Step(2);
    EXPECT_FALSE(m.view->DraggedItem.has_value());
    EXPECT_TRUE(m.world.log().Contains("Player 0 using item"))
        << base->item->assetName << " aimed at " << aim.x << "," << aim.y;
    EXPECT_FALSE(si->IsStored()) << "a used item leaves the grid";
}

TEST(MatchItems, ArcadeDeerDropIsPickedUpShownInTheGridAndDraggedOntoTheBoard)
{
    // Seeds whose first drops (today) aim at the board, an own group, an opponent's
    // group and a lane; any other drop is aimed by its own target kind.
    for (uint64_t seed : {7u, 3u, 11u, 21u})
        PickUpAndUseTheFirstDrop(seed);
}

} // namespace
