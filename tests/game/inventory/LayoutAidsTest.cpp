// The grid view's layout aids (square cells, batched slot graphics) and the rules
// for what counts as a click on a slot.
#include "engine/gfx/Input.h"
#include "engine/gfx/SpriteRenderer.h"
#include "game/inventory/AutoSquareSlots.h"
#include "game/inventory/SlotBatch.h"
#include "game/inventory/TslModel.h"
#include "game/inventory/TslView.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

namespace
{

using namespace Tessel;
using testing_support::HeadlessWorld;

/// A model and a view on it, laid out in `rect`.
struct ViewedGrid
{
    ViewedGrid(int w, int h, engine::Vec2 rect, bool batch = false)
    {
        model = world.Create("Inventory Model")->AddComponent<TslModel>(w, h);
        view = world.Create("view")->AddComponent<TslView>();
        view->batchSlotGraphics = batch;
        view->ParentRect = rect;
        view->BindModel(model);
    }
    TslSlotItem* Item(int w, int h)
    {
        auto* it = world.Create("item")->AddComponent<TslSlotItem>();
        it->CellWidth = w;
        it->CellHeight = h;
        it->Icon = "items/icon";
        return it;
    }
    HeadlessWorld world;
    TslModel* model = nullptr;
    TslView* view = nullptr;
};

TEST(AutoSquareSlots, FitsTheGridsAspectInsideTheSpace)
{
    struct Case
    {
        engine::Vec2 space;
        int cx, cy;
        engine::Vec2 fit;
    };
    const Case cases[] = {
        {{400.f, 160.f}, 10, 4, {400.f, 160.f}}, // already square cells
        {{400.f, 400.f}, 4, 1, {400.f, 100.f}},  // limited by the width
        {{100.f, 400.f}, 1, 2, {100.f, 200.f}},
        {{900.f, 90.f}, 4, 1, {360.f, 90.f}},   // limited by the height
        {{300.f, 200.f}, 0, 4, {300.f, 200.f}}, // an empty grid has no aspect
        {{-5.f, 10.f}, 2, 2, {0.f, 10.f}},      // no space: nothing negative
    };
    for (const Case& c : cases)
    {
        const engine::Vec2 got = AutoSquareSlots::FitSize(c.space, c.cx, c.cy);
        EXPECT_FLOAT_EQ(got.x, c.fit.x) << c.space.x << "x" << c.space.y << " grid " << c.cx << "x" << c.cy;
        EXPECT_FLOAT_EQ(got.y, c.fit.y) << c.space.x << "x" << c.space.y << " grid " << c.cx << "x" << c.cy;
    }
}

TEST(AutoSquareSlots, KeepsCellsSquareThroughGridResizesAndNewRectangles)
{
    ViewedGrid g(4, 2, {400.f, 300.f});
    g.view->transform().SetLocalPosition({50.f, -20.f});
    auto* square = g.view->gameObject().AddComponent<AutoSquareSlots>();
    EXPECT_FLOAT_EQ(g.view->ParentRect.x, 400.f);
    EXPECT_FLOAT_EQ(g.view->ParentRect.y, 200.f);
    EXPECT_FLOAT_EQ(g.view->CellScaleX, g.view->CellScaleY);
    EXPECT_EQ(g.view->transform().localPosition(), (engine::Vec2{50.f, -20.f}))
        << "centred where the space is";

    // A grid resize refits at once, in the same space.
    g.model->RefreshGridSize(2, 3);
    EXPECT_FLOAT_EQ(g.view->ParentRect.x, 200.f);
    EXPECT_FLOAT_EQ(g.view->ParentRect.y, 300.f);
    EXPECT_FLOAT_EQ(g.view->CellScaleX, 100.f);
    EXPECT_FLOAT_EQ(g.view->CellScaleY, 100.f);

    // A layout handing the view a new rectangle makes that the space.
    g.view->ParentRect = {800.f, 150.f};
    g.world.Step();
    EXPECT_FLOAT_EQ(g.view->ParentRect.x, 100.f);
    EXPECT_FLOAT_EQ(g.view->ParentRect.y, 150.f);
    EXPECT_FLOAT_EQ(g.view->CellScaleX, 50.f);
    EXPECT_FLOAT_EQ(g.view->CellScaleY, 50.f);
    EXPECT_EQ(square->area, (engine::Vec2{800.f, 150.f}));
    g.world.Step(3);
    EXPECT_FLOAT_EQ(g.view->ParentRect.x, 100.f) << "stable once fitted";
}

TEST(TslSlot, ReleasesCountAsClicksUnlessTheyEndADragOrALongTouch)
{
    struct Case
    {
        bool endsDrag, touch;
        float rested;
        bool click;
    };
    const Case cases[] = {
        {false, false, 0.1f, true},  {false, false, 3.f, true},  // a mouse may rest as long as it likes
        {true, false, 0.1f, false},  {true, true, 0.1f, false},  // the end of a drag
        {false, true, 0.5f, true},   {false, true, 0.75f, true}, // a tap
        {false, true, 0.76f, false}, {false, true, 1.f, false},  // a long press shows hover information
    };
    for (const Case& c : cases)
        EXPECT_EQ(TslSlot::ReleaseIsClick(c.endsDrag, c.touch, c.rested), c.click)
            << "drag " << c.endsDrag << " touch " << c.touch << " rested " << c.rested;
}

TEST(TslView, PointerTapClicksAMovedPressDragsAndALongTouchOnlyHovers)
{
    ViewedGrid g(3, 1, {300.f, 100.f});
    TslSlotItem* item = g.Item(1, 1);
    ASSERT_TRUE(g.model->Store(*item, 1, 0));
    TslSlot* cell = g.view->CellAt(1, 0);
    int viewClicks = 0, itemClicks = 0, hovers = 0;
    g.view->OnClickSlot.Add([&](TslSlot& s) { viewClicks += &s == cell; });
    item->OnClick.Add([&](TslSlotItem&, TslModel&, TslSlot*) { ++itemClicks; });
    g.view->OnHoverSlot.Add([&](TslSlot&) { ++hovers; });
    engine::Input& in = engine::Input::Of(g.world.engine());
    const engine::Vec2 at = cell->transform().position();

    // A tap: press and release without moving.
    in.PointerDown(at);
    g.world.Step();
    EXPECT_FALSE(g.view->DraggedItem.has_value());
    in.PointerUp(at + engine::Vec2{2.f, 0.f});
    g.world.Step();
    EXPECT_EQ(viewClicks, 1);
    EXPECT_EQ(itemClicks, 1);
    EXPECT_TRUE(item->IsStored()) << "a click leaves the item in its cell";

    // Moving the press drags; the release that ends it is no click.
    in.PointerDown(at);
    g.world.Step();
    in.PointerMove(at + engine::Vec2{100.f, 0.f});
    g.world.Step();
    ASSERT_TRUE(g.view->DraggedItem.has_value());
    in.PointerUp(at + engine::Vec2{100.f, 0.f});
    g.world.Step();
    EXPECT_EQ(viewClicks, 1);
    EXPECT_EQ((Pos{item->xInvPos, item->yInvPos}), (Pos{2, 0})) << "dropped on the next cell";

    // A mouse passing over the item hovers it once, and leaving ends that.
    int ends = 0;
    g.view->OnEndHoverSlot.Add([&](TslSlot&) { ++ends; });
    in.PointerMove(g.view->CellAt(0, 0)->transform().position()); // an empty cell
    g.world.Step();
    const int hoversBefore = hovers, endsBefore = ends;
    in.PointerMove(g.view->CellAt(2, 0)->transform().position());
    g.world.Step(3);
    EXPECT_EQ(hovers, hoversBefore + 1);
    in.PointerMove(g.view->CellAt(0, 0)->transform().position());
    g.world.Step();
    EXPECT_EQ(ends, endsBefore + 1);
    hovers = 0;

    // On a touch screen a finger resting a second shows the item, and is no click.
    g.view->touchScreen = true;
    cell = g.view->CellAt(2, 0);
    in.PointerDown(cell->transform().position());
    g.world.StepSeconds(1.f);
    EXPECT_EQ(hovers, 1);
    in.PointerUp(cell->transform().position());
    g.world.Step();
    EXPECT_EQ(viewClicks, 1);
    EXPECT_EQ(itemClicks, 1);
    // A quick tap still is one.
    in.PointerDown(cell->transform().position());
    g.world.Step();
    in.PointerUp(cell->transform().position());
    g.world.Step();
    EXPECT_EQ(itemClicks, 2);
}

TEST(SlotBatch, BatchedGraphicsFollowTheirSlotsSizeThroughMerges)
{
    ViewedGrid g(3, 2, {300.f, 200.f}, /*batch=*/true);
    ASSERT_EQ(g.view->batches.size(), 2u);
    TslSlot* head = g.view->CellAt(1, 0);
    SlotBatch* highlights = nullptr;
    for (auto& b : g.view->batches)
        if (b->gameObject().name() == "Batch Highlight") highlights = b.Get();
    ASSERT_TRUE(highlights);
    engine::GameObject* h = highlights->Find(*head, "Highlight");
    ASSERT_TRUE(h);
    EXPECT_EQ(head->transform().Find("Highlight"), nullptr) << "moved out of the slot into the batch";
    auto* sr = h->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(sr);
    const engine::Vec2 single = sr->size;
    EXPECT_NEAR(single.x, 94.f, 0.01f);

    // A two-wide item merges the cells: the batched graphic grows and moves with the slot.
    auto* wide = g.Item(2, 1);
    ASSERT_TRUE(g.model->Store(*wide, 1, 0));
    g.world.Step();
    EXPECT_NEAR(sr->size.x, 2.f * single.x, 0.01f);
    EXPECT_NEAR(sr->size.y, single.y, 0.01f);
    EXPECT_NEAR(h->transform().position().x, head->transform().position().x, 0.01f);
    EXPECT_NEAR(h->transform().position().y, head->transform().position().y, 0.01f);

    // Taken out again: back to its first size and place.
    g.model->Remove(wide, false);
    g.world.Step();
    EXPECT_NEAR(sr->size.x, single.x, 0.01f);
    EXPECT_NEAR(h->transform().position().x, head->transform().position().x, 0.01f);

    // A clear highlight hides the image, a coloured one shows it.
    head->SetHighlightColor(engine::Color::Clear());
    g.world.Step();
    EXPECT_FALSE(sr->enabled());
    head->SetHighlightColor(engine::Color{0.f, 1.f, 0.f, 1.f});
    g.world.Step();
    EXPECT_TRUE(sr->enabled());
}

} // namespace
