// Aiming a powerup on the match screen as a player does, with the pointer at a
// phone's size: what the grid tells about an item, what lights up while it is
// dragged, a drop that catches a moving crowd, and a refused drop that says why.
#include "engine/core/GameObject.h"
#include "engine/gfx/Input.h"
#include "engine/gfx/Renderer.h"
#include "engine/net/Network.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/inventory/TslSlot.h"
#include "game/inventory/TslSlotItem.h"
#include "game/inventory/TslView.h"
#include "game/items/BaseItem.h"
#include "game/items/ItemInfoPanel.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"
#include "game/match/MessageGamePanel.h"
#include "tests/game/match/QuietMatch.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace lexiclaw;

namespace
{

/// A fallback match on the real match screen, drawn offscreen at 540 x 960.
struct AimingMatch
{
    AimingMatch() : world(41), renderer(engine::Renderer::CreateOffscreen(540, 960))
    {
        world.engine().SetService(renderer);
        renderer->Attach(world.engine());
        started = matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback);
        world.Step(3);
        view = world.scene().FindObjectOfType<Tessel::TslView>();
        handler = ItemInteractionHandler::Instance();
    }

    engine::Input& In() { return engine::Input::Of(world.engine()); }

    /// A powerup of `asset` picked into the player's grid; its slot item.
    Tessel::TslSlotItem* Held(const std::string& asset)
    {
        ItemsManager* items = ItemsManager::Instance();
        int index = -1;
        for (size_t i = 0; i < items->enabledItems.size(); ++i)
            if (items->enabledItems[i].assetName == asset) index = int(i);
        EXPECT_GE(index, 0) << asset;
        engine::GameObject* go = engine::net::Network::Current()->InstantiateRoomObject(
            PowerupPickup::kPrefabName, {}, 0.f,
            {engine::net::Value(int32_t(index)), engine::net::Value(0.5f), engine::net::Value(int32_t(0))});
        world.Step();
        auto* p = go ? go->GetComponent<PowerupPickup>() : nullptr;
        EXPECT_TRUE(p && p->PickupItem(0)) << asset;
        world.Step();
        BaseItem* base = p ? p->myBaseItem.Get() : nullptr;
        return base ? base->gameObject().GetComponent<Tessel::TslSlotItem>() : nullptr;
    }

    /// A group of `player`'s in `lane`, `travel` of the way along it.
    Troop* Crowd(int player, int health, int lane, float travel)
    {
        std::set<TroopMaster*> before;
        for (TroopMaster* t : Board().AllTroops())
            before.insert(t);
        PlayerData::CreateMasterTroop(Board().GetPlayer(player), "w", health, false, travel, lane);
        world.Step(3);
        for (TroopMaster* t : Board().AllTroops())
            if (!before.count(t)) return t->myTroop.Get();
        return nullptr;
    }

    engine::Vec2 CellOf(Tessel::TslSlotItem* item)
    {
        Tessel::TslSlot* slot = view->CellAt(item->xInvPos, item->yInvPos);
        return slot ? slot->transform().position() : engine::Vec2{};
    }

    /// Where the player sees a board point on the canvas.
    engine::Vec2 OnScreen(engine::Vec2 world) const { return renderer->WorldToCanvas(world); }

    /// Presses the item, drags it off the grid and on to `to` (canvas), a few frames a leg.
    void DragTo(Tessel::TslSlotItem* item, engine::Vec2 to)
    {
        const engine::Vec2 from = CellOf(item);
        In().PointerDown(from);
        world.Step();
        for (int i = 1; i <= 6; ++i)
        {
            In().PointerMove(from + (to - from) * (float(i) / 6.f));
            world.Step();
        }
    }

    void Release(engine::Vec2 at)
    {
        In().PointerUp(at);
        world.Step();
    }

    const MessageGamePanel* Message() { return world.scene().FindObjectOfType<MessageGamePanel>(true); }

    testing_support::HeadlessWorld world;
    std::shared_ptr<engine::Renderer> renderer;
    bool started = false;
    Tessel::TslView* view = nullptr;
    ItemInteractionHandler* handler = nullptr;
};

} // namespace

TEST(ItemAiming, ADropBesideOneOfYourMovingCrowdsCatchesIt)
{
    for (const char* asset : {"PU_Zoomies", "PU_SplitWhiskers", "PU_DoubleUp"})
    {
        SCOPED_TRACE(asset);
        AimingMatch m;
        ASSERT_TRUE(m.started);
        Board().settings.troopSpeed = 1.f;
        Troop* mine = m.Crowd(0, 4, 1, 0.3f);
        Troop* theirs = m.Crowd(1, 4, 2, 0.3f);
        ASSERT_TRUE(mine && theirs);
        Tessel::TslSlotItem* item = m.Held(asset);
        ASSERT_NE(item, nullptr);

        // A fingertip lands a little beside the crowd, which walks on meanwhile.
        const engine::Vec2 before = mine->transform().position();
        m.DragTo(item, m.OnScreen(before) + engine::Vec2{30.f, -25.f});
        EXPECT_TRUE(mine->targetCandidate) << "every crowd the item can go on is lit while dragging";
        EXPECT_FALSE(theirs->targetCandidate);
        EXPECT_TRUE(mine->keywordOutline) << "the crowd it would land on is marked";
        EXPECT_GT((mine->transform().position() - before).Length(), 1.f) << "the crowd moved during the drag";

        m.Release(m.OnScreen(before) + engine::Vec2{30.f, -25.f});
        EXPECT_TRUE(m.world.log().Contains("using item")) << "the drop caught the crowd";
        EXPECT_FALSE(item->IsStored());
        m.world.Step();
        EXPECT_FALSE(mine->targetCandidate) << "the marks go with the drag";
    }
}

TEST(ItemAiming, AFlickFasterThanTheFramesStillLandsOrSaysWhy)
{
    // A quick thumb (or a slow frame) puts the press, the move and the lift into
    // one or two frames: the drag never showed, but the drop is still a drop.
    struct Case
    {
        const char* asset;
        bool onCrowd;   // flicked onto a crowd of the player's, or onto bare ground
        int framesDown; // frames that see the press before the move and the lift
    };
    const Case cases[] = {
        {"PU_Zoomies", true, 0},
        {"PU_Zoomies", true, 1},
        {"PU_Turncoat", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.asset) + (c.onCrowd ? " onto a crowd" : " onto the ground") + ", " +
                     std::to_string(c.framesDown) + " frames down");
        AimingMatch m;
        ASSERT_TRUE(m.started);
        Board().settings.troopSpeed = 1.f;
        Troop* mine = m.Crowd(0, 4, 1, 0.3f);
        ASSERT_NE(mine, nullptr);
        Tessel::TslSlotItem* item = m.Held(c.asset);
        ASSERT_NE(item, nullptr);
        const engine::Vec2 at =
            c.onCrowd ? m.OnScreen(mine->transform().position())
                      : m.OnScreen({Board().LaneX(0), Board().localPlayer_SpawnTransform.y + 500.f});

        m.In().PointerMove(m.CellOf(item));
        m.world.Step();
        m.In().PointerDown(m.CellOf(item));
        m.world.Step(c.framesDown);
        m.In().PointerMove(at);
        m.In().PointerUp(at);
        m.world.Step(20);

        EXPECT_EQ(m.world.log().Contains("using item"), c.onCrowd);
        EXPECT_EQ(item->IsStored(), !c.onCrowd) << "used, or back in its cell";
        if (!c.onCrowd)
        {
            const MessageGamePanel* msg = m.Message();
            ASSERT_TRUE(msg && msg->msgText.Get());
            EXPECT_TRUE(msg->gameObject().activeInHierarchy());
            EXPECT_NE(msg->msgText.Get()->text().find("No enemy crowd there"), std::string::npos);
        }
    }
}

TEST(ItemAiming, ARefusedDropReturnsTheItemAndSaysWhy)
{
    struct Case
    {
        const char* asset;
        const char* where; // "ground", "enemy crowd", "enemy house"
        const char* says;
    };
    const Case cases[] = {
        {"PU_Turncoat", "ground", "No enemy crowd there"},
        {"PU_Zoomies", "enemy crowd", "Drop Zoomies on one of yours"},
        {"PU_GoldenTile", "enemy house", "Drop Golden Tile on your own house"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.asset) + " on " + c.where);
        AimingMatch m;
        ASSERT_TRUE(m.started);
        Board().settings.troopSpeed = 0.05f;
        Troop* theirs = m.Crowd(1, 4, 3, 0.4f);
        ASSERT_NE(theirs, nullptr);
        Tessel::TslSlotItem* item = m.Held(c.asset);
        ASSERT_NE(item, nullptr);
        const std::string w = c.where;
        engine::Vec2 at = m.OnScreen({Board().LaneX(0), Board().localPlayer_SpawnTransform.y + 500.f});
        if (w == "enemy crowd") at = m.OnScreen(theirs->transform().position());
        if (w == "enemy house") at = m.OnScreen(Board().enemyPlayer_SpawnTransform);
        m.DragTo(item, at);
        m.Release(at);
        m.world.Step(20);

        EXPECT_FALSE(m.world.log().Contains("using item"));
        EXPECT_TRUE(item->IsStored()) << "the item is back in the grid";
        const MessageGamePanel* msg = m.Message();
        ASSERT_NE(msg, nullptr);
        EXPECT_TRUE(msg->gameObject().activeInHierarchy());
        ASSERT_TRUE(msg->msgText.Get());
        EXPECT_NE(msg->msgText.Get()->text().find(c.says), std::string::npos) << msg->msgText.Get()->text();
    }
}

TEST(ItemAiming, APowerupPickedUpMidDragNeverTakesTheCellTheDraggedItemGoesBackTo)
{
    // A crowd walks through a powerup while the player holds an item over the board:
    // with room left it goes to another cell; in a grid the drag left full, it stays
    // on the board. Either way the refused item comes back and nothing is lost.
    struct Case
    {
        std::vector<const char*> held;
        bool pickedUp;
    };
    const Case cases[] = {
        {{"PU_Zoomies", "PU_Turncoat"}, true},
        {{"PU_Zoomies", "PU_Turncoat", "PU_FrostBite", "PU_LaneSweeper"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.held.size()) + " held");
        AimingMatch m;
        ASSERT_TRUE(m.started);
        std::vector<Tessel::TslSlotItem*> held;
        for (const char* asset : c.held)
            held.push_back(m.Held(asset));
        ASSERT_EQ(m.view->Model->AllItems().size(), c.held.size());
        Tessel::TslSlotItem* dragged = held[0];
        const int cellX = dragged->xInvPos, cellY = dragged->yInvPos;

        const engine::Vec2 ground =
            m.OnScreen({Board().LaneX(0), Board().localPlayer_SpawnTransform.y + 500.f});
        m.DragTo(dragged, ground);
        ASSERT_TRUE(m.view->DraggedItem.has_value());
        ItemsManager* items = ItemsManager::Instance();
        int index = -1;
        for (size_t i = 0; i < items->enabledItems.size(); ++i)
            if (items->enabledItems[i].assetName == "PU_DoubleUp") index = int(i);
        engine::GameObject* go = engine::net::Network::Current()->InstantiateRoomObject(
            PowerupPickup::kPrefabName, {}, 0.f,
            {engine::net::Value(int32_t(index)), engine::net::Value(0.5f), engine::net::Value(int32_t(0))});
        m.world.Step();
        auto* pickup = go ? go->GetComponent<PowerupPickup>() : nullptr;
        ASSERT_NE(pickup, nullptr);
        EXPECT_EQ(pickup->PickupItem(0), c.pickedUp);
        m.world.Step();
        m.Release(ground);
        m.world.Step(5);

        EXPECT_FALSE(m.world.log().Contains("using item"));
        ASSERT_TRUE(dragged->IsStored());
        EXPECT_EQ(dragged->xInvPos, cellX);
        EXPECT_EQ(dragged->yInvPos, cellY);
        const std::vector<Tessel::TslSlotItem*> now = m.view->Model->AllItems();
        EXPECT_EQ(now.size(), c.held.size() + (c.pickedUp ? 1u : 0u));
        std::set<std::pair<int, int>> cells;
        for (Tessel::TslSlotItem* it : now)
        {
            EXPECT_TRUE(it->IsStored());
            cells.insert({it->xInvPos, it->yInvPos});
        }
        EXPECT_EQ(cells.size(), now.size()) << "each item in a cell of its own";
    }
}

TEST(ItemAiming, APressedItemShowsItsNameAndWhatItDoes)
{
    AimingMatch m;
    ASSERT_TRUE(m.started);
    Tessel::TslSlotItem* item = m.Held("PU_LaneSweeper");
    ASSERT_NE(item, nullptr);
    const ItemInfoPanel* info = m.world.scene().FindObjectOfType<ItemInfoPanel>(true);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->Shown());

    m.In().PointerDown(m.CellOf(item));
    m.world.Step(2);
    ASSERT_TRUE(info->Shown());
    ASSERT_TRUE(info->title.Get() && info->body.Get());
    EXPECT_NE(info->title.Get()->text().find("Lane Sweeper"), std::string::npos);
    EXPECT_NE(info->body.Get()->text().find("clears every enemy crowd"), std::string::npos);

    // A tap: the card stays long enough to be read after the finger lifts, then goes.
    m.In().PointerUp(m.CellOf(item));
    m.In().PointerMove({0.f, 900.f});
    m.world.Step(30);
    EXPECT_TRUE(info->Shown());
    EXPECT_FALSE(m.world.log().Contains("back in the grid"))
        << "a tap is no drop, though the mouse moved on within the same frame";
    m.world.StepSeconds(info->lingerSeconds + 0.5f);
    EXPECT_FALSE(info->Shown());

    // While the item is dragged the card says what it is for.
    m.DragTo(item, m.OnScreen({Board().LaneX(1), 0.f}));
    EXPECT_TRUE(info->Shown());
    EXPECT_TRUE(m.handler->laneHighlighter.Get()->activeSelf());
}
