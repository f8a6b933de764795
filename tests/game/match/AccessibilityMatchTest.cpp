// The accessibility settings as a player meets them in a match on the real match
// screen: the high-contrast wheel, reduced motion, larger text, and colour-blind
// safe sides that still differ once the screen is turned to grey.
#include "engine/core/GameObject.h"
#include "engine/core/Tween.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BoardView.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/MessageGamePanel.h"
#include "game/match/UsedWordManager.h"
#include "game/match/WordSubmission.h"
#include "game/match/ui/FirstMatchHints.h"
#include "game/ui/Accessibility.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/LetterUI.h"
#include "game/word/LetterWheel.h"
#include "game/word/SelectedLetters.h"
#include "game/word/StringTools.h"
#include "tests/game/match/QuietMatch.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string_view>

namespace
{

using namespace lexiclaw;

// Weighted sum of the channels, with weights that add up to 1, so black gives 0, white gives 1 and
// the thresholds in the tests below are shares of full brightness. Strong hues can land close
// together: pure red gives 0.299 and pure blue 0.114.
float Grey(engine::Color c)
{
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

TEST(AccessibilityMatch, EverySettingShowsInTheMatch)
{
    testing_support::HeadlessWorld world(52);
    AccessibilitySettings all;
    all.colourBlindSides = true;
    all.textSize = TextSize::Larger;
    all.reducedMotion = true;
    all.highContrastWheel = true;
    // Set before the match starts, so the match screen is built with the settings already on. The
    // change in a running match is tested at the end, where they are reset.
    Accessibility::Of(world.engine()).Set(all);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback));
    world.Step(2);

    // Dark tiles with a thick light outline and light letters.
    LetterWheel* wheel = world.scene().FindObjectOfType<LetterWheel>();
    // ASSERT where the pointer is used next, since a null would crash the whole test run; EXPECT
    // elsewhere, so one wrong value does not hide the others.
    ASSERT_NE(wheel, nullptr);
    ASSERT_FALSE(wheel->letterUIs.empty());
    for (const auto& ref : wheel->letterUIs)
    {
        LetterUI* tile = ref.Get();
        ASSERT_NE(tile, nullptr);
        engine::ui::Image* bg = tile->letterBG.Get();
        ASSERT_NE(bg, nullptr);
        // With no sprite set, the colour read next is that of the tile itself and not a tint over
        // a picture.
        EXPECT_TRUE(bg->sprite.empty());
        EXPECT_LT(Grey(bg->color), 0.15f);
        // A thick outline as drawn: a good share of the tile's width on screen.
        const float drawn = LetterUI::kTileSize * bg->transform().lossyScale().x;
        EXPECT_GE(bg->outlineWidth, 4.f);
        EXPECT_GE(bg->outlineWidth, drawn * 0.05f);
        EXPECT_GT(Grey(tile->letterText->color), 0.9f);
    }

    // A refused word no longer shakes the selected letters.
    SelectedLetters* letters = world.scene().FindObjectOfType<SelectedLetters>();
    ASSERT_NE(letters, nullptr);
    ASSERT_TRUE(letters->container);
    // The resting place is taken before the word is refused and compared after every frame.
    // Comparing only at the end would miss a shake that returns to where it began.
    const engine::Vec2 rest = engine::ui::RectOf(*letters->container.Get()).anchoredPosition;
    WordSubmission::Instance()->OnWordSelected("qqxz", 4, 4);
    for (int i = 0; i < 30; ++i)
    {
        world.Step();
        EXPECT_EQ(engine::ui::RectOf(*letters->container.Get()).anchoredPosition, rest) << i;
    }
    EXPECT_TRUE(world.engine().tweens().reducedMotion);

    // The pop-up message is a text that can grow.
    GameUIManager* ui = GameUIManager::Instance();
    MessageGamePanel* message = ui->components.messageGamePanel.Get();
    ASSERT_NE(message, nullptr);
    // The larger text size multiplies the base size by 1.3, here 46 to 59.8.
    EXPECT_FLOAT_EQ(message->msgText->fontSize(), 46.f * 1.3f);
    // Back to normal, it shrinks back without a new scene.
    Accessibility::Of(world.engine()).Set({});
    world.Step();
    EXPECT_FLOAT_EQ(message->msgText->fontSize(), 46.f);
}

// Searches all descendants depth first, not the object itself. A child's whole subtree is searched
// before its next sibling, so if the first child holds an "X" and the second child is itself named
// "X", the one inside the first child is returned. Whether an object is active plays no part, and
// null means the name was not found.
engine::GameObject* Child(engine::GameObject& go, std::string_view name)
{
    for (engine::Transform* c : go.transform().children())
    {
        if (c->gameObject().name() == name) return &c->gameObject();
        if (engine::GameObject* deeper = Child(c->gameObject(), name)) return deeper;
    }
    return nullptr;
}

// What a row of the word list shows. The pointers are borrowed from the live scene and hold only
// as long as the row does; a null badge or word means the row has none.
struct RowSeen
{
    engine::ui::Image* badge = nullptr;
    engine::ui::Text* word = nullptr;
    float height = 0.f;
};

// Finds the parts by object name, so renaming "SideBadge" or "Word" in the row breaks the lookup.
// A row whose panel is gone comes back with the defaults; a missing badge is no error here, as the
// caller decides whether one is due.
RowSeen RowOf(const UsedWordMessage& m)
{
    RowSeen r;
    engine::GameObject* go = m.panelGo.Get();
    if (!go) return r;
    r.height = engine::ui::RectOf(*go).sizeDelta.y;
    if (engine::GameObject* b = Child(*go, "SideBadge")) r.badge = b->GetComponent<engine::ui::Image>();
    if (engine::GameObject* w = Child(*go, "Word")) r.word = w->GetComponent<engine::ui::Text>();
    return r;
}

TEST(AccessibilityMatch, WordListRowsTellTheSidesApartByShapeAndGrowWithTheText)
{
    struct Case
    {
        bool colourBlind;
        TextSize size;
        // Factor expected on both the word's font size and the row's height.
        float scale;
    };
    for (const Case& c : {Case{false, TextSize::Normal, 1.f}, Case{true, TextSize::Larger, 1.3f}})
    {
        SCOPED_TRACE(c.colourBlind ? "colour-blind, larger text" : "default");
        // Each case gets a world of its own, so the words used in the first do not count in the
        // second.
        testing_support::HeadlessWorld world(53);
        AccessibilitySettings s;
        s.colourBlindSides = c.colourBlind;
        s.textSize = c.size;
        Accessibility::Of(world.engine()).Set(s);
        ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback));
        world.Step(2);
        // The player's word through the submission; the opponent's as its log call
        // brings it, in a level that lists both sides' words.
        GameController* gc = GameController::Instance();
        gc->m_uniqueWordsOnly = true;
        std::string tiles;
        for (const auto& t : gc->currentLetterList)
            tiles += t.letter;
        // The shortest playable word is picked because the font check below needs a word that
        // grows in full, without being shrunk to fit its row. The strict comparison keeps the
        // first of several words of equal length, and no word under two letters is taken.
        std::string shortest;
        for (const std::string& w :
             JumbleSolver::Instance()->CreateAIWordList(StringTools::ToLower(tiles), 4))
            if (int(w.size()) >= std::max(2, gc->m_minLettersUsed) && JumbleSolver::Instance()->IsAWord(w) &&
                (shortest.empty() || w.size() < shortest.size()))
                shortest = w;
        ASSERT_FALSE(shortest.empty()) << tiles;
        WordSubmission::Instance()->OnWordSelected(shortest, 5, 5);
        GameNetworkManager::Instance()->RPC_LogPlayerPlayedWord(1, "DOG", 6, 6);
        world.Step(2);
        const UsedWordManager* used = UsedWordManager::Instance();
        // The list keeps the order of play: the player's word was submitted first and sits at
        // index 0, the opponent's at 1. The size check also guards those two accesses.
        ASSERT_EQ(used->usedWordList.size(), 2u);
        const RowSeen mine = RowOf(used->usedWordList[0]);
        const RowSeen theirs = RowOf(used->usedWordList[1]);
        ASSERT_NE(mine.word, nullptr);
        ASSERT_NE(theirs.word, nullptr);
        // At the larger size the word goes from 30 to 39 and the row from 42 to 54.6, so the row
        // keeps its proportion to the text.
        EXPECT_FLOAT_EQ(mine.word->fontSize(), 30.f * c.scale) << "a short word grows in full";
        EXPECT_FLOAT_EQ(mine.height, 42.f * c.scale);
        // Without colour-blind sides a row carries no badge, so the shape and grey checks below
        // apply to the second case only.
        if (!c.colourBlind)
        {
            EXPECT_EQ(mine.badge, nullptr);
            continue;
        }
        ASSERT_NE(mine.badge, nullptr);
        ASSERT_NE(theirs.badge, nullptr);
        const float side = engine::ui::RectOf(mine.badge->gameObject()).sizeDelta.x;
        // A corner radius of half the side turns a square into a circle, while one under a quarter
        // leaves clear straight edges. For a side of 20 that means exactly 10 against less than 5.
        EXPECT_FLOAT_EQ(mine.badge->cornerRadius, side / 2.f) << "the player's mark is round";
        EXPECT_LT(theirs.badge->cornerRadius, side / 4.f) << "the opponent's is square";
        // In grey the marks still differ, and both words stay dark enough to read.
        EXPECT_GT(std::abs(Grey(mine.badge->color) - Grey(theirs.badge->color)), 0.35f);
        EXPECT_LT(Grey(mine.word->color), 0.5f);
        EXPECT_LT(Grey(theirs.word->color), 0.5f);
        // The words are compared in full colour, not in grey: both have to be dark to be readable,
        // so the badges carry the difference in lightness.
        EXPECT_NE(mine.word->color, theirs.word->color);
    }
}

TEST(AccessibilityMatch, NamesButtonsAndTheHintCardGrowWithinTheirBoxes)
{
    testing_support::HeadlessWorld world(54);
    AccessibilitySettings s;
    s.textSize = TextSize::Larger;
    Accessibility::Of(world.engine()).Set(s);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Story));
    world.StepSeconds(1.5f);
    GameUIManager* ui = GameUIManager::Instance();
    ASSERT_NE(ui, nullptr);

    // A name grows, and a long one is brought back inside its box.
    engine::ui::Text* name = ui->components.LocalPlrNameText.Get();
    ASSERT_NE(name, nullptr);
    // The order matters: the long name comes first, so that "Tom" has to undo any shrinking it
    // caused. The loop leaves "Tom" in the box for the check after it.
    for (const std::string& text : {std::string("Sir Whiskerton Fluffington III"), std::string("Tom")})
    {
        SCOPED_TRACE(text);
        name->SetText(text);
        world.Step();
        const float width = name->layout().blockSize().x;
        EXPECT_LE(name->fontSize(), 44.f * 1.3f + 0.01f);
        EXPECT_LE(width, 421.f);
        // Full size is 44 times 1.3, or 57.2, with 0.01 allowed for rounding. A name below that
        // was shrunk, and its width must then lie between 400 and 421, which rules out both
        // overflow and needless shrinking.
        if (name->fontSize() < 44.f * 1.3f - 0.01f)
        {
            EXPECT_GT(width, 400.f) << "shrunk only as far as it must";
        }
    }
    EXPECT_FLOAT_EQ(name->fontSize(), 44.f * 1.3f) << "a short name set after a long one grows again";

    // The end screen's buttons.
    ASSERT_TRUE(ui->components.endScreen);
    // The match has not been ended here; the buttons are reached through the end screen object,
    // since Child also finds inactive ones.
    for (const char* button : {"Menu", "Words", "Retry"})
    {
        engine::GameObject* b = Child(*ui->components.endScreen.Get(), button);
        ASSERT_NE(b, nullptr) << button;
        engine::GameObject* label = Child(*b, "Label");
        ASSERT_NE(label, nullptr) << button;
        auto* t = label->GetComponent<engine::ui::Text>();
        // The base size is the smaller of 52 and 130 times 0.42, which is 54.6, so 52 applies and
        // grows to 67.6. The label must still leave 30 units of the button's width free.
        EXPECT_FLOAT_EQ(t->fontSize(), std::min(52.f, 130.f * 0.42f) * 1.3f) << button;
        EXPECT_LE(t->layout().blockSize().x, engine::ui::RectOf(*b).sizeDelta.x - 30.f) << button;
    }

    // Every first-match prompt fits its card at the largest size.
    FirstMatchHints* hints = world.scene().FindObjectOfType<FirstMatchHints>(true);
    ASSERT_NE(hints, nullptr);
    engine::ui::Text* text = hints->text.Get();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(hints->card);
    const float cardHeight = engine::ui::RectOf(*hints->card.Get()).sizeDelta.y;
    for (auto h :
         {FirstMatchHints::Hint::Spell, FirstMatchHints::Hint::Lane, FirstMatchHints::Hint::HouseHit})
    {
        text->SetText(FirstMatchHints::TextOf(h));
        // The size has to be the full 49.4, so a prompt cannot pass the height check by being
        // shrunk. A longer prompt has to fit by its line breaks alone.
        EXPECT_FLOAT_EQ(text->fontSize(), 38.f * 1.3f);
        EXPECT_LE(text->layout().blockSize().y, cardHeight - 10.f) << FirstMatchHints::TextOf(h);
    }
}

TEST(AccessibilityMatch, ColourBlindSidesDifferInGreyOnTheRenderedBoard)
{
    std::shared_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(1080, 1920);
    if (!renderer) GTEST_SKIP() << "no offscreen renderer here";
    testing_support::HeadlessWorld world(52);
    world.engine().SetService(renderer);
    // Attached before the match starts, so that the frames stepped below are drawn and their
    // pixels can be read.
    renderer->Attach(world.engine());
    AccessibilitySettings s;
    s.colourBlindSides = true;
    Accessibility::Of(world.engine()).Set(s);
    ASSERT_TRUE(matchscreen_test::StartQuietMatch(world, OfflineMode::Fallback));
    world.Step(3);
    BoardView* board = world.scene().FindObjectOfType<BoardView>();
    ASSERT_NE(board, nullptr);
    // Inside each badge, off its centre mark.
    const engine::Vec2 mine = renderer->WorldToCanvas(board->SideBadgeWorld(true));
    const engine::Vec2 theirs = renderer->WorldToCanvas(board->SideBadgeWorld(false));
    // The offset grows with the camera zoom, so the sample stays at the same spot of the badge: 20
    // at zoom 1, 30 at zoom 1.5.
    const float r = 20.f * renderer->cameraZoom;
    EXPECT_LT(Grey(renderer->ReadPixel(mine + engine::Vec2{0.f, r})), 0.45f)
        << "the player's badge is the dark one";
    // Sampled along the diagonal, so about 1.41 times r from the centre, where the player's badge
    // is sampled straight at r.
    EXPECT_GT(Grey(renderer->ReadPixel(theirs + engine::Vec2{r, r})), 0.55f)
        << "the opponent's badge is the light one";
    renderer->Detach();

    // The palettes themselves: red and blue are near in grey; the safe pair is far apart.
    const SideColors normal = Accessibility::Sides({});
    AccessibilitySettings cb;
    cb.colourBlindSides = true;
    const SideColors safe = Accessibility::Sides(cb);
    // An upper bound on purpose: it records that the default pair can hardly be told apart by
    // lightness, which is why the other pair exists. A new default palette may need this line
    // changed.
    EXPECT_LT(std::abs(Grey(normal.player) - Grey(normal.opponent)), 0.15f);
    EXPECT_GT(std::abs(Grey(safe.player) - Grey(safe.opponent)), 0.35f);
}

} // namespace
