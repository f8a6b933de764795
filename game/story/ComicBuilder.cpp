/*
 * Turns a comic's JSON into a tree of UI objects and wires its buttons to the story components.
 * LoadComic checks the name and reads the file; BuildComic then makes the page stack, the optional
 * cover and the skip button. A page gets its StoryEvents and its turn button first, because the
 * mini-scene and strip builders take these over, several of them hiding the button until their own
 * task is done. Rectangles from the JSON go through Place, which measures against the shared
 * g_frame. Click handlers hold an engine::Ref and test it at press time instead of keeping a bare
 * pointer.
 */
#include "game/story/ComicBuilder.h"

#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/story/ComicFrame.h"
#include "game/story/FitText.h"
#include "game/story/MadLibs.h"
#include "game/story/MiniScenes.h"
#include "game/story/PageTurn.h"
#include "game/story/Signature.h"
#include "game/story/StoryEvents.h"
#include "game/story/TurnPage.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

namespace lexiclaw::story
{

using engine::ui::RectOf;

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::ButtonKind;
using engine::ui::Image;
using engine::ui::Text;
using nlohmann::json;

namespace
{

using engine::JsonFlag;
using engine::JsonNumber;
using engine::JsonText;

const Color kInk = Color::FromHex("#3B2314");
const Color kCream = Color::FromHex("#FFF4DE");

// Gives the list under `key`, or an empty list when the member is absent, is not an array, or `j`
// is not an object, so callers can loop without checks. The result refers into `j` and must not
// outlive it; the empty list is static so that the fallback reference stays valid after the
// return.
const json& Array(const json& j, const char* key)
{
    static const json empty = json::array();
    auto it = j.find(key);
    return it != j.end() && it->is_array() ? *it : empty;
}

/// A member of `j` when `j` is an object that has it, else `fallback`: a piece of
/// the wrong JSON type reads as absent rather than failing the whole comic.
json Member(const json& j, const char* key, json fallback = json())
{
    // The result is a copy, unlike that of Array, so a caller can pass a temporary such as
    // json::array(...) as the fallback and still use what comes back.
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    return it != j.end() ? *it : fallback;
}

/// The frame rectangles are given in: the page, or a strip panel while one is built.
Vec2 g_frame{kPageWidth, kPageHeight};

// Swaps g_frame for as long as the object lives and puts the former value back in the destructor,
// so early exits and nested scopes restore it too. Copying is barred because a second destructor
// would write the saved frame back at the wrong time.
struct FrameScope
{
    Vec2 saved;
    explicit FrameScope(Vec2 frame) : saved(g_frame) { g_frame = frame; }
    ~FrameScope() { g_frame = saved; }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
};

/// Places `go` at a rectangle [x, y, w, h] of the current frame, given from its
/// top-left corner.
void Place(GameObject& go, const json& rect, Vec2 fallbackSize = {400, 200})
{
    // One missing or non-numeric entry discards the whole rectangle: the piece then sits at the
    // frame's top-left corner in its fallback size. A null `rect`, which Member returns for an
    // absent one, ends up here as well.
    float x = 0, y = 0, w = fallbackSize.x, h = fallbackSize.y;
    if (rect.is_array() && rect.size() == 4 &&
        std::all_of(rect.begin(), rect.end(), [](const json& v) { return v.is_number(); }))
    {
        x = rect[0].get<float>();
        y = rect[1].get<float>();
        w = rect[2].get<float>();
        h = rect[3].get<float>();
    }
    // Converts a top-left corner with y downwards into the offset of the piece's centre from the
    // frame's centre with y upwards. On the 1080 x 1920 page, [240, 900, 600, 420] gives x = 240 +
    // 300 - 540 = 0 and y = 960 - (900 + 210) = -150.
    RectOf(go).SetFixed({0.5f, 0.5f}, {w, h},
                        {x + w * 0.5f - g_frame.x * 0.5f, g_frame.y * 0.5f - (y + h * 0.5f)});
}

// The label stretches with its parent, less `inset` on each side. Callers that go on to FitToBox
// place the parent first, since the box the words must fit follows from the parent's size.
Text* AddLabel(Transform& parent, const std::string& text, float size, Color color, float inset)
{
    Text* t = engine::ui::CreateText(parent, "Text", text, size, color);
    RectOf(t->gameObject()).Stretch(inset, inset, inset, inset);
    t->SetAlign(engine::TextAlign::Center);
    t->SetBold(true);
    return t;
}

// Shares its signature with BuildCaption and BuildBubble, so that AddPiece can take any of the
// three as its `build` function.
GameObject* BuildPanel(Transform& page, const json& p)
{
    Image* img = engine::ui::CreateImage(page, JsonText(p, "name", "Panel"), JsonText(p, "art"), {400, 400});
    img->preserveAspect = true;
    img->flipX = JsonFlag(p, "flip");
    // Art must not catch presses, or a panel lying over a button would block it.
    img->raycastTarget = false;
    Place(img->gameObject(), Member(p, "rect", json()), {400, 400});
    // Added even when the JSON names no "anim" (the kind is then "pop"), because AddPiece plays
    // this component on timed panels and BuildComic stores it for events that animate a panel by
    // name.
    auto* anim = img->gameObject().AddComponent<StoryAnimation>();
    anim->kind = StoryAnimation::ParseKind(JsonText(p, "anim", "pop"));
    return &img->gameObject();
}

GameObject* BuildCaption(Transform& page, const json& c)
{
    Image* box = engine::ui::CreateImage(page, "Caption", "story/caption", {600, 160});
    box->type = engine::ui::ImageType::Sliced;
    box->sliceBorder = 30.f;
    box->raycastTarget = false;
    Place(box->gameObject(), Member(c, "rect", json()), {600, 160});
    // The inset of 28 on each side leaves 544 x 104 for the words in a caption of the default 600
    // x 160.
    FitToBox(*AddLabel(box->transform(), JsonText(c, "text"), JsonNumber(c, "size", 44.f), kInk, 28.f));
    return &box->gameObject();
}

GameObject* BuildBubble(Transform& page, const json& b)
{
    const std::string tail = JsonText(b, "tail", "left");
    const bool shout = JsonFlag(b, "shout");
    std::string sprite = shout ? "story/bubble-shout" : "story/bubble";
    // The tail matters only for an ordinary bubble: "right" gives story/bubble-right, "none" gives
    // story/bubble-plain and any other value keeps story/bubble. A shouting bubble uses
    // story/bubble-shout whatever its tail says.
    if (!shout && tail == "right")
        sprite += "-right";
    else if (!shout && tail == "none")
        sprite = "story/bubble-plain";
    Image* box = engine::ui::CreateImage(page, "Bubble", sprite, {520, 300});
    box->raycastTarget = false;
    Place(box->gameObject(), Member(b, "rect", json()), {520, 300});
    // Read after Place, because the margins are shares of the final size: a 520 x 300 bubble gets
    // 52 at each side, 78 below and 30 above, leaving 416 x 192 for the words.
    const engine::Rect r = RectOf(box->gameObject()).rect();
    Text* t = AddLabel(box->transform(), JsonText(b, "text"), JsonNumber(b, "size", 46.f), kInk, 0.f);
    // Keep the words off the tail, which takes the bottom fifth of the bubble art.
    RectOf(t->gameObject()).Stretch(r.w * 0.1f, r.h * 0.26f, r.w * 0.1f, r.h * 0.1f);
    FitToBox(*t);
    return &box->gameObject();
}

// `size` doubles as the fallback of Place. The button comes back without a click handler; the
// caller adds one.
Button* BuildButton(Transform& parent, const std::string& name, const std::string& label, ButtonKind kind,
                    const json& rect, Vec2 size)
{
    Button* b = engine::ui::CreateButton(parent, name, label, kind, size);
    Place(b->gameObject(), rect, size);
    return b;
}

/// Adds a piece to the page now, or as a story event when it has a time.
void AddPiece(StoryEvents& events, Transform& page, const json& piece,
              GameObject* (*build)(Transform&, const json&))
{
    // An "at" that is not a number counts as no time, and the piece is built at once.
    if (piece.contains("at") && piece["at"].is_number())
    {
        StoryEvent ev;
        ev.executeTime = piece["at"].get<float>();
        ev.storyEventSound = JsonText(piece, "sound");
        // The closure runs when the event fires, long after the builder has returned and
        // LoadComic's document is gone, so it needs its own copy of the piece.
        const json copy = piece;
        ev.storyEventObject = [copy, build](Transform& parent)
        {
            GameObject* made = build(parent, copy);
            // Of the three build functions only BuildPanel adds a StoryAnimation, hence the test;
            // timed captions and bubbles simply appear.
            if (auto* anim = made->GetComponent<StoryAnimation>()) anim->Play();
            return made;
        };
        events.storyEvents.push_back(std::move(ev));
        return;
    }
    build(page, piece);
}

// ---------------------------------------------------------------- mini-scenes

void BuildSignature(Transform& page, const json& m, TurnPage& turn)
{
    Image* area = engine::ui::CreateImage(page, "SignatureArea", "story/pact-paper", {860, 520});
    area->type = engine::ui::ImageType::Sliced;
    area->sliceBorder = 40.f;
    Place(area->gameObject(), Member(m, "rect", json::array({110, 1080, 860, 520})));
    // Starts with alpha 0, so it is invisible until something raises it, and it ignores presses so
    // that it does not cover the signing area beneath.
    Image* flash =
        engine::ui::CreateImage(area->transform(), "FlashBox", "", {100, 100}, Color{0.8f, 0.8f, 0.8f, 0.f});
    flash->raycastTarget = false;
    flash->cornerRadius = 24.f;
    RectOf(flash->gameObject()).Stretch(20, 20, 20, 20);
    Text* prompt =
        AddLabel(area->transform(), JsonText(m, "prompt", "Sign here"), 40.f, kInk.WithAlpha(0.45f), 24.f);
    prompt->verticalAlign = engine::ui::VerticalAlign::Bottom;
    auto* sig = area->gameObject().AddComponent<Signature>();
    // Seconds are read from the JSON with 12 as the default; the turn button goes to Signature as
    // proceedButton, since it is hidden below and the player needs it back.
    sig->timeLimit = JsonNumber(m, "timeLimit", 12.f);
    sig->proceedButton = &turn.gameObject();
    sig->flashBox = flash;
    // Every page of the stack runs from the comic's loading; the signature's clock and
    // its hold on the button start only when its page is opened, so a slow reader of
    // the earlier pages still has to sign.
    turn.gameObject().SetActive(false);
    // BuildComic adds StoryEvents to the page before it builds the mini-scene; in the opposite
    // order this lookup would find nothing and the area would not be registered.
    if (auto* events = page.gameObject().GetComponent<StoryEvents>())
        events->activateOnStart.push_back(&area->gameObject());
}

// Builds a bubble and a column of choice buttons for SipapisEmotionalState, which also receives
// the hidden turn button. Its lists buttons, checkMarks and buttonText run in parallel: entry i of
// each belongs to choice i, and that same i is what PressButton receives.
void BuildMood(Transform& page, const json& m, TurnPage& turn)
{
    turn.gameObject().SetActive(false);
    auto* mood = page.gameObject().AddComponent<SipapisEmotionalState>();
    mood->turnPage = &turn;
    // Without a "bubble" in the JSON an empty object is used, so a bubble with default looks is
    // still made and bubbleText has a label to point to.
    GameObject* bubble = BuildBubble(page, Member(m, "bubble", json::object()));
    mood->bubbleText = bubble->GetComponentInChildren<Text>();
    const json& choices = Array(m, "choices");
    float y = JsonNumber(m, "top", 1180.f);
    // Buttons are 120 high and 150 apart, leaving gaps of 30: with the default top, three choices
    // start at y = 1180, 1330 and 1480.
    for (size_t i = 0; i < choices.size(); ++i, y += 150.f)
    {
        // A choice that is not a string still gets a button, with an empty label, so later choices
        // keep the index they have in the JSON.
        const std::string label = choices[i].is_string() ? choices[i].get<std::string>() : std::string();
        Button* b = BuildButton(page, "Mood" + std::to_string(i), label, ButtonKind::Secondary,
                                json::array({240, y, 600, 120}), {600, 120});
        Image* check = engine::ui::CreateImage(b->transform(), "Check", "story/checkmark", {110, 110});
        check->raycastTarget = false;
        RectOf(check->gameObject()).SetFixed({1.f, 0.5f}, {110, 110}, {-20, 10});
        check->gameObject().SetActive(false);
        mood->buttons.push_back(b);
        mood->checkMarks.push_back(&check->gameObject());
        mood->buttonText.push_back(b->label);
        const engine::Ref<SipapisEmotionalState> ref(mood);
        const int index = int(i);
        b->onClick.Add(
            [ref, index]
            {
                if (ref) ref->PressButton(index);
            });
    }
}

// Builds the trout button, its caption, the words and the progress bar, and hands them to
// FishSlappingLogic. The turn button is passed on without being hidden here.
void BuildFish(Transform& page, const json& m, TurnPage& turn)
{
    auto* fish = page.gameObject().AddComponent<FishSlappingLogic>();
    fish->turnPageButton = &turn.gameObject();
    Button* trout =
        BuildButton(page, "Trout", "", ButtonKind::Secondary, json::array({240, 900, 600, 420}), {600, 420});
    // The sprite is set for each of the button's four states as well as on the image itself, so
    // that a change of state does not bring back the ordinary button art.
    for (auto* look : {&trout->normal, &trout->hovered, &trout->pressed, &trout->disabled})
        look->sprite = "story/trout";
    if (auto* img = trout->gameObject().GetComponent<Image>())
    {
        img->sprite = "story/trout";
        img->type = engine::ui::ImageType::Simple;
        img->preserveAspect = true;
    }
    fish->fishSlapAnim = trout->gameObject().AddComponent<StoryAnimation>();
    const engine::Ref<FishSlappingLogic> ref(fish);
    trout->onClick.Add(
        [ref]
        {
            if (ref) ref->SlapTrout();
        });
    // Reuses the caption builder with a small JSON object made on the spot, so the start text
    // looks like the captions of the comic.
    GameObject* start = BuildCaption(page, json{{"text", JsonText(m, "start", "Tap the trout!")},
                                                {"rect", json::array({240, 1340, 600, 120})}});
    fish->startText = start;
    const json& words = Array(m, "words");
    // Makes exactly kWords labels whatever the JSON holds; a missing or non-string word becomes an
    // empty text, so `words` can be indexed up to kWords.
    for (int i = 0; i < FishSlappingLogic::kWords; ++i)
    {
        const std::string w = size_t(i) < words.size() && words[size_t(i)].is_string()
                                  ? words[size_t(i)].get<std::string>()
                                  : "";
        Text* t =
            engine::ui::CreateText(page, "Word" + std::to_string(i), w, 84.f, Color::FromHex("#E5484D"));
        t->SetBold(true);
        t->SetAlign(engine::TextAlign::Center);
        // The words share one rectangle and so lie on top of each other; nothing here chooses
        // which of them is visible.
        Place(t->gameObject(), json::array({60, 700, 960, 180}));
        fish->words.push_back(t);
    }
    Image* bar = engine::ui::CreateImage(page, "ProgressBar", "story/progress-bar", {760, 90});
    bar->raycastTarget = false;
    Place(bar->gameObject(), json::array({160, 1480, 760, 90}));
    fish->progressBar = bar;
    Text* pct = AddLabel(bar->transform(), "0%", 48.f, kInk, 0.f);
    fish->progressBarText = pct;
    for (const auto& s : Array(m, "sounds"))
        if (s.is_string()) fish->fishSlapSounds.push_back(s.get<std::string>());
    // Applies when the list is absent and also when it holds no string, so the script has at least
    // two sounds to draw on.
    if (fish->fishSlapSounds.empty()) fish->fishSlapSounds = {"house-hit", "troop-explode"};
}

// Lays out a grid of buttons that share one handler: PressButton gets no index, so the script
// learns that a button was pressed but not which one.
void BuildTwoLetter(Transform& page, const json& m, TurnPage& turn)
{
    auto* script = page.gameObject().AddComponent<TwoLetterButtonScript>();
    script->goButton = &turn.gameObject();
    turn.gameObject().SetActive(false);
    const json& labels = Array(m, "buttons");
    script->numButtons = labels.empty() ? 11 : int(labels.size());
    const engine::Ref<TwoLetterButtonScript> ref(script);
    for (size_t i = 0; i < labels.size(); ++i)
    {
        // Three buttons to a row, 310 apart across and 170 down. With the default top, button 4 is
        // in column 1 of row 1, at x = 90 + 310 = 400 and y = 900 + 170 = 1070.
        const float x = 90.f + float(i % 3) * 310.f;
        const float y = JsonNumber(m, "top", 900.f) + float(i / 3) * 170.f;
        Button* b = BuildButton(page, "Two" + std::to_string(i),
                                labels[i].is_string() ? labels[i].get<std::string>() : "",
                                ButtonKind::Primary, json::array({x, y, 280, 140}), {280, 140});
        b->onClick.Add(
            [ref]
            {
                if (ref) ref->PressButton();
            });
    }
    // Adding 2 before dividing by 3 rounds the row count up. Eleven labels make 13 / 3 = 4 rows,
    // so the counter starts at 900 + 680 + 20 = 1600, 50 below the last row's edge at 1550.
    const float below = JsonNumber(m, "top", 900.f) + float((labels.size() + 2) / 3) * 170.f + 20.f;
    GameObject* counter =
        BuildCaption(page, json{{"text", ""}, {"rect", json::array({340, below, 400, 120})}});
    script->progressText = counter->GetComponentInChildren<Text>();
}

// Lays page-sized cells out in a grid larger than the page, which ChoiceDiamondManager is asked to
// move right or down. It does not take the turn button, so that one stays on show from the start.
void BuildChoices(Transform& page, const json& m)
{
    GameObject* gridObj = engine::ui::CreateElement(page, "ChoiceGrid");
    const json& cells = Array(m, "cells");
    // Held to at least 1, as the column count is the divisor in the next step.
    const int columns = std::max(1, int(JsonNumber(m, "columns", 2.f)));
    // Rounds up so that a part-filled last row counts: 5 cells in 2 columns give (5 + 1) / 2 = 3
    // rows.
    const int rows = std::max(1, (int(cells.size()) + columns - 1) / columns);
    auto& rt = RectOf(*gridObj);
    // Anchor and pivot are both the top-left corner, so the first cell covers the page and the
    // others lie to its right and below it.
    rt.anchorMin = rt.anchorMax = {0.f, 1.f};
    rt.pivot = {0.f, 1.f};
    rt.sizeDelta = {kPageWidth * float(columns), kPageHeight * float(rows)};
    auto* grid = gridObj->AddComponent<engine::ui::GridLayoutGroup>();
    grid->cellSize = {kPageWidth, kPageHeight};
    grid->columns = columns;
    auto* manager = gridObj->AddComponent<ChoiceDiamondManager>();
    manager->grid = grid;
    const engine::Ref<ChoiceDiamondManager> ref(manager);
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const json& c = cells[i];
        GameObject* cell = engine::ui::CreateElement(gridObj->transform(), "Choice" + std::to_string(i));
        Image* diamond = engine::ui::CreateImage(cell->transform(), "Diamond", "story/diamond", {640, 640});
        diamond->raycastTarget = false;
        // A cell is as large as the page, so page coordinates work inside it and g_frame needs no
        // change.
        Place(diamond->gameObject(), json::array({220, 420, 640, 640}));
        FitToBox(*AddLabel(diamond->transform(), JsonText(c, "text"), 46.f, kInk, 150.f));
        // A cell offers only the directions it has a label for. Leaving out "right" or "down" in
        // the JSON is how an edge of the grid is marked.
        if (!JsonText(c, "right").empty())
        {
            Button* b = BuildButton(cell->transform(), "Right", JsonText(c, "right"), ButtonKind::Primary,
                                    json::array({560, 1140, 420, 130}), {420, 130});
            b->onClick.Add(
                [ref]
                {
                    if (ref) ref->ButtonMoveRight();
                });
        }
        if (!JsonText(c, "down").empty())
        {
            Button* b = BuildButton(cell->transform(), "Down", JsonText(c, "down"), ButtonKind::Secondary,
                                    json::array({100, 1140, 420, 130}), {420, 130});
            b->onClick.Add(
                [ref]
                {
                    if (ref) ref->ButtonMoveDown();
                });
        }
    }
}

// Builds the sheet that shows the text and, under it, one numbered row of word buttons for each
// blank. The turn button is hidden and passed to FinalChapterMadLibs as proceedButton.
void BuildMadLibs(Transform& page, const json& m, TurnPage& turn)
{
    auto* libs = page.gameObject().AddComponent<FinalChapterMadLibs>();
    libs->proceedButton = &turn.gameObject();
    turn.gameObject().SetActive(false);
    Image* sheet = engine::ui::CreateImage(page, "Review", "story/caption", {1000, 620});
    sheet->type = engine::ui::ImageType::Sliced;
    sheet->sliceBorder = 30.f;
    sheet->raycastTarget = false;
    // Below the pause and quit buttons, above the rows of choices.
    Place(sheet->gameObject(), json::array({40, 160, 1000, 545}));
    Text* display = AddLabel(sheet->transform(), JsonText(m, "prompt", "Pick a word for each blank..."), 34.f,
                             kInk, 30.f);
    // Undoes the bold that AddLabel sets; this has to come before FitToBox, since bold and regular
    // letters differ in width.
    display->SetBold(false);
    FitToBox(*display, 24.f);
    libs->displayText = display;
    const json& options = Array(m, "options");
    // Stops at whichever is smaller, kBlanks or the number of rows in the JSON; further rows are
    // ignored.
    for (int blank = 0; blank < FinalChapterMadLibs::kBlanks && size_t(blank) < options.size(); ++blank)
    {
        // A row that is not a list of words gives a blank with no choices, not a
        // failed read of the whole comic.
        static const json noWords = json::array();
        const json& row = options[size_t(blank)].is_array() ? options[size_t(blank)] : noWords;
        // The sheet ends at 160 + 545 = 705, so the first row at 720 clears it. Rows are 100 apart
        // with buttons 96 high, which leaves 4 between them.
        const float y = 720.f + float(blank) * 100.f;
        Text* num = engine::ui::CreateText(page, "Blank" + std::to_string(blank),
                                           std::to_string(blank + 1) + ".", 44.f, kInk);
        num->SetAlign(engine::TextAlign::Right);
        // Clear of the page art's frame, which covers the first few dozen units.
        Place(num->gameObject(), json::array({40, y, 84, 96}));
        // Only three words fit a row: they start at x = 132, 434 and 736, and the last ends at
        // 1026 of the page's 1080. Words after the third are dropped.
        for (size_t k = 0; k < row.size() && k < 3; ++k)
        {
            Button* b = BuildButton(page, "Word", row[k].is_string() ? row[k].get<std::string>() : "",
                                    ButtonKind::Secondary,
                                    json::array({132.f + float(k) * 302.f, y, 290, 96}), {290, 96});
            // The press is handled by this component instead of a lambda. Buttons of one row share
            // myIndex, which names the blank and not the word.
            auto* pick = b->gameObject().AddComponent<ComputerButtonOnClick>();
            pick->myIndex = blank;
            pick->masterScript = libs;
            pick->button = b;
        }
    }
}

// Picks the builder by "type". An unknown type only logs a warning, and the page keeps its
// ordinary turn button, so the comic can still be read on.
void BuildMiniScene(Transform& page, const json& m, TurnPage& turn)
{
    const std::string type = JsonText(m, "type");
    if (type == "signature")
        BuildSignature(page, m, turn);
    else if (type == "mood")
        BuildMood(page, m, turn);
    else if (type == "fish")
        BuildFish(page, m, turn);
    else if (type == "twoLetter")
        BuildTwoLetter(page, m, turn);
    else if (type == "choices")
        BuildChoices(page, m);
    else if (type == "madlibs")
        BuildMadLibs(page, m, turn);
    else
        engine::Log::Warn("[ComicBuilder.BuildMiniScene] unknown mini-scene '{}'", type);
}

/// A strip of panels inside the page that scrolls one panel to the left per press of
/// its button; the page's own turn button appears with the strip's last panel.
void BuildStrip(Transform& page, const json& m, TurnPage& turn)
{
    const json& panels = Array(m, "panels");
    // With no panels nothing is built and the turn button is left as it was.
    if (panels.empty()) return;
    Image* view = engine::ui::CreateImage(page, "StripView", "", {10, 10}, kInk);
    view->raycastTarget = false;
    view->cornerRadius = 18.f;
    Place(view->gameObject(), Member(m, "rect", json::array({40, 300, 1000, 1100})), {1000, 1100});
    view->gameObject().AddComponent<engine::ui::RectMask>();
    // Measured after Place, because the size may come from the JSON; the panels are cut to fit it.
    const Vec2 size = RectOf(view->gameObject()).rect().Size();
    // The ink frame shows round the panels.
    constexpr float kBorder = 10.f;
    // The default view of 1000 x 1100 gives panels of 980 x 1080.
    const Vec2 panelSize{size.x - 2 * kBorder, size.y - 2 * kBorder};
    GameObject* strip = engine::ui::CreateElement(view->transform(), "Strip");
    RectOf(*strip).Stretch(kBorder, kBorder, kBorder, kBorder);
    auto* row = strip->AddComponent<engine::ui::HorizontalLayoutGroup>();
    // Spacing of two borders makes one step as wide as the view: 980 + 20 = 1000. The second panel
    // therefore starts at 10 + 1000 = 1010, just outside the mask, and cannot be seen until the
    // strip moves.
    row->spacing = 2 * kBorder;
    row->controlCrossSize = true;
    row->expandFlexible = false;
    auto* comic = strip->AddComponent<LinearComic>();
    comic->layout = row;
    for (size_t i = 0; i < panels.size(); ++i)
    {
        const json& p = panels[i];
        Image* bg = engine::ui::CreateImage(strip->transform(), "StripPanel " + std::to_string(i + 1),
                                            JsonText(p, "background", "story/bg-paper"), panelSize);
        bg->raycastTarget = false;
        auto* le = bg->gameObject().AddComponent<engine::ui::LayoutElement>();
        le->preferredWidth = panelSize.x;
        // From here to the end of this pass, Place measures from the panel's own corner. Without
        // it the pieces would be centred as if the panel were a whole page.
        const FrameScope frame(panelSize);
        Transform& pt = bg->transform();
        for (const auto& a : Array(p, "panels"))
            BuildPanel(pt, a);
        for (const auto& c : Array(p, "captions"))
            BuildCaption(pt, c);
        for (const auto& b : Array(p, "bubbles"))
            BuildBubble(pt, b);
    }
    // A single panel has nothing to scroll to, so the page's turn button stays visible and no
    // second button is made.
    if (panels.size() < 2) return;
    turn.gameObject().SetActive(false);
    // Has the same rectangle as the page's turn button, which is hidden meanwhile, so one takes
    // the other's place without a jump.
    Button* more = BuildButton(page, "StripButton", JsonText(m, "button", "More"), ButtonKind::Primary,
                               json::array({700, 1750, 340, 130}), {340, 130});
    const engine::Ref<LinearComic> comicRef(comic);
    const engine::Ref<GameObject> moreRef(&more->gameObject());
    const engine::Ref<GameObject> turnRef(&turn.gameObject());
    // The count of presses is held by pointer so that copies of the handler share it; a plain
    // captured number would be separate in each copy.
    const auto shown = std::make_shared<size_t>(0);
    const size_t last = panels.size() - 1;
    more->onClick.Add(
        [comicRef, moreRef, turnRef, shown, last]
        {
            // Ignores presses once the last panel is reached. With 3 panels `last` is 2: the first
            // press makes the count 1 and returns below, the second makes it 2 and swaps the
            // buttons.
            if (!comicRef || *shown >= last) return;
            comicRef->ButtonMoveRight();
            if (++*shown < last) return;
            if (moreRef) moreRef->SetActive(false);
            if (turnRef) turnRef->SetActive(true);
        });
}

/// Sends a tutorial step when its page starts.
class TutorialPage : public engine::Component
{
  public:
    int phase = 0;
    bool sent = false;
    void Update() override
    {
        auto* events = gameObject().GetComponent<StoryEvents>();
        // Checked each frame, because the component exists from loading while its page may start
        // much later. `sent` limits it to one step, however many frames isExecuting stays true.
        if (!sent && events && events->isExecuting)
        {
            sent = true;
            TurnPage::TutorialStep(phase);
        }
    }
};

} // namespace

GameObject* BuildComic(Transform& parent, const json& doc, const std::string& name)
{
    // Runs before the object test below without harm, as Array gives an empty list for a document
    // of another type.
    const json& pages = Array(doc, "pages");
    if (!doc.is_object() || pages.empty())
    {
        engine::Log::Error("[ComicBuilder.BuildComic] comic '{}' has no pages", name);
        return nullptr;
    }
    GameObject* root = engine::ui::CreateElement(parent, "Comic " + name);
    RectOf(*root).Stretch();
    root->AddComponent<Comic>()->resourceName = name;
    // Created first under the root, so the pages, the cover and the skip button are drawn over it.
    engine::ui::CreateImage(root->transform(), "Backdrop", "", {10, 10}, Color::FromHex("#2B1B17"))
        ->rectTransform()
        .Stretch();

    GameObject* stack = engine::ui::CreateElement(root->transform(), "Pages");
    RectOf(*stack).SetFixed({0.5f, 0.5f}, {kPageWidth, kPageHeight});
    stack->AddComponent<StoryPageLayoutGroup>()->horizontalSpacing = 40;
    // The pages after the one on show wait to its right; a window wider than the
    // page would show them there, beside the comic and outside the pause dimming.
    stack->AddComponent<engine::ui::RectMask>();

    std::vector<GameObject*> pageObjects;
    std::vector<TurnPage*> turns;
    for (size_t i = 0; i < pages.size(); ++i)
    {
        const json& p = pages[i];
        // The background falls back in two steps: the page's own, then the comic's, then
        // story/bg-woods.
        Image* bg =
            engine::ui::CreateImage(stack->transform(), "Page " + std::to_string(i + 1),
                                    JsonText(p, "background", JsonText(doc, "background", "story/bg-woods")),
                                    {kPageWidth, kPageHeight});
        bg->raycastTarget = true; // a page takes the presses that miss its buttons
        GameObject* page = &bg->gameObject();
        Transform& pt = page->transform();
        auto* events = page->AddComponent<StoryEvents>();
        // Only the first page starts by itself; the others wait to be opened.
        events->startOnStart = i == 0;
        events->autoTurnPageTimer = JsonNumber(p, "autoTurn", -1.f);
        if (p.contains("tutorialStep"))
            page->AddComponent<TutorialPage>()->phase = int(JsonNumber(p, "tutorialStep", 0.f));
        if (!JsonText(p, "music").empty())
        {
            // Music is queued as a story event so that it belongs to the page's start. Played
            // directly here, the music of later pages would begin while the comic is being built.
            StoryEvent ev;
            ev.storyEventMusicId = JsonText(p, "music");
            events->storyEvents.push_back(ev);
        }
        // Kept per page, so an event can animate only panels of its own page. If two panels share
        // a name, the later one wins.
        std::map<std::string, engine::Ref<StoryAnimation>> named;
        for (const auto& panel : Array(p, "panels"))
        {
            // A panel with "at" is not entered in `named`: it is normally built only when its
            // event fires, so there is no animation to refer to yet.
            if (panel.contains("at"))
            {
                AddPiece(*events, pt, panel, &BuildPanel);
                continue;
            }
            GameObject* made = BuildPanel(pt, panel);
            if (!JsonText(panel, "name").empty())
                named[JsonText(panel, "name")] = made->GetComponent<StoryAnimation>();
        }
        for (const auto& c : Array(p, "captions"))
            AddPiece(*events, pt, c, &BuildCaption);
        for (const auto& b : Array(p, "bubbles"))
            AddPiece(*events, pt, b, &BuildBubble);
        for (const auto& e : Array(p, "events"))
        {
            StoryEvent ev;
            ev.executeTime = JsonNumber(e, "at", 0.f);
            ev.storyEventSound = JsonText(e, "sound");
            ev.storyEventMusicId = JsonText(e, "music");
            // An event without "animate" looks up the empty name, which is never stored, and so
            // gets no animation; an unknown name ends the same way.
            if (auto it = named.find(JsonText(e, "animate")); it != named.end()) ev.animation = it->second;
            events->storyEvents.push_back(std::move(ev));
        }
        const bool last = i + 1 == pages.size();
        Button* button = BuildButton(pt, "TurnButton", JsonText(p, "button", last ? "Fight!" : "Next"),
                                     ButtonKind::Primary, json::array({700, 1750, 340, 130}), {340, 130});
        auto* turn = button->gameObject().AddComponent<TurnPage>();
        const engine::Ref<TurnPage> turnRef(turn);
        // The ending has no match after it: its last button leads back to the menu.
        if (last && JsonText(doc, "endAction") == "menu")
            button->onClick.Add(
                [turnRef]
                {
                    if (turnRef) turnRef->ReturnToMain();
                });
        else
            button->onClick.Add(
                [turnRef]
                {
                    if (turnRef) turnRef->TurnToPage();
                });
        events->thisPage = turn;
        // Comes after the turn button and StoryEvents are in place, since the builders hide the
        // first and look up the second.
        if (p.contains("miniScene") && p["miniScene"].is_object()) BuildMiniScene(pt, p["miniScene"], *turn);
        if (p.contains("strip") && p["strip"].is_object()) BuildStrip(pt, p["strip"], *turn);
        pageObjects.push_back(page);
        turns.push_back(turn);
    }
    // Linked in a second pass because a page's successor does not exist while the page is being
    // built. The last page is given no nextPage.
    for (size_t i = 0; i + 1 < turns.size(); ++i)
        turns[i]->nextPage = pageObjects[i + 1];
    AddPageTurn(*root, *stack);

    if (doc.contains("cover") && doc["cover"].is_object())
    {
        const json& c = doc["cover"];
        Image* cover = engine::ui::CreateImage(root->transform(), "Cover", JsonText(c, "art", "story/cover"),
                                               {kPageWidth, kPageHeight});
        // The full-page rectangle puts the cover's centre at offset (0, 0), exactly over the page
        // stack.
        Place(cover->gameObject(), json::array({0, 0, kPageWidth, kPageHeight}));
        auto* comp = cover->gameObject().AddComponent<Cover>();
        // Calls BuildPanel directly, as the cover has no StoryEvents; an "at" on a cover panel has
        // no effect.
        for (const auto& panel : Array(c, "panels"))
            BuildPanel(cover->transform(), panel);
        GameObject* title =
            BuildCaption(cover->transform(), json{{"text", JsonText(c, "title", name)},
                                                  {"size", 66},
                                                  {"rect", json::array({90, 170, 900, 330})}});
        (void)title;
        // Wide enough for the cover's own words ("Open the book") with room around them.
        Button* open = BuildButton(cover->transform(), "OpenButton", JsonText(c, "button", "Open"),
                                   ButtonKind::Primary, json::array({240, 1600, 600, 150}), {600, 150});
        const engine::Ref<Cover> ref(comp);
        open->onClick.Add(
            [ref]
            {
                if (ref) ref->ButtonDisable();
            });
    }
    // Built after the cover, so it is drawn and pressed over it: a player who read the
    // comic before can skip it from the very first screen.
    if (JsonFlag(doc, "skipButton", true))
    {
        // Shown unless the JSON sets "skipButton" to false. It has a TurnPage of its own, marked
        // by isSkipButton, and belongs to the root and not to a page, so it stays put when pages
        // turn.
        Button* skip = BuildButton(root->transform(), "SkipButton", "Skip", ButtonKind::Secondary,
                                   json::array({820, 40, 220, 100}), {220, 100});
        auto* turn = skip->gameObject().AddComponent<TurnPage>();
        turn->isSkipButton = true;
        const engine::Ref<TurnPage> turnRef(turn);
        skip->onClick.Add(
            [turnRef]
            {
                if (turnRef) turnRef->TurnToPage();
            });
    }

    return root;
}

GameObject* LoadComic(Transform& parent, const std::string& resource)
{
    // rfind with position 0 tests for a prefix, and 6 is the length of "Story/".
    // "Story/Chapter_Ending" becomes "Chapter_Ending", while a name without the prefix is taken as
    // it is.
    const std::string name = resource.rfind("Story/", 0) == 0 ? resource.substr(6) : resource;
    // Names come from level files; keep them to plain file names inside Story/.
    for (char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-'))
        {
            engine::Log::Error("[ComicBuilder.LoadComic] refused comic name '{}'", name);
            return nullptr;
        }
    // An empty name passes the loop above, having no character to refuse, so it is caught here.
    if (name.empty()) return nullptr;
    const json doc = engine::Resources::Current().LoadJson("Story/" + name + ".json");
    if (doc.is_null())
    {
        engine::Log::Error("[ComicBuilder.LoadComic] no comic Story/{}.json", name);
        return nullptr;
    }
    // `doc` ends with this call, so anything built from it that runs later must hold its own copy,
    // as the closure in AddPiece does.
    return BuildComic(parent, doc, name);
}

} // namespace lexiclaw::story
