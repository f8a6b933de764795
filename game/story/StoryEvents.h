#pragma once
// StoryEvents: the timed effects of one comic page (pictures that pop in, sounds,
// music, animations), started when the page is turned to, and the page's
// automatic turn.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <functional>
#include <string>
#include <vector>

namespace engine
{
class GameObject;
class Transform;
} // namespace engine

namespace lexiclaw::story
{

class TurnPage;

/// A little motion a page plays on one of its pictures when an event says so.
class StoryAnimation : public engine::Component
{
  public:
    enum class Kind
    {
        Pop,    ///< a bouncy punch of the scale
        Shake,  ///< a sideways shake
        Wiggle, ///< a rotation punch
    };
    Kind kind = Kind::Pop;
    int playCount = 0;

    void Play();
    static Kind ParseKind(const std::string& name);
};

struct StoryEvent
{
    /// Builds the object under the page (a template); empty for none.
    std::function<engine::GameObject*(engine::Transform& page)> storyEventObject;
    /// A sound cue played once.
    std::string storyEventSound;
    /// A sound cue started as looping music.
    std::string storyEventMusicId;
    engine::Ref<StoryAnimation> animation;
    /// Seconds after the page started.
    float executeTime = 0.f;
};

class StoryEvents : public engine::Component
{
  public:
    std::vector<StoryEvent> storyEvents;
    /// Hidden at creation and shown when the page starts.
    std::vector<engine::Ref<engine::GameObject>> activateOnStart;
    /// Seconds until the page turns itself; -1 never.
    float autoTurnPageTimer = -1.f;
    engine::Ref<TurnPage> thisPage;
    /// The comic's first page starts itself; later pages start when turned to.
    bool startOnStart = false;

    std::vector<StoryEvent> storyEventList;
    double executeStartTime = 0;
    bool isExecuting = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void StartStoryEvents();
};

} // namespace lexiclaw::story
