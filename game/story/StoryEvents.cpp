/*
 * Runs the timed effects of a comic page. Starting a page copies its events into a working list
 * and notes the time; each frame Update then fires and removes the entries that have come due,
 * until the list is empty or the page's turn timer runs out. Sounds and music go through the story
 * hooks, and pictures move by a tween picked by the animation's kind.
 */
#include "game/story/StoryEvents.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"
#include "game/story/StoryHooks.h"
#include "game/story/TurnPage.h"

namespace lexiclaw::story
{

void StoryAnimation::Play()
{
    ++playCount;
    engine::GameObject* go = &gameObject();
    // A motion still running is killed and the rest pose restored first; a punch or shake cut off
    // halfway would otherwise leave the picture scaled or tilted.
    engine::Tweens::Kill(go);
    go->transform().SetLocalScale({1.f, 1.f});
    go->transform().SetLocalRotation(0.f);
    switch (kind)
    {
    case Kind::Pop:
        engine::Tweens::PunchScale(go, {0.25f, 0.25f}, 0.5f, 6);
        break;
    case Kind::Shake:
        engine::Tweens::ShakeRotation(go, 8.f, 0.6f, 12);
        break;
    case Kind::Wiggle:
        engine::Tweens::PunchRotation(go, 12.f, 0.7f, 8);
        break;
    }
}

StoryAnimation::Kind StoryAnimation::ParseKind(const std::string& name)
{
    // Matching is exact and lower-case; an unknown or empty name gives Pop.
    if (name == "shake") return Kind::Shake;
    if (name == "wiggle") return Kind::Wiggle;
    return Kind::Pop;
}

void StoryEvents::Awake()
{
    for (auto& obj : activateOnStart)
        if (obj) obj->SetActive(false);
}

void StoryEvents::Start()
{
    // Objects listed after creation are hidden here, before the page is drawn.
    if (!isExecuting)
        for (auto& obj : activateOnStart)
            if (obj) obj->SetActive(false);
    if (startOnStart && !isExecuting) StartStoryEvents();
}

void StoryEvents::StartStoryEvents()
{
    // Update erases from this copy, so storyEvents stays whole and a later start plays the page
    // from the beginning.
    storyEventList = storyEvents;
    executeStartTime = engine::Time::timeAsDouble();
    isExecuting = true;
    for (auto& obj : activateOnStart)
        if (obj) obj->SetActive(true);
}

void StoryEvents::Update()
{
    if (!isExecuting) return;
    const double now = engine::Time::timeAsDouble();
    // With a turn timer the page keeps executing even when its list is empty. Started at 100 with
    // a timer of 8, it turns on the first frame at or after 108, and events still waiting then are
    // not fired.
    if (autoTurnPageTimer > 0.f && thisPage)
    {
        if (now >= executeStartTime + autoTurnPageTimer)
        {
            isExecuting = false;
            thisPage->TurnToPage();
            return;
        }
    }
    else if (storyEventList.empty())
    {
        isExecuting = false;
        return;
    }

    const StoryHooks& h = Hooks();
    // Walking backwards means that erasing entry i does not shift the ones still to be visited.
    // Events due in the same frame therefore fire last-listed first.
    for (int i = int(storyEventList.size()) - 1; i >= 0; --i)
    {
        // Copied out: the event leaves the list before its effects run.
        StoryEvent ev = storyEventList[size_t(i)];
        if (now < executeStartTime + ev.executeTime) continue;
        storyEventList.erase(storyEventList.begin() + i);
        if (ev.storyEventObject)
            if (engine::GameObject* made = ev.storyEventObject(transform())) made->SetActive(true);
        if (!ev.storyEventSound.empty() && h.playSound) h.playSound(ev.storyEventSound, 1.f, 1.f);
        if (!ev.storyEventMusicId.empty() && h.playMusic) h.playMusic(ev.storyEventMusicId);
        if (StoryAnimation* anim = ev.animation.Get())
        {
            anim->SetEnabled(true);
            anim->Play();
        }
    }
}

} // namespace lexiclaw::story
