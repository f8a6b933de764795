#pragma once
// LetterWheel: the player's input. The tiles of the current deal sit on a ring; a
// drag across them spells a word, with a line through the chosen tiles (and on to
// the finger). Lifting the finger hands the word and its two scores on through
// OnWordSelected. The wheel also shows each tile's score (raised, lowered or frozen
// by tile buffs) and plays the shuffle animations of a new deal.
//
// Coordinates: the wheel's local units, origin at the wheel's centre, y up. Tiles sit
// on the circle of radius half the wheel's smaller side.
//
// Wiring (see ConnectTo): the match controller's setupWheel hook calls
// Setup(level), its resetAndShuffleWheel hook calls ResetAndShuffle(), and the
// controller listens to OnWordSelected and OnSelectedLettersUpdated.
//
// Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/TemplatePool.h"
#include "game/word/AlphabetScore.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{
class Random;
}

namespace lexiclaw
{

class GameController;
class LetterUI;
struct ActiveLevel;

/// Spot i of n: distance `radius` from the centre, in the direction of "up" turned
/// counter-clockwise by 360 * i / n degrees.
std::vector<engine::Vec2> RingPositions(int n, float radius);

/// The random placement of a shuffle: 10 * n swaps of two random spots (which may
/// coincide); then, if the first tile's spot is less than 1 unit from
/// `firstTileNow`, that spot is swapped with a random other one, so the first tile
/// always moves. n <= 1 returns the spots as they are.
std::vector<engine::Vec2> PickRandomPositions(std::vector<engine::Vec2> spots, engine::Vec2 firstTileNow,
                                              engine::Random& random);

/// The line drawn through the selected tiles: a polyline in the local units of the
/// element it sits on (origin at the element's centre), with round joints.
class UILineRenderer : public engine::ui::Graphic
{
  public:
    UILineRenderer() { raycastTarget = false; }

    std::vector<engine::Vec2> points;
    float width = 30.f;

    void DrawGraphic(engine::Renderer& renderer, const engine::Rect& worldRect, float alpha) override;
    bool HitTest(engine::Vec2, const engine::Rect&) const override { return false; }
};

/// What the rest of the match does around a received deal; each hook is optional.
struct WheelSetupHooks
{
    /// The received tiles, before the wheel is rebuilt (offline, the computer
    /// opponent prepares its words from them).
    std::function<void(const std::vector<AlphabetScore>&)> dealReceived;
    /// Clears the on-screen list of words used in the last deal.
    std::function<void()> clearUsedWords;
    /// Run 0.25 s after the tiles are built: powerups and troop groups move onto
    /// lanes that still exist.
    std::function<void()> moveOntoRemainingLanes;
    /// Recomputes the lanes where powerups may appear.
    std::function<void()> recomputePowerupLanes;
};

struct ScaleInfo
{
    int letterCount = 0;
    float letterScale = 1.f;
    float rectTransformSize = 0.f;
};

class LetterWheel : public engine::Component,
                    public engine::ui::IPointerDownHandler,
                    public engine::ui::IDragHandler,
                    public engine::ui::IPointerUpHandler
{
  public:
    enum class State
    {
        Idle = 0,
        Selecting = 1,
    };

    static constexpr const char* kPoolContainerName = "pool_container";
    static constexpr const char* kShuffleSound = "snd-tile-shuffle";
    static constexpr const char* kSelectSound = "letter-selected";
    /// Tiles end a deal's animation at this scale.
    static constexpr float kDealtTileScale = 0.5f;
    /// Line points sit this far above the tiles' centres.
    static constexpr float kLineRaise = 10.f;

    engine::Ref<UILineRenderer> uiLine;
    engine::ui::TemplatePool letterUIPool;
    /// How close the finger must come to a tile's centre to select it, wheel units.
    float selectThreshold = 100.f;
    bool lineFollowsFinger = true;
    engine::Color normalTextColor = engine::Color::Black();
    engine::Color selectedTextColor = engine::Color::White();
    /// A tile's letter colour, selected or not, in the look the player chose.
    engine::Color LetterColor(bool selected) const;
    /// Shown on selected tiles when the pack colour is plain white (no level), where
    /// a white letter on a white tint could not be read.
    engine::Color noPackSelectColor = engine::Color::FromHex("#F2762E");
    std::vector<ScaleInfo> scaleInfos;
    /// Tile backgrounds; each tile gets one at random.
    std::vector<std::string> tileSpriteBGs;

    std::vector<engine::Ref<LetterUI>> letterUIs;
    std::vector<engine::Ref<LetterUI>> selectedLetterUIs;
    State state = State::Idle;
    /// A position animation is running; drag input is ignored meanwhile.
    bool isAnimatingLetters = false;

    WheelSetupHooks setupHooks;

    /// (word, score, baseScore) when the finger lifts with tiles selected.
    engine::Event<const std::string&, int, int> OnWordSelected;
    /// (letters, score) after every change of the selection while dragging.
    engine::Event<const std::string&, int> OnSelectedLettersUpdated;

    /// Builds a wheel on `go` (a UI element): its disc, line and tile pool, with the
    /// scene values of the match screen. Calls Initialize().
    static LetterWheel* Create(engine::GameObject& go);

    /// Creates the pool (3 tiles in "pool_container") and the lists, and notes whether
    /// the wheel's canvas is seen through the camera. Safe to call again.
    void Initialize();
    /// Fills the match controller's wheel hooks and nothing else; the controller
    /// still subscribes to the two events itself.
    void ConnectTo(GameController& controller);

    /// Builds the tiles of the received deal, taken from GameController::GetLettersFromServer.
    void Setup(const std::shared_ptr<ActiveLevel>& level);
    /// Builds `tiles` in dealing order with the selection colour `packColor`.
    void Setup(const std::vector<AlphabetScore>& tiles, engine::Color packColor);

    void ResetAndShuffle() { ResetAndShuffleTiles(true); }
    void ResetAndShuffleTiles(bool animate);
    void Scramble(bool animate = true);
    void PullTiles(bool animate = true);
    /// The spots of a new random placement for the current tiles.
    std::vector<engine::Vec2> PickRandomPositionsForLetters();

    // Pointer input (canvas units, or through the camera on a camera canvas).
    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    /// The same three steps with points in the wheel's local units.
    void PointerDownAtLocal(engine::Vec2 local);
    void DragAtLocal(engine::Vec2 local);
    void PointerUp();
    /// A canvas point in the wheel's local units.
    engine::Vec2 CanvasToLocal(engine::Vec2 canvasPoint) const;
    /// A local point of the wheel in canvas units.
    engine::Vec2 LocalToCanvas(engine::Vec2 local) const;

    /// Raises a random tile's score by `score` for 20 s more.
    void AddBuff_TileScoreUp(int score);
    /// Freezes a random tile for 15 s more.
    void AddDeuff_FreezeTile();
    /// Rewrites every tile's shown score.
    void UpdateLetterScore();

    /// Base score plus ScoreUp minus ScoreDown.
    int GetTileScore(const LetterUI& tile) const;
    static bool IsFrozen(const LetterUI& tile);
    std::string GetSelectedWord() const;
    /// With `baseScore` false: the tiles' scores plus the all-tiles bonus when every
    /// tile of the deal is used; true: the alphabet scores, never a bonus.
    int GetSelectedWordScore(bool baseScore) const;
    bool IsSelected(const LetterUI& tile) const;

    /// The tile count of the deal the wheel shows.
    int totalNumTiles() const { return m_totalNumTiles; }
    /// The wheel's spin during a deal's animation, degrees counter-clockwise.
    float wheelRotation() const { return m_wheelRotation; }
    engine::Color packColor() const { return m_packColor; }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

  private:
    void ClearSelection();
    void AddSelected(LetterUI& tile);
    void RemoveLastSelected();
    void SelectionChanged();
    void RedrawLine(const engine::Vec2* finger);
    void PlaceAtOnce(const std::vector<engine::Vec2>& spots);
    void StopAnimations();
    void PlaySound(const char* cue, float pitch = 1.f);
    static engine::Routine ResetRoutine(LetterWheel* wheel, std::vector<engine::Vec2> spots);
    static engine::Routine MoveRoutine(LetterWheel* wheel, std::vector<engine::Vec2> spots);

    bool m_initialized = false;
    bool m_cameraCanvas = false;
    int m_totalNumTiles = 0;
    float m_wheelRotation = 0.f;
    engine::Color m_packColor = engine::Color::White();
    engine::RoutineId m_animation = 0;
    engine::Vec2 m_lastDragPoint{};
    bool m_hasDragPoint = false;
    std::string m_scratchWord;
};

} // namespace lexiclaw
