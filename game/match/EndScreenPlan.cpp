/*
 * Turns the facts of a finished match into a plain description of the end screen, touching no UI.
 * PlanEndScreen sets defaults, lets the kind of match and then the result override them, and adds
 * the arcade and progression parts last, so a later step wins over an earlier one.
 * BuildUniqueWordList thins the word list on its own.
 */
#include "game/match/EndScreenPlan.h"

#include "game/match/UsedWordManager.h"
#include "game/word/StringTools.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>

namespace lexiclaw
{

std::string ArcadeSummaryText(int score, int highScore)
{
    // Equality means this match reached the best score or tied it: 120 against 120 shows the
    // record text, 90 against 120 shows both numbers.
    if (score == highScore)
        return fmt::format("<u>Score</u>\n<size=+25>{0}</size>\n<size=-15>NEW HIGH SCORE</size>", score);
    return fmt::format("<u>Score</u>\n<size=+25>{0}</size>\n<size=-12><u>Current High "
                       "Score</u></size>\n<size=+15>{1}</size>",
                       score, highScore);
}

EndScreenPlan PlanEndScreen(const EndScreenContext& c)
{
    EndScreenPlan p;
    const bool L = c.localIsFirst;
    p.rematchButton = !c.offline && c.roomPlayers > 1;
    p.storyFinButton = false;
    p.nextLevelButton = !c.lastStoryLevel;
    p.retryLevelButton = true; // left as the scene has it unless a rule below says otherwise
    if (!c.singlePlayer)
    {
        p.nextLevelButton = false;
        p.retryLevelButton = false;
        // An offline match against the fallback opponent is left out, so it offers no "Play
        // again", just as an online match offers none.
        if (!c.fallback && c.offline)
        {
            p.retryLevelButton = true;
            p.retryLabel = "Play again";
        }
    }
    const bool offlineStory = c.offline && c.singlePlayer;
    // A lost story level has to be repeated, so the next and finish buttons are both withdrawn,
    // even on the last level.
    auto retryAsLoss = [&]
    {
        p.nextLevelButton = false;
        p.storyFinButton = false;
        p.retryLevelButton = true;
        p.retryLabel = "Retry";
    };
    switch (c.winner)
    {
    case Winner::FirstPlayer:
        p.winPanel = L;
        p.losePanel = !L;
        if (offlineStory)
        {
            p.storyFinButton = c.lastStoryLevel;
            p.nextLevelButton = !c.lastStoryLevel;
            p.retryLevelButton = false;
        }
        p.sound = L ? "winner" : "loser";
        break;
    case Winner::SecondPlayer:
        p.winPanel = !L;
        p.losePanel = L;
        if (offlineStory) retryAsLoss();
        if (c.arcade)
        {
            // In arcade mode the summary replaces both panels. The sound stays empty here, and
            // only a high score fills it in below.
            p.winPanel = p.losePanel = false;
            p.arcadePanel = true;
        }
        else
            p.sound = L ? "loser" : "winner";
        break;
    case Winner::EnemyLeave:
        if (c.gameScreenShown)
        {
            p.winPanel = true;
            p.losePanel = false;
        }
        p.sound = "winner";
        break;
    case Winner::SelfLeave:
        p.winPanel = false;
        p.losePanel = true;
        if (offlineStory) retryAsLoss();
        if (c.arcade)
        {
            p.losePanel = false;
            p.arcadePanel = true;
        }
        else
            p.sound = "loser";
        break;
    }
    if (c.arcade)
    {
        p.arcadeSummary = ArcadeSummaryText(c.arcadeScore, c.arcadeHighScore);
        p.newHighScore = c.arcadeScore == c.arcadeHighScore;
        if (p.newHighScore) p.sound = "winner";
    }
    p.progressionWidget = !c.singlePlayer;
    return p;
}

void BuildUniqueWordList(const std::vector<WordScore>& in, std::vector<WordScore>& out)
{
    // The two vectors must be different objects, as this clear would otherwise empty the input.
    out.clear();
    for (const WordScore& w : in)
    {
        // Upper case is used for comparing only, and the first spelling is kept: "Cat", "CAT",
        // "dog" gives "Cat", "dog".
        const std::string key = StringTools::ToUpper(w.word);
        const bool seen = std::any_of(
            out.begin(), out.end(), [&](const WordScore& o) { return StringTools::ToUpper(o.word) == key; });
        if (!seen) out.push_back(w);
    }
}

} // namespace lexiclaw
