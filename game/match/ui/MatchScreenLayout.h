#pragma once
// The match screen of "GameScene2" for a phone held upright (the 1080 x 1920
// canvas; the window letterboxes it, so it scales cleanly from 540 x 960 up):
//
//   top strip      opponent's avatar, name and badge; round clock; pause
//   board          the battlefield, drawn smaller through the world camera, with
//                  the used-word list to its left and the level's counters
//                  and the action log to its right
//   player strip   own avatar, name, badge and the item grid
//   thumb area     selected-letters panel, the letter wheel and, beside it,
//                  the refresh indicator counting down to the next deal
//
// Over it: countdown numbers, the pop-up message, the pause panel, the quit
// dialog, the end screen and the developer console.
#include "engine/core/Math.h"

#include <string>

namespace engine
{
class Scene;
}

namespace lexiclaw
{

class GameUIManager;

/// Canvas geometry of the layout (tests and the benchmark read it).
struct MatchScreenGeometry
{
    static constexpr float kBoardZoom = 0.6f;
    static constexpr float kBoardCentreY = 250.f; ///< canvas y of the board's centre
    static constexpr float kWheelY = -712.f;
    static constexpr float kWheelScale = 0.55f;
    static constexpr float kSelectedLettersY = -445.f;
    static constexpr float kSideColumnWidth = 200.f;
    static constexpr float kPlayerStripY = -378.f;
    /// The item grid: one row of square cells right of the player's name, between
    /// the foot of the board (y -326) and the selected-letters panel (top y -397).
    static constexpr float kItemGridCell = 68.f;
    static constexpr float kItemGridX = 530.f - kItemGridCell * 2.f;
    static constexpr float kItemGridY = -361.5f;
    /// The card naming a pressed or dragged powerup, left of the grid over the
    /// player's name and the top of the selected letters.
    static constexpr float kItemInfoY = -400.f;
    static constexpr float kItemInfoHeight = 160.f;
    /// The refresh indicator: right of the wheel, below the selected letters.
    static constexpr float kRefreshSize = 200.f;
    static constexpr float kRefreshX = 400.f;
    static constexpr float kRefreshY = -630.f;
};

/// Whole seconds until the next deal, as the indicator shows them, from its fill
/// (0 with 5 s left, 1 at the deal).
int RefreshSecondsLeft(float fill);

/// The action log's line for an accepted word: whose and its points, then the word
/// ("YOU +14: MOURNED").
std::string PlayedWordLine(bool mine, const std::string& word, int score);

/// Builds the match screen into a scene made by BuildMatchScene (set it as
/// MatchLaunch::decorate). Replaces the plain match screen on the GameManager
/// object with a GameUIManager wired to every piece, and returns it (null when
/// the scene has no GameManager).
GameUIManager* BuildMatchScreen(engine::Scene& scene);

} // namespace lexiclaw
