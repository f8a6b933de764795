/*
 * Checks the decisions behind the end screen and the level's look as plain functions, with no
 * world, scene or network. Small builders make an EndScreenContext for each mode, PlanEndScreen
 * turns it into a plan, and the tests compare the plan's panels, buttons, label, sound and summary
 * text. PresentationForLevel is tested the same way, from a level id to what is hidden or tinted.
 * BuildUniqueWordList is the exception in form: it fills a list handed in by the caller, so its
 * test also covers what that list held before.
 */
#include "game/match/GameUIManager.h"
#include "game/match/UsedWordManager.h"

#include <gtest/gtest.h>

namespace
{

using namespace lexiclaw;

// One row of the table below. Rows are filled by position, and two swapped flags would still
// compile, so keep to the order win, lose, arcade, next, fin, retry.
struct PlanCase
{
    const char* name;
    EndScreenContext context;
    bool win, lose, arcade, next, fin, retry;
    const char* retryLabel;
    const char* sound;
};

EndScreenContext Story(Winner w, bool last = false)
{
    EndScreenContext c;
    c.winner = w;
    c.singlePlayer = true;
    c.lastStoryLevel = last;
    return c;
}

// The winner is named by seat, not by device: with master false, a win of FirstPlayer is a loss on
// this screen. A player count of 1 stands for a room the opponent has left.
EndScreenContext Online(Winner w, bool master, int players = 2)
{
    EndScreenContext c;
    c.winner = w;
    c.offline = false;
    c.localIsFirst = master;
    c.roomPlayers = players;
    return c;
}

EndScreenContext Fallback(Winner w)
{
    EndScreenContext c;
    c.winner = w;
    c.fallback = true;
    return c;
}

// The high score is the one standing after the run was counted, so a score equal to it means a new
// record: 900 of 900 is one, 300 of 900 is not.
EndScreenContext Arcade(Winner w, int score, int high)
{
    EndScreenContext c;
    c.winner = w;
    c.arcade = true;
    c.arcadeScore = score;
    c.arcadeHighScore = high;
    return c;
}

TEST(EndScreenPlan, PanelsButtonsAndSoundsForEveryResultAndMode)
{
    EndScreenContext enemyLeftAfterEnd = Online(Winner::EnemyLeave, true);
    // The one change from the mid-match case: with the game screen already gone, no panel is
    // expected, though the sound stays "winner".
    enemyLeftAfterEnd.gameScreenShown = false;
    const PlanCase cases[] = {
        // name                     context                                   win    lose   arcade next   fin
        // retry  label         sound
        {"story won", Story(Winner::FirstPlayer), true, false, false, true, false, false, "", "winner"},
        {"last story level won", Story(Winner::FirstPlayer, true), true, false, false, false, true, false, "",
         "winner"},
        {"story lost", Story(Winner::SecondPlayer), false, true, false, false, false, true, "Retry", "loser"},
        {"story given up", Story(Winner::SelfLeave), false, true, false, false, false, true, "Retry",
         "loser"},
        {"online master wins", Online(Winner::FirstPlayer, true), true, false, false, false, false, false, "",
         "winner"},
        {"online non-master, master won", Online(Winner::FirstPlayer, false), false, true, false, false,
         false, false, "", "loser"},
        {"online non-master wins", Online(Winner::SecondPlayer, false), true, false, false, false, false,
         false, "", "winner"},
        {"online master, non-master won", Online(Winner::SecondPlayer, true), false, true, false, false,
         false, false, "", "loser"},
        {"opponent left mid-match", Online(Winner::EnemyLeave, true), true, false, false, false, false, false,
         "", "winner"},
        {"opponent left after the end", enemyLeftAfterEnd, false, false, false, false, false, false, "",
         "winner"},
        {"fallback won: no replay button", Fallback(Winner::FirstPlayer), true, false, false, false, false,
         false, "", "winner"},
        {"fallback lost", Fallback(Winner::SecondPlayer), false, true, false, false, false, false, "",
         "loser"},
        {"arcade over, no record", Arcade(Winner::SecondPlayer, 300, 900), false, false, true, false, false,
         true, "Play again", ""},
        {"arcade over with a record", Arcade(Winner::SecondPlayer, 900, 900), false, false, true, false,
         false, true, "Play again", "winner"},
        {"arcade given up", Arcade(Winner::SelfLeave, 10, 900), false, false, true, false, false, true,
         "Play again", ""},
    };
    for (const PlanCase& c : cases)
    {
        // Adds the row's name to each failure, as all rows share the same checks.
        SCOPED_TRACE(c.name);
        const EndScreenPlan p = PlanEndScreen(c.context);
        EXPECT_EQ(p.winPanel, c.win);
        EXPECT_EQ(p.losePanel, c.lose);
        EXPECT_EQ(p.arcadePanel, c.arcade);
        EXPECT_EQ(p.nextLevelButton, c.next);
        EXPECT_EQ(p.storyFinButton, c.fin);
        EXPECT_EQ(p.retryLevelButton, c.retry);
        EXPECT_EQ(p.retryLabel, c.retryLabel);
        EXPECT_EQ(p.sound, c.sound);
    }
}

// A full online room offers a rematch, a room with one player left does not, and the fallback
// match does not either, even though it too is played against an opponent.
TEST(EndScreenPlan, RematchOnlyOnlineWithAnOpponentInTheRoom)
{
    EXPECT_TRUE(PlanEndScreen(Online(Winner::FirstPlayer, true, 2)).rematchButton);
    EXPECT_FALSE(PlanEndScreen(Online(Winner::EnemyLeave, true, 1)).rematchButton);
    EXPECT_FALSE(PlanEndScreen(Fallback(Winner::FirstPlayer)).rematchButton);
}

// Only the story result goes without the widget; the fallback and arcade results both carry it.
TEST(EndScreenPlan, ProgressionWidgetOutsideStoryLevels)
{
    EXPECT_FALSE(PlanEndScreen(Story(Winner::FirstPlayer)).progressionWidget);
    EXPECT_TRUE(PlanEndScreen(Fallback(Winner::FirstPlayer)).progressionWidget);
    EXPECT_TRUE(PlanEndScreen(Arcade(Winner::SecondPlayer, 1, 2)).progressionWidget);
}

TEST(EndScreenPlan, ArcadeSummaryNamesANewHighScoreOrTheStandingOne)
{
    const EndScreenPlan record = PlanEndScreen(Arcade(Winner::SecondPlayer, 2150, 2150));
    EXPECT_TRUE(record.newHighScore);
    // The markup is compared character for character, so any change of a tag, size or line break
    // in the summary has to be made here too. With a record the score appears once; without one
    // the standing high score follows it.
    EXPECT_EQ(record.arcadeSummary, "<u>Score</u>\n<size=+25>2150</size>\n<size=-15>NEW HIGH SCORE</size>");
    const EndScreenPlan plain = PlanEndScreen(Arcade(Winner::SecondPlayer, 300, 2150));
    EXPECT_FALSE(plain.newHighScore);
    EXPECT_EQ(plain.arcadeSummary, "<u>Score</u>\n<size=+25>300</size>\n<size=-12><u>Current High "
                                   "Score</u></size>\n<size=+15>2150</size>");
    EXPECT_TRUE(PlanEndScreen(Story(Winner::FirstPlayer)).arcadeSummary.empty());
}

// The id alone decides the look. The last two rows, an ordinary level and an empty id, show that
// an id without special treatment hides nothing and tints nothing.
TEST(LevelPresentation, StoryLevelsHideWhatTheirStoryNeeds)
{
    struct Case
    {
        const char* id;
        bool avatar, house, name, enemyBar, playerBar, tinted;
    };
    const Case cases[] = {
        {"1234fishflu", true, true, true, true, false, true},
        {"zombieslevel9988", true, false, true, true, false, true},
        {"thefinalcountdowndananaaanah", true, false, true, false, false, false},
        {"levelChapter_deathXXXXX", false, false, false, false, true, false},
        {"arcadelevelbasesettings", true, false, true, true, false, false},
        {"level_01", false, false, false, false, false, false},
        {"", false, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const LevelPresentation p = PresentationForLevel(c.id);
        EXPECT_EQ(p.hideEnemyAvatar, c.avatar);
        EXPECT_EQ(p.hideEnemyHouse, c.house);
        EXPECT_EQ(p.hideEnemyName, c.name);
        EXPECT_EQ(p.hideEnemyHealthBar, c.enemyBar);
        EXPECT_EQ(p.hidePlayerHealthBar, c.playerBar);
        EXPECT_EQ(p.topBackground.has_value(), c.tinted);
    }
    // The table above has already checked that both tints are present, so they are read directly.
    // The fraction 78/255, about 0.306, is compared with a tolerance for rounding, while zero can
    // be compared exactly.
    EXPECT_NEAR(PresentationForLevel("1234fishflu").topBackground->r, 78.f / 255.f, 1e-4f);
    EXPECT_EQ(PresentationForLevel("zombieslevel9988").topBackground->r, 0.f);
    // The zombie level's yard behind the opponent's fence is dark too; others keep theirs.
    ASSERT_TRUE(PresentationForLevel("zombieslevel9988").enemyFenceBackground.has_value());
    EXPECT_EQ(*PresentationForLevel("zombieslevel9988").enemyFenceBackground,
              (engine::Color{0.f, 0.f, 0.f, 1.f}));
    EXPECT_FALSE(PresentationForLevel("1234fishflu").enemyFenceBackground.has_value());
}

TEST(BestWords, RepeatsInAnyCaseAreKeptOnceInOrder)
{
    const std::vector<WordScore> in = {
        {"Planet", 9, 9}, {"plant", 7, 7}, {"PLANET", 9, 9}, {"net", 3, 3}, {"Net", 3, 3}};
    // Starts with an old entry to show that the function replaces the list and does not add to it.
    // Of the five words, "PLANET" and "Net" are dropped as repeats, which leaves three, each in
    // the spelling met first.
    std::vector<WordScore> out = {{"stale", 1, 1}};
    BuildUniqueWordList(in, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].word, "Planet");
    EXPECT_EQ(out[1].word, "plant");
    EXPECT_EQ(out[2].word, "net");
    // Empty input has to clear the three words left from the call before.
    BuildUniqueWordList({}, out);
    EXPECT_TRUE(out.empty());
}

} // namespace
