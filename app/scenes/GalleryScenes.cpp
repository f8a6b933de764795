// The UI gallery screens for screenshots and for eyeballing the toolkit:
//   "gallery"           every widget, one of them hovered and the text field typing
//   "gallery-dialog"    the modal dialog open with two buttons
//   "gallery-loading"   the loading overlay at 40 %
//   "gallery-page-turn" the page turn half-way over a screen
//   "gallery-link"      a rich-text message with its link hovered
#include "app/AppScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/gfx/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiFactory.h"
#include "game/menu/LoadingScreen.h"
#include "game/menu/TransitionerPageTurn.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/UITextHyperlink.h"

#include <memory>

namespace
{

using namespace engine;
using namespace engine::ui;

/// Puts the pointer over a target at start (where the target is only known after layout).
class PointAt : public Component
{
  public:
    // A function and not a point, because the target's place isn't known while the scene is being
    // built. It is called once, in Start.
    std::function<Vec2()> where;
    void Start() override
    {
        // Skipped without a current engine or with no function set; calling an empty std::function
        // would throw. The pointer is moved only this once, so in a window the real mouse can take
        // over afterwards.
        if (Engine* e = Engine::Current(); e && where) Input::Of(*e).PointerMove(where());
    }
};

/// Gives a text field the keyboard at start.
class FocusAtStart : public Component
{
  public:
    // Held as a Ref and resolved in Start, so a field that has gone by then is skipped.
    Ref<TextField> field;
    void Start() override
    {
        if (TextField* f = field.Get()) f->Focus();
    }
};

/// Keeps a loading operation alive for the overlay to follow.
class FakeLoad : public Component
{
  public:
    // Made together with the component, so the builder can set its progress at once and hand the
    // same shared operation to the overlay.
    std::shared_ptr<AsyncOperation> op = std::make_shared<AsyncOperation>();
};

/// Holds the page turn at one pose, whatever the transitioner does meanwhile.
class HoldTurningPage : public Component
{
  public:
    // Copied from the transitioner by BuildPageTurn, and resolved anew each frame in case the
    // animator goes away.
    Ref<lexiclaw::PageTurnAnimator> animator;
    float fraction = 0.5f;
    // The pose is set again each frame and not once in the builder, since the transitioner may
    // move the page in between.
    void LateUpdate() override
    {
        if (auto* a = animator.Get()) a->SetPose(lexiclaw::PageTurnAnimator::Pose::TurningOver, fraction);
    }
};

// Adds the bold tags itself, so callers pass plain text. The box is 900 wide and 1.4 times the
// font size high, for example 196 for size 140, and is placed relative to the parent's centre.
Text* Heading(Transform& parent, const std::string& text, Vec2 pos, float size = 64.f)
{
    const UiStyle& s = UiStyle::Default();
    Text* t = CreateText(parent, "Heading", "<b>" + text + "</b>", size, s.ink);
    RectOf(t->gameObject()).SetFixed({0.5f, 0.5f}, {900.f, size * 1.4f}, pos);
    t->SetAlign(TextAlign::Center);
    return t;
}

// The text is aligned left, but the position is that of the box's centre: a 500 wide box at x =
// -220 starts its text at -470. With wrapping off, a long caption stays on one line and may run
// past the box.
Text* Caption(Transform& parent, const std::string& text, Vec2 pos, Vec2 size = {420.f, 60.f})
{
    const UiStyle& s = UiStyle::Default();
    Text* t = CreateText(parent, "Caption", text, 40.f, s.ink.WithAlpha(0.75f));
    RectOf(t->gameObject()).SetFixed({0.5f, 0.5f}, size, pos);
    t->SetAlign(TextAlign::Left);
    t->wrap = false;
    return t;
}

// A menu-like screen: the background card with a title and the main buttons.
GameObject* MenuBackdrop(Scene& scene)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* canvas = CreateCanvas(scene, "MenuCanvas");
    GameObject* card = CreatePanel(canvas->transform(), "Backdrop", {1040.f, 1880.f});
    Heading(card->transform(), "Lexiclaw", {0.f, 700.f}, 140.f);
    Text* sub =
        CreateText(card->transform(), "Sub", "the word battle of the cats", 52.f, s.ink.WithAlpha(0.7f));
    RectOf(sub->gameObject()).SetFixed({0.5f, 0.5f}, {900.f, 80.f}, {0.f, 590.f});
    sub->SetAlign(TextAlign::Center);
    Image* cat = CreateImage(card->transform(), "Cat", "splash/cat", {420.f, 420.f});
    RectOf(cat->gameObject()).anchoredPosition = {0.f, 290.f};
    // The 420 square is then a limit to fit into, and the picture keeps its proportions.
    cat->preserveAspect = true;
    const char* labels[] = {"Story", "Arcade", "Play online"};
    for (int i = 0; i < 3; ++i)
    {
        Button* b = CreateButton(card->transform(), labels[i], labels[i],
                                 i == 2 ? ButtonKind::Secondary : ButtonKind::Primary, {640.f, 150.f});
        // The buttons sit at -40, -230 and -420; at 150 high that leaves gaps of 40.
        RectOf(b->gameObject()).anchoredPosition = {0.f, -40.f - 190.f * float(i)};
    }
    Image* house = CreateImage(card->transform(), "House", "splash/house", {260.f, 260.f});
    RectOf(house->gameObject()).anchoredPosition = {0.f, -700.f};
    house->preserveAspect = true;
    // The canvas is returned and not the card, so a caller can add a dialog or a shade beside the
    // card and cover the whole screen with it.
    return canvas;
}

// Places each widget by hand from the card's centre, working down from y = 850 to the level list.
// States that need a running scene, the typing field and the hovered button, are left to two
// helper components on the card, which act in Start.
void BuildGallery(Scene& scene)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* canvas = CreateCanvas(scene, "GalleryCanvas");
    GameObject* card = CreatePanel(canvas->transform(), "Card", {1040.f, 1880.f});
    Transform& c = card->transform();
    Heading(c, "Lexiclaw widgets", {0.f, 850.f}, 76.f);

    // Buttons in their kinds; the first is hovered, the last disabled.
    Button* play = CreateButton(c, "Play", "Play", ButtonKind::Primary, {440.f, 140.f});
    // Columns at -240 and 240 with buttons 440 wide leave 40 between them; rows at 700 and 540
    // leave 20.
    RectOf(play->gameObject()).anchoredPosition = {-240.f, 700.f};
    Button* friends = CreateButton(c, "Friends", "Friends", ButtonKind::Secondary, {440.f, 140.f});
    RectOf(friends->gameObject()).anchoredPosition = {240.f, 700.f};
    Button* quit = CreateButton(c, "Quit", "Give up", ButtonKind::Danger, {440.f, 140.f});
    RectOf(quit->gameObject()).anchoredPosition = {-240.f, 540.f};
    Button* locked = CreateButton(c, "Locked", "Locked", ButtonKind::Primary, {440.f, 140.f});
    RectOf(locked->gameObject()).anchoredPosition = {240.f, 540.f};
    locked->interactable = false;

    // Sound settings: icon, slider and value.
    const char* icons[] = {"icons/music", "icons/sound"};
    const float values[] = {0.7f, 0.35f};
    for (int i = 0; i < 2; ++i)
    {
        // Rows at 390 and 270. The icon ends at -372 and the slider starts at -290, so the two
        // don't touch.
        float y = 390.f - 120.f * float(i);
        Image* icon = CreateImage(c, "Icon", icons[i], {96.f, 96.f});
        RectOf(icon->gameObject()).anchoredPosition = {-420.f, y};
        Slider* slider = CreateSlider(c, "Volume", {700.f, 90.f});
        RectOf(slider->gameObject()).anchoredPosition = {60.f, y};
        slider->SetValue(values[i], false);
    }
    Toggle* vibrate = CreateToggle(c, "Vibrate", "Vibration", {440.f, 90.f});
    RectOf(vibrate->gameObject()).anchoredPosition = {-240.f, 140.f};
    vibrate->SetIsOn(true, false);
    // Left in the state CreateToggle gives it, as a companion to the one switched on beside it.
    Toggle* hints = CreateToggle(c, "Hints", "Hints", {440.f, 90.f});
    RectOf(hints->gameObject()).anchoredPosition = {240.f, 140.f};

    // The name field, typing, with its caret.
    Caption(c, "Your name", {-220.f, 50.f}, {500.f, 60.f});
    TextField* name = CreateTextField(c, "Name", "Type a name", {900.f, 120.f});
    RectOf(name->gameObject()).anchoredPosition = {0.f, -30.f};
    // Set before the text goes in; "Whiskers" has 8 characters and fits well within the limit.
    name->characterLimit = 16;
    name->SetText("Whiskers");
    // Focus waits for Start, when the scene is running, and is not asked for during building.
    card->AddComponent<FocusAtStart>()->field = Ref<TextField>(name);

    // A grid of letter tiles.
    GameObject* grid = CreateElement(c, "Tiles");
    // Three tiles of 140 and two gaps of 20 fill the width of 460 exactly. Two rows need 300 of
    // the 330 height, and the middle alignment splits the other 30 above and below.
    RectOf(*grid).SetFixed({0.5f, 0.5f}, {460.f, 330.f}, {-250.f, -290.f});
    auto* layout = grid->AddComponent<GridLayoutGroup>();
    layout->cellSize = {140.f, 140.f};
    layout->spacing = {20.f, 20.f};
    layout->columns = 3;
    layout->childAlignment = Alignment::MiddleCenter;
    const char* tileArt[] = {"ui/tile",         "ui/tile-selected", "ui/tile",
                             "ui/tile-boosted", "ui/tile-frozen",   "ui/tile"};
    // Read one character per tile, so it needs as many letters as tileArt has entries.
    const char* letters = "PAWSOM";
    for (int i = 0; i < 6; ++i)
    {
        Image* tile = CreateImage(grid->transform(), "Tile", tileArt[i], {140.f, 140.f});
        Text* letter = CreateText(tile->gameObject().transform(), "Letter",
                                  std::string("<b>") + letters[i] + "</b>", 84.f, s.ink);
        // Stretched over the tile, with 8 taken off one side only, which shifts the letter's
        // centre by 4.
        RectOf(letter->gameObject()).Stretch(0.f, 8.f, 0.f, 0.f);
        letter->SetAlign(TextAlign::Center);
    }

    // A round clock (radial fill) with stars under it.
    Image* clockBack = CreateImage(c, "ClockBack", "ui/spinner", {220.f, 220.f}, Color{1, 1, 1, 0.25f});
    RectOf(clockBack->gameObject()).anchoredPosition = {290.f, -230.f};
    // Same place and size as the faint copy made before it, so the part the radial fill leaves out
    // still shows as a dim ring. The number is created last, to lie over both.
    Image* clock = CreateImage(c, "Clock", "ui/spinner", {220.f, 220.f});
    RectOf(clock->gameObject()).anchoredPosition = {290.f, -230.f};
    clock->type = ImageType::Filled;
    clock->fillMethod = FillMode::Radial360;
    // Chosen to agree with the number shown: 43 of 60 seconds is about 0.72.
    clock->fillAmount = 0.72f;
    Text* secs = CreateText(c, "Seconds", "<b>43</b>", 64.f, s.ink);
    RectOf(secs->gameObject()).SetFixed({0.5f, 0.5f}, {200.f, 100.f}, {290.f, -230.f});
    secs->SetAlign(TextAlign::Center);
    for (int i = 0; i < 3; ++i)
    {
        Image* star =
            CreateImage(c, "Star", "icons/star", {90.f, 90.f}, i < 2 ? Color::White() : Color{1, 1, 1, 0.3f});
        // Stars at 190, 290 and 390 are centred under the clock at x = 290; the third is faint, as
        // one not yet earned.
        RectOf(star->gameObject()).anchoredPosition = {190.f + 100.f * float(i), -400.f};
    }

    // A scroll list of levels, scrolled a little so the clipping shows.
    ScrollList* list = CreateScrollList(c, "Levels", {900.f, 390.f}, 14.f);
    RectOf(list->gameObject()).anchoredPosition = {0.f, -680.f};
    // Eight rows of 110 come to 880 before any gaps, more than twice the list's 390, so there is
    // something to scroll and clip.
    for (int i = 1; i <= 8; ++i)
    {
        // The rows show three looks: levels 1 to 3 primary, 4 and 5 secondary, 6 to 8 secondary
        // and disabled.
        Button* row = CreateButton(list->content->transform(), "Level", "Level " + std::to_string(i),
                                   i <= 3 ? ButtonKind::Primary : ButtonKind::Secondary, {860.f, 110.f});
        if (i > 5) row->interactable = false;
    }
    // Moves the content up by less than one row's 110, so the first row is cut partway and not
    // hidden whole.
    list->content->anchoredPosition = {0.f, 70.f};

    // Captures a Ref and not the raw pointer, since the function runs after this builder has
    // returned. The button's rectangle is read only then; if the button is gone the pointer goes
    // to the origin.
    card->AddComponent<PointAt>()->where = [p = Ref<Button>(play)]
    { return p ? RectOf(p->gameObject()).WorldRect().Center() : Vec2{}; };
}

// Puts the dialog on the canvas, over the backdrop card. The buttons get nullptr for an action
// because there is no match here to leave.
void BuildDialog(Scene& scene)
{
    GameObject* canvas = MenuBackdrop(scene);
    lexiclaw::DialogPanel* dialog = lexiclaw::CreateDialogPanel(*canvas);
    dialog->Show("Leave match?", "Your opponent wins this round if you leave now.",
                 lexiclaw::DialogButton("Leave", nullptr), lexiclaw::DialogButton("Stay", nullptr));
}

void BuildLoading(Scene& scene)
{
    MenuBackdrop(scene);
    lexiclaw::LoadingScreen* overlay = lexiclaw::CreateLoadingScreen(scene);
    // Without an overlay the scene is simply the menu backdrop.
    if (!overlay) return;
    // A scene object owns the operation, so it lives on after this function returns.
    auto* load = scene.CreateObject("FakeLoad")->AddComponent<FakeLoad>();
    // Set before Show, so the overlay finds 40 % from the start. Nothing here advances or
    // completes it, which keeps the bar still.
    load->op->progress = 0.4f;
    overlay->Show(load->op);
}

void BuildPageTurn(Scene& scene)
{
    MenuBackdrop(scene);
    lexiclaw::TransitionerPageTurn* t = lexiclaw::CreateTransitioner(scene);
    if (!t) return;
    // Stops the transitioner from playing its own opening turn, which would compete with the held
    // pose.
    t->_automaticallyTransitionIn = false;
    // Matches the default fraction of HoldTurningPage; change the two together to show another
    // moment of the turn.
    t->transitionPercent = 0.5f;
    scene.CreateObject("Hold")->AddComponent<HoldTurningPage>()->animator = t->animator;
}

// Builds the message card by hand over a shaded menu. The order of creation matters: the shade
// goes on the canvas after the backdrop and before the card, so it darkens the menu but not the
// message.
void BuildLink(Scene& scene)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* canvas = MenuBackdrop(scene);
    GameObject* shade = CreateElement(canvas->transform(), "Shade");
    RectOf(*shade).Stretch();
    shade->AddComponent<Image>()->color = s.backdrop;
    GameObject* card = CreatePanel(canvas->transform(), "Motd", {940.f, 760.f}, s.dialogSprite);
    // Relies on CreatePanel having put an Image on the panel, as the result is used without a
    // check.
    card->GetComponent<Image>()->sliceBorder = 110.f;
    Image* ribbon = CreateImage(card->transform(), "Header", s.dialogHeaderSprite, {700.f, 210.f});
    // Anchored to the middle of the card's top edge, so the ribbon stays there if the card's
    // height changes.
    RectOf(ribbon->gameObject()).SetFixed({0.5f, 1.f}, {700.f, 210.f}, {0.f, -20.f});
    Text* title = CreateText(ribbon->gameObject().transform(), "Title", "<b>News</b>", 64.f, s.cream);
    // The insets leave 540 by 130 of the 700 by 210 ribbon for the title.
    RectOf(title->gameObject()).Stretch(80.f, 40.f, 80.f, 40.f);
    title->SetAlign(TextAlign::Center);
    Text* text = CreateText(card->transform(), "Message",
                            "The <b>spring cup</b> starts on Friday! Read "
                            "<link=https://lexiclaw.example/cup><color=#2E7BB0><u>the cup "
                            "rules</u></color></link> before you play, or "
                            "<link=mailto:support@lexiclaw.example><color=#2E7BB0><u>write to "
                            "us</u></color></link> with a question.",
                            50.f, s.ink);
    // 780 inside a card 940 wide leaves a margin of 80 on either side.
    RectOf(text->gameObject()).SetFixed({0.5f, 0.5f}, {780.f, 380.f}, {0.f, -40.f});
    text->SetAlign(TextAlign::Center);
    auto* link = text->gameObject().AddComponent<lexiclaw::UITextHyperlink>();
    Button* ok = CreateButton(card->transform(), "Ok", "Got it", ButtonKind::Primary, {380.f, 130.f});
    RectOf(ok->gameObject()).SetFixed({0.5f, 0.f}, {380.f, 130.f}, {0.f, 130.f});
    // Hover the first link's middle character.
    card->AddComponent<PointAt>()->where = [t = Ref<Text>(text), l = Ref<lexiclaw::UITextHyperlink>(link)]
    {
        Text* txt = t.Get();
        // With the text gone or no link in its layout there is nothing to hover, and front() on an
        // empty list would be undefined.
        if (!txt || txt->layout().links().empty()) return Vec2{};
        const TextLayout& layout = txt->layout();
        const TextLink& first = layout.links().front();
        // A glyph's centre lies on the link even when the link wraps over two lines, where the
        // middle of a box round it might not. "the cup rules" has 13 characters, so 13 / 2 = 6
        // picks the p of "cup". This relies on glyphs() having an entry for each character, spaces
        // included.
        const BlockRect& r = layout.glyphs()[size_t(first.firstChar + first.charCount / 2)].rect;
        Rect world = RectOf(txt->gameObject()).WorldRect();
        Vec2 pos, pivot;
        // Fills in the point at which the text block is drawn and the pivot that lies on it, both
        // needed to find the block's top left corner.
        txt->Placement(world, pos, pivot);
        Vec2 size = layout.blockSize();
        // Glyph rectangles count y downwards from the block's top, while the world's y goes up,
        // hence the minus signs. With pos 0, 0, pivot 0.5, 0.5, a block of 700 by 200 and a glyph
        // at 100, 50 sized 20 by 40, the result is x = -350 + 100 + 10 = -240 and y = 100 - 50 -
        // 20 = 30.
        return Vec2{pos.x - pivot.x * size.x + r.x + r.w * 0.5f,
                    pos.y + (1.f - pivot.y) * size.y - r.y - r.h * 0.5f};
    };
}

} // namespace

// Only the builder is handed over here; it runs when the scene is built, so the galleries cost a
// normal game no objects.
LEXICLAW_APP_SCENE("gallery", "every UI widget", BuildGallery);
LEXICLAW_APP_SCENE("gallery-dialog", "the modal dialog open with two buttons", BuildDialog);
LEXICLAW_APP_SCENE("gallery-loading", "the loading overlay at 40 %", BuildLoading);
LEXICLAW_APP_SCENE("gallery-page-turn", "the page turn half-way", BuildPageTurn);
LEXICLAW_APP_SCENE("gallery-link", "a rich-text message with a hovered link", BuildLink);
