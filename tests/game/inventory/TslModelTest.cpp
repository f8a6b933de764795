/*
 * Exercises the grid inventory without a display: placing, turning, stacking, equipping, sorting
 * and resizing in a model, then cell lookup, cell merging and dragging through a view, and last a
 * pickup by click. Tests call the model or view directly and read the outcome from the item's
 * position and size, its stored or equipped state, and the cells. No test here steps the world, so
 * every effect checked has to be in place when the call returns.
 */
#include "game/inventory/TslModel.h"
#include "game/inventory/TslView.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Tessel;
using testing_support::HeadlessWorld;

// Each Grid has a world of its own, so items and log lines of one never show up in another. The
// model is created in the constructor body, after the world member exists.
struct Grid
{
    explicit Grid(int w, int h) { model = world.Create("Inventory Model")->AddComponent<TslModel>(w, h); }
    TslSlotItem* Item(int w, int h, const std::string& name = "item")
    {
        auto* it = world.Create(name)->AddComponent<TslSlotItem>();
        it->CellWidth = w;
        it->CellHeight = h;
        return it;
    }
    TslSlot* EquipSlot()
    {
        // The list size is read before the slot is appended, so the first slot gets index 0 and
        // EquipmentIndex matches the slot's place in Equipment. No view is bound here, so the
        // slot's Model has to be set by hand.
        auto* s = world.Create("Equip " + std::to_string(model->Equipment.size()))->AddComponent<TslSlot>();
        s->EquipmentIndex = int(model->Equipment.size());
        s->Model = engine::Ref<TslModel>(model);
        model->Equipment.push_back(engine::Ref<TslSlot>(s));
        return s;
    }
    HeadlessWorld world;
    TslModel* model = nullptr;
};

TEST(TslModel, FirstFitScansRowsThenColumnsAndAFullGridRefusesWithNotifications)
{
    // After two 2x1 bars, only column 2 is free, one cell in each row. A third bar is refused
    // although two cells remain, while a 1x1 item still has room.
    Grid g(3, 2);
    TslSlotItem* a = g.Item(2, 1);
    TslSlotItem* b = g.Item(2, 1);
    TslSlotItem* c = g.Item(2, 1);
    ASSERT_TRUE(g.model->Pickup(*a));
    ASSERT_TRUE(g.model->Pickup(*b));
    EXPECT_EQ((Pos{a->xInvPos, a->yInvPos}), (Pos{0, 0}));
    EXPECT_EQ((Pos{b->xInvPos, b->yInvPos}), (Pos{0, 1})) << "(1,0) overlaps and (2,0) leaves the grid";
    EXPECT_FALSE(a->gameObject().activeSelf()) << "a picked item lives only in the grid";
    EXPECT_EQ(g.model->GetSlotContents(1, 0), a);
    EXPECT_EQ(g.model->GetSlotContents(2, 0), nullptr);

    // Both handlers write to one list, so the comparison also fixes the order: the item hears of
    // the failure before the model's listeners.
    std::vector<std::string> seen;
    c->OnStoreInInventoryFailed.Add([&](TslSlotItem&, TslModel&, TslSlot*) { seen.push_back("item"); });
    g.model->OnStoreItemFailed.Add([&](TslSlotItem&, TslModel&, TslSlot*) { seen.push_back("model"); });
    EXPECT_FALSE(g.model->Pickup(*c));
    EXPECT_EQ(seen, (std::vector<std::string>{"item", "model"}));
    EXPECT_TRUE(c->gameObject().activeSelf());
    EXPECT_FALSE(c->IsStored());
    EXPECT_TRUE(g.model->HasRoomForItem(*g.Item(1, 1), false, false));
}

TEST(TslModel, RangesOutsideTheGridAreNoneAndStoresNeverWriteThere)
{
    Grid g(3, 2);
    // Two columns from x = 2 would need column 3, and the grid ends at 2. A range that leaves the
    // grid gives no value, which callers must tell apart from a valid range holding no items, as
    // checked below for the whole grid.
    EXPECT_FALSE(g.model->GetRangeContents(2, 0, 2, 1).has_value());
    EXPECT_FALSE(g.model->GetRangeContents(-1, 0, 1, 1).has_value());
    ASSERT_TRUE(g.model->GetRangeContents(0, 0, 3, 2).has_value());
    EXPECT_TRUE(g.model->GetRangeContents(0, 0, 3, 2)->empty());
    TslSlotItem* wide = g.Item(2, 1);
    // The refusal has to hold for both values of the last argument, and the item must not be left
    // marked as stored.
    EXPECT_FALSE(g.model->Store(*wide, 2, 0, false));
    EXPECT_FALSE(g.model->Store(*wide, 2, 0, true));
    EXPECT_FALSE(wide->IsStored());
}

TEST(TslModel, RotationMovesToANearbyFreeBlockOrChangesNothing)
{
    // Turned, the 2x1 bar at (0,0) needs (0,0) and (0,1). With (0,1) free it turns in place; with
    // a 1x1 item there the turn is refused.
    struct Case
    {
        bool blockBelow;
        bool turns;
    };
    for (const Case c : {Case{false, true}, Case{true, false}})
    {
        Grid g(2, 2);
        TslSlotItem* bar = g.Item(2, 1);
        ASSERT_TRUE(g.model->Store(*bar, 0, 0));
        if (c.blockBelow)
        {
            ASSERT_TRUE(g.model->Store(*g.Item(1, 1), 0, 1));
        }
        EXPECT_EQ(bar->Rotate(RotateDirection::CW), c.turns);
        if (c.turns)
        {
            EXPECT_EQ(bar->CellWidth, 1);
            EXPECT_EQ(bar->CellHeight, 2);
            EXPECT_EQ((Pos{bar->xInvPos, bar->yInvPos}), (Pos{0, 0}));
            EXPECT_EQ(g.model->GetSlotContents(0, 1), bar);
            EXPECT_EQ(g.model->GetSlotContents(1, 0), nullptr);
            EXPECT_EQ(bar->RotatedDir, RotateDirection::CW);
        }
        else
        {
            // A refused turn must leave size, direction and occupied cells as they were, or the
            // item would no longer match the cells it holds.
            EXPECT_EQ(bar->CellWidth, 2);
            EXPECT_EQ(bar->RotatedDir, RotateDirection::None);
            EXPECT_EQ(g.model->GetSlotContents(1, 0), bar);
        }
    }
    Grid g(2, 2);
    TslSlotItem* square = g.Item(1, 1);
    EXPECT_FALSE(square->Rotate(RotateDirection::CW)) << "square items never turn";
    // An item outside any grid needs no room, so a 3x1 bar turns to 1x3 although this grid is only
    // 2x2.
    TslSlotItem* loose = g.Item(3, 1);
    EXPECT_TRUE(loose->Rotate(RotateDirection::CCW));
    EXPECT_EQ(loose->CellHeight, 3);
    EXPECT_FALSE(loose->Rotate(RotateDirection::CCW)) << "the same direction again";
}

TEST(TslModel, TypeLimitAndVetoesRefuseStorage)
{
    Grid g(2, 1);
    g.model->limitStorageToType = true;
    g.model->storageAllowedItemType = 0;
    // The model learns an item's type through this callback. A relic yields 7 and is refused, as
    // only type 0 is allowed; the other items yield 0. The grid has two cells and just one is
    // filled, so neither refusal comes from lack of space.
    g.model->itemTypeOf = [](const TslSlotItem& it) { return it.gameObject().name() == "relic" ? 7 : 0; };
    EXPECT_FALSE(g.model->Pickup(*g.Item(1, 1, "relic")));
    EXPECT_TRUE(g.model->Pickup(*g.Item(1, 1, "powerup")));

    TslSlotItem* vetoed = g.Item(1, 1);
    vetoed->OnCanStore.Add([&](TslSlotItem&, TslModel& m, TslSlot*) { m.CanPerformAction = false; });
    EXPECT_FALSE(g.model->Pickup(*vetoed));
    EXPECT_TRUE(g.model->CanPerformAction) << "a veto does not stick to the next question";
}

TEST(TslModel, EquipmentTakesPickupsFirstNotifiesInOrderAndRemoveUnequips)
{
    Grid g(2, 1);
    TslSlot* slot = g.EquipSlot();
    TslSlotItem* it = g.Item(1, 1);
    std::vector<std::string> order;
    it->OnEquip.Add([&](TslSlotItem&, TslModel&, TslSlot*) { order.push_back("item"); });
    slot->OnEquip.Add([&](TslSlot&, TslSlotItem&) { order.push_back("slot"); });
    g.model->OnEquipItem.Add([&](TslSlotItem&, TslModel&, TslSlot*) { order.push_back("model"); });
    // The grid is empty and could take the item, yet the equipment slot gets it. Equipped and
    // stored are separate states: the item is equipped but not stored.
    ASSERT_TRUE(g.model->Pickup(*it));
    EXPECT_EQ(order, (std::vector<std::string>{"item", "slot", "model"}));
    EXPECT_TRUE(it->IsEquipped());
    EXPECT_FALSE(it->IsStored());
    EXPECT_EQ(slot->Item.Get(), it);

    EXPECT_EQ(g.model->Remove(it), it);
    EXPECT_FALSE(it->IsEquipped());
    EXPECT_EQ(slot->Item.Get(), nullptr);
    EXPECT_EQ(it->Container.Get(), nullptr);
    EXPECT_EQ(g.model->Remove(nullptr), nullptr);
    EXPECT_TRUE(g.world.log().Contains("Missing item reference."));
}

TEST(TslModel, StacksMergeUpToTheirCapacity)
{
    // Capacity is 3 and both stacks hold 2, so one unit moves over, leaving 3 and 1. Store returns
    // false even though both counts changed, so a false result does not mean that nothing
    // happened.
    Grid g(2, 1);
    TslSlotItem* stack = g.Item(1, 1);
    stack->ItemTypeId = 5;
    stack->MaxStack = 3;
    stack->StackCount = 2;
    ASSERT_TRUE(g.model->Store(*stack, 0, 0));
    TslSlotItem* more = g.Item(1, 1);
    more->ItemTypeId = 5;
    more->MaxStack = 3;
    more->StackCount = 2;
    EXPECT_FALSE(g.model->Store(*more, 0, 0)) << "only one fits; the rest stays with the incoming item";
    EXPECT_EQ(stack->StackCount, 3);
    EXPECT_EQ(more->StackCount, 1);
    TslSlotItem* other = g.Item(1, 1);
    other->ItemTypeId = 6;
    other->MaxStack = 3;
    EXPECT_FALSE(TslModel::CanStack(*other, *stack));
    EXPECT_FALSE(g.model->StackStore(nullptr, stack));
    EXPECT_TRUE(g.world.log().Contains("Invalid item passed to TslModel.StackStore()"));
}

TEST(TslModel, ArrangePacksLargestFirstAndRestoresWhenItCannot)
{
    // The small item is stored first and already sits at (0,0), so it has to give way: the 1x2
    // item takes column 0 and the small one moves to (1,0).
    Grid g(4, 2);
    TslSlotItem* small = g.Item(1, 1, "small");
    TslSlotItem* tall = g.Item(1, 2, "tall");
    ASSERT_TRUE(g.model->Store(*small, 0, 0));
    ASSERT_TRUE(g.model->Store(*tall, 3, 0));
    ASSERT_TRUE(g.model->ArrangeItems(false));
    EXPECT_EQ((Pos{tall->xInvPos, tall->yInvPos}), (Pos{0, 0})) << "the tallest goes first";
    EXPECT_EQ((Pos{small->xInvPos, small->yInvPos}), (Pos{1, 0}));

    Grid full(2, 1);
    TslSlotItem* x = full.Item(1, 1);
    ASSERT_TRUE(full.model->Store(*x, 1, 0));
    // DirtyId is only required to grow, so the number of steps it advances during a sort is left
    // open.
    const int before = full.model->DirtyId;
    ASSERT_TRUE(full.model->ArrangeItems(false));
    EXPECT_EQ(x->xInvPos, 0);
    EXPECT_GT(full.model->DirtyId, before);
}

TEST(TslModel, ResizeDropsAndRefillsTheGrid)
{
    Grid g(2, 1);
    TslSlotItem* a = g.Item(1, 1);
    TslSlotItem* b = g.Item(1, 1);
    ASSERT_TRUE(g.model->Pickup(*a));
    ASSERT_TRUE(g.model->Pickup(*b));
    int resizes = 0;
    g.model->OnEndGridResize.Add([&] { ++resizes; });
    // Both items filled the 2x1 grid. With one cell left, the first gets it back and the second
    // ends up outside, and the end of the resize is announced once.
    g.model->RefreshGridSize(1, 1);
    EXPECT_EQ(resizes, 1);
    EXPECT_TRUE(a->IsStored());
    EXPECT_FALSE(b->IsStored()) << "no room left for the second";
    // A negative width ends up as 0 columns.
    g.model->RefreshGridSize(-3, 2);
    EXPECT_EQ(g.model->GridCellsX(), 0);
}

TEST(TslView, OffsetSlotCentresTheBlockOnThePointerInsideTheGrid)
{
    HeadlessWorld world;
    auto* model = world.Create("Inventory Model")->AddComponent<TslModel>(5, 3);
    auto* view = world.Create("view")->AddComponent<TslView>();
    view->BindModel(model);
    struct Case
    {
        int x, y, w, h;
        engine::Vec2 inCell;
        Pos expected;
    };
    // The results agree with taking the pointer position minus half the block, rounded and kept
    // inside the 5x3 grid. In the first row x is 3.2 - 1 = 2.2, giving 2; in the second 3.8 - 1 =
    // 2.8, giving 3. In the third 4.5 - 1.5 = 3, but a block 3 wide can start no later than column
    // 2.
    const Case cases[] = {
        {3, 1, 2, 2, {0.2f, 0.2f}, {2, 0}}, // upper-left quarter
        {3, 1, 2, 2, {0.8f, 0.8f}, {3, 1}}, // lower-right quarter
        {4, 0, 3, 1, {0.5f, 0.5f}, {2, 0}}, // 3 wide over the last column ends there
        {0, 2, 1, 1, {0.9f, 0.9f}, {0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view->GetOffsetSlot(c.x, c.y, c.w, c.h, c.inCell), c.expected) << c.x << "," << c.y;

    ASSERT_EQ(view->Slots.size(), 15u);
    TslSlot* cell = view->CellAt(1, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->gameObject().name(), "Slot 1,2");
    // Alpha alone decides visibility here: the same red is hidden at 0 and shown at 0.5.
    cell->SetHighlightColor(engine::Color{1, 0, 0, 0});
    EXPECT_FALSE(cell->HighlightVisible());
    cell->SetHighlightColor(engine::Color{1, 0, 0, 0.5f});
    EXPECT_TRUE(cell->HighlightVisible());
}

TEST(TslView, MultiCellItemsMergeTheirCellsAndDragsReturnOnInvalidDrops)
{
    HeadlessWorld world;
    auto* model = world.Create("Inventory Model")->AddComponent<TslModel>(3, 2);
    auto* view = world.Create("view")->AddComponent<TslView>();
    // 300 by 200 over 3x2 cells makes each cell 100 wide, with column centres at -100, 0 and 100.
    // The item covers columns 1 and 2, so its head cell is 200 wide and centred at 50.
    view->ParentRect = {300.f, 200.f};
    view->BindModel(model);
    view->DisableWorldDropping = true;
    auto* wide = world.Create("wide")->AddComponent<TslSlotItem>();
    wide->CellWidth = 2;
    ASSERT_TRUE(model->Store(*wide, 1, 0));
    TslSlot* head = view->CellAt(1, 0);
    EXPECT_EQ(head->GridWidth, 2);
    EXPECT_FLOAT_EQ(head->size.x, 200.f);
    EXPECT_TRUE(view->CellAt(2, 0)->hidden);
    EXPECT_EQ(view->CellAt(2, 0)->OverridingSlot.Get(), head);
    EXPECT_NEAR(head->transform().localPosition().x, 50.f, 1e-3f);

    // Starting a drag takes the item out of the grid, so an invalid drop has to store it again,
    // not just hide the drag icon.
    ASSERT_TRUE(view->OnDragBegin(*head));
    EXPECT_FALSE(wide->IsStored());
    EXPECT_EQ(view->dragIcon->mode, DragIcon::Mode::Icon2D);
    int invalid = 0;
    view->OnDragEndInvalid.Add([&](TslSlotItem&, TslSlot*, engine::GameObject*) { ++invalid; });
    view->OnDragEnd(nullptr);
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ((Pos{wide->xInvPos, wide->yInvPos}), (Pos{1, 0})) << "world dropping is off: back to its cells";
    EXPECT_FALSE(view->DraggedItem.has_value());
    EXPECT_EQ(view->dragIcon->mode, DragIcon::Mode::None);

    ASSERT_TRUE(view->OnDragBegin(*view->CellAt(1, 0)));
    view->OnDragEnd(&view->CellAt(0, 1)->gameObject());
    EXPECT_EQ((Pos{wide->xInvPos, wide->yInvPos}), (Pos{0, 1})) << "dropped on another cell";
}

} // namespace

#include "game/inventory/SimplePickup.h"

namespace
{

TEST(SimplePickup, ClickStoresIntoTheGridAndHidesTheObjectUntilDropped)
{
    Grid g(1, 1);
    TslSlotItem* it = g.Item(1, 1, "gem");
    auto* pickup = it->gameObject().AddComponent<SimplePickup>();
    // A click can only store the item once this reference is set; the second pickup below has none
    // and its click returns false.
    pickup->PickupToInventory = engine::Ref<TslModel>(g.model);
    EXPECT_TRUE(pickup->OnClick());
    EXPECT_TRUE(it->IsStored());
    EXPECT_FALSE(it->gameObject().activeSelf());
    EXPECT_FALSE(g.Item(1, 1)->gameObject().AddComponent<SimplePickup>()->OnClick()) << "no grid set";
    EXPECT_TRUE(g.model->Drop(*it));
    EXPECT_TRUE(it->gameObject().activeSelf());
    EXPECT_FALSE(it->IsStored());
}

} // namespace
