/*
 * Drives UI widgets with simulated clicks, drags and keys in a headless world and checks both
 * their state and the events they raise. Each test builds its own Fixture and hangs everything it
 * creates below that canvas. Listeners append to local vectors or counters, so a test can compare
 * the order and number of notifications as well as the final value. Where layout, tweens or a
 * screen switch need frames, the test steps the world before it looks. The pool, screen manager
 * and tweens are checked against the same canvas, mostly through direct calls.
 */
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScreenManager.h"
#include "engine/ui/TemplatePool.h"
#include "engine/ui/UiTweens.h"
#include "tests/support/UiTestKit.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;

namespace
{
struct Fixture
{
    // Must stay above canvas: members are initialised in declaration order, and the canvas
    // initialiser already calls world.scene().
    testing_support::HeadlessWorld world;
    GameObject* canvas = CreateCanvas(world.scene(), "Canvas");
};
} // namespace

TEST(TextField, ValidatorChangesOrRefusesEachTypedCharacter)
{
    Fixture f;
    TextField* field = CreateTextField(f.canvas->transform(), "Name", "Your name", {600, 120});
    // Letters become capitals, digits are refused, the caret position is passed in.
    std::vector<int> carets;
    // Returning 0 refuses the character, and any other result is inserted in its place: 'a' is 97,
    // less 32 gives 65, 'A'. The caret is recorded before the digit check, so refused characters
    // leave an entry too.
    field->validator = [&](const std::u32string&, int caret, char32_t c) -> char32_t
    {
        carets.push_back(caret);
        if (c >= U'0' && c <= U'9') return 0;
        return (c >= U'a' && c <= U'z') ? c - 32 : c;
    };
    // Counts the characters kept, not those typed: refused digits take up no room.
    field->characterLimit = 6;
    std::vector<std::string> changes, ends;
    field->onValueChanged.Add([&](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.Add([&](const std::string& t) { ends.push_back(t); });

    ui_test::Type(f.world, "abc"); // not focused yet: ignored
    EXPECT_EQ(field->text(), "");
    ui_test::Click(f.world, {0, 0});
    EXPECT_TRUE(field->isFocused());
    // The carets trace the insertions: a at 0, 1 refused at 1, b at 1, 2 refused at 2, then <, c
    // and > at 2, 3 and 4. The control character adds no eighth entry, so it is dropped before the
    // validator is asked.
    ui_test::Type(f.world, "a1b2<c>\x01");
    EXPECT_EQ(field->text(), "AB<C>");
    EXPECT_EQ(carets, (std::vector<int>{0, 1, 1, 2, 2, 3, 4}));
    ui_test::Type(f.world, "déf"); // é passes the validator unchanged; the limit stops at 6
    EXPECT_EQ(field->text(), "AB<C>D");
    // What was typed is shown as typed, never read as markup.
    EXPECT_EQ(field->textComponent->layout().plainText(), "AB<C>D");

    // Backspace takes the D at the end, Home moves the caret to 0, and Delete then removes the A
    // in front of the rest, leaving "B<C>".
    ui_test::Key(f.world, Key::Backspace);
    ui_test::Key(f.world, Key::Home);
    ui_test::Key(f.world, Key::Delete);
    EXPECT_EQ(field->text(), "B<C>");
    // Editing keys alone do not end an edit. Enter does, and reports the final text once.
    EXPECT_TRUE(ends.empty());
    ui_test::Key(f.world, Key::Enter);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"B<C>"}));

    // A click elsewhere ends an edit too.
    ui_test::Click(f.world, {0, 0});
    // The Z has to land behind the existing text, so focusing by a click must leave the caret at
    // the end here.
    ui_test::Type(f.world, "z");
    ui_test::Click(f.world, {0, 700});
    EXPECT_EQ(ends.back(), "B<C>Z");
    EXPECT_EQ(changes.back(), "B<C>Z");
}

TEST(Slider, FollowsThePointerWithinItsRangeAndMovesItsFill)
{
    Fixture f;
    Slider* s = CreateSlider(f.canvas->transform(), "Volume", {600, 80});
    s->minValue = 0;
    s->maxValue = 10;
    s->wholeNumbers = true;
    std::vector<float> values;
    s->onValueChanged.Add([&](float v) { values.push_back(v); });
    f.world.Step();
    ui_test::Click(f.world, {150, 0});           // three quarters along
    EXPECT_FLOAT_EQ(s->value(), 8.f);            // 7.5 rounded
    // Unclamped, this pointer position would give a value far below minValue. The fill must follow
    // the clamped value, not the pointer.
    ui_test::Drag(f.world, {150, 0}, {-900, 0}); // far past the start: clamped
    EXPECT_FLOAT_EQ(s->value(), 0.f);
    EXPECT_FLOAT_EQ(s->fillImage->fillAmount, 0.f);
    // Setting the value from code takes the same path as the pointer: fill and handle move to 5 /
    // 10 = 0.5, and the listener hears it, as values.back() shows below.
    s->SetValue(5);
    EXPECT_FLOAT_EQ(s->fillImage->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(s->handleRect->anchorMin.x, 0.5f);
    // The first value reported is already the rounded 8, so listeners are not told of the raw 7.5.
    EXPECT_EQ(values.front(), 8.f);
    EXPECT_EQ(values.back(), 5.f);
}

TEST(Toggle, ClickFlipsAndSwitchesItsLook)
{
    Fixture f;
    Toggle* t = CreateToggle(f.canvas->transform(), "Music", "Music", {500, 90});
    std::vector<bool> seen;
    t->onValueChanged.Add([&](bool v) { seen.push_back(v); });
    f.world.Step();
    EXPECT_EQ(t->targetGraphic->sprite, t->offSprite);
    // Three clicks take it from off to on, off and on again. An odd number is needed to end in the
    // other state, and each click must notify exactly once.
    ui_test::Click(f.world, {-200, 0});
    ui_test::Click(f.world, {-200, 0});
    ui_test::Click(f.world, {-200, 0});
    EXPECT_TRUE(t->isOn());
    f.world.Step();
    EXPECT_EQ(t->targetGraphic->sprite, t->onSprite);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

TEST(ScrollList, DragScrollsWithinTheContentAndClipsTheRest)
{
    Fixture f;
    ScrollList* list = CreateScrollList(f.canvas->transform(), "List", {600, 400}, 0.f);
    int clicks = 0;
    for (int i = 0; i < 10; ++i)
    {
        Button* b = CreateButton(list->content->transform(), "Row", "Row", ButtonKind::Secondary, {560, 100});
        b->onClick.Add([&] { ++clicks; });
    }
    f.world.Step();
    // 10 rows of 100 plus 40 padding, seen through the viewport inside the frame.
    float view = list->viewport->size().y;
    EXPECT_LT(view, 400.f);
    // Rows stacked without gaps give 10 * 100 + 40 = 1040. What does not fit in the viewport is
    // the distance the content can travel.
    const float range = 1040.f - view;
    EXPECT_FLOAT_EQ(list->ScrollRange().y, range);
    ui_test::Drag(f.world, {0, -100}, {0, 100}, 20); // starting on a row: a drag, no click
    float afterDrag = list->content->anchoredPosition.y;
    // Frames without input let the glide run out. The release position was saved first, because
    // the glide moves the content past it.
    f.world.Step(60);
    // It followed the pointer, then glided on a little from the flick.
    EXPECT_GE(afterDrag, 199.f);
    EXPECT_GT(list->content->anchoredPosition.y, afterDrag);
    EXPECT_LT(list->content->anchoredPosition.y, range);
    EXPECT_EQ(clicks, 0);
    // The pointer travels 1050 units, more than the whole content height, so the result is the
    // exact end of the range however the glide before it ended.
    ui_test::Drag(f.world, {0, -150}, {0, 900}, 4); // far past the end: clamped
    f.world.Step(30);
    EXPECT_FLOAT_EQ(list->content->anchoredPosition.y, range);
    EXPECT_FLOAT_EQ(list->normalizedPosition().y, 1.f);
    // Rows scrolled out of the viewport cannot be clicked through it.
    EventSystem& es = EventSystem::Of(f.world.engine());
    // The list is 400 high around the centre, so its top edge is at 200 and this point lies above
    // it, where scrolled rows would be if they were not clipped. Hitting something else there is
    // fine, as long as it is not a "Face".
    GameObject* above = es.RaycastUi({0, 260});
    EXPECT_TRUE(above == nullptr || above->name() != "Face");
    // The counterpart: inside the viewport a row still takes clicks after scrolling, and just one
    // row gets this one.
    ui_test::Click(f.world, {0, 0});
    EXPECT_EQ(clicks, 1);
}

TEST(TemplatePool, ReusesReleasedItemsBeforeMakingNew)
{
    Fixture f;
    int made = 0;
    // The factory is called only when no released item is left to hand out, which the made counter
    // shows.
    TemplatePool pool(&f.canvas->transform(),
                      [&](Transform* parent)
                      {
                          ++made;
                          return CreateElement(*parent, "Item");
                      });
    GameObject* a = pool.Get();
    GameObject* b = pool.Get();
    pool.Release(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pool.Get(), a);
    EXPECT_TRUE(a->activeSelf());
    // A reused item moves behind its siblings, so the order on screen follows the order of the Get
    // calls and not that of creation.
    EXPECT_EQ(a->transform().GetSiblingIndex(), f.canvas->transform().childCount() - 1);
    pool.ReleaseAll();
    EXPECT_EQ(pool.activeCount(), 0u);
    // Destroying a pooled item behind the pool's back must not lead to its being handed out. The
    // next two calls return a and one new item, so made goes from 2 to 3 while size stays at 2.
    Destroy(b);
    f.world.Step();
    pool.Get();
    pool.Get();
    EXPECT_EQ(made, 3); // a reused twice, b gone, one new
    EXPECT_EQ(pool.size(), 2u);
}

TEST(ScreenManager, ShowsOneScreenGoesBackAndAnnouncesSwitches)
{
    Fixture f;
    GameObject* root = CreateElement(f.canvas->transform(), "Screens");
    for (const char* id : {"home", "settings", "shop"})
    {
        GameObject* s = CreateElement(root->transform(), id);
        s->AddComponent<UiScreen>(id);
    }
    auto* sm = root->AddComponent<ScreenManager>();
    // Set before the first step, as the first screen is shown during that step. The listeners are
    // added before it as well, or the opening ">home" switch, with its empty previous id, would be
    // missed.
    sm->firstScreen = "home";
    sm->backOnEscape = true;
    std::vector<std::string> shown, switched;
    sm->screenShown.Add([&](const std::string& id) { shown.push_back(id); });
    sm->screenSwitched.Add([&](const std::string& a, const std::string& b)
                           { switched.push_back(a + ">" + b); });
    f.world.Step();
    EXPECT_EQ(sm->current(), "home");
    EXPECT_TRUE(sm->Show("settings"));
    EXPECT_TRUE(sm->Show("shop"));
    // An unknown id is refused without side effects: the shop stays active, and neither event list
    // gets an entry.
    EXPECT_FALSE(sm->Show("nowhere"));
    EXPECT_TRUE(root->transform().Find("shop")->gameObject().activeSelf());
    EXPECT_FALSE(root->transform().Find("home")->gameObject().activeSelf());
    EXPECT_TRUE(sm->Back());
    // The history is home, settings, shop. Back returns to settings and Escape to home, after
    // which nothing is left and Back reports false. Going back raises the same events as Show.
    ui_test::Key(f.world, Key::Escape); // back again
    EXPECT_EQ(sm->current(), "home");
    EXPECT_FALSE(sm->Back());
    EXPECT_EQ(shown, (std::vector<std::string>{"home", "settings", "shop", "settings", "home"}));
    EXPECT_EQ(switched, (std::vector<std::string>{">home", "home>settings", "settings>shop", "shop>settings",
                                                  "settings>home"}));
}

TEST(UiTweens, FadeColourMoveAndScaleReachTheirTargets)
{
    Fixture f;
    GameObject* go = CreateElement(f.canvas->transform(), "Thing");
    auto* group = go->AddComponent<CanvasGroup>();
    auto* img = go->AddComponent<Image>();
    // Without a start value the fade begins at the current alpha. The form with two alphas, used
    // in the next test, names its start.
    UiTweens::Fade(group, 0.f, 0.5f);
    UiTweens::ColorTo(img, Color{1, 0, 0, 1}, 0.5f);
    UiTweens::MoveAnchored(&RectOf(*go), {100, 50}, 0.5f);
    UiTweens::Scale(&RectOf(*go), {2, 2}, 0.5f);
    f.world.StepSeconds(0.25f);
    EXPECT_GT(group->alpha, 0.f);
    EXPECT_LT(group->alpha, 1.f);
    // 0.25 + 0.4 = 0.65 seconds is past the 0.5 second duration, so each tween must rest on its
    // exact target without overshooting.
    f.world.StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(group->alpha, 0.f);
    EXPECT_EQ(img->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(RectOf(*go).anchoredPosition, (Vec2{100, 50}));
    EXPECT_EQ(go->transform().localScale(), (Vec2{2, 2}));
}

TEST(UiTweens, FadesEndAtOnceUnderReducedMotion)
{
    Fixture f;
    f.world.engine().tweens().reducedMotion = true;
    GameObject* go = CreateElement(f.canvas->transform(), "Thing");
    auto* group = go->AddComponent<CanvasGroup>();
    auto* img = go->AddComponent<Image>();
    bool faded = false;
    // A two-second fade has to finish within two frames, and the completion callback must still
    // run, since callers may wait for it.
    UiTweens::Fade(group, 1.f, 0.f, 2.f).OnComplete([&] { faded = true; });
    UiTweens::Fade(img, 0.f, 2.f);
    f.world.Step(2);
    EXPECT_FLOAT_EQ(group->alpha, 0.f);
    EXPECT_FLOAT_EQ(img->color.a, 0.f);
    EXPECT_TRUE(faded);
}
