#pragma once
// The level track display: badge, badge title, level title and a progress bar that
// animates from the shown progress to a new one, with a level-up effect when a
// level threshold is reached. Progress values are packed (level << 32) | points.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/profile/PlayerLevelProgression.h"

namespace lexiclaw
{

class ProgressionWidget : public engine::Component
{
  public:
    engine::Ref<engine::ui::Image> BadgeIcon;
    engine::Ref<engine::ui::Text> BadgeTitle;
    engine::Ref<engine::ui::Text> LevelTitle;
    engine::Ref<engine::ui::Image> ProgressBar;       ///< filled horizontally
    engine::Ref<engine::ui::Image> ProgressBarShadow; ///< behind the bar: where a rise is heading
    engine::Ref<engine::GameObject> levelupFX;
    float changeRate = 1.f; ///< points per second of the bar animation
    float fxLifeTime = 5.f; ///< seconds the level-up effect stays after the animation

    double currRunningPoints = 0;
    int changeDir = 1;
    QV::Progress currProg;        ///< shown now
    QV::Progress nextProg;        ///< target
    QV::Progress lastDisplayProg; ///< last fully shown

    /// The level table; the data manager's when the widget wakes. Tests may set it.
    QV::PlayerLevelProgression config;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    /// Badge, titles and both bars from `currProg`.
    void RefreshWidget();
    /// Shows `packed` at once, as the base of a later animation.
    void SetBaseProgress(int64_t packed);
    /// Animates to `packed` after `delayAnimTime` seconds (at once when hidden). The
    /// same target as the running one changes nothing.
    void AnimateProgress(int64_t packed, float delayAnimTime, bool startWithLastDisplay);
    bool isAnimating() const { return m_animation != 0; }

  private:
    engine::Routine BarAnimation(float delayAnimTime);
    void ShowRow(const QV::LevelProgressData& row);
    void SetFx(bool on);

    engine::RoutineId m_animation = 0;
    engine::RoutineId m_fxOff = 0;
};

} // namespace lexiclaw
