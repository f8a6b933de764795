/*
 * Checks the rectangles that anchors, pivots, scale and layout groups produce. The canvas origin
 * is in the middle with y pointing up, and a Rect starts at its lower left corner. Plain elements
 * give their WorldRect directly, but children of a layout group are placed by RebuildLayout, so
 * the group tests call it before reading them.
 */
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiFactory.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;

namespace
{
void ExpectRect(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_NEAR(r.x, x, 0.01f);
    EXPECT_NEAR(r.y, y, 0.01f);
    EXPECT_NEAR(r.w, w, 0.01f);
    EXPECT_NEAR(r.h, h, 0.01f);
}
} // namespace

TEST(RectLayout, AnchorsPivotsAndScaleGiveCanvasRects)
{
    testing_support::HeadlessWorld world;
    GameObject* canvas = CreateCanvas(world.scene(), "Canvas");
    ExpectRect(RectOf(*canvas).WorldRect(), -540, -960, 1080, 1920);

    GameObject* panel = CreateElement(canvas->transform(), "Panel");
    RectOf(*panel).SetFixed({0.5f, 0.5f}, {400, 200}, {100, 50});
    // Centre (100, 50) minus half of 400 x 200 gives the corner (-100, -50).
    ExpectRect(RectOf(*panel).WorldRect(), -100, -50, 400, 200);

    // Top-right corner, pivot at its own top-right: hangs inside the corner.
    GameObject* badge = CreateElement(panel->transform(), "Badge");
    RectTransform& b = RectOf(*badge);
    b.SetFixed({1, 1}, {50, 40});
    b.pivot = {1, 1};
    // The panel's upper right corner is (300, 150); taking 50 and 40 off it gives (250, 110).
    ExpectRect(b.WorldRect(), 250, 110, 50, 40);

    // Stretched with insets follows the parent's size.
    GameObject* inner = CreateElement(panel->transform(), "Inner");
    // The insets run left, bottom, right, top: 400 - 10 - 30 = 360 wide and 200 - 20 - 40 = 140
    // high.
    RectOf(*inner).Stretch(10, 20, 30, 40);
    ExpectRect(RectOf(*inner).WorldRect(), -90, -30, 360, 140);

    // Scaling the panel about its pivot scales its children with it.
    panel->transform().SetLocalScale({0.5f, 0.5f});
    ExpectRect(RectOf(*panel).WorldRect(), 0, 0, 200, 100);
    // Distances from the pivot (100, 50) halve: 250 becomes 100 + 75 = 175 and 110 becomes 50 + 30
    // = 80.
    ExpectRect(b.WorldRect(), 175, 80, 25, 20);
}

TEST(LayoutGroup, ColumnStacksChildrenFromTheTopAndFitsContent)
{
    testing_support::HeadlessWorld world;
    GameObject* canvas = CreateCanvas(world.scene(), "Canvas");
    GameObject* column = CreateElement(canvas->transform(), "Column");
    RectOf(*column).SetFixed({0.5f, 0.5f}, {500, 100});
    auto* layout = column->AddComponent<VerticalLayoutGroup>();
    layout->padding = {10, 10, 20, 20};
    layout->spacing = 5;
    layout->fitToContent = true;
    std::vector<GameObject*> items;
    for (float h : {100.f, 50.f, 70.f})
    {
        GameObject* item = CreateElement(column->transform(), "Item");
        RectOf(*item).sizeDelta = {80, h};
        items.push_back(item);
    }
    // An inactive child takes neither height nor a spacing; counted in, it would make the column
    // taller than 270.
    GameObject* hidden = CreateElement(column->transform(), "Hidden");
    hidden->SetActive(false);
    canvas->GetComponent<Canvas>()->RebuildLayout();

    // 20 + 100 + 5 + 50 + 5 + 70 + 20: the column grew to fit, about its centre.
    ExpectRect(RectOf(*column).WorldRect(), -250, -135, 500, 270);
    // The width is 500 less the side padding, not the item's own 80. Downwards from the top at
    // 135: 135 - 20 - 100 = 15.
    ExpectRect(RectOf(*items[0]).WorldRect(), -240, 15, 480, 100);
    ExpectRect(RectOf(*items[1]).WorldRect(), -240, -40, 480, 50);
    ExpectRect(RectOf(*items[2]).WorldRect(), -240, -115, 480, 70);
}

TEST(LayoutGroup, GridFillsRowsAndCentresTheBlock)
{
    testing_support::HeadlessWorld world;
    GameObject* canvas = CreateCanvas(world.scene(), "Canvas");
    GameObject* grid = CreateElement(canvas->transform(), "Grid");
    RectOf(*grid).SetFixed({0.5f, 0.5f}, {1000, 600});
    auto* layout = grid->AddComponent<GridLayoutGroup>();
    layout->cellSize = {200, 100};
    layout->spacing = {20, 10};
    layout->childAlignment = Alignment::UpperCenter;
    std::vector<GameObject*> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(CreateElement(grid->transform(), "Cell"));
    canvas->GetComponent<Canvas>()->RebuildLayout();

    EXPECT_EQ(layout->ColumnCount(), 4); // (1000 + 20) / 220
    // The 4-column block is 860 wide, centred: starts at -430.
    ExpectRect(RectOf(*cells[0]).WorldRect(), -430, 200, 200, 100);
    ExpectRect(RectOf(*cells[3]).WorldRect(), 230, 200, 200, 100);
    // The fifth cell starts a new row, one cell height plus spacing lower: 200 - 110 = 90.
    ExpectRect(RectOf(*cells[4]).WorldRect(), -430, 90, 200, 100);
}
