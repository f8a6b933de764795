/*
 * Shows level progress and moves the bar from one value to another in a coroutine. currProg is
 * what is on screen, nextProg the target, and lastDisplayProg the last value shown in full, from
 * which a later animation can start again. AnimateProgress sets the target and starts
 * BarAnimation, which advances currProg frame by frame and makes all three equal at the end. While
 * the widget is hidden the value is applied directly.
 */
#include "game/profile/ProgressionWidget.h"

#include "engine/core/Time.h"
#include "game/profile/DataManager.h"

#include <algorithm>
#include <cmath>

namespace lexiclaw
{

void ProgressionWidget::Awake()
{
    // A table that was filled in beforehand is kept.
    if (config.config.empty())
        if (DataManager* data = DataManager::Instance()) config = data->ProgressionConfigData();
}

void ProgressionWidget::OnEnable()
{
    RefreshWidget();
}

void ProgressionWidget::OnDisable()
{
    // The running animation ends with the widget; next time it shows the target.
    m_animation = 0;
    m_fxOff = 0;
    // Jumps to the target so that the next OnEnable draws the final value, not a half-way one.
    currProg = nextProg;
    SetFx(false);
}

void ProgressionWidget::SetFx(bool on)
{
    if (engine::GameObject* fx = levelupFX.Get()) fx->SetActive(on);
}

void ProgressionWidget::ShowRow(const QV::LevelProgressData& row)
{
    if (engine::ui::Image* badge = BadgeIcon.Get()) badge->sprite = row.badgeImage;
    if (engine::ui::Text* t = BadgeTitle.Get()) t->SetText(row.badgeTitle);
    if (engine::ui::Text* t = LevelTitle.Get()) t->SetText(row.levelTitle);
}

void ProgressionWidget::RefreshWidget()
{
    // Without a level table there is no row to look up, so the display stays as it is.
    if (config.config.empty()) return;
    const int64_t packed = currProg.Packed();
    ShowRow(config.GetCurrentProgressFactor(packed));
    const float fill = config.GetPercentage(packed, currProg.points);
    if (engine::ui::Image* bar = ProgressBar.Get()) bar->SetFillAmount(fill);
    if (engine::ui::Image* shadow = ProgressBarShadow.Get()) shadow->SetFillAmount(fill);
}

void ProgressionWidget::SetBaseProgress(int64_t packed)
{
    currProg = lastDisplayProg = QV::Progress::Unpack(packed);
    RefreshWidget();
}

void ProgressionWidget::AnimateProgress(int64_t packed, float delayAnimTime, bool startWithLastDisplay)
{
    if (startWithLastDisplay) currProg = lastDisplayProg;
    const QV::Progress target = QV::Progress::Unpack(packed);
    // Only points are compared; a target that differs in level alone starts nothing.
    if (nextProg.points == target.points) return;
    if (m_animation != 0)
    {
        // The replaced animation leaves currProg where it got to, so the new one carries on from
        // there unless the last shown value was asked for.
        StopRoutine(m_animation);
        m_animation = 0;
    }
    else
        SetFx(false);
    nextProg = target;
    if (isActiveAndEnabled())
    {
        m_animation = StartRoutine(BarAnimation(delayAnimTime));
        return;
    }
    currProg = target;
    RefreshWidget();
    lastDisplayProg = currProg;
}

engine::Routine ProgressionWidget::BarAnimation(float delayAnimTime)
{
    if (config.config.empty())
    {
        m_animation = 0;
        co_return;
    }
    const bool rising = currProg.points < nextProg.points;
    changeDir = rising ? 1 : -1;
    // On a rise the shadow jumps to the goal before the delay and the bar then catches up; on a
    // fall it keeps its old fill until the final refresh.
    if (rising)
        if (engine::ui::Image* shadow = ProgressBarShadow.Get())
            shadow->SetFillAmount(config.GetPercentage(nextProg.Packed(), nextProg.points));
    co_await engine::Wait(delayAnimTime);

    currRunningPoints = currProg.points;
    QV::LevelProgressData row = config.GetCurrentProgressFactor(currProg.Packed());
    while (currProg.points != nextProg.points)
    {
        const double step = double(changeDir) * double(changeRate) * double(engine::Time::deltaTime());
        // Fractions add up here between frames: at 30 points per second and 60 frames, each step
        // is 0.5, so the whole number changes every second frame. A rate of zero or less covers
        // the full distance in one step.
        currRunningPoints += changeRate > 0 ? step : double(nextProg.points - currProg.points);
        // Rounds back towards the start, so a point counts only once it is fully passed.
        const double whole = rising ? std::floor(currRunningPoints) : std::ceil(currRunningPoints);
        currProg.points = int32_t(std::clamp(whole, double(INT32_MIN), double(INT32_MAX)));
        currProg.level = config.GetLevelFromPoints(currProg.points);
        if (rising && currProg.points >= row.nextPointThreshold) SetFx(true);
        // The row covers basePoint up to, but not including, nextPointThreshold; leaving it on
        // either side loads the row for the new points.
        if (currProg.points >= row.nextPointThreshold || currProg.points < row.basePoint)
        {
            // Crossing into another level: its badge and titles show from here on.
            row = config.GetCurrentProgressFactor(currProg.Packed());
            ShowRow(row);
        }
        if (engine::ui::Image* bar = ProgressBar.Get())
            bar->SetFillAmount(config.GetPercentage(currProg.Packed(), currRunningPoints));
        // Points decide: a target whose level disagrees with the table must still end.
        const bool reached = rising ? currProg.points >= nextProg.points : currProg.points <= nextProg.points;
        // Takes the exact target after an overshoot: going from 100 to 105 in steps of 2 gives
        // 102, 104, 106, and 106 is replaced by 105.
        if (reached) currProg = nextProg;
        if (currProg.points != nextProg.points) co_await engine::NextFrame();
    }
    currProg = lastDisplayProg = nextProg;
    RefreshWidget();
    m_animation = 0;
    // The effect outlasts the animation by fxLifeTime seconds; zero or less ends it at once.
    if (fxLifeTime <= 0)
        SetFx(false);
    else
        m_fxOff = Invoke([this] { SetFx(false); }, fxLifeTime);
}

void ProgressionWidget::Update()
{
    // A gentle pulse while the level-up effect shows.
    if (engine::GameObject* fx = levelupFX.Get(); fx && fx->activeSelf())
    {
        // The scale swings between 0.92 and 1.08.
        const float s = 1.f + 0.08f * std::sin(engine::Time::time() * 6.f);
        fx->transform().SetLocalScale({s, s});
        fx->transform().SetLocalRotation(engine::Time::time() * 20.f);
    }
}

} // namespace lexiclaw
