#pragma once
// What the end of a match shows: which panels, buttons, labels and sounds for a
// result, the arcade summary, and the best words without repeats. Plain decisions,
// checked without a screen; GameUIManager applies them.
#include "game/match/Winner.h"

#include <string>
#include <vector>

namespace lexiclaw
{

struct WordScore;

/// What the end sequence knows about the match it closes.
struct EndScreenContext
{
    Winner winner = Winner::FirstPlayer;
    /// This client is the room's master, or the match is offline (local is player 0).
    bool localIsFirst = true;
    bool offline = true;
    bool singlePlayer = false; ///< a story level
    bool arcade = false;
    bool fallback = false; ///< the matchmaking fallback (a computer posing as a player)
    bool lastStoryLevel = false;
    int roomPlayers = 1;
    bool gameScreenShown = true;
    int arcadeScore = 0;
    int arcadeHighScore = 0;
};

/// The end screen it leads to.
struct EndScreenPlan
{
    bool winPanel = false;
    bool losePanel = false;
    bool arcadePanel = false;
    bool rematchButton = false;
    bool nextLevelButton = false;
    bool storyFinButton = false;
    bool retryLevelButton = false;
    std::string retryLabel; ///< "Retry" or "Play again" when the button is relabelled
    std::string sound;      ///< "winner", "loser" or empty
    std::string arcadeSummary;
    bool newHighScore = false;
    bool progressionWidget = false;
};

EndScreenPlan PlanEndScreen(const EndScreenContext& context);

/// The arcade summary's rich text for a score and the (already updated) high score.
std::string ArcadeSummaryText(int score, int highScore);

/// `in` with later repeats dropped, words compared in upper case; order kept.
void BuildUniqueWordList(const std::vector<WordScore>& in, std::vector<WordScore>& out);

} // namespace lexiclaw
