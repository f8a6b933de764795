#pragma once
// The smaller interactive comic pages: the path of choices, the mood picker, the
// trout slapping counter and the two-letter buttons.
#include "engine/core/Object.h"
#include "engine/core/Singleton.h"
#include "engine/ui/LayoutGroup.h"

#include <string>
#include <vector>

namespace engine::ui
{
class Button;
class Graphic;
class Image;
class Text;
} // namespace engine::ui

namespace lexiclaw::story
{

class TurnPage;
class StoryAnimation;

/// A grid of choice diamonds seen one at a time: each choice slides the grid to
/// the next cell and records the path ("1" right, "0" down).
class ChoiceDiamondManager : public engine::Singleton<ChoiceDiamondManager>
{
  public:
    int width = 0;
    int height = 0;
    engine::Ref<engine::ui::GridLayoutGroup> grid;
    std::string choices;

    void Start() override;
    void ButtonMoveRight();
    void ButtonMoveDown();
    void ResetPosition();
};

/// Picks the grumpy cat's mood: ticks the choice, says it, and turns the page.
class SipapisEmotionalState : public engine::Component
{
  public:
    static constexpr float kTurnDelay = 1.f;
    std::vector<engine::Ref<engine::ui::Button>> buttons;
    std::vector<engine::Ref<engine::GameObject>> checkMarks;
    std::vector<engine::Ref<engine::ui::Text>> buttonText;
    engine::Ref<engine::ui::Text> bubbleText;
    engine::Ref<TurnPage> turnPage;

    void PressButton(int index);
};

class FishSlappingLogic : public engine::Component
{
  public:
    enum class SlappingPhase
    {
        THATS_IT = 0,
        NICE = 1,
        KEEP_SLAPPING = 2,
        DOING_GREAT = 3,
        FEW_MORE_HOURS = 4,
        ONE_PERCENT_YES = 5,
        SLAP_THAT_TROUT = 6,
    };
    static constexpr int kWords = 7;
    static constexpr float kFade = 0.25f;

    SlappingPhase slappingPhase = SlappingPhase::THATS_IT;
    int numberOfSlaps = 0;
    engine::Ref<engine::GameObject> startText;
    /// One per phase.
    std::vector<engine::Ref<engine::ui::Graphic>> words;
    engine::Ref<StoryAnimation> fishSlapAnim;
    engine::Ref<engine::ui::Graphic> progressBar;
    engine::Ref<engine::ui::Text> progressBarText;
    engine::Ref<engine::GameObject> turnPageButton;
    /// Sound cues, one drawn at random per slap.
    std::vector<std::string> fishSlapSounds;

    void Start() override;
    void Update() override;
    void SlapTrout();

  private:
    void FadeOut(int word);
    void FadeIn(int word, float duration = kFade);
    engine::ui::Graphic* Word(int i) const;
};

class TwoLetterButtonScript : public engine::Component
{
  public:
    int numButtons = 11;
    int pressedButtons = 0;
    engine::Ref<engine::GameObject> goButton;
    /// Optional: shows the reader how far along they are ("3 / 11").
    engine::Ref<engine::ui::Text> progressText;

    void Start() override;
    void PressButton();

  private:
    void ShowProgress();
};

} // namespace lexiclaw::story
