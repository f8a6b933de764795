#pragma once
// What the match flow asks of the match screen. The match screen proper derives
// from GameUIManagerBase and overrides what it shows; this base keeps the state a
// headless match and the tests read (which countdown numbers show, the round
// clock's text, the last message), so the match runs the same with no screen.
//
// The match flow finds it on the manager object (GetComponent); main thread only.
#include "engine/core/Component.h"
#include "game/match/Winner.h"

#include <array>
#include <cstdint>
#include <string>

namespace lexiclaw
{

class GameUIManagerBase : public engine::Component
{
  public:
    /// Which of Number_1, Number_2, Number_3 show for a countdown value: with n the
    /// value rounded up, Number_1 when n < 2, Number_2 when n < 3, Number_3 when n < 4.
    static std::array<bool, 3> CountdownNumbersShown(float value);
    /// "M:SS" of a whole number of seconds (125 gives "2:05").
    static std::string FormatRoundClock(int seconds);

    /// Shows the start countdown's numbers for `value` seconds left.
    virtual void DrawTimer(float value);
    /// Shows the screen `id` ("game", "loaded", ...).
    virtual void ShowScreen(const std::string& id) { currentScreen = id; }
    /// Whether the screen has a message panel for the word rules' reasons.
    virtual bool HasMessagePanel() const { return true; }
    virtual void ShowMessage(const std::string& text) { lastMessage = text; }
    /// Starts the end sequence (the end screen) for `winner`.
    virtual void StartEndSequence(Winner winner)
    {
        endSequenceStarted = true;
        endWinner = winner;
    }
    /// The room changed while the end screen is up (the opponent left): the end-screen
    /// buttons follow; the result stays.
    virtual void RefreshEndButtons() {}
    virtual void SetLevelSpecificThings() {}
    virtual void SetPlayerCustomizations() {}
    /// Toggles the pause panel; returns whether it is now open.
    virtual bool TogglePause()
    {
        pauseOpen = !pauseOpen;
        return pauseOpen;
    }
    /// The progression widget's starting point (packed level and points).
    virtual void SetBaseProgress(int64_t packed) { baseProgress = packed; }
    virtual void ShowRoundTimer(bool visible) { roundTimerShown = visible; }
    virtual void SetRoundTimerText(const std::string& text) { roundTimerText = text; }
    virtual void ShowTroopsLeft(bool visible, const std::string& label, int count)
    {
        troopsLeftShown = visible;
        troopsLeftLabel = label;
        troopsLeft = count;
    }
    virtual void ShowArcadeScore(bool visible, int score)
    {
        arcadeScoreShown = visible;
        arcadeScore = score;
    }
    /// A fallen house disappears from the board.
    virtual void HideHouse(int /*playerID*/) {}

    std::array<bool, 3> numbersShown{};
    std::string currentScreen;
    std::string lastMessage;
    bool endSequenceStarted = false;
    Winner endWinner = Winner::FirstPlayer;
    bool pauseOpen = false;
    int64_t baseProgress = 0;
    bool roundTimerShown = false;
    std::string roundTimerText;
    bool troopsLeftShown = false;
    std::string troopsLeftLabel;
    int troopsLeft = 0;
    bool arcadeScoreShown = false;
    int arcadeScore = 0;
};

} // namespace lexiclaw
