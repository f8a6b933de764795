/*
 * Checks how a pointer position over the board becomes a target, and what dropping an item there
 * does. The handler's UpdateDrag works out the lane, crowd or house under the pointer and keeps
 * the result in its fields; the grid view's drag calls then use the item, keep it or throw it
 * away. Most tests call these steps directly, in the order begin, update, end. The last one sends
 * real pointer events instead and lets the world's steps carry them through.
 */
#include "ItemFixture.h"

#include "engine/gfx/Input.h"

namespace
{

using namespace items_test;

TEST(ItemInteractionHandler, NearestLaneWinsAndTiesGoToTheLowerIndex)
{
    ItemField f;
    const float x0 = f.board->LaneX(0), x1 = f.board->LaneX(1), x4 = f.board->LaneX(4);
    struct Case
    {
        float x;
        int lane;
    };
    // The cases cover a point beyond the first lane, the exact middle between lanes 0 and 1, a
    // point just short of lane 1 and one beyond the last lane.
    for (const Case c :
         {Case{x0 - 300.f, 0}, Case{(x0 + x1) * 0.5f, 0}, Case{x1 - 1.f, 1}, Case{x4 + 50.f, 4}})
    {
        f.handler->UpdateDrag({c.x, 0.f});
        EXPECT_EQ(f.handler->targetedLane, c.lane) << c.x;
    }
    // The pointer is far above the board, so the marker stops an eighth of the band's height above
    // its centre: with a height of 800, that is 100 units.
    f.handler->UpdateDrag({x1, 5000.f});
    EXPECT_FLOAT_EQ(f.handler->targetedLaneYPos,
                    f.handler->boardRect.center.y + f.handler->boardRect.size.y * 0.125f)
        << "the marker's height stays inside the board band";
    EXPECT_FLOAT_EQ(f.handler->laneHighlighter->transform().position().x, x1);
}

TEST(ItemInteractionHandler, CrowdsArePickedWithinTheirScaledRadiusAndHousesByDistance)
{
    ItemField f;
    TroopMaster* mine = f.One(0, 3, 1, 0.3f);
    TroopMaster* theirs = f.One(1, 3, 3, 0.3f);
    f.world.Step();
    Troop* crowd = f.CrowdOf(mine);
    crowd->transform().SetLocalScale({0.5f, 0.5f});
    // Read once and used throughout: the world isn't stepped again in this test, so the crowd
    // can't walk away from it.
    const engine::Vec2 c = crowd->transform().position();
    const float thumb = f.handler->thumbRadius;
    f.handler->thumbRadius = 0.f; // the crowd's own radius alone
    f.handler->UpdateDrag(c + engine::Vec2{24.f, 0.f});
    EXPECT_EQ(f.handler->targetedFriendlyTroop.Get(), crowd) << "0.5 x 50 = 25 units";
    EXPECT_EQ(f.handler->targetedEnemyTroop.Get(), nullptr);
    f.handler->UpdateDrag(c + engine::Vec2{26.f, 0.f});
    EXPECT_EQ(f.handler->targetedFriendlyTroop.Get(), nullptr);
    // A fingertip's reach catches it beyond its own radius, and no further.
    f.handler->thumbRadius = thumb;
    f.handler->UpdateDrag(c + engine::Vec2{thumb - 2.f, 0.f});
    EXPECT_EQ(f.handler->targetedFriendlyTroop.Get(), crowd);
    EXPECT_EQ(f.handler->targetedEnemyTroop.Get(), nullptr) << "the other side's crowd is lanes away";
    // This point would still hit if the fingertip's reach were added to the crowd's own 25 units,
    // so the miss shows that the two are not summed.
    f.handler->UpdateDrag(c + engine::Vec2{thumb + 2.f, 0.f});
    EXPECT_EQ(f.handler->targetedFriendlyTroop.Get(), nullptr);

    f.handler->UpdateDrag(f.CrowdOf(theirs)->transform().position());
    EXPECT_EQ(f.handler->targetedEnemyTroop.Get(), f.CrowdOf(theirs));

    // Fifty units away from the spawn point still counts as the house.
    f.handler->UpdateDrag(f.board->localPlayer_SpawnTransform + engine::Vec2{0.f, 50.f});
    EXPECT_EQ(f.handler->targetedPlayerHouse.Get(), f.players[0]);
    EXPECT_EQ(f.handler->targetedEnemyHouse.Get(), nullptr);
    f.handler->UpdateDrag(f.board->enemyPlayer_SpawnTransform);
    EXPECT_EQ(f.handler->targetedEnemyHouse.Get(), f.players[1]);
}

/// Drags the grid item of `asset` and releases it at `pointer` over the board.
struct DropCase
{
    const char* asset;
    const char* where; // "own", "enemy", "ground", "outside", "enemyHouse", "ownHouse"
    bool used;
};

// Each row gets a fresh field, since a used item and its effect would disturb the next row. A
// refused drop must leave the item in the grid, and the drag has to end either way.
TEST(TslView, DropsOntoTheBoardFollowTheValidityTable)
{
    const DropCase cases[] = {
        {"PU_DoubleUp", "own", true},        {"PU_DoubleUp", "enemy", false},
        {"PU_Turncoat", "ground", false},    {"PU_Turncoat", "enemy", true},
        {"PU_LaneSweeper", "ground", true},  {"PU_LaneSweeper", "outside", false},
        {"PU_HalfPint", "ground", true},     {"PU_GoldenTile", "enemyHouse", false},
        {"PU_GoldenTile", "ownHouse", true},
    };
    for (const DropCase& c : cases)
    {
        ItemField f;
        // Nearly stops the crowds, so the positions read below still hold when the item is
        // dropped.
        f.board->settings.troopSpeed = 0.05f;
        TroopMaster* mine = f.One(0, 3, 1, 0.3f);
        TroopMaster* theirs = f.One(1, 3, 3, 0.3f);
        BaseItem* item = f.Held(c.asset);
        f.world.Step();
        const std::string w = c.where;
        // The default is the ground case: lane 2 lies between the crowds in lanes 1 and 3, so the
        // pointer is on neither.
        engine::Vec2 at{f.board->LaneX(2), 0.f};
        if (w == "own") at = f.CrowdOf(mine)->transform().position();
        if (w == "enemy") at = f.CrowdOf(theirs)->transform().position();
        if (w == "outside") at = {2000.f, 0.f};
        if (w == "enemyHouse") at = f.board->enemyPlayer_SpawnTransform;
        if (w == "ownHouse") at = f.board->localPlayer_SpawnTransform;

        Tessel::TslSlotItem* si = item->gameObject().GetComponent<Tessel::TslSlotItem>();
        // The item knows which cell it was stored in, so the test doesn't depend on where Held
        // puts it.
        Tessel::TslSlot* slot = f.view->CellAt(si->xInvPos, si->yInvPos);
        ASSERT_TRUE(f.view->OnDragBegin(*slot)) << c.asset;
        f.handler->UpdateDrag(at);
        engine::GameObject* board = f.world.Create("Battlefield");
        // The same board object is passed in every row, so what the item lands on comes from the
        // UpdateDrag call before it. Without that call the handler would still hold an older
        // target.
        f.view->OnDragEnd(board);
        EXPECT_EQ(si->IsStored(), !c.used) << c.asset << " over " << c.where;
        EXPECT_EQ(f.world.log().Contains("using item"), c.used) << c.asset << " over " << c.where;
        EXPECT_FALSE(f.view->DraggedItem.has_value());
    }
}

TEST(TslView, ReleasingOverNothingThrowsTheItemAwayUnlessWorldDroppingIsOff)
{
    for (bool worldDropping : {true, false})
    {
        ItemField f;
        f.view->DisableWorldDropping = !worldDropping;
        BaseItem* item = f.Held("PU_Zoomies");
        Tessel::TslSlotItem* si = item->gameObject().GetComponent<Tessel::TslSlotItem>();
        ASSERT_TRUE(f.view->OnDragBegin(*f.view->CellAt(si->xInvPos, si->yInvPos)));
        // Null means that nothing lies under the pointer. With world dropping on, the item leaves
        // the grid; with it off, it stays stored.
        f.view->OnDragEnd(nullptr);
        EXPECT_EQ(si->IsStored(), !worldDropping);
        EXPECT_FALSE(f.world.log().Contains("using item")) << "thrown away, never used";
    }
}

} // namespace

namespace
{

using namespace items_test;

TEST(TslView, PointerPressDragAndReleaseOverALaneUsesTheItem)
{
    ItemField f;
    BaseItem* item = f.Held("PU_LaneSweeper");
    Tessel::TslSlotItem* si = item->gameObject().GetComponent<Tessel::TslSlotItem>();
    f.world.Step();
    Tessel::TslSlot* slot = f.view->CellAt(si->xInvPos, si->yInvPos);
    ASSERT_TRUE(slot);
    engine::Input& in = engine::Input::Of(f.world.engine());
    // Each pointer event is followed by a step, so press, move and release are handled one after
    // the other and not merged into one frame.
    in.PointerDown(slot->transform().position());
    f.world.Step();
    EXPECT_FALSE(f.view->DraggedItem.has_value()) << "a press alone may still be a click";
    // Five units off the lane's centre is still nearest to lane 3, so the drag needn't hit the
    // middle.
    in.PointerMove({f.board->LaneX(3) + 5.f, 100.f});
    f.world.Step();
    ASSERT_TRUE(f.view->DraggedItem.has_value()) << "moving the press drags the item";
    EXPECT_EQ(f.handler->targetedLane, 3);
    EXPECT_TRUE(f.handler->laneHighlighter->activeSelf());
    in.PointerUp({f.board->LaneX(3) + 5.f, 100.f});
    f.world.Step();
    EXPECT_FALSE(f.view->DraggedItem.has_value());
    EXPECT_TRUE(f.world.log().Contains("Player 0 using item 'Lane Sweeper'"));
    EXPECT_FALSE(si->IsStored());
}

} // namespace
