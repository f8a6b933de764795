#pragma once
// GameUIManager: the match screen's controller. It sits on the GameManager object
// in place of the plain GameUIManagerBase and shows what the match flow reports:
// countdown numbers, the round clock, players' names and avatars, level-specific
// presentation, the pause panel and the two quit dialogs, and the end sequence
// (result panels, buttons, sounds, arcade summary, best words, progression).
//
// The decisions it applies (which panels, buttons, labels and sounds for a result;
// what a story level hides; who the fallback opponent is) are plain functions in
// EndScreenPlan.h, LevelPresentation.h and FallbackOpponent.h, checked without a
// screen. Main thread only.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/battle/TroopDataLibrary.h"
#include "game/match/EndScreenPlan.h"
#include "game/match/FallbackOpponent.h"
#include "game/match/GameUIManagerBase.h"
#include "game/match/LevelPresentation.h"
#include "game/match/Winner.h"

#include <optional>
#include <string>
#include <vector>

namespace engine
{
class GameObject;
class Random;
namespace ui
{
class Text;
class Image;
class Slider;
class Toggle;
class Button;
class CanvasGroup;
} // namespace ui
} // namespace engine

namespace lexiclaw
{

class CustomizationDataManager;
class MessageGamePanel;
class ProgressionWidget;
struct WordScore;

/// One slot of the best-words panels.
struct BestWordSlot
{
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::ui::Text> word;
    engine::Ref<engine::ui::Text> score;
};

/// The scene references of the match screen (any may be empty: headless scenes and
/// galleries leave out what they do not show).
struct GameUIManagerComponents
{
    engine::Ref<engine::GameObject> loadedScreen, pauseScreen, gameScreen, endScreen, consoleScreen;
    engine::Ref<engine::GameObject> winPanel, losePanel, arcadePanel;
    engine::Ref<engine::GameObject> Number_3, Number_2, Number_1;
    /// Holds the countdown numbers; hidden once play starts.
    engine::Ref<engine::GameObject> countdownLayer;
    /// The item grid (drawn outside the canvas), hidden with the game screen.
    engine::Ref<engine::GameObject> itemGrid;
    /// The countdown to the next deal (`timerResetObject`) and its seconds.
    engine::Ref<engine::GameObject> refreshIndicator;
    engine::Ref<engine::ui::Text> refreshSecondsText;
    /// The action log's frame; it grows into the room the level's counters leave.
    engine::Ref<engine::GameObject> actionLogPanel;
    engine::Ref<engine::GameObject> playerHouseSprite, enemyHouseSprite;
    engine::Ref<engine::ui::Image> playerFence, enemyFence, enemyFenceBGColor, gameBGTopImage, boardImage;
    engine::Ref<engine::ui::Text> LocalPlrNameText, EnemyPlrNameText;
    engine::Ref<engine::ui::Image> PlayerBadge, EnemyBadge, playerAvatar, enemyAvatar;
    engine::Ref<MessageGamePanel> messageGamePanel;
    engine::Ref<engine::ui::Text> troopsLeftText, troopsLeftNumText, arcadeScore, roundTimerText;
    engine::Ref<engine::GameObject> arcadeScorePanel, roundTimerPanel;
    engine::Ref<engine::ui::Slider> musicSlider, soundEffectSlider;
    engine::Ref<engine::ui::Toggle> vibrateSetting;
    engine::Ref<engine::GameObject> bestWordsPanel;
    std::vector<BestWordSlot> playerBestWords, enemyBestWords;
    engine::Ref<engine::GameObject> rematchButton, rematchSentPanel, nextLevelButton, storyFinButton,
        retryLevelButton;
    engine::Ref<engine::ui::Text> retryLevelText;
    engine::Ref<engine::ui::Text> arcadeScoreSummary;
    engine::Ref<engine::GameObject> arcadeNewHighScoreObj;
    engine::Ref<ProgressionWidget> progression;
    std::vector<engine::Color> tileColors;
};

class GameUIManager : public GameUIManagerBase
{
  public:
    GameUIManagerComponents components;
    /// Seconds before the end screen comes up, and the best words' pacing.
    float endDelay = 1.f;
    float bestWordsDelay = 2.f;
    float bestWordFade = 0.5f;
    float bestWordGap = 0.2f;
    float presentationRetry = 1.f;
    /// The plan the last end sequence applied (the console and tests read it).
    EndScreenPlan lastPlan;
    /// How many end sequences ran (a second result within the first second runs another).
    int endSequencesRun = 0;

    static GameUIManager* Instance();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // GameUIManagerBase
    void DrawTimer(float value) override;
    void ShowScreen(const std::string& id) override;
    bool HasMessagePanel() const override;
    void ShowMessage(const std::string& text) override;
    void StartEndSequence(Winner winner) override { EndGame(winner); }
    void RefreshEndButtons() override { UpdateRematchButtons(); }
    void SetLevelSpecificThings() override;
    void SetPlayerCustomizations() override;
    bool TogglePause() override;
    void ShowRoundTimer(bool visible) override;
    void SetRoundTimerText(const std::string& text) override;
    void ShowTroopsLeft(bool visible, const std::string& label, int count) override;
    void ShowArcadeScore(bool visible, int score) override;
    void HideHouse(int playerID) override;

    /// The matchmaking fallback's opponent: the profile the menu made for this match
    /// (the troop data's current bot profile), or, when there is none fit to show
    /// (a match started straight away), one made now from the match's random numbers
    /// and kept there, so it stays the same for the whole match.
    const ProfileSet& FallbackOpponent();

    void SetPlayerNames();
    void SetPlayerTroops();
    void SetPlayerHouses();
    bool ShouldApplyCustomizations() const;
    void EndGame(Winner winner);
    void UpdateRematchButtons();
    void UpdateProgressionWidget();
    void ShowBestWordsPanels();
    void PauseToggle() { TogglePause(); }
    void ToggleConsole();
    void ChangeScreen(engine::GameObject* current, engine::GameObject* next);

    // Buttons
    void OnClickDisconnectGame();
    void OnClickLeaveStory();
    void PressedRematchButton();
    void PressedNextLevelButton();
    void PressedLastLevelButton();
    void DisconnectGame();
    void LeaveGame();

    /// The context the end sequence reads from the running match.
    EndScreenContext CurrentEndContext(Winner winner) const;
    void ApplyEndPlan(const EndScreenPlan& plan);
    GameUIManagerComponents& refs() { return components; }

  private:
    bool m_endPending = false;
    static engine::Routine EndSequence(GameUIManager* self, Winner winner);
    static engine::Routine RevealBestWords(GameUIManager* self);
    void PlayCue(const std::string& cue);
    void PauseMatch();
    bool m_namesSet = false;
    bool m_presentationPending = false;
};

} // namespace lexiclaw
