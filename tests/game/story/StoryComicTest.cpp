// Page turning, timed page events, the skip button and the comic files.
#include "StoryFixture.h"

#include "engine/core/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/story/ComicBuilder.h"
#include "game/story/StoryEvents.h"
#include "game/story/TurnPage.h"

#include <filesystem>
#include <fstream>

using namespace lexiclaw::story;
using namespace story_test;
using engine::ui::RectOf;
using lexiclaw::QV::Analytics::EVENT;

// The skip button stays up when the last read level is at least the pack's level: 5 read of 5
// shows it, 5 of 6 hides it, and 9 of 2 shows it again. Elements from earlier cases stay on the
// canvas, but each pass checks only the two it has just made.
TEST_F(StoryTest, SkipButtonShowsOnlyForAComicReadBefore)
{
    struct Case
    {
        int lastRead, packLevel;
        bool skipShown;
    };
    // The profile raises the read progress to the last completed level, so a
    // player who completed level 5 reads 5 here.
    for (const Case c :
         {Case{5, 5, true}, Case{5, 6, false}, Case{6, 6, true}, Case{0, 1, false}, Case{9, 2, true}})
    {
        // Both numbers must be in place before the step, because the hooks hand out whatever `rec`
        // holds when they are called.
        rec.lastRead = c.lastRead;
        rec.packLevel = c.packLevel;
        auto* skip = Element("Skip")->AddComponent<TurnPage>();
        skip->isSkipButton = true;
        auto* plain = Element("Last")->AddComponent<TurnPage>();
        world.Step();
        EXPECT_EQ(skip->gameObject().activeSelf(), c.skipShown) << c.lastRead << " / " << c.packLevel;
        // A turn button without the skip flag stays visible whatever the progress is.
        EXPECT_TRUE(plain->gameObject().activeSelf());
    }
}

// Calls the turn twice on one button; the second call must change nothing, which shows as a single
// recorded sound.
TEST_F(StoryTest, TurningShowsTheNextPageOncePerButton)
{
    engine::GameObject* stack = Element("Pages");
    engine::GameObject* first = Element("Page1", stack);
    engine::GameObject* second = Element("Page2", stack);
    auto* events = second->AddComponent<StoryEvents>();
    auto* turn = Element("Turn", first)->AddComponent<TurnPage>();
    turn->nextPage = second;
    world.Step();

    turn->TurnToPage();
    turn->TurnToPage();
    // Page2 was created after Page1 and so began at index 1; the turn has to bring it to 0.
    EXPECT_EQ(second->transform().GetSiblingIndex(), 0);
    // The test never starts these events itself, so it is the turn that must start those of the
    // page it shows.
    EXPECT_TRUE(events->isExecuting);
    // An ASSERT, because the pitch checks below read element 0, which exists only if a sound was
    // played.
    ASSERT_EQ(rec.sounds, std::vector<std::string>{TurnPage::kTurnCue});
    // The cue's pitch may vary by up to two percent either side of normal.
    EXPECT_GE(rec.pitches[0], 0.98f);
    EXPECT_LE(rec.pitches[0], 1.02f);
    // With a next page set, a turn is not the end of the comic: no match starts and no progress is
    // written.
    EXPECT_EQ(rec.matchStarts, 0);
    EXPECT_TRUE(rec.lastReadWrites.empty());
}

// These buttons have no next page, so turning them ends the comic. Each is turned twice, and
// progress, save and match start must still happen once.
TEST_F(StoryTest, EndOfComicRecordsProgressSavesAndStartsTheMatchOnce)
{
    struct Case
    {
        bool skip;
        std::string levelId;
        bool stopsBossMusic;
    };
    for (const Case& c : {Case{false, "w04_many_lanes", false}, Case{true, "w04_many_lanes", false},
                          Case{false, TurnPage::kFinalLevelId, true}})
    {
        // Assigning a fresh value keeps the hooks working, since they reach `rec` through the
        // fixture and not through a copy.
        rec = Recorded{};
        rec.packLevel = 4;
        rec.lastRead = 4;
        rec.levelId = c.levelId;
        auto* turn = Element("End")->AddComponent<TurnPage>();
        turn->isSkipButton = c.skip;
        world.Step();
        turn->TurnToPage();
        turn->TurnToPage();
        EXPECT_EQ(rec.matchStarts, 1);
        EXPECT_EQ(rec.saves, 1);
        // Progress already stood at 4, yet the write is still expected: the end of a comic records
        // the level without comparing first.
        EXPECT_EQ(rec.lastReadWrites, std::vector<int>{4});
        // The size test comes first, so an empty list is never indexed. The event carries the pack
        // level as text, here "4".
        const bool skipSent =
            rec.events.size() == 1 && rec.events[0].first == EVENT::SKIP_STORY && rec.events[0].second == "4";
        EXPECT_EQ(skipSent, c.skip);
        if (!c.skip)
        {
            // `skipSent` is also false when some other event was sent, so a plain turn needs this
            // stricter check that nothing was.
            EXPECT_TRUE(rec.events.empty());
        }
        // Only the case with the final level's id may stop any music; the other two must leave the
        // list empty.
        EXPECT_EQ(!rec.stoppedMusic.empty(), c.stopsBossMusic);
        if (c.stopsBossMusic)
        {
            EXPECT_EQ(rec.stoppedMusic[0], TurnPage::kEndBossMusic);
        }
    }
}

// Phase 0 reports the start and 3 reports a step named "page_3". Both 1000 and 1500 report
// completion, so completion is not tied to one exact number.
TEST_F(StoryTest, TutorialStepsReportStartStepsAndCompletion)
{
    for (int phase : {0, 3, 1000, 1500})
        TurnPage::TutorialStep(phase);
    const std::vector<std::pair<EVENT, std::string>> expected{{EVENT::TUTORIAL_START, ""},
                                                              {EVENT::TUTORIAL_STEP, "page_3"},
                                                              {EVENT::TUTORIAL_COMPLETE, ""},
                                                              {EVENT::TUTORIAL_COMPLETE, ""}};
    // Comparing the whole list also checks the order and that no extra event was sent.
    EXPECT_EQ(rec.events, expected);
}

// Follows one page through its life: idle until started, the zero-time event in the next step, the
// one-second event later, then no longer executing.
TEST_F(StoryTest, PageEventsFireOnceWhenDueAndTimeZeroFiresInTheFirstFrame)
{
    engine::GameObject* page = Element("Page");
    engine::GameObject* hidden = Element("Hidden", page);
    auto* events = page->AddComponent<StoryEvents>();
    events->activateOnStart = {hidden};
    int built = 0;
    StoryEvent atZero;
    atZero.storyEventSound = "pop";
    // The event is given a function that builds its object under the parent it receives. `built`
    // counts the calls, so a second firing would show.
    atZero.storyEventObject = [&](engine::Transform& parent)
    {
        ++built;
        return Element("Made", &parent.gameObject());
    };
    StoryEvent later;
    later.executeTime = 1.f;
    later.storyEventMusicId = "bkg-music";
    // The later event is listed first on purpose: the due time has to decide what fires, not the
    // place in the list.
    events->storyEvents = {later, atZero};
    world.Step();
    // Stepping the page without starting its events must leave the listed object switched off.
    EXPECT_FALSE(hidden->activeSelf());

    events->StartStoryEvents();
    // Objects in `activateOnStart` come on within the call itself, while the timed events need a
    // step to fire.
    EXPECT_TRUE(hidden->activeSelf());
    world.Step();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(rec.sounds, std::vector<std::string>{"pop"});
    EXPECT_TRUE(rec.music.empty());
    // This passes the one-second mark by a small margin, so the result does not hang on the exact
    // frame.
    world.StepSeconds(1.1f);
    EXPECT_EQ(rec.music, std::vector<std::string>{"bkg-music"});
    // The zero-time event is still due by its time, so this shows it is not fired again.
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(events->isExecuting);
    // Finding the object under the page shows that the page's own transform was passed as the
    // parent.
    EXPECT_EQ(page->transform().Find("Made") != nullptr, true);
}

// The turn is due at 3 seconds and the sound at 5. Nothing may play by 2.9, the turn cue plays by
// 3.1, and at 6.1 the sound must still be missing because the turn ended the page's events.
TEST_F(StoryTest, AutomaticTurnComesAtItsTimeAndCancelsLaterEvents)
{
    engine::GameObject* stack = Element("Pages");
    engine::GameObject* page = Element("Page1", stack);
    engine::GameObject* next = Element("Page2", stack);
    auto* events = page->AddComponent<StoryEvents>();
    auto* turn = Element("Turn", page)->AddComponent<TurnPage>();
    turn->nextPage = next;
    // The timer works through this button, so an automatic turn takes the same path as a pressed
    // one and plays the same cue.
    events->thisPage = turn;
    events->autoTurnPageTimer = 3.f;
    StoryEvent late;
    late.executeTime = 5.f;
    late.storyEventSound = "too-late";
    events->storyEvents = {late};
    world.Step();
    events->StartStoryEvents();

    world.StepSeconds(2.9f);
    EXPECT_TRUE(rec.sounds.empty());
    world.StepSeconds(0.2f);
    EXPECT_EQ(rec.sounds, std::vector<std::string>{TurnPage::kTurnCue});
    EXPECT_FALSE(events->isExecuting);
    world.StepSeconds(3.f);
    EXPECT_EQ(rec.sounds, std::vector<std::string>{TurnPage::kTurnCue});
}

TEST_F(StoryTest, PagesLieSideBySideAndTheStripScrollsByItsWidth)
{
    engine::GameObject* stack = Element("Pages");
    RectOf(*stack).SetFixed({0.5f, 0.5f}, {1000, 1800});
    auto* layout = stack->AddComponent<StoryPageLayoutGroup>();
    layout->horizontalSpacing = 40;
    for (int i = 0; i < 3; ++i)
        Element("P", stack);
    // Called directly, so the positions can be read without stepping the world.
    layout->Apply();
    for (int i = 0; i < 3; ++i)
    {
        const engine::Rect r = RectOf(stack->transform().GetChild(i)->gameObject()).WorldRect();
        // Each page starts one page width plus the spacing after the last, 1000 + 40 = 1040. The
        // first begins at -500, half a page left of centre, so the left edges are -500, 540 and
        // 1580.
        EXPECT_FLOAT_EQ(r.x, -500.f + 1040.f * float(i));
        EXPECT_FLOAT_EQ(r.w, 1000.f);
        EXPECT_FLOAT_EQ(r.h, 1800.f);
    }

    engine::GameObject* strip = Element("Strip");
    // The odd width and the offset are deliberate: the first shows how the width is rounded, the
    // second that the strip moves itself back to zero.
    RectOf(*strip).SetFixed({0.5f, 0.5f}, {800.5f, 600}, {123, 45});
    strip->AddComponent<engine::ui::HorizontalLayoutGroup>()->spacing = 20.f;
    auto* comic = strip->AddComponent<LinearComic>();
    engine::GameObject* second = Element("Strip2");
    second->AddComponent<LinearComic>();
    // The reference turns false once its object is destroyed, whereas the raw pointer must not be
    // used after the step.
    const engine::Ref<engine::GameObject> secondRef(second);
    world.Step();
    EXPECT_EQ(LinearComic::instance(), comic);
    EXPECT_FALSE(secondRef); // a second strip removes itself
    // 800.5 plus the spacing of 20 is 820.5, and the integer width drops the half.
    EXPECT_EQ(comic->width, 820);
    EXPECT_EQ(comic->height, 600);
    EXPECT_EQ(RectOf(*strip).anchoredPosition, engine::Vec2(0, 0));
    comic->ButtonMoveRight();
    comic->ButtonMoveRight();
    // Each move shifts the strip left by its width, so two moves give 2 * -820 = -1640.
    EXPECT_FLOAT_EQ(RectOf(*strip).anchoredPosition.x, -1640.f);
    comic->ResetPosition();
    EXPECT_FLOAT_EQ(RectOf(*strip).anchoredPosition.x, 0.f);
}

TEST_F(StoryTest, StoryModeShowsThePauseAndQuitButtonsOnlyWhileAComicIsUp)
{
    auto* ui = canvas->GetComponent<storycanvasui>();
    // The buttons must be assigned before a comic is shown, since showing and removing it is what
    // switches them.
    ui->storyPanelPauseButton = Element("Pause");
    ui->storyPanelQuitButton = Element("Quit");
    ASSERT_TRUE(storycanvasui::ShowComic("Story/Chapter1_Arrival"));
    EXPECT_TRUE(ui->storyPanelPauseButton->activeSelf());
    EXPECT_TRUE(ui->storyPanelQuitButton->activeSelf());
    ASSERT_TRUE(ui->storyPanels);
    storycanvasui::RemoveComic();
    EXPECT_FALSE(ui->storyPanelPauseButton->activeSelf());
    EXPECT_FALSE(ui->storyPanelQuitButton->activeSelf());
    // The buttons go off within `RemoveComic`, but the reference to the comic is checked only
    // after a step has let the removal finish.
    world.Step();
    EXPECT_FALSE(ui->storyPanels);

    // A missing or odd name shows nothing and says so.
    EXPECT_FALSE(storycanvasui::ShowComic("Story/NoSuchChapter"));
    // This name climbs out of the Story folder, so it must be refused like a missing one.
    EXPECT_FALSE(storycanvasui::ShowComic("Story/../levels/catalogue"));
    EXPECT_FALSE(ui->storyPanelPauseButton->activeSelf());
}

namespace
{
// Inactive buttons are included, because later pages and unfinished mini-scenes keep theirs
// hidden. The skip button is left out, as pressing it would end the comic before its pages were
// turned.
std::vector<engine::ui::Button*> TurnButtons(engine::GameObject* comic)
{
    std::vector<engine::ui::Button*> out;
    for (auto* t : comic->GetComponentsInChildren<TurnPage>(true))
        if (!t->isSkipButton) out.push_back(t->gameObject().GetComponent<engine::ui::Button>());
    return out;
}
} // namespace

// Takes the comic names from the level files, adds the ending, and reads each comic through to its
// last button.
TEST_F(StoryTest, EveryStoryPieceIsAComicOfTwoToFivePagesThatEndsInItsMatch)
{
    const std::filesystem::path levels = engine::Resources::Current().root() / "levels" / "story";
    ASSERT_TRUE(std::filesystem::is_directory(levels)) << levels;
    std::vector<std::string> pieces;
    for (const auto& entry : std::filesystem::directory_iterator(levels))
    {
        std::ifstream in(entry.path());
        // Parsing without exceptions turns a bad file into a discarded value, which the object
        // check then reports along with its path.
        const auto level = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(level.is_object()) << entry.path();
        // A level without the key adds an empty name; it still counts toward the 13 but then fails
        // to load as a comic.
        pieces.push_back(level.value("StoryPrefab", ""));
    }
    ASSERT_EQ(pieces.size(), 13u);
    pieces.push_back("Chapter_Ending");
    for (const std::string& piece : pieces)
    {
        SCOPED_TRACE(piece);
        rec = Recorded{};
        engine::GameObject* comic = LoadComic(canvas->transform(), "Story/" + piece);
        ASSERT_NE(comic, nullptr);
        world.Step();
        const auto pages = comic->transform().Find("Pages");
        ASSERT_NE(pages, nullptr);
        EXPECT_GE(pages->childCount(), 2);
        EXPECT_LE(pages->childCount(), 5);
        // Inactive images are checked too, so art on pages not yet shown is covered. Sprites are
        // named without their extension, and an empty name means there is no art to look for.
        for (auto* img : comic->GetComponentsInChildren<engine::ui::Image>(true))
        {
            if (img->sprite.empty()) continue;
            EXPECT_TRUE(
                std::filesystem::exists(engine::Resources::Current().root() / "art" / (img->sprite + ".svg")))
                << img->sprite;
        }
        // Turn every page as a reader would (a mini-scene's hidden button is shown
        // first, as finishing the mini-scene would).
        for (auto* b : TurnButtons(comic))
        {
            b->gameObject().SetActive(true);
            b->Press();
        }
        // The ending leads back to the menu instead of into a match.
        const int expected = piece == "Chapter_Ending" ? 0 : 1;
        // One match and one save for the whole comic also shows that the buttons on earlier pages
        // end nothing.
        EXPECT_EQ(rec.matchStarts, expected);
        EXPECT_EQ(rec.saves, expected);
        engine::Destroy(comic);
        world.Step();
    }
}

TEST_F(StoryTest, TheEndingsStripScrollsPanelByPanelThenTheEndLeadsToTheMenu)
{
    int toMenu = 0;
    // Replaces the fixture's empty hook. It refers to a local variable, so it must not be called
    // after the test body ends; `TearDown` resets it.
    Hooks().returnToMain = [&toMenu] { ++toMenu; };
    engine::GameObject* comic = LoadComic(canvas->transform(), "Story/Chapter_Ending");
    ASSERT_NE(comic, nullptr);
    world.Step();
    LinearComic* strip = LinearComic::instance();
    ASSERT_NE(strip, nullptr);
    engine::Transform* view = strip->transform().parent();
    ASSERT_NE(view, nullptr);
    // The strip sits in a view and the view sits in the page, so the page is two parents up from
    // the strip.
    engine::GameObject& page = view->parent()->gameObject();
    EXPECT_EQ(page.transform().parent(), comic->transform().Find("Pages"));
    auto* more = page.transform().Find("StripButton")->gameObject().GetComponent<engine::ui::Button>();
    auto* end = page.transform().Find("TurnButton")->gameObject().GetComponent<engine::ui::Button>();
    ASSERT_TRUE(more && end);
    EXPECT_FALSE(end->gameObject().activeSelf());
    ASSERT_EQ(strip->transform().childCount(), 3);
    // One press has to travel exactly one panel, which is the strip's own width plus the gap
    // between panels, cut to an integer.
    EXPECT_EQ(strip->width, int(RectOf(strip->gameObject()).rect().w + strip->layout->spacing));

    // Each press brings the next panel into the strip's window.
    for (int shown = 0; shown < 3; ++shown)
    {
        SCOPED_TRACE(shown);
        // A press moves the strip, so the layout is rebuilt before world positions are read.
        canvas->GetComponent<engine::ui::Canvas>()->RebuildLayout();
        const float viewCentre = RectOf(view->gameObject()).WorldRect().Center().x;
        const float panelCentre =
            RectOf(strip->transform().GetChild(shown)->gameObject()).WorldRect().Center().x;
        // The tolerance leaves room for the fraction lost when the strip's width is cut to an
        // integer.
        EXPECT_NEAR(panelCentre, viewCentre, 1.f);
        // The two buttons trade places at the last panel: for panels 0 and 1 only the strip's
        // button is up, for panel 2 only the page's.
        EXPECT_EQ(more->gameObject().activeSelf(), shown < 2);
        EXPECT_EQ(end->gameObject().activeSelf(), shown == 2);
        more->Press();
    }
    // The loop pressed three times but the strip moved twice: the last press came with the final
    // panel already showing and must not scroll past it.
    EXPECT_FLOAT_EQ(RectOf(strip->gameObject()).anchoredPosition.x, -2.f * float(strip->width));
    end->Press();
    EXPECT_EQ(toMenu, 1);
    EXPECT_EQ(rec.matchStarts, 0);
}
