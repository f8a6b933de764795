#pragma once
// Every change between the menu and the match goes through the transitioner: a
// page turns over the screen, the new scene loads behind the loading overlay, and
// the page turns away once the scene is there. One for the whole run of the app;
// a later one (brought by a newly loaded scene) removes itself.
//
// Ready -> paging out -> loading -> (scene loaded) -> paging in -> Ready, then
// OnTransitionComplete. A scene request while a transition runs is dropped unless
// `waitUntilReady`, which starts it once the running one has finished.
#include "engine/core/Singleton.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

#include <string>

namespace lexiclaw
{

/// The page-turn animation: a paper page hinged at the screen's left edge. "OUT"
/// swings it over the screen, "IN" swings it away to the left, revealing what is
/// under it. Runs on real time, so it plays while the game is paused.
class PageTurnAnimator : public engine::Component
{
  public:
    enum class Pose
    {
        Away,     ///< not on screen
        Covering, ///< the whole screen
        TurningOver,
        TurningAway,
    };

    /// Seconds one turn takes.
    float clipLength = 0.7f;
    engine::Ref<engine::GameObject> page;      ///< the page, pivot at its left edge
    engine::Ref<engine::ui::Image> pageShade;  ///< darkens the page while it stands up
    engine::Ref<engine::ui::Image> curl;       ///< the lifted edge of the page
    engine::Ref<engine::ui::Image> castShadow; ///< the page's shadow on the screen beneath

    void Start() override;
    void Update() override;
    /// "OUT" or "IN"; other names are ignored, and so is "IN" while no page is up.
    void SetTrigger(const std::string& trigger);
    /// Shows the page at `fraction` (0..1) of a turn, e.g. for a still picture.
    void SetPose(Pose pose, float fraction);
    Pose pose() const { return m_pose; }
    float fraction() const { return m_t; }

  private:
    void Apply();
    Pose m_pose = Pose::Away;
    float m_t = 0.f;
};

class TransitionerPageTurn : public engine::Singleton<TransitionerPageTurn>
{
  public:
    static constexpr float MinimumTransitionTime = 0.1f;
    static constexpr float MaximumTransitionTime = 5.0f;

    enum class TransitionType
    {
        In,
        Out,
    };

    bool _automaticallyTransitionIn = true;
    bool dontDestroyOnLoad = true;
    float _transitionAnimationTime = 1.f;
    float _transitionTime = 1.f;
    engine::Event<> OnTransitionComplete;
    engine::Ref<PageTurnAnimator> animator;
    bool _canTransition = true;
    bool _transitionInTriggered = false;
    float transitionPercent = 0.f;
    /// The sound cue played at every page turn.
    std::string pageSound = "page-turn";

    /// The transitioner, found in the scene on first use; logs an error and gives
    /// null when there is none.
    static TransitionerPageTurn* Instance();

    /// Sets the transition time, kept within Minimum/MaximumTransitionTime.
    void SetTransitionTime(float seconds);

    void TransitionToScene(const std::string& sceneName, bool waitUntilReady);
    void TransitionToScene(int sceneNumber, bool waitUntilReady);
    void TransitionOutWithoutChangingScene();
    void TransitionInWithoutChangingScene();
    void FinishTransition() { _transitionInTriggered = true; }
    bool CanTransition() const { return _canTransition; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    bool isDuplicate() const { return m_duplicate; }

  private:
    engine::Routine Transition(TransitionType type);
    engine::Routine OutAndLoad(std::string sceneName, bool showOverlay);
    engine::Routine WaitThenOutAndLoad(std::string sceneName, bool showOverlay);
    engine::Routine PageIn();
    void OnSceneLoaded();
    void PlayPageSound();

    uint32_t m_sceneListener = 0;
    bool m_duplicate = false;
};

/// The game's page turn: seconds of turn and of settling after it, each way. With
/// the 0.15 s pause before a page turns in, leaving a match takes about 1.1 s of page.
inline constexpr float kGameTurnTime = 0.35f;
inline constexpr float kGameTurnSettle = 0.1f;

/// Builds the transitioner with its page (its own canvas over everything) in `scene`,
/// turning at the game's pace (kGameTurnTime, kGameTurnSettle).
TransitionerPageTurn* CreateTransitioner(engine::Scene& scene);

} // namespace lexiclaw
