// The interactive comic pages: the review, the signature, the trout, the mood
// picker, the two-letter buttons and the path of choices.
#include "StoryFixture.h"

#include "engine/gfx/Input.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/story/ComicBuilder.h"
#include "game/story/MadLibs.h"
#include "game/story/MiniScenes.h"
#include "game/story/Signature.h"
#include "game/story/TurnPage.h"

using namespace lexiclaw::story;
using namespace story_test;
using engine::ui::RectOf;

namespace
{
// Works on the static Fill alone, so the template can be tested without a page, buttons or a frame
// step.
std::string Review(const std::array<std::string, 10>& words)
{
    return FinalChapterMadLibs::Fill(FinalChapterMadLibs::kFullReview, words);
}
} // namespace

// The markers in the template count from 1 while the array counts from 0, so words[3] fills the
// fourth blank and decides the article at (aan4). "owl" begins with a vowel and gives "an owl";
// "cat" gives "a cat".
TEST_F(StoryTest, ReviewPicksAOrAnAndDropsUnchosenBlanks)
{
    // The braces leave all ten words empty, so each check sees the effect of words[3] alone.
    std::array<std::string, 10> words{};
    words[3] = "owl";
    EXPECT_NE(Review(words).find("He is an owl, "), std::string::npos) << Review(words);
    words[3] = "cat";
    EXPECT_NE(Review(words).find("He is a cat, "), std::string::npos);
    words[3] = "";
    // An unchosen blank disappears; its a/an marker stays.
    const std::string empty = Review(words);
    // Only the word itself is dropped: the spaces around it and the comma after it stay, which is
    // why a space stands before the comma here.
    EXPECT_NE(empty.find("He is (aan4) , "), std::string::npos) << empty;
    // All ten words are empty at this point, so this covers each blank in the template, not just
    // the fourth.
    EXPECT_EQ(empty.find("(word"), std::string::npos);
    // The template uses the typographic apostrophe U+2019; a plain ' in this search would not
    // match it.
    EXPECT_NE(empty.find("He\u2019s the worst thing"), std::string::npos);
    EXPECT_NE(empty.find("\nHe is the worst neighbor\nEVER.\n\nOne star."), std::string::npos);
}

// Drives the review through its buttons. Each press passes its own index and label to the shared
// FinalChapterMadLibs, which stores the word; the display text stays as it was until index 9
// arrives.
TEST_F(StoryTest, ReviewIsWrittenOutOnlyWhenTheTenthBlankIsChosen)
{
    engine::GameObject* page = Element("Page");
    auto* libs = page->AddComponent<FinalChapterMadLibs>();
    auto* text = engine::ui::CreateText(page->transform(), "Display", "pick", 30, engine::Color::White());
    libs->displayText = text;
    std::vector<engine::ui::Button*> buttons;
    const char* picks[10] = {"Smelly", "Owl",  "socks",  "Eel",     "loud",
                             "grumpy", "dogs", "kazoos", "Mondays", "baths"};
    // Index i ties the button to blank i, so the order of picks is the order of the blanks in the
    // review.
    for (int i = 0; i < 10; ++i)
    {
        auto* b = engine::ui::CreateButton(page->transform(), "W", picks[i],
                                           engine::ui::ButtonKind::Secondary, {100, 50});
        auto* pick = b->gameObject().AddComponent<ComputerButtonOnClick>();
        pick->myIndex = i;
        pick->masterScript = libs;
        buttons.push_back(b);
    }
    world.Step();
    for (int i = 0; i < 9; ++i)
        buttons[size_t(i)]->Press();
    // "pick" is the text the display was created with, so nine choices have not touched it.
    EXPECT_EQ(text->text(), "pick");
    // The label was "Owl": words are put in lower case when they are stored, so they read properly
    // in the middle of a sentence.
    EXPECT_EQ(libs->words[1], "owl");
    // 10 and -1 lie just outside the valid range 0 to 9. Both must be dropped without writing to
    // the array, and neither may pass for the tenth choice.
    libs->SetWord(10, "ignored");
    libs->SetWord(-1, "ignored");
    buttons[9]->Press();
    // Words 0 to 5 in one passage. The articles follow the chosen words: "a" before smelly, "an"
    // before eel.
    EXPECT_NE(text->text().find("My neighbor is a smelly owl who stinks worse than ten-thousand socks. He is "
                                "an eel, loud grumpy."),
              std::string::npos)
        << text->text();
    EXPECT_NE(text->text().find("since the arrival of mondays."), std::string::npos);
    EXPECT_NE(text->text().find("more than I hate baths."), std::string::npos);
}

namespace
{
// `hit` is the object reported under the pointer. It is set apart from the position, so a test can
// make a stroke leave the area without working out where the edge is.
engine::ui::PointerEventData At(engine::Vec2 p, engine::GameObject* hit)
{
    engine::ui::PointerEventData e;
    e.position = p;
    e.hit = hit;
    return e;
}
} // namespace

// Fixture for a signature area of 800 by 400 with a 30 second limit. Tests either call the drag
// handlers directly through Stroke or send real pointer input through the world.
class SignatureTest : public StoryTest
{
  protected:
    engine::GameObject* area = nullptr;
    engine::GameObject* proceed = nullptr;
    engine::GameObject* flash = nullptr;
    Signature* sig = nullptr;

    // The buttons and the limit are assigned before the step, so they are in place when the
    // component runs its first frame.
    void SetUp() override
    {
        StoryTest::SetUp();
        area = Element("Area");
        RectOf(*area).SetFixed({0.5f, 0.5f}, {800, 400});
        proceed = Element("Proceed");
        auto* box = engine::ui::CreateImage(area->transform(), "FlashBox", "", {10, 10});
        flash = &box->gameObject();
        sig = area->AddComponent<Signature>();
        sig->proceedButton = proceed;
        sig->flashBox = box;
        sig->timeLimit = 30.f;
        world.Step();
    }
    // Sends one whole stroke within a single frame, so no time passes toward the limit. The stroke
    // begins on the area even when `hit` names another object; only the drag points report that
    // object. With spacing 4 the points lie at -300, -296, -292 and so on; with -2.5 they
    // alternate between -300 and -297.5.
    void Stroke(int points, float spacing, engine::GameObject* hit = nullptr)
    {
        auto begin = At({-300, 0}, area);
        sig->OnBeginDrag(begin);
        for (int i = 0; i < points; ++i)
        {
            // A negative spacing wiggles back and forth by that much.
            const float x = spacing < 0 ? -300.f - spacing * float(i % 2) : -300.f + spacing * float(i);
            auto e = At({x, 0.f}, hit ? hit : area);
            sig->OnDrag(e);
        }
        sig->OnEndDrag(begin);
    }
};

// Two strokes share one count. The wiggle adds 1 point, which is too few; the second stroke's
// points are 4 apart, beyond the 3 unit minimum, so all 20 count.
TEST_F(SignatureTest, ALongEnoughSignatureEnablesProceedBeforeTheTimeLimit)
{
    EXPECT_FALSE(proceed->activeSelf());
    Stroke(20, -2.5f); // wiggles within 3 units count once
    EXPECT_EQ(sig->currNumPoints, 1);
    EXPECT_FALSE(proceed->activeSelf());
    Stroke(20, 4.f);
    // 1 + 20. The second stroke starts at -300, where the first one's counted point lies, and
    // still counts there: spacing is measured within a stroke, not across strokes.
    EXPECT_EQ(sig->currNumPoints, 21);
    EXPECT_TRUE(proceed->activeSelf());
    EXPECT_FALSE(flash->activeSelf());
}

// Twelve strokes are begun in all: one that leaves the area and eleven of a single point.
TEST_F(SignatureTest, LeavingTheAreaEndsTheStrokeAndStrokesAreCappedAtEleven)
{
    Stroke(5, 10.f, proceed);
    EXPECT_EQ(sig->currNumPoints, 1); // the point that left the area still counts, then drawing stops
    for (int i = 0; i < 11; ++i)
        Stroke(1, 10.f);
    EXPECT_EQ(sig->drawLines.size(), 11u);
    // 1 from the first stroke and 10 from the next ten. The twelfth stroke adds neither a line nor
    // a point.
    EXPECT_EQ(sig->currNumPoints, 11);
    world.Step();
    EXPECT_EQ(sig->drawLines.size(), 11u);
}

// Uses real pointer input instead of Stroke, because the press position reaches the signature only
// by way of the event system.
TEST_F(SignatureTest, TheLineStartsWhereTheFingerWentDown)
{
    // Gives the area a graphic for the pointer to hit.
    area->AddComponent<engine::ui::Image>()->color = engine::Color::White();
    world.Step();
    const engine::Vec2 down = RectOf(*area).WorldRect().Center() + engine::Vec2{-200.f, 0.f};
    engine::Input& in = engine::Input::Of(world.engine());
    in.PointerMove(down);
    in.PointerDown(down);
    world.Step();
    // One move per frame, each about 41 units from the last, so the movement is well past the
    // minimum spacing.
    for (int i = 1; i <= 6; ++i)
    {
        in.PointerMove(down + engine::Vec2{40.f * float(i), 10.f * float(i)});
        world.Step();
    }
    // Released where the last move ended, so the release brings no further movement.
    in.PointerUp(down + engine::Vec2{240.f, 60.f});
    world.Step();
    ASSERT_EQ(sig->drawLines.size(), 1u);
    const SignatureStroke* stroke = sig->drawLines[0].Get();
    ASSERT_NE(stroke, nullptr);
    ASSERT_FALSE(stroke->points.empty());
    const std::vector<engine::Vec2> drawn = stroke->DrawnPoints();
    // DrawnPoints puts the press point in front of the recorded points, hence one more.
    ASSERT_EQ(drawn.size(), stroke->points.size() + 1);
    // Stroke points are kept in the area's local space, so the press has to be converted before
    // the two can be compared.
    const engine::Vec2 pressed = RectOf(*area).Space().ToLocal(down);
    EXPECT_NEAR(drawn.front().x, pressed.x, 0.5f);
    EXPECT_NEAR(drawn.front().y, pressed.y, 0.5f);
    // The drag's first point comes only after the finger moved: without the press
    // point the line would begin there.
    EXPECT_GT(engine::Vec2::Distance(stroke->points.front(), pressed), 1.f);
    // The press point is drawn but not counted toward the signature.
    EXPECT_EQ(sig->currNumPoints, int(stroke->points.size()));
}

// Nothing is drawn here, so only the clock can enable the button: 29 seconds is short of the limit
// of 30, and 30.1 is past it.
TEST_F(SignatureTest, TheTimeLimitAlsoLetsThePlayerOn)
{
    world.StepSeconds(29.f);
    EXPECT_FALSE(proceed->activeSelf());
    // While the player is awaited the box's alpha stays between 0 and 0.4.
    const float a = flash->GetComponent<engine::ui::Image>()->color.a;
    EXPECT_GE(a, 0.f);
    EXPECT_LE(a, 0.4f);
    world.StepSeconds(1.1f);
    EXPECT_TRUE(proceed->activeSelf());
    EXPECT_FALSE(flash->activeSelf());
}

// Slaps are counted at once, but phases, words and the button follow in the frame update, so the
// test steps after each slap.
TEST_F(StoryTest, TroutPhasesAdvanceOneStepPerFrameAndTheButtonNeedsSeventyOneSlaps)
{
    engine::GameObject* page = Element("Page");
    auto* fish = page->AddComponent<FishSlappingLogic>();
    engine::GameObject* turn = Element("Turn", page);
    engine::GameObject* start = Element("Start", page);
    fish->turnPageButton = turn;
    fish->startText = start;
    fish->progressBarText = engine::ui::CreateText(page->transform(), "Pct", "", 20, engine::Color::White());
    for (int i = 0; i < FishSlappingLogic::kWords; ++i)
        fish->words.push_back(
            engine::ui::CreateText(page->transform(), "W", "word", 20, engine::Color::White()));
    fish->fishSlapSounds = {"slap-a", "slap-b"};
    world.Step();
    EXPECT_FALSE(turn->activeSelf());
    EXPECT_EQ(fish->progressBarText->text(), "0%");
    for (auto& w : fish->words)
        EXPECT_FALSE(w->gameObject().activeSelf());

    using P = FishSlappingLogic::SlappingPhase;
    // `slaps` is a running total, not a number to add. Rows such as 10 and 11 sit on either side
    // of a threshold, to catch one that is off by one.
    struct Step
    {
        int slaps;
        P phase;
    };
    // Slapping one per frame: each threshold moves the phase on in that frame.
    const Step steps[] = {{3, P::THATS_IT},
                          {4, P::NICE},
                          {10, P::NICE},
                          {11, P::KEEP_SLAPPING},
                          {21, P::DOING_GREAT},
                          {36, P::FEW_MORE_HOURS},
                          {51, P::ONE_PERCENT_YES},
                          {66, P::SLAP_THAT_TROUT},
                          {70, P::SLAP_THAT_TROUT}};
    for (const Step& s : steps)
    {
        while (fish->numberOfSlaps < s.slaps)
        {
            fish->SlapTrout();
            world.Step();
        }
        EXPECT_EQ(fish->slappingPhase, s.phase) << s.slaps;
        // The percentage is not the share of slaps done: 51 of the 71 needed still reads 1%.
        if (s.slaps == 51)
        {
            EXPECT_EQ(fish->progressBarText->text(), "1%");
        }
    }
    EXPECT_FALSE(start->activeSelf());
    EXPECT_TRUE(fish->words[5]->gameObject().activeSelf());
    EXPECT_FALSE(turn->activeSelf());
    // One sound for each slap.
    EXPECT_EQ(rec.sounds.size(), 70u);
    // The 71st slap only raises the count; the button appears in the next frame.
    fish->SlapTrout();
    EXPECT_FALSE(turn->activeSelf());
    world.Step();
    EXPECT_TRUE(turn->activeSelf());
    // Each word faded out for good, even the first whose slow fade-in was cut short.
    world.StepSeconds(0.6f);
    EXPECT_FLOAT_EQ(fish->words[0]->color.a, 0.f);
    EXPECT_FLOAT_EQ(fish->words[6]->color.a, 1.f);
}

// The component has no words, sounds or button here, so it must also run with those fields unset.
TEST_F(StoryTest, ManySlapsInOneFrameStillWalkThePhasesOneAFrame)
{
    auto* fish = Element("Page")->AddComponent<FishSlappingLogic>();
    world.Step();
    for (int i = 0; i < 71; ++i)
        fish->SlapTrout();
    world.Step();
    EXPECT_EQ(fish->slappingPhase, FishSlappingLogic::SlappingPhase::NICE);
    // Five frames for the five phases after NICE, with no further slaps.
    world.Step(5);
    EXPECT_EQ(fish->slappingPhase, FishSlappingLogic::SlappingPhase::SLAP_THAT_TROUT);
}

// PressButton is not told which button was pressed, so repeats count like any other press.
TEST_F(StoryTest, TwoLetterPageShowsGoAfterEnoughPressesOfAnyButtons)
{
    engine::GameObject* page = Element("Page");
    engine::GameObject* go = Element("Go", page);
    go->SetActive(false);
    auto* script = page->AddComponent<TwoLetterButtonScript>();
    script->goButton = go;
    auto* counter = engine::ui::CreateText(page->transform(), "Counter", "", 40.f, engine::Color::Black());
    script->progressText = counter;
    world.Step();
    EXPECT_EQ(counter->text(), "0 / 11");
    for (int i = 0; i < 10; ++i)
        script->PressButton(); // the same button, again and again
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(counter->text(), "10 / 11");
    script->PressButton();
    // A twelfth press, to show that the counter stops at 11.
    script->PressButton();
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(counter->text(), "11 / 11");
}

// Buttons, check marks and labels are parallel lists: index 1 picks the second entry of each. The
// turn waits one second, so nothing sounds at 0.9 and the cue has played by 1.1.
TEST_F(StoryTest, MoodChoiceTicksSaysItAndTurnsAfterASecond)
{
    engine::GameObject* stack = Element("Pages");
    engine::GameObject* page = Element("Page", stack);
    engine::GameObject* next = Element("Next", stack);
    auto* turn = Element("Turn", page)->AddComponent<TurnPage>();
    turn->nextPage = next;
    auto* mood = page->AddComponent<SipapisEmotionalState>();
    mood->turnPage = turn;
    mood->bubbleText = engine::ui::CreateText(page->transform(), "Bubble", "...", 20, engine::Color::White());
    for (const char* label : {"Grumpy", "Hangry"})
    {
        auto* b = engine::ui::CreateButton(page->transform(), "B", label, engine::ui::ButtonKind::Secondary,
                                           {100, 50});
        auto* check = Element("Check", &b->gameObject());
        check->SetActive(false);
        mood->buttons.push_back(b);
        mood->checkMarks.push_back(check);
        mood->buttonText.push_back(b->label);
    }
    world.Step();
    mood->PressButton(1);
    EXPECT_TRUE(mood->checkMarks[1]->activeSelf());
    EXPECT_FALSE(mood->checkMarks[0]->activeSelf());
    EXPECT_EQ(mood->bubbleText->text(), "Hangry");
    world.StepSeconds(0.9f);
    EXPECT_TRUE(rec.sounds.empty());
    world.StepSeconds(0.2f);
    EXPECT_EQ(rec.sounds, std::vector<std::string>{TurnPage::kTurnCue});
    // The first child of the stack is the page on show.
    EXPECT_EQ(next->transform().GetSiblingIndex(), 0);
}

// One move is a cell plus its spacing: 300 + 20 = 320 across and 200 + 10 = 210 down. The starting
// offset of (50, 50) is cleared when the component starts.
TEST_F(StoryTest, ChoicePathSlidesTheGridAndRecordsTheWay)
{
    engine::GameObject* gridObj = Element("Grid");
    RectOf(*gridObj).anchoredPosition = {50, 50};
    auto* grid = gridObj->AddComponent<engine::ui::GridLayoutGroup>();
    grid->cellSize = {300, 200};
    grid->spacing = {20, 10};
    auto* manager = gridObj->AddComponent<ChoiceDiamondManager>();
    world.Step();
    EXPECT_EQ(manager->width, 320);
    EXPECT_EQ(manager->height, 210);
    EXPECT_EQ(RectOf(*gridObj).anchoredPosition, engine::Vec2(0, 0));
    manager->ButtonMoveRight();
    manager->ButtonMoveDown();
    manager->ButtonMoveRight();
    // 1 stands for right and 0 for down, in the order pressed.
    EXPECT_EQ(manager->choices, "101");
    // The grid moves against the chosen direction: two moves right give -640, one move down gives
    // +210.
    EXPECT_EQ(RectOf(*gridObj).anchoredPosition, engine::Vec2(-640, 210));
    manager->ResetPosition();
    EXPECT_EQ(RectOf(*gridObj).anchoredPosition, engine::Vec2(0, 0));
    // Resetting brings the grid back but keeps the recorded way.
    EXPECT_EQ(manager->choices, "101");
}

// The signature's clock must not run while its page lies under others in the stack. Each pass
// loads a new comic and reaches the pact by pressing the turn buttons, then either signs or waits.
TEST_F(StoryTest, ThePactWaitsForItsSignatureFromWhenItsPageIsOpened)
{
    for (const bool signs : {true, false})
    {
        SCOPED_TRACE(signs ? "signed" : "left unsigned");
        engine::GameObject* comic = LoadComic(canvas->transform(), "Story/Chapter1_Arrival");
        ASSERT_NE(comic, nullptr);
        world.Step();
        auto* sig = comic->GetComponentInChildren<Signature>(true);
        ASSERT_NE(sig, nullptr);
        engine::GameObject* swear = sig->proceedButton.Get();
        ASSERT_NE(swear, nullptr);
        engine::GameObject& pactPage = swear->transform().parent()->gameObject();
        EXPECT_FALSE(swear->activeSelf());
        // A slow reader lingers on the first pages longer than the pact's time limit.
        world.StepSeconds(sig->timeLimit + 2.f);
        EXPECT_FALSE(swear->activeSelf());
        engine::Transform* pages = comic->transform().Find("Pages");
        ASSERT_NE(pages, nullptr);
        // The guard ends the loop if the pact never comes up; the check after the loop then fails
        // instead of the test hanging.
        for (int guard = 0; guard < 8 && &pages->GetChild(0)->gameObject() != &pactPage; ++guard)
        {
            auto* turn = pages->GetChild(0)->gameObject().GetComponentInChildren<TurnPage>();
            ASSERT_NE(turn, nullptr);
            turn->gameObject().GetComponent<engine::ui::Button>()->Press();
            world.Step();
        }
        ASSERT_EQ(&pages->GetChild(0)->gameObject(), &pactPage);
        world.StepSeconds(1.f);
        EXPECT_FALSE(swear->activeSelf()) << "the pact is accepted unsigned";

        if (signs)
        {
            engine::GameObject& area = sig->gameObject();
            const engine::Vec2 centre = RectOf(area).WorldRect().Center();
            engine::ui::PointerEventData begin = At(centre, &area);
            sig->OnBeginDrag(begin);
            // 25 points, 10 apart, from 200 left of the centre to 40 right of it. That is enough
            // to enable the button at once, without a step.
            for (int i = 0; i < 25; ++i)
            {
                engine::ui::PointerEventData e =
                    At(centre + engine::Vec2{-200.f + 10.f * float(i), 0.f}, &area);
                sig->OnDrag(e);
            }
            sig->OnEndDrag(begin);
            EXPECT_TRUE(swear->activeSelf());
        }
        else
        {
            // The time limit counts from the page's opening.
            world.StepSeconds(sig->timeLimit - 2.f);
            EXPECT_FALSE(swear->activeSelf());
            world.StepSeconds(1.5f);
            EXPECT_TRUE(swear->activeSelf());
        }
        // The step lets the destruction take effect before the next pass loads its own comic.
        engine::Destroy(comic);
        world.Step();
    }
}

// Fills the blanks from last to first. The tenth word comes while the others are still empty, so
// the button must depend on all the blanks and not on the last index.
TEST_F(StoryTest, TheReviewPageLetsThePlayerOnOnlyWithEveryBlankChosen)
{
    engine::GameObject* comic = LoadComic(canvas->transform(), "Story/Chapter_Ending");
    ASSERT_NE(comic, nullptr);
    world.Step();
    auto* libs = comic->GetComponentInChildren<FinalChapterMadLibs>(true);
    ASSERT_NE(libs, nullptr);
    engine::GameObject* onward = libs->proceedButton.Get();
    ASSERT_NE(onward, nullptr);
    EXPECT_NE(onward->GetComponent<TurnPage>(), nullptr) << "the page's own way on";
    EXPECT_FALSE(onward->activeSelf()) << "no blank chosen yet";
    // Stops at 1, leaving blank 0 as the only one open.
    for (int i = FinalChapterMadLibs::kBlanks - 1; i >= 1; --i)
        libs->SetWord(i, "cheese");
    EXPECT_FALSE(onward->activeSelf()) << "the tenth word alone does not finish the review";
    libs->SetWord(0, "smelly");
    EXPECT_TRUE(onward->activeSelf());
}
