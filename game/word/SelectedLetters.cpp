/*
 * Builds and animates the panel for the letters being chosen. SetSelectedLetters shows a word at
 * once, and SetWrong or SetExtraWord then plays the refusal or acceptance on whatever the panel
 * already shows. All three begin with StopAnimations, so a new state can cut into a running one
 * without two animations fighting over the same container. Timed sequences run as routines that
 * start tweens and wait for them, and both kinds have to be stopped.
 */
#include "game/word/SelectedLetters.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Tween.h"
#include "engine/gfx/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"
#include "game/ui/Accessibility.h"

#include <fmt/format.h>

namespace lexiclaw
{

namespace
{
const engine::Color kLettersInk = engine::Color::FromHex("#2B1B17");
const engine::Color kScoreGreen = engine::Color::FromHex("#2E9E5B");
const engine::Color kRefusedInk = engine::Color::FromHex("#FFFFFF");
const engine::Color kRefusedPanel = engine::Color::FromHex("#C8412F");
} // namespace

using engine::Color;
using engine::Vec2;
namespace ui = engine::ui;

SelectedLetters* SelectedLetters::Create(engine::GameObject& go)
{
    engine::Scene& scene = go.scene();
    engine::GameObject* box = scene.CreateObject("container", &go.transform());
    ui::RectOf(*box).Stretch();
    // One group on the container fades background and texts together; it also keeps the panel from
    // catching input meant for what lies under it.
    box->AddComponent<ui::CanvasGroup>()->blocksRaycasts = false;

    engine::GameObject* bg = scene.CreateObject("backgroundImage", &box->transform());
    ui::RectOf(*bg).Stretch();
    auto* bgImage = bg->AddComponent<ui::Image>();
    bgImage->sprite = "wheel/letters-panel";
    bgImage->raycastTarget = false;

    engine::GameObject* letters = scene.CreateObject("selectedLettersText", &box->transform());
    ui::RectOf(*letters).Stretch(40.f, 10.f, 150.f, 10.f);
    auto* lettersText = letters->AddComponent<ui::Text>();
    lettersText->SetFontSize(96.f);
    lettersText->SetBold(true);
    lettersText->SetAlign(engine::TextAlign::Center);
    lettersText->wrap = false;
    lettersText->color = kLettersInk;

    engine::GameObject* score = scene.CreateObject("selectedLettersScoreText", &box->transform());
    // Both anchors sit on the right edge, so the score column keeps its width of 150 while its
    // height follows the container.
    ui::RectOf(*score).anchorMin = {1.f, 0.f};
    ui::RectOf(*score).anchorMax = {1.f, 1.f};
    ui::RectOf(*score).sizeDelta = {150.f, 0.f};
    ui::RectOf(*score).anchoredPosition = {-85.f, 0.f};
    auto* scoreText = score->AddComponent<ui::Text>();
    scoreText->SetFontSize(72.f);
    scoreText->SetBold(true);
    scoreText->SetAlign(engine::TextAlign::Center);
    scoreText->wrap = false;
    scoreText->color = kScoreGreen;

    // Added once the parts exist, so its references can be filled right away. wordExplosion is not
    // set here and stays empty unless someone assigns it.
    auto* panel = go.AddComponent<SelectedLetters>();
    panel->container = engine::Ref<engine::GameObject>(box);
    panel->backgroundImage = bgImage;
    panel->selectedLettersText = lettersText;
    panel->selectedLettersScoreText = scoreText;
    return panel;
}

ui::CanvasGroup* SelectedLetters::Group() const
{
    engine::GameObject* box = container.Get();
    return box ? box->GetComponent<ui::CanvasGroup>() : nullptr;
}

float SelectedLetters::alpha() const
{
    const ui::CanvasGroup* g = Group();
    return g ? g->alpha : 0.f;
}

void SelectedLetters::Start()
{
    // Hidden until the first SetSelectedLetters raises the alpha.
    if (ui::CanvasGroup* g = Group()) g->alpha = 0.f;
}

void SelectedLetters::StopAnimations()
{
    // A routine left waiting would start its next tween after the ones below were killed.
    StopAllRoutines();
    if (engine::GameObject* box = container.Get())
    {
        ui::RectTransform& rect = ui::RectOf(*box);
        // Recorded once, on the first call, before this class has started any move. Read again
        // later, it could catch the panel in mid-shake and make that offset its new resting place.
        if (!m_restKnown)
        {
            m_restPosition = rect.anchoredPosition;
            m_restKnown = true;
        }
        // Tweens are killed by target: the rect for the shake, the object for the scale and the
        // group for the fade. They can outlive the routine that started them, so stopping routines
        // is not enough.
        engine::Tweens::Kill(&rect);
        engine::Tweens::Kill(box);
        if (ui::CanvasGroup* g = Group()) engine::Tweens::Kill(g);
        // Only the position is put back here. Alpha and scale stay where the killed tweens left
        // them, and SetSelectedLetters resets both.
        rect.anchoredPosition = m_restPosition;
    }
}

void SelectedLetters::SetSelectedLetters(const std::string& letters, Color, int score)
{
    StopAnimations();
    engine::GameObject* box = container.Get();
    if (!box) return;
    if (ui::CanvasGroup* g = Group()) g->alpha = 1.f;
    box->SetActive(true);
    box->transform().SetLocalScale({1.f, 1.f});
    if (ui::Text* t = selectedLettersText.Get())
    {
        t->SetText(letters);
        // Set before SetRefusedLook, which carries the text's current alpha over to the new
        // colour.
        t->color.a = 1.f;
    }
    if (ui::Text* t = selectedLettersScoreText.Get()) t->SetText(fmt::format("+{}", score));
    SetRefusedLook(false);
}

// Switches colours both ways, but the score only one way: refusing clears its text, and passing
// false does not bring it back. SetSelectedLetters therefore writes the score itself.
void SelectedLetters::SetRefusedLook(bool refused)
{
    m_refused = refused;
    if (ui::Image* bg = backgroundImage.Get()) bg->color = refused ? kRefusedPanel : Color::White();
    if (ui::Text* t = selectedLettersText.Get())
    {
        const float a = t->color.a;
        t->color = refused ? kRefusedInk : kLettersInk;
        t->color.a = a;
    }
    if (ui::Text* t = selectedLettersScoreText.Get())
    {
        t->color = kScoreGreen;
        // A refused word earns nothing; a green "+7" would read as accepted.
        if (refused) t->SetText("");
    }
}

void SelectedLetters::SetWrong(bool shake)
{
    StopAnimations();
    if (!container) return;
    // The panel may be partly faded from an earlier animation, and the refusal has to be visible.
    if (ui::CanvasGroup* g = Group()) g->alpha = 1.f;
    SetRefusedLook(true);
    StartRoutine(WrongRoutine(this, shake));
}

engine::Routine SelectedLetters::WrongRoutine(SelectedLetters* self, bool shake)
{
    ui::RectTransform* rect = &ui::RectOf(*self->container.Get());
    Vec2 rest = self->m_restPosition;
    // Offsets are measured from the rest position, not from the previous one: at rest x 100 the
    // panel goes to 90, 110, 90, 110 and back to 100. The closing 0 is what brings it home.
    const float offsets[] = {-ShakeAmount, ShakeAmount, -ShakeAmount, ShakeAmount, 0.f};
    // The refusal still shows in the word's look and its fade; reduced motion drops the shake.
    const bool still = Accessibility::Current().reducedMotion;
    for (float dx : offsets)
    {
        if (!shake || still) break;
        ui::UiTweens::MoveAnchored(rect, rest + Vec2{dx, 0.f}, ShakeAnimDuration);
        // Waits as long as the move lasts, so moves follow one another. Five of them take 0.25
        // seconds; with the 0.6 hold and the 0.25 fade a refusal lasts about 1.1 seconds, or 0.85
        // without the shake.
        co_await engine::Wait(ShakeAnimDuration);
    }
    co_await engine::Wait(WrongHoldDuration);
    if (ui::CanvasGroup* g = self->Group()) ui::UiTweens::Fade(g, 0.f, FadeAnimDuration);
}

void SelectedLetters::SetExtraWord(Vec2)
{
    StopAnimations();
    if (!container) return;
    if (engine::ParticleSystem* burst = wordExplosion.Get())
    {
        // Stopped first so that a second word accepted soon after restarts the burst from its
        // beginning.
        burst->Stop(true);
        burst->Play();
    }
    StartRoutine(ExtraWordRoutine(this));
}

engine::Routine SelectedLetters::ExtraWordRoutine(SelectedLetters* self)
{
    engine::GameObject* box = self->container.Get();
    engine::Tweens::Scale(box, {1.5f, 1.5f}, FadeAnimDuration).SetEase(engine::Ease::InQuad);
    co_await engine::Wait(FadeAnimDuration);
    // Fetched again because the container may have been destroyed during the wait.
    box = self->container.Get();
    if (!box) co_return;
    // The fade and the shrink to normal size run side by side, so the whole animation takes about
    // 0.5 seconds. The routine ends here while both tweens are still running.
    if (ui::CanvasGroup* g = self->Group()) ui::UiTweens::Fade(g, 0.f, FadeAnimDuration);
    engine::Tweens::Scale(box, {1.f, 1.f}, FadeAnimDuration).SetEase(engine::Ease::InQuad);
}

} // namespace lexiclaw
