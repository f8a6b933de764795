// The letter wheel on its own, for screenshots and for trying the feel of it in a
// window with the mouse:
//   "wheel-3", "wheel-6", "wheel-9"  a fresh deal of 3, 6 or 9 tiles; drag words freely
//   "wheel-drag"                     a drag in progress, the line running on to the finger
//   "wheel-buffs"                    one tile frozen and one tile with a raised score
#include "app/AppScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/word/AlphabetScore.h"
#include "game/word/LetterUI.h"
#include "game/word/LetterWheel.h"
#include "game/word/SelectedLetters.h"
#include "game/word/TileBuffs.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace
{

using namespace engine;
using namespace engine::ui;
using lexiclaw::LetterWheel;

/// The tiles of `word`, scored from the alphabet file (1 a tile when it is missing).
std::vector<lexiclaw::AlphabetScore> TilesOf(const std::string& word)
{
    std::vector<lexiclaw::AlphabetScore> alphabet;
    // With no alphabet file the list stays empty, so the search below finds nothing and each tile
    // takes the fallback score.
    if (auto text = Resources::Text("alphabet")) alphabet = lexiclaw::ParseAlphabet(*text);
    std::vector<lexiclaw::AlphabetScore> tiles;
    for (char ch : word)
    {
        // The cast to unsigned char matters because tolower is undefined for negative char values.
        // Lowercasing lets a capital in the word match a lowercase entry in the alphabet.
        std::string letter(1, char(std::tolower(static_cast<unsigned char>(ch))));
        auto it =
            std::find_if(alphabet.begin(), alphabet.end(), [&](const auto& a) { return a.letter == letter; });
        // One tile is pushed per character, in order and with repeats kept, so "adventure" gives
        // nine tiles, two of them "e".
        tiles.push_back(it != alphabet.end() ? *it : lexiclaw::AlphabetScore{letter, 1, 0, 1});
    }
    return tiles;
}

/// Deals once the scene runs, then (for the stills) holds a drag or puts buffs on
/// tiles once the deal's animation is over.
class WheelSceneDriver : public Component
{
  public:
    Ref<LetterWheel> wheel;
    Ref<lexiclaw::SelectedLetters> panel;
    Ref<Text> lastWord;
    std::string word;
    // Indices into the wheel's letterUIs, in the order the finger visits them. Each must be below
    // the number of tiles dealt, as AfterDeal does not check them; empty means no drag.
    std::vector<size_t> dragPath;
    Vec2 fingerOffset;
    bool buffs = false;

    // Reads word, so the builder has to fill the fields before the first Start. AfterDeal is put
    // off by 1.3 because it takes its drag points from where the tiles then stand.
    void Start() override
    {
        LetterWheel* w = wheel.Get();
        if (!w) return;
        w->Setup(TilesOf(word), Color::FromHex("#FF8A3D"));
        w->ResetAndShuffle();
        Invoke([this] { AfterDeal(); }, 1.3f);
    }

  private:
    void AfterDeal()
    {
        LetterWheel* w = wheel.Get();
        if (!w || w->letterUIs.empty()) return;
        if (!dragPath.empty())
        {
            // Presses on the first tile's own position, in the wheel's local space. No release
            // follows, which keeps the drag held for the picture.
            w->PointerDownAtLocal(w->letterUIs[dragPath[0]]->localPosition());
            // Starts at 1 because tile 0 of the path is already pressed.
            for (size_t k = 1; k < dragPath.size(); ++k)
                w->DragAtLocal(w->letterUIs[dragPath[k]]->localPosition());
            // One more move past the last tile, by fingerOffset, so the finger ends away from the
            // tile's centre.
            w->DragAtLocal(w->letterUIs[dragPath.back()]->localPosition() + fingerOffset);
        }
        // Tiles 1 and 3 get the buffs, so at least four are needed: "planet" with six qualifies,
        // while "cat" with three would be left as dealt.
        if (buffs && w->letterUIs.size() >= 4)
        {
            w->letterUIs[1]->tileBuffs->ChangeBuff(lexiclaw::TileBuffType::Frozen, 1, false, 600);
            w->letterUIs[3]->tileBuffs->ChangeBuff(lexiclaw::TileBuffType::ScoreUp, 3, false, 600);
            w->UpdateLetterScore();
        }
    }
};

// What varies between the wheel scenes. The defaults let a scene name just the fields it needs,
// but designated initialisers must keep this declaration order.
struct WheelScene
{
    std::string word;
    std::vector<size_t> dragPath = {};
    Vec2 fingerOffset = {};
    bool buffs = false;
};

void BuildWheelScene(Scene& scene, const WheelScene& spec)
{
    const UiStyle& style = UiStyle::Default();
    GameObject* canvas = CreateCanvas(scene, "Canvas");

    Text* title = CreateText(canvas->transform(), "Title", "<b>Spell a word</b>", 84.f, style.cream);
    RectOf(title->gameObject()).SetFixed({0.5f, 1.f}, {1000.f, 120.f}, {0.f, -190.f});
    title->SetAlign(TextAlign::Center);
    Text* hint = CreateText(canvas->transform(), "Hint", "Drag across the tiles, then lift your finger", 44.f,
                            style.paperShade);
    RectOf(hint->gameObject()).SetFixed({0.5f, 1.f}, {1000.f, 70.f}, {0.f, -290.f});
    hint->SetAlign(TextAlign::Center);

    GameObject* panelGo = scene.CreateObject("SelectedLetters", &canvas->transform());
    RectOf(*panelGo).SetFixed({0.5f, 0.5f}, {700.f, 160.f}, {0.f, 420.f});
    auto* panel = lexiclaw::SelectedLetters::Create(*panelGo);

    Text* last = CreateText(canvas->transform(), "LastWord", "", 48.f, style.accent);
    RectOf(last->gameObject()).SetFixed({0.5f, 0.5f}, {1000.f, 80.f}, {0.f, 280.f});
    last->SetAlign(TextAlign::Center);

    GameObject* wheelGo = scene.CreateObject("LetterWheel", &canvas->transform());
    auto* wheel = LetterWheel::Create(*wheelGo);
    wheel->normalTextColor = style.ink;
    RectOf(*wheelGo).anchoredPosition = {0.f, -250.f};

    // The handlers hold Refs and test Get() on every call, so they skip their work when the object
    // is no longer there.
    Ref<lexiclaw::SelectedLetters> panelRef(panel);
    Ref<Text> lastRef(last);
    wheel->OnSelectedLettersUpdated.Add(
        [panelRef](const std::string& letters, int score)
        {
            if (auto* p = panelRef.Get()) p->SetSelectedLetters(letters, Color::White(), score);
        });
    // Every word the wheel reports is shown, with no dictionary check here. For "cat" with score
    // 12 and base 6 the line reads "cat  +12  (base 6)".
    wheel->OnWordSelected.Add(
        [panelRef, lastRef](const std::string& w, int score, int baseScore)
        {
            if (auto* p = panelRef.Get()) p->SetExtraWord();
            if (auto* t = lastRef.Get())
                t->SetText(w + "  +" + std::to_string(score) + "  (base " + std::to_string(baseScore) + ")");
        });

    Button* shuffle =
        CreateButton(canvas->transform(), "Shuffle", "Shuffle", ButtonKind::Secondary, {300.f, 120.f});
    RectOf(shuffle->gameObject()).SetFixed({0.5f, 0.f}, {300.f, 120.f}, {0.f, 80.f});
    Ref<LetterWheel> wheelRef(wheel);
    shuffle->onClick.Add(
        [wheelRef]
        {
            if (auto* w = wheelRef.Get()) w->Scramble();
        });

    // Added last, after the handlers are on the wheel, so they are in place when Start deals the
    // tiles.
    auto* driver = canvas->AddComponent<WheelSceneDriver>();
    driver->wheel = Ref<LetterWheel>(wheel);
    driver->panel = panelRef;
    driver->lastWord = lastRef;
    driver->word = spec.word;
    driver->dragPath = spec.dragPath;
    driver->fingerOffset = spec.fingerOffset;
    driver->buffs = spec.buffs;
}

} // namespace

LEXICLAW_APP_SCENE("wheel-3", "the letter wheel with a 3-tile deal",
                   [](Scene& s) { BuildWheelScene(s, {.word = "cat"}); });
LEXICLAW_APP_SCENE("wheel-6", "the letter wheel with a 6-tile deal",
                   [](Scene& s) { BuildWheelScene(s, {.word = "planet"}); });
LEXICLAW_APP_SCENE("wheel-9", "the letter wheel with a 9-tile deal",
                   [](Scene& s) { BuildWheelScene(s, {.word = "adventure"}); });
LEXICLAW_APP_SCENE(
    "wheel-drag", "a drag in progress on the letter wheel, the line following the finger",
    [](Scene& s) {
        // Presses tile 0, drags through 4, 2 and 6, then stops at tile 6's position plus (-40,
        // -170). The nine tiles of "adventure" keep all four indices in range.
        BuildWheelScene(s, {.word = "adventure", .dragPath = {0, 4, 2, 6}, .fingerOffset = {-40.f, -170.f}});
    });
LEXICLAW_APP_SCENE("wheel-buffs", "the letter wheel with a frozen tile and a score-up tile",
                   [](Scene& s) { BuildWheelScene(s, {.word = "planet", .buffs = true}); });
