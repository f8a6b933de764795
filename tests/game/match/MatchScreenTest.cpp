/*
 * Runs offline matches with the full match screen and checks what the player would see: which
 * panels are on, what they say, and how that changes with time. ScreenMatch starts a quiet match
 * in its own headless world and picks up the screen and the manager as singletons. Tests then
 * drive the manager or screen directly and step the world, because panels wait and fade on its
 * clock. Visibility is mostly judged by activeInHierarchy, so a widget under a hidden parent
 * counts as hidden. The message panel is tested alone, without a match.
 */
#include "engine/audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/net/Network.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollList.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BoardView.h"
#include "game/battle/PlayerData.h"
#include "game/match/AIPlayer.h"
#include "game/match/ActionLogManager.h"
#include "game/match/ConsoleOverlay.h"
#include "game/match/GameManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/MatchScene.h"
#include "game/match/MessageGamePanel.h"
#include "game/match/UsedWordManager.h"
#include "game/match/WordSubmission.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/profile/CustomizationDataManager.h"
#include "game/profile/DataManager.h"
#include "game/profile/ProgressionWidget.h"
#include "game/ui/DialogPanel.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/StringTools.h"
#include "tests/game/match/QuietMatch.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace lexiclaw;

/// An offline match with the match screen, past its countdown, opponent quiet.
struct ScreenMatch
{
    // The two steps let the screen settle before the singletons are read. A failed start is only
    // recorded here, so a test must assert started or ui before it uses the pointers.
    explicit ScreenMatch(OfflineMode mode) : world(77)
    {
        started = matchscreen_test::StartQuietMatch(world, mode);
        world.Step(2);
        ui = GameUIManager::Instance();
        gm = GameManager::Instance();
    }

    // Searches the whole sound history of this world, so it tells that a cue was played, not when
    // or how often.
    bool Played(const std::string& cue)
    {
        for (const auto& p : engine::SoundManager::Of(world.engine()).history())
            if (p.cue == cue) return true;
        return false;
    }
    // A null reference counts as not shown, so a false result does not prove that the widget
    // exists; only a true one does.
    static bool Shown(const engine::Ref<engine::GameObject>& g) { return g && g->activeInHierarchy(); }

    // Owns the objects that ui and gm point to, so those pointers must not be kept longer than
    // this struct.
    testing_support::HeadlessWorld world;
    bool started = false;
    GameUIManager* ui = nullptr;
    GameManager* gm = nullptr;
};

TEST(MatchScreen, ReplacesThePlainScreenAndFollowsTheMatch)
{
    ScreenMatch m(OfflineMode::Fallback);
    ASSERT_TRUE(m.started);
    ASSERT_NE(m.ui, nullptr);
    EXPECT_EQ(m.gm->components.uIManager.Get(), m.ui);
    // Only the match screen is left on the manager, so the clocks talk to it.
    EXPECT_EQ(m.gm->gameObject().GetComponents<GameUIManagerBase>().size(), 1u);
    // A reference, not a copy, so later checks read the screen as it is at that moment.
    const auto& c = m.ui->components;
    EXPECT_TRUE(ScreenMatch::Shown(c.gameScreen));
    EXPECT_FALSE(ScreenMatch::Shown(c.Number_3));
    EXPECT_FALSE(ScreenMatch::Shown(c.consoleScreen));
    // Gives the round clock time to appear and write its text before both are checked.
    m.world.StepSeconds(1.2f);
    EXPECT_TRUE(ScreenMatch::Shown(c.roundTimerPanel));
    EXPECT_FALSE(c.roundTimerText->text().empty());
    EXPECT_EQ(c.EnemyPlrNameText->text(), m.ui->FallbackOpponent().profileName);
}

TEST(MatchScreen, FallbackOpponentShowsAsAPlayerWithAChosenLook)
{
    ScreenMatch m(OfflineMode::Fallback);
    ASSERT_TRUE(m.started);
    const DataManager* dm = DataManager::Instance();
    ASSERT_NE(dm, nullptr) << "the match screen brings the catalogues along";
    const CustomizationDataManager* catalogue = dm->customizationDataManager();
    ASSERT_NE(catalogue, nullptr);
    const ProfileSet bot = m.ui->FallbackOpponent();
    EXPECT_TRUE(IsShowableOpponent(bot, catalogue));
    const auto& c = m.ui->components;
    const std::string shownName = c.EnemyPlrNameText->text();
    EXPECT_EQ(shownName, bot.profileName);
    for (const char* placeholder : {"", "Opponent", "Crazy Cat Man"})
        EXPECT_NE(shownName, placeholder);
    // Its avatar's face, its troop skin, its house and fence, and both badges.
    const auto& ring = c.enemyAvatar->gameObject().transform().children();
    // Calling back() on an empty list is undefined, so the test stops here if the ring has no
    // children. The face is expected in the last child; a widget added after it would break the
    // next check.
    ASSERT_FALSE(ring.empty());
    EXPECT_EQ(ring.back()->gameObject().GetComponent<engine::ui::Image>()->sprite,
              catalogue->GetAvatarSprite(bot.avatar));
    BattleBoard* board = BattleBoard::Instance();
    // The override holds the catalogue's data id for the troop, so the profile's own troop value
    // has to be looked up before comparing.
    EXPECT_EQ(board->GetPlayer(board->GetEnemyNumber())->troopOverride, catalogue->GetTroopDataId(bot.troop));
    std::string house, fence;
    engine::Color bg;
    // One call fills all three values by reference. Only the house and the background are compared
    // below; the fence sprite is not.
    ASSERT_TRUE(catalogue->GetEnemyHouseSprites(bot.house, house, fence, bg));
    BoardView* view = m.world.engine().scenes().FindObjectOfType<BoardView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->enemyHouseSprite, house);
    // Asserted first because the next check reads through the optional, which is undefined when it
    // holds no value.
    ASSERT_TRUE(view->enemyFenceBackground.has_value());
    EXPECT_EQ(*view->enemyFenceBackground, bg);
    EXPECT_TRUE(c.EnemyBadge->gameObject().activeInHierarchy());
    EXPECT_TRUE(c.PlayerBadge->gameObject().activeInHierarchy());
    EXPECT_FALSE(c.EnemyBadge->sprite.empty());
    // The same opponent all match long: naming the players again changes nothing.
    m.ui->SetPlayerCustomizations();
    m.world.Step(2);
    EXPECT_EQ(c.EnemyPlrNameText->text(), shownName);
    EXPECT_EQ(m.ui->FallbackOpponent().avatar, bot.avatar);
}

TEST(MatchScreen, CountdownShowsOneNumberAtATime)
{
    ScreenMatch m(OfflineMode::Fallback);
    ASSERT_NE(m.ui, nullptr);
    const auto& c = m.ui->components;
    // The limits are inclusive: exactly 3 turns on the 3, and exactly 2 adds the 2. The 3.2 case
    // follows 0.5, where all three were on, so it also proves that DrawTimer switches numbers off
    // again and does not only add them.
    const struct
    {
        float value;
        bool one, two, three;
    } cases[] = {{3.f, false, false, true}, {2.5f, false, false, true},  {2.f, false, true, true},
                 {0.5f, true, true, true},  {3.2f, false, false, false}, {10.f, false, false, false}};
    // The lower numbers come on over the higher ones, so the lowest shown is the one seen.
    ASSERT_NE(c.countdownLayer.Get(), nullptr);
    // The match is already past its countdown, and under an inactive layer each number would read
    // as hidden whatever DrawTimer did.
    c.countdownLayer->SetActive(true);
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.value);
        m.ui->DrawTimer(k.value);
        EXPECT_EQ(ScreenMatch::Shown(c.Number_1), k.one);
        EXPECT_EQ(ScreenMatch::Shown(c.Number_2), k.two);
        EXPECT_EQ(ScreenMatch::Shown(c.Number_3), k.three);
    }
}

TEST(MatchScreen, LostStoryLevelShowsLosePanelRetryAndBestWordsOnce)
{
    ScreenMatch m(OfflineMode::Story);
    ASSERT_TRUE(m.started);
    UsedWordManager* used = UsedWordManager::Instance();
    ASSERT_NE(used, nullptr);
    // "Planet" and "PLANET" differ only in case and must share one best-word slot. The first
    // argument is the player number, so "tan" belongs to the enemy's list.
    used->RegisterUsedWord(0, "Planet", 9, 9);
    used->RegisterUsedWord(0, "PLANET", 9, 9);
    used->RegisterUsedWord(0, "net", 3, 3);
    used->RegisterUsedWord(1, "tan", 3, 3);
    m.gm->EndGame(Winner::SecondPlayer);
    const auto& c = m.ui->components;
    // The two waits straddle the one-second delay: 0.5 s is still before it, and 0.7 s more makes
    // 1.2 s, just past it.
    m.world.StepSeconds(0.5f);
    EXPECT_FALSE(ScreenMatch::Shown(c.endScreen)) << "the end screen waits a second";
    m.world.StepSeconds(0.7f);
    EXPECT_TRUE(ScreenMatch::Shown(c.endScreen));
    EXPECT_FALSE(ScreenMatch::Shown(c.gameScreen));
    EXPECT_TRUE(ScreenMatch::Shown(c.losePanel));
    EXPECT_FALSE(ScreenMatch::Shown(c.winPanel));
    EXPECT_TRUE(ScreenMatch::Shown(c.retryLevelButton));
    EXPECT_FALSE(ScreenMatch::Shown(c.nextLevelButton));
    EXPECT_EQ(c.retryLevelText->text(), "Retry");
    EXPECT_TRUE(m.Played("loser"));
    // Holds both when there is no progression widget and when it is hidden.
    EXPECT_FALSE(c.progression && c.progression->gameObject().activeInHierarchy());

    // The slots are there even without enough words: two distinct words fill the first two, and
    // the third keeps an empty text.
    ASSERT_EQ(c.playerBestWords.size(), 3u);
    EXPECT_EQ(c.playerBestWords[0].word->text(), "PLANET");
    EXPECT_EQ(c.playerBestWords[0].score->text(), "9");
    EXPECT_EQ(c.playerBestWords[1].word->text(), "NET");
    EXPECT_EQ(c.playerBestWords[2].word->text(), "");
    EXPECT_EQ(c.enemyBestWords[0].word->text(), "TAN");
    // The reveal: hidden for 2 s, then the slots fade in one after another.
    EXPECT_FALSE(ScreenMatch::Shown(c.bestWordsPanel));
    // The end screen has been up for about 0.2 s by now, so 2.1 s more passes the two-second wait.
    m.world.StepSeconds(2.1f);
    EXPECT_TRUE(ScreenMatch::Shown(c.bestWordsPanel));
    m.world.StepSeconds(1.5f);
    // Returns -1 when a slot has no CanvasGroup, so a missing group cannot be mistaken for a slot
    // that is still faded out at 0.
    auto alpha = [](const BestWordSlot& s)
    {
        auto* g = s.panel->GetComponent<engine::ui::CanvasGroup>();
        return g ? g->alpha : -1.f;
    };
    // The third player slot holds no word, yet it must fade in like the others.
    EXPECT_FLOAT_EQ(alpha(c.playerBestWords[2]), 1.f);
    EXPECT_FLOAT_EQ(alpha(c.enemyBestWords[0]), 1.f);

    // A later result (the opponent leaving) changes no panel.
    const int runs = m.ui->endSequencesRun;
    m.ui->EndGame(Winner::EnemyLeave);
    // A sequence started again would wait a second before it touched the panels, so the check has
    // to wait longer than that to notice one.
    m.world.StepSeconds(1.2f);
    EXPECT_EQ(m.ui->endSequencesRun, runs);
    EXPECT_TRUE(ScreenMatch::Shown(c.losePanel));
}

TEST(MatchScreen, PauseOpensWithTheSoundSettingsAndStopsStoryTime)
{
    ScreenMatch m(OfflineMode::Story);
    ASSERT_TRUE(m.started);
    engine::SoundManager& sound = engine::SoundManager::Of(m.world.engine());
    // Set before Pause, since the controls are expected to show the current settings when the
    // screen opens. The two volumes differ so that swapped sliders would fail.
    sound.SetMusicVolume(0.25f);
    sound.SetEffectVolume(0.75f);
    sound.SetVibrate(false);
    m.gm->Pause();
    const auto& c = m.ui->components;
    EXPECT_TRUE(ScreenMatch::Shown(c.pauseScreen));
    EXPECT_FLOAT_EQ(c.musicSlider->value(), 0.25f);
    EXPECT_FLOAT_EQ(c.soundEffectSlider->value(), 0.75f);
    EXPECT_FALSE(c.vibrateSetting->isOn());
    // The same words as the menu's settings screen, for the same three settings.
    std::vector<std::string> texts;
    for (const auto* t : c.pauseScreen->GetComponentsInChildren<engine::ui::Text>(true))
        texts.push_back(t->text());
    for (const char* label : {"Music", "Sound effects", "Vibration"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    // The second call closes the screen and has to restore the time scale too, or the match would
    // stay frozen.
    m.gm->Pause();
    EXPECT_FALSE(ScreenMatch::Shown(c.pauseScreen));
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

TEST(MatchScreen, QuitDialogGivesUpTheMatchOnlyOnQuit)
{
    ScreenMatch m(OfflineMode::Fallback);
    ASSERT_TRUE(m.started);
    m.gm->Pause();
    m.ui->OnClickDisconnectGame();
    DialogPanel* d = DialogPanel::Instance();
    ASSERT_NE(d, nullptr);
    // The dialog gets one step to appear before isShown is read.
    m.world.Step();
    ASSERT_TRUE(d->isShown());
    EXPECT_EQ(d->titleText->text(), "Quit?");
    EXPECT_EQ(d->contentText->text(),
              "Are you sure you want to quit? This will count as a loss on your record.");
    // Closing the dialog must leave the match running, which is why matchEnded is checked before
    // the dialog is opened a second time.
    d->closeButton->Press();
    m.world.Step();
    EXPECT_FALSE(d->isShown());
    EXPECT_FALSE(m.gm->matchEnded);

    m.ui->OnClickDisconnectGame();
    m.world.Step();
    // The pointer from the first opening is used again, so this relies on the same dialog object
    // being reused. The 1.5 s afterwards cover the one-second wait before the end screen.
    d->primaryButton->Press();
    m.world.StepSeconds(1.5f);
    EXPECT_TRUE(m.gm->matchEnded);
    EXPECT_FALSE(ScreenMatch::Shown(m.ui->components.pauseScreen));
    EXPECT_TRUE(ScreenMatch::Shown(m.ui->components.losePanel));
}

TEST(MatchScreen, ConsoleListsLanesGroupsHousesAndRoom)
{
    ScreenMatch m(OfflineMode::Fallback);
    ASSERT_TRUE(m.started);
    m.ui->ToggleConsole();
    ASSERT_TRUE(ScreenMatch::Shown(m.ui->components.consoleScreen));
    auto* console = m.ui->components.consoleScreen->GetComponent<ConsoleOverlay>();
    ASSERT_NE(console, nullptr);
    // The text is taken straight from Describe, so no widget has to be read. Only headings and the
    // room name are searched for, because the values after them change from match to match.
    const std::string text = console->Describe();
    EXPECT_NE(text.find("lanes:"), std::string::npos);
    EXPECT_NE(text.find("house 0:"), std::string::npos);
    EXPECT_NE(text.find("house 1:"), std::string::npos);
    EXPECT_NE(text.find("room 'local'"), std::string::npos);
    m.ui->ToggleConsole();
    EXPECT_FALSE(ScreenMatch::Shown(m.ui->components.consoleScreen));
}

/// Words the current deal allows, longest first, as the computer player finds them.
std::vector<std::string> DealWords()
{
    const GameController* gc = GameController::Instance();
    JumbleSolver* solver = JumbleSolver::Instance();
    std::vector<std::string> words;
    // An empty list stands for no deal to read; the caller asserts the size before it indexes.
    if (!gc || !solver) return words;
    std::string letters;
    // Each tile adds its letter, so a letter held by two tiles is in the string twice.
    for (const AlphabetScore& tile : gc->currentLetterList)
        letters += tile.letter;
    // Words shorter than m_minLettersUsed are dropped. Duplicates are found by searching the
    // result so far, because sorting or a set would lose the solver's order.
    for (std::string& w : solver->CreateAIWordList(letters, gc->m_maxLettersUsed))
        if (int(w.size()) >= gc->m_minLettersUsed && std::find(words.begin(), words.end(), w) == words.end())
            words.push_back(std::move(w));
    return words;
}

bool LogHolds(const std::string& line)
{
    const ActionLogManager* log = ActionLogManager::Instance();
    if (!log) return false;
    // The first entry with this text decides: the line must be in the log and its text object
    // visible. A later entry with the same text is not looked at.
    for (const auto& m : log->messageList)
        if (m.text == line) return m.textObject && m.textObject->activeInHierarchy();
    return false;
}

TEST(MatchScreen, PlayedWordsFillTheWordListAndTheLogAndOnlyTheListEmptiesAtANewDeal)
{
    ScreenMatch m(OfflineMode::Fallback);
    ASSERT_TRUE(m.started);
    const std::vector<std::string> words = DealWords();
    ASSERT_GE(words.size(), 2u);
    // Chosen by player number rather than by taking the first AIPlayer found. It is quiet in this
    // match, so its word is played by a direct call.
    AIPlayer* opponent = nullptr;
    for (AIPlayer* ai : m.world.scene().FindObjectsOfType<AIPlayer>())
        if (ai->PlayerNumber() == 1) opponent = ai;
    ASSERT_NE(opponent, nullptr);
    // The list and the log hold words in upper case, while the solver's words are passed in as
    // they come.
    const std::string mine = StringTools::ToUpper(words[0]), theirs = StringTools::ToUpper(words[1]);
    // The 12 here and the opponent's 7 are the numbers expected in the two log lines below.
    WordSubmission::Instance()->OnWordSelected(words[0], 12, 10);
    opponent->OnWordSelected(words[1], 7);
    m.world.Step(3);

    // The player's word is a row of the deal's list, drawn in the list.
    UsedWordManager* used = UsedWordManager::Instance();
    ASSERT_NE(used, nullptr);
    // Exactly one row: the opponent's word goes to the log but not to this list.
    ASSERT_EQ(used->usedWordList.size(), 1u);
    EXPECT_EQ(used->usedWordList[0].text, mine);
    engine::GameObject* row = used->usedWordList[0].panelGo.Get();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->activeInHierarchy());
    EXPECT_EQ(row->transform().parent(), &used->chatPanel->transform());
    // Both players' words are lines of the log, each saying whose it was.
    EXPECT_TRUE(LogHolds(PlayedWordLine(true, mine, 12)));
    EXPECT_TRUE(LogHolds(PlayedWordLine(false, theirs, 7)));
    const size_t lines = ActionLogManager::Instance()->messageList.size();
    // The raw row pointer would dangle once the row is destroyed; the Ref can still be tested
    // afterwards and is then false.
    const engine::Ref<engine::GameObject> rowRef(row);

    // A new deal clears the words of the old one; the log is the match's and stays.
    GameController::Instance()->m_timeBeforeTileReshuffle = 0.f;
    ASSERT_TRUE(m.world.StepUntil([&] { return used->usedWordList.empty(); }, 300));
    // One more step lets the removed row be destroyed before the reference is tested.
    m.world.Step();
    EXPECT_FALSE(rowRef) << "the row leaves the list";
    EXPECT_EQ(ActionLogManager::Instance()->messageList.size(), lines);
    EXPECT_TRUE(LogHolds(PlayedWordLine(true, mine, 12)));
}

TEST(MatchScreen, ActionLogShowsItsNewestLineWhenFull)
{
    ScreenMatch m(OfflineMode::Fallback);
    ASSERT_TRUE(m.started);
    ActionLogManager* log = ActionLogManager::Instance();
    ASSERT_NE(log, nullptr);
    // 25 lines are more than the log keeps, so it has to drop some. The changing number makes each
    // line different.
    for (int i = 0; i < 25; ++i)
        log->SendMessageToActionLog(PlayedWordLine(i % 2 == 0, "PLANETS", i), ActionLogType::Attack);
    // Adding lines changes the height of the list, so the layout and the scroll position get a few
    // steps to catch up.
    m.world.Step(4);
    EXPECT_EQ(int(log->messageList.size()), log->maxMessages);
    auto* list = m.ui->components.actionLogPanel->GetComponentInChildren<engine::ui::ScrollList>();
    ASSERT_NE(list, nullptr);
    // If all the lines fitted there would be nothing to scroll, and the position check below would
    // prove nothing.
    ASSERT_GT(list->ScrollRange().y, 0.f) << "twenty wrapped lines are more than the log shows";
    EXPECT_NEAR(list->normalizedPosition().y, 1.f, 1e-3f);
}

TEST(MatchScreen, RefreshIndicatorCountsTheSecondsToTheNextDeal)
{
    // The fill runs from 0 to 1 over 5 s and the seconds left are rounded up: 0.21 leaves 3.95 s,
    // shown as 4, and 0.99 leaves 0.05 s, shown as 1. From 1 upwards the result stays 0 and does
    // not go negative.
    const struct
    {
        float fill;
        int seconds;
    } cases[] = {{0.f, 5}, {0.1f, 5}, {0.21f, 4}, {0.5f, 3}, {0.9f, 1}, {0.99f, 1}, {1.f, 0}, {1.3f, 0}};
    for (const auto& k : cases)
        EXPECT_EQ(RefreshSecondsLeft(k.fill), k.seconds) << "fill " << k.fill;

    ScreenMatch m(OfflineMode::Fallback);
    ASSERT_TRUE(m.started);
    GameController* gc = GameController::Instance();
    engine::GameObject* indicator = m.ui->components.refreshIndicator.Get();
    ASSERT_NE(indicator, nullptr);
    // The next deal 7 s away: hidden; 2.5 s later (4.5 s left) it shows "5".
    gc->m_timeBeforeTileReshuffle =
        float(gc->SmoothGameTime() + gc->smoothTimeStartOffset - gc->RefreshBaseTime()) + 7.f;
    // m_timeBeforeTileReshuffle counts from RefreshBaseTime, so the time already gone since then
    // was added to the 7 s. With more than 5 s left the indicator must stay off.
    m.world.Step(2);
    EXPECT_FALSE(indicator->activeInHierarchy());
    m.world.StepSeconds(2.5f);
    ASSERT_TRUE(indicator->activeInHierarchy());
    auto seconds = [&]
    {
        // A missing text yields "?", so the comparison fails with a readable message instead of
        // reading through null.
        const engine::ui::Text* t = m.ui->components.refreshSecondsText.Get();
        return t ? t->text() : std::string("?");
    };
    EXPECT_EQ(seconds(), "5");
    m.world.StepSeconds(2.f); // 2.5 s left
    EXPECT_EQ(seconds(), "3");
}

TEST(MessageGamePanel, PopsInStaysTwoAndAHalfSecondsAndRestartsOnANewMessage)
{
    testing_support::HeadlessWorld world;
    engine::GameObject* go = world.Create("Message");
    auto* panel = go->AddComponent<MessageGamePanel>();
    // Switched off before the first step, so ShowMessage itself has to activate the object.
    go->SetActive(false);
    world.Step();
    // -1 means that no hiding is planned; the checks below use it to tell a waiting panel from one
    // that has timed out.
    EXPECT_EQ(panel->hideAtTime, -1.f);

    panel->ShowMessage("Too short");
    EXPECT_TRUE(go->activeSelf());
    // The pop-in starts at scale 0, so the panel is active but has no size yet; 0.6 s later it
    // must be at full size.
    EXPECT_EQ(go->transform().localScale().x, 0.f);
    world.StepSeconds(0.6f);
    EXPECT_NEAR(go->transform().localScale().x, 1.f, 1e-3f);
    world.StepSeconds(1.5f); // 2.1 s in: a second message restarts the clock
    panel->ShowMessage("Already played");
    world.StepSeconds(1.5f); // 3.6 s after the first, 1.5 s after the second
    // Had the second message kept the first deadline, the 2.5 s would have run out by now and this
    // would be -1.
    EXPECT_NE(panel->hideAtTime, -1.f);
    EXPECT_NEAR(go->transform().localScale().x, 1.f, 1e-3f);
    world.StepSeconds(1.1f); // past 2.5 s after the second
    EXPECT_EQ(panel->hideAtTime, -1.f);
    // The deadline is cleared as the panel starts to shrink, so the scale gets another 0.6 s to
    // reach 0.
    world.StepSeconds(0.6f);
    EXPECT_NEAR(go->transform().localScale().x, 0.f, 1e-3f);
}

} // namespace

TEST(MatchScreen, ChosenTroopsAndHouseShowInArcadeButNotInStory)
{
    for (OfflineMode mode : {OfflineMode::Arcade, OfflineMode::Story})
    {
        ScreenMatch m(mode);
        ASSERT_TRUE(m.started);
        // Created only when the scene has brought none, so that there are not two catalogues.
        if (!DataManager::Instance()) m.world.Create("DataManager")->AddComponent<DataManager>();
        engine::net::Network::Current()->SetPlayerProperties(
            {{"Troops", engine::net::Value(std::string("Ninja"))},
             {"House", engine::net::Value(std::string("Lighthouse"))}});
        m.world.Step(2);
        // The choices were set after the match had started, so the screen is told to apply them
        // again.
        m.ui->SetPlayerCustomizations();
        BattleBoard* board = BattleBoard::Instance();
        const std::string troops = board->GetPlayer(board->GetMyPlayerNumber())->troopOverride;
        BoardView* view = m.world.engine().scenes().FindObjectOfType<BoardView>();
        ASSERT_NE(view, nullptr);
        if (mode == OfflineMode::Arcade)
        {
            // The chosen name "Ninja" is turned into the troop's data id, which is what the board
            // holds.
            EXPECT_EQ(troops, "NINJACAT");
            // Only part of the sprite name is compared, so the rest of it may change without
            // breaking the test.
            EXPECT_NE(view->playerHouseSprite.find("house-lighthouse"), std::string::npos)
                << view->playerHouseSprite;
        }
        else
        {
            EXPECT_EQ(troops, ""); // story levels keep their own look
            EXPECT_EQ(view->playerHouseSprite, "");
        }
    }
}
