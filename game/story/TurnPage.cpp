/*
 * Moves a comic from page to page and closes it at the end. A button with a next page puts that
 * page in its stack's first slot, folds the old one away and starts the new page's events; a
 * button without one records progress, saves and starts the match. A press and the page's own
 * timer both arrive at TurnToPage, where bSkippedAready lets just the first through.
 */
#include "game/story/TurnPage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/story/PageTurn.h"
#include "game/story/StoryEvents.h"
#include "game/story/StoryHooks.h"

namespace lexiclaw::story
{

using QV::Analytics::EVENT;

void TurnPage::Start()
{
    if (!nextPage && isSkipButton)
    {
        const StoryHooks& h = Hooks();
        // For level 5 the button is hidden while the last level read is 4 and shown once it is 5.
        // An absent hook counts as 0.
        const int lastRead = h.lastReadStoryLevelNumber ? h.lastReadStoryLevelNumber() : 0;
        const int level = h.currentPackLevelNumber ? h.currentPackLevelNumber() : 0;
        gameObject().SetActive(lastRead >= level);
    }
    bSkippedAready = false;
}

void TurnPage::TurnToPage()
{
    if (bSkippedAready) return;
    bSkippedAready = true;
    const StoryHooks& h = Hooks();
    if (engine::GameObject* page = nextPage.Get())
    {
        // The stack's first child is taken as the page on show, so it must be read before the next
        // page moves into that slot.
        engine::Transform* stack = page->transform().parent();
        engine::GameObject* shown =
            stack && stack->childCount() ? &stack->GetChild(0)->gameObject() : nullptr;
        page->transform().SetAsFirstSibling();
        // The page that was on show folds away over the next one.
        if (auto* turn = stack ? stack->gameObject().GetComponent<PageTurnAnimation>() : nullptr;
            turn && shown && shown != page)
            turn->Turn(*shown);
        if (h.playSound) h.playSound(kTurnCue, 1.f, engine::Random::Default().Range(0.98f, 1.02f));
        if (auto* events = page->GetComponent<StoryEvents>()) events->StartStoryEvents();
        return;
    }
    const int level = h.currentPackLevelNumber ? h.currentPackLevelNumber() : 0;
    if (isSkipButton && h.analytics) h.analytics(EVENT::SKIP_STORY, std::to_string(level));
    if (h.currentLevelId && h.currentLevelId() == kFinalLevelId && h.stopMusic) h.stopMusic(kEndBossMusic);
    // Order matters: the progress is set before the save so that it is included, and the match
    // starts last because its default hook removes the comic.
    if (h.setLastReadStoryLevelNumber) h.setLastReadStoryLevelNumber(level);
    if (h.saveAllWithCloud) h.saveAllWithCloud();
    if (h.startSinglePlayerMatch) h.startSinglePlayerMatch();
}

void TurnPage::ReturnToMain()
{
    if (Hooks().returnToMain) Hooks().returnToMain();
}

void TurnPage::TutorialStep(int phase)
{
    const StoryHooks& h = Hooks();
    if (!h.analytics) return;
    if (phase == 0)
        h.analytics(EVENT::TUTORIAL_START, {});
    else if (phase >= 1000)
        h.analytics(EVENT::TUTORIAL_COMPLETE, {});
    else
        h.analytics(EVENT::TUTORIAL_STEP, "page_" + std::to_string(phase));
}

} // namespace lexiclaw::story
