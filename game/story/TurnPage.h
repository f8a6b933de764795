#pragma once
// TurnPage: a comic page's turn button, or the comic's skip button. A press acts
// once: it shows the next page, or at the end of the comic records the read
// progress, saves and starts the level's match.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine
{
class GameObject;
}

namespace lexiclaw::story
{

class TurnPage : public engine::Component
{
  public:
    static constexpr const char* kTurnCue = "story_turn_page";
    static constexpr const char* kEndBossMusic = "endbossmusic";
    static constexpr const char* kFinalLevelId = "thefinalcountdowndananaaanah";

    /// The page shown next; empty on the last page's button and on the skip button.
    engine::Ref<engine::GameObject> nextPage;
    bool isSkipButton = false;
    /// This button has already acted.
    bool bSkippedAready = false;

    /// A skip button shows itself only when this comic was read before.
    void Start() override;
    void TurnToPage();
    void ReturnToMain();
    /// 0 starts the tutorial, 1000 and above completes it, others are steps.
    static void TutorialStep(int phase);
};

} // namespace lexiclaw::story
