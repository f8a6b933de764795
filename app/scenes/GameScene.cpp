// The match scene "GameScene2" in the window: the match flow (BuildMatchScene)
// dressed with the match screen (BuildMatchScreen).
// Loaded with no match prepared (`--scene GameScene2`), it starts an arcade match.
#include "app/AppScenes.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "game/battle/MatchKeys.h"
#include "game/match/MatchScene.h"
#include "game/match/PlayerNetwork.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/story/storycanvasui.h"

namespace
{

using namespace engine;
using namespace lexiclaw;

/// Starts an arcade match when the scene was loaded with none prepared.
class MatchBootstrap : public Component
{
  public:
    void Start() override
    {
        if (PlayerNetwork::Instance()) return;
        Engine* e = Engine::Current();
        if (!e) return;
        PrepareOfflineMatch(*e, OfflineMode::Arcade);
        // The offline room opens with the next network events; load after it has.
        Invoke([e] { e->scenes().LoadScene(lexiclaw::MatchKeys::GameScene); }, 0.1f);
    }
};

void Decorate(Scene& scene)
{
    BuildMatchScreen(scene);
    scene.CreateObject("MatchBootstrap")->AddComponent<MatchBootstrap>();
}

void BuildGameScene(Scene& scene)
{
    if (Engine* e = Engine::Current())
    {
        MatchLaunch& launch = MatchLaunch::Of(*e);
        launch.decorate = Decorate;
        // With the computer in the player's seat nobody reads the comic, so the
        // story level starts straight away.
        lexiclaw::story::UseStoryComics(launch, !launch.botOnHumanSeat);
    }
    BuildMatchScene(scene);
}

} // namespace

LEXICLAW_APP_SCENE("GameScene2", "the match: battlefield, letter wheel and the match screen", BuildGameScene);
