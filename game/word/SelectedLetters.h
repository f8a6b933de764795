#pragma once
// SelectedLetters: the panel above the wheel that shows the letters chosen so far
// and their score, shakes when a word is refused and swells and fades when a word
// is accepted. The match controller drives it.
//
// Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <string>

namespace engine
{
class GameObject;
class ParticleSystem;
namespace ui
{
class CanvasGroup;
class Image;
class Text;
} // namespace ui
} // namespace engine

namespace lexiclaw
{

class SelectedLetters : public engine::Component
{
  public:
    static constexpr float ShakeAmount = 10.f;
    static constexpr float ShakeAnimDuration = 0.05f;
    static constexpr float FadeAnimDuration = 0.25f;

    /// Faded through its CanvasGroup.
    engine::Ref<engine::GameObject> container;
    engine::Ref<engine::ui::Image> backgroundImage;
    engine::Ref<engine::ui::Text> selectedLettersText;
    engine::Ref<engine::ui::Text> selectedLettersScoreText;
    /// Optional burst played when a word is accepted.
    engine::Ref<engine::ParticleSystem> wordExplosion;

    /// Builds the panel's parts under `go` (a UI element).
    static SelectedLetters* Create(engine::GameObject& go);

    /// Shows `letters` and "+" score at once, stopping any running animation.
    /// `packColor` is accepted for the controller's call but not used.
    void SetSelectedLetters(const std::string& letters, engine::Color packColor, int score);
    /// How long a refused word stays on the panel, seconds, before it fades.
    static constexpr float WrongHoldDuration = 0.6f;
    /// A refused word: turns red and drops its score (so nothing reads as gained),
    /// shakes sideways (unless `shake` is false), holds, then fades out.
    void SetWrong(bool shake = true);
    /// Whether the panel shows a refused word (red) right now.
    bool showsRefused() const { return m_refused; }
    /// An accepted word: swells, then fades out while shrinking back. `animateTo`
    /// is accepted for the controller's call but not used.
    void SetExtraWord(engine::Vec2 animateTo = {});

    /// The container's current alpha (0 when it has no CanvasGroup).
    float alpha() const;

    void Start() override;

  private:
    engine::ui::CanvasGroup* Group() const;
    void StopAnimations();
    static engine::Routine WrongRoutine(SelectedLetters* self, bool shake);
    static engine::Routine ExtraWordRoutine(SelectedLetters* self);

    void SetRefusedLook(bool refused);

    engine::Vec2 m_restPosition{};
    bool m_restKnown = false;
    bool m_refused = false;
};

} // namespace lexiclaw
