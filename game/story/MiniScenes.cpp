/*
 * Runs four small interactive pages, each driven by button presses. The choice grid slides by one
 * cell and records the path, the mood picker shows the answer and turns the page after a delay,
 * and the two-letter page counts presses until its go button appears. The slapping page splits its
 * work: SlapTrout only counts and plays feedback, while Update compares the count with the current
 * phase's limit and swaps the words.
 */
#include "game/story/MiniScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"
#include "game/story/StoryEvents.h"
#include "game/story/StoryHooks.h"
#include "game/story/TurnPage.h"

#include <algorithm>

namespace lexiclaw::story
{

using engine::ui::RectOf;

using engine::ui::Graphic;

// ---------------------------------------------------------------- choice path

void ChoiceDiamondManager::Start()
{
    if (!grid) grid = gameObject().GetComponent<engine::ui::GridLayoutGroup>();
    if (grid)
    {
        // One step is a cell plus its gap, so a cell of 300 with spacing 20 moves the grid by 320.
        width = int(grid->cellSize.x + grid->spacing.x);
        height = int(grid->cellSize.y + grid->spacing.y);
    }
    ResetPosition();
}

void ChoiceDiamondManager::ButtonMoveRight()
{
    RectOf(gameObject()).anchoredPosition.x -= float(width);
    // The path grows in order of the presses: right, down, right gives "101".
    choices += '1';
}

void ChoiceDiamondManager::ButtonMoveDown()
{
    // Rows run downwards, so the next row comes into view when the grid moves up.
    RectOf(gameObject()).anchoredPosition.y += float(height);
    choices += '0';
}

// Moves the grid back to its first cell; the path recorded in choices stays as it is.
void ChoiceDiamondManager::ResetPosition()
{
    RectOf(gameObject()).anchoredPosition = {0, 0};
}

// ---------------------------------------------------------------- mood picker

void SipapisEmotionalState::PressButton(int index)
{
    if (index < 0) return;
    const size_t i = size_t(index);
    // Each list is checked on its own, so a missing check mark or text does not hold back the page
    // turn.
    if (i < checkMarks.size() && checkMarks[i]) checkMarks[i]->SetActive(true);
    if (i < buttonText.size() && buttonText[i] && bubbleText) bubbleText->SetText(buttonText[i]->text());
    // The delayed call keeps its own reference to the page and tests it again, since the page may
    // be gone when the delay ends.
    const engine::Ref<TurnPage> page = turnPage;
    Invoke(
        [page]
        {
            if (page) page->TurnToPage();
        },
        kTurnDelay);
}

// ---------------------------------------------------------------- trout slapping

Graphic* FishSlappingLogic::Word(int i) const
{
    // An index outside the list gives null, as an empty entry does, so a page set up with fewer
    // words still runs.
    return i >= 0 && size_t(i) < words.size() ? words[size_t(i)].Get() : nullptr;
}

void FishSlappingLogic::Start()
{
    if (progressBarText) progressBarText->SetText("0%");
    if (turnPageButton) turnPageButton->SetActive(false);
    for (int i = 0; i < kWords; ++i)
        if (Graphic* w = Word(i))
        {
            // Clear as well as inactive, so that FadeIn starts from nothing once it switches the
            // word on.
            w->color.a = 0.f;
            w->gameObject().SetActive(false);
        }
    if (progressBar) progressBar->color.a = 0.f;
}

void FishSlappingLogic::FadeIn(int word, float duration)
{
    if (Graphic* w = Word(word))
    {
        w->gameObject().SetActive(true);
        // A newer fade replaces one still running (the first word's slow fade-in).
        engine::Tweens::Kill(w);
        engine::ui::UiTweens::Fade(w, 1.f, duration).SetEase(engine::Ease::OutQuad);
    }
}

void FishSlappingLogic::FadeOut(int word)
{
    if (Graphic* w = Word(word))
    {
        // Without this, a fade-in still running would go on changing the same alpha against the
        // fade-out.
        engine::Tweens::Kill(w);
        engine::ui::UiTweens::Fade(w, 0.f, kFade).SetEase(engine::Ease::OutQuad);
    }
}

void FishSlappingLogic::SlapTrout()
{
    // Tested before the count goes up, so this branch belongs to the first slap alone.
    if (numberOfSlaps == 0)
    {
        FadeIn(0, 0.5f);
        if (startText) startText->SetActive(false);
    }
    ++numberOfSlaps;
    if (StoryAnimation* anim = fishSlapAnim.Get()) anim->Play();
    if (!fishSlapSounds.empty() && Hooks().playSound)
    {
        // The upper bound has to be exclusive here, as the result is used directly as an index.
        const int pick = engine::Random::Default().Range(0, int(fishSlapSounds.size()));
        Hooks().playSound(fishSlapSounds[size_t(pick)], 1.f, 1.f);
    }
}

void FishSlappingLogic::Update()
{
    using P = SlappingPhase;
    // Each call moves on by at most one phase, so no word is skipped. If the count were already 25
    // in the first phase, three calls would pass the limits 4, 11 and 21, and the fourth would
    // wait for 36.
    switch (slappingPhase)
    {
    case P::THATS_IT:
        if (numberOfSlaps < 4) return;
        FadeOut(0);
        FadeIn(1);
        // Word 5 becomes active here with its alpha still 0 from Start; its own fade-in comes at
        // 51 slaps.
        if (Graphic* w = Word(5)) w->gameObject().SetActive(true);
        if (progressBar)
            engine::ui::UiTweens::Fade(progressBar.Get(), 1.f, 5.f).SetEase(engine::Ease::OutQuad);
        slappingPhase = P::NICE;
        return;
    case P::NICE:
        if (numberOfSlaps < 11) return;
        FadeOut(1);
        FadeIn(2);
        slappingPhase = P::KEEP_SLAPPING;
        return;
    case P::KEEP_SLAPPING:
        if (numberOfSlaps < 21) return;
        FadeOut(2);
        FadeIn(3);
        slappingPhase = P::DOING_GREAT;
        return;
    case P::DOING_GREAT:
        if (numberOfSlaps < 36) return;
        FadeOut(3);
        FadeIn(4);
        slappingPhase = P::FEW_MORE_HOURS;
        return;
    case P::FEW_MORE_HOURS:
        if (numberOfSlaps < 51) return;
        FadeOut(4);
        FadeIn(5);
        if (progressBarText) progressBarText->SetText("1%");
        slappingPhase = P::ONE_PERCENT_YES;
        return;
    case P::ONE_PERCENT_YES:
        if (numberOfSlaps < 66) return;
        FadeOut(5);
        FadeIn(6);
        slappingPhase = P::SLAP_THAT_TROUT;
        return;
    case P::SLAP_THAT_TROUT:
        // The last phase has no successor: it is checked on every update, and the activeSelf test
        // keeps the button from being switched on repeatedly.
        if (numberOfSlaps >= 71 && turnPageButton && !turnPageButton->activeSelf())
            turnPageButton->SetActive(true);
        return;
    }
}

// ---------------------------------------------------------------- two-letter buttons

void TwoLetterButtonScript::Start()
{
    pressedButtons = 0;
    ShowProgress();
}

void TwoLetterButtonScript::PressButton()
{
    // Counts calls and not which button was pressed, so it is up to the caller to count a button
    // once.
    ++pressedButtons;
    ShowProgress();
    if (pressedButtons >= numButtons && goButton && !goButton->activeSelf()) goButton->SetActive(true);
}

void TwoLetterButtonScript::ShowProgress()
{
    // The shown count is capped: a twelfth press with 11 buttons still reads "11 / 11", while
    // pressedButtons goes on to 12.
    if (engine::ui::Text* t = progressText.Get())
        t->SetText(std::to_string(std::min(pressedButtons, numButtons)) + " / " + std::to_string(numButtons));
}

} // namespace lexiclaw::story
