/*
 * Follows pointer and Escape input to the component that should hear of it. A Fixture offers a
 * world with a canvas and boxes that record the events they get; the Click, Drag and Move helpers
 * play the input, and where press and release need separate or shared frames the tests feed the
 * input themselves and step the world. The cases cover which element is hit, how events climb to a
 * handler, when a press counts as a click, and what disabled buttons do.
 */
#include "engine/ui/EventSystem.h"
#include "engine/ui/PickShape.h"
#include "tests/support/UiTestKit.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;
using ui_test::Click;
using ui_test::Drag;
using ui_test::Move;

namespace
{
// Counts what reaches it, in order.
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler
{
  public:
    std::vector<std::string> events;
    void OnPointerEnter(PointerEventData&) override { events.push_back("enter"); }
    void OnPointerExit(PointerEventData&) override { events.push_back("exit"); }
    void OnPointerDown(PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { events.push_back("up"); }
    void OnPointerClick(PointerEventData&) override { events.push_back("click"); }
    void OnBeginDrag(PointerEventData&) override { events.push_back("begin-drag"); }
    void OnDrag(PointerEventData&) override
    {
        // A run of drag moves is kept as one entry, so that the list does not depend on how many
        // moves a drag takes.
        if (events.empty() || events.back() != "drag") events.push_back("drag");
    }
    void OnEndDrag(PointerEventData&) override { events.push_back("end-drag"); }
    void OnDrop(PointerEventData&) override { events.push_back("drop"); }
    size_t Count(const std::string& e) const { return size_t(std::count(events.begin(), events.end(), e)); }
};

class EscapeReader : public Component
{
  public:
    std::vector<bool> leftOver;
    // LateUpdate comes after the escapePressed listeners have had the key, so the flag shows what
    // they left. Frames without a press add nothing.
    void LateUpdate() override
    {
        Input& in = Input::Of(*Engine::Current());
        if (in.KeyPressed(Key::Escape)) leftOver.push_back(in.escapePressedUnconsumed());
    }
};

struct Fixture
{
    // Must stay above canvas: members are initialised in declaration order and the canvas is
    // created in this world's scene.
    testing_support::HeadlessWorld world;
    GameObject* canvas = CreateCanvas(world.scene(), "Canvas");

    // An element with a hit area and a recorder.
    Recorder* Box(Transform& parent, Vec2 pos, Vec2 size, const char* name = "Box")
    {
        GameObject* go = CreateElement(parent, name);
        RectOf(*go).SetFixed({0.5f, 0.5f}, size, pos);
        go->AddComponent<Image>();
        return go->AddComponent<Recorder>();
    }
};
} // namespace

TEST(PointerRouting, ClickGoesToTheTopmostElementOnly)
{
    Fixture f;
    Recorder* below = f.Box(f.canvas->transform(), {0, 0}, {400, 400}, "Below");
    Recorder* above = f.Box(f.canvas->transform(), {100, 0}, {200, 200}, "Above"); // later sibling: on top
    GameObject* other = CreateCanvas(f.world.scene(), "Popup", 5);
    Recorder* popup = f.Box(other->transform(), {-150, 0}, {100, 100}, "Popup");

    // Inside both boxes of the first canvas, since Above covers x from 0 to 200 and Below from
    // -200 to 200.
    Click(f.world, {120, 10});
    EXPECT_EQ(above->Count("click"), 1u);
    EXPECT_EQ(below->Count("click"), 0u);

    Click(f.world, {-150, 0}); // the higher canvas wins over the big box beneath
    EXPECT_EQ(popup->Count("click"), 1u);
    EXPECT_EQ(below->Count("click"), 0u);

    // Left of Above and lower than Popup, whose lower edge is at y = -50, so only Below is hit.
    Click(f.world, {-100, -150});
    EXPECT_EQ(below->Count("click"), 1u);
    EXPECT_EQ(above->Count("click"), 1u);
}

TEST(PointerRouting, EventsBubbleToTheNearestHandlerAndBlockersStopThem)
{
    Fixture f;
    Recorder* button = f.Box(f.canvas->transform(), {0, 0}, {300, 120});
    // A label child hit first: the press goes up to the button.
    GameObject* label = CreateElement(button->gameObject().transform(), "Label");
    RectOf(*label).Stretch();
    label->AddComponent<Image>();
    Click(f.world, {0, 0});
    EXPECT_EQ(button->Count("click"), 1u);

    // A plain image over it (a modal backdrop) handles nothing and still blocks.
    GameObject* backdrop = CreateElement(f.canvas->transform(), "Backdrop");
    RectOf(*backdrop).Stretch();
    backdrop->AddComponent<Image>();
    Click(f.world, {0, 0});
    EXPECT_EQ(button->Count("click"), 1u);

    // A group that does not block raycasts lets the pointer through.
    backdrop->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Click(f.world, {0, 0});
    EXPECT_EQ(button->Count("click"), 2u);
}

TEST(PointerRouting, ADragEndsWithoutAClickAndDropsOnTheTarget)
{
    Fixture f;
    Recorder* source = f.Box(f.canvas->transform(), {-200, 0}, {200, 200}, "Source");
    Recorder* target = f.Box(f.canvas->transform(), {200, 0}, {200, 200}, "Target");

    Drag(f.world, {-200, 0}, {200, 0});
    EXPECT_EQ(source->Count("click"), 0u);
    EXPECT_EQ(target->Count("click"), 0u);
    EXPECT_EQ(target->Count("drop"), 1u);
    // Position of the first event of that name, which lets the checks compare order without fixing
    // the whole list.
    auto pos = [&](const char* e)
    { return std::find(source->events.begin(), source->events.end(), e) - source->events.begin(); };
    EXPECT_LT(pos("down"), pos("begin-drag"));
    EXPECT_LT(pos("begin-drag"), pos("drag"));
    EXPECT_LT(pos("up"), pos("end-drag"));

    // A drag that stays on the pressed element is still no click.
    Drag(f.world, {-250, 0}, {-150, 0}, 2);
    EXPECT_EQ(source->Count("click"), 0u);

    // A small wobble under the drag threshold is a click.
    Drag(f.world, {-200, 0}, {-195, 4}, 2);
    EXPECT_EQ(source->Count("click"), 1u);
}

TEST(PointerRouting, PressOnOneReleaseOnAnotherIsNoClick)
{
    Fixture f;
    Recorder* a = f.Box(f.canvas->transform(), {-200, 0}, {100, 100}, "A");
    Recorder* b = f.Box(f.canvas->transform(), {200, 0}, {100, 100}, "B");
    auto& in = ui_test::In(f.world);
    // All four inputs are given before a single step, so the press has to be matched to the place
    // where it happened, not to where the pointer ends up.
    in.PointerMove({-200, 0});
    in.PointerDown({-200, 0});
    in.PointerMove({200, 0});
    in.PointerUp({200, 0});
    f.world.Step(); // press and release in one frame, far apart
    EXPECT_EQ(a->Count("click") + b->Count("click"), 0u);
    // The release goes to the element that was pressed, though the pointer is over B by then.
    EXPECT_EQ(a->Count("up"), 1u);
}

TEST(PointerRouting, HoverEntersAndExitsAsThePointerMoves)
{
    Fixture f;
    Recorder* box = f.Box(f.canvas->transform(), {0, 0}, {200, 200});
    Move(f.world, {0, 0});
    // Still inside the box, so this move must not add a second enter.
    Move(f.world, {10, 10});
    Move(f.world, {400, 400});
    EXPECT_EQ(box->events, (std::vector<std::string>{"enter", "exit"}));
}

TEST(PointerRouting, BoardObjectsArePickedWhereNoUiIs)
{
    Fixture f;
    // The bar covers y from 600 to 800 and so lies over the tile at 690.
    f.Box(f.canvas->transform(), {0, 700}, {1080, 200}, "TopBar");
    GameObject* tile = f.world.Create("Tile");
    tile->transform().SetPosition({0, 690});
    auto* shape = tile->AddComponent<PickShape>();
    shape->radius = 60;
    Recorder* onTile = tile->AddComponent<Recorder>();
    GameObject* tile2 = f.world.Create("Tile2");
    tile2->transform().SetPosition({0, 0});
    tile2->AddComponent<PickShape>()->radius = 60;
    Recorder* onTile2 = tile2->AddComponent<Recorder>();

    Click(f.world, {0, 690}); // under the UI bar: the bar wins
    EXPECT_EQ(onTile->Count("click"), 0u);
    // About 42 from the centre of Tile2, within its radius of 60; the next click is 141 away and
    // misses.
    Click(f.world, {30, -30});
    EXPECT_EQ(onTile2->Count("click"), 1u);
    Click(f.world, {100, 100});
    EXPECT_EQ(onTile2->Count("click"), 1u);
}

TEST(PointerRouting, EscapeRaisesPauseOnceAndIsConsumedOnlyWhenUsed)
{
    Fixture f;
    int pauses = 0;
    bool use = false;
    EventSystem::Of(f.world.engine())
        .escapePressed.Add(
            [&](bool& handled)
            {
                ++pauses;
                handled = use;
            });
    // A later reader in the same frame (the match's pause, the frontend's quit)
    // sees what was left.
    auto* reader = f.world.Create("Reader")->AddComponent<EscapeReader>();
    ui_test::Key(f.world, Key::Escape);
    // Further steps without a new press must not raise the event again, or the count below would
    // pass 2.
    f.world.Step(3);
    use = true;
    ui_test::Key(f.world, Key::Escape);
    EXPECT_EQ(pauses, 2);
    // One entry per press: left over while the listener reports false, used up once it reports
    // true.
    EXPECT_EQ(reader->leftOver, (std::vector<bool>{true, false}));
}

TEST(PointerRouting, ButtonLooksFollowStateAndDisabledButtonsDoNotFire)
{
    Fixture f;
    Button* b = CreateButton(f.canvas->transform(), "Play", "Play", ButtonKind::Primary, {300, 120});
    int clicks = 0;
    b->onClick.Add([&] { ++clicks; });
    f.world.Step();
    Move(f.world, {0, 0});
    EXPECT_EQ(b->state(), Selectable::State::Hovered);
    // Press and release are given in separate frames so that the pressed look can be seen in
    // between.
    ui_test::In(f.world).PointerDown({0, 0});
    f.world.Step();
    EXPECT_EQ(b->state(), Selectable::State::Pressed);
    EXPECT_LT(b->transform().localScale().x, 1.f);
    ui_test::In(f.world).PointerUp({0, 0});
    f.world.Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(b->transform().localScale().x, 1.f);

    b->interactable = false;
    Click(f.world, {0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->state(), Selectable::State::Disabled);
    // With the button's own flag on again, the group on the canvas is all that holds the click
    // back.
    b->interactable = true;
    b->gameObject().GetComponentInParent<Canvas>()->gameObject().AddComponent<CanvasGroup>()->interactable =
        false;
    Click(f.world, {0, 0});
    EXPECT_EQ(clicks, 1);
}
