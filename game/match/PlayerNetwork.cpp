/*
 * Brings the devices from scene load to match start. When the match scene loads, a master that is
 * offline or has no network starts the level at once; an online master marks itself Loaded and
 * asks the others by RPC to load the scene. When the master counts two Loaded players it sends
 * OnPlayersLoaded to all, and each device then waits for its managers and starts the match. The
 * scene-load handler removes itself after one match scene, so OnRestartMatch must add it again
 * before the next load.
 */
#include "game/match/PlayerNetwork.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/net/Network.h"
#include "engine/net/NetworkView.h"
#include "game/battle/MatchKeys.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/MatchScene.h"

namespace lexiclaw
{

using engine::net::Network;
using engine::net::RpcTarget;
using engine::net::Value;

PlayerNetwork* PlayerNetwork::Create(engine::Scene& scene)
{
    engine::GameObject* go = scene.CreateObject("PlayerNetwork");
    go->AddComponent<engine::net::NetworkView>();
    return go->AddComponent<PlayerNetwork>();
}

Network* PlayerNetwork::Net() const
{
    return Network::Current();
}

void PlayerNetwork::AwakeSingleton()
{
    m_view = gameObject().GetComponent<engine::net::NetworkView>();
    if (!m_view) m_view = gameObject().AddComponent<engine::net::NetworkView>();
    if (Network* net = Net())
    {
        net->SetSendRate(60);
        net->SetSerializationRate(30);
        net->AttachSceneView(*m_view, MatchKeys::PlayerNetworkViewId);
    }
    // The handlers capture a Ref instead of a bare pointer, so a call that arrives after this
    // component is gone finds it empty and does nothing.
    engine::Ref<PlayerNetwork> self(this);
    m_view->OnRpc(MatchKeys::RPC_LoadGameOthers,
                  [self]
                  {
                      if (!self) return;
                      engine::Engine* e = engine::Engine::Current();
                      // The scene's own transition comes first, then the launch hook, then a plain
                      // load. Only the last two need the engine, which is why its null test sits
                      // between them.
                      if (GameNetworkManager* nm = GameNetworkManager::Instance();
                          nm && nm->transitionToScene)
                          nm->transitionToScene(MatchKeys::GameScene);
                      else if (!e)
                          return;
                      else if (const MatchLaunch& launch = MatchLaunch::Of(*e); launch.enterScene)
                          launch.enterScene(MatchKeys::GameScene);
                      else
                          e->scenes().LoadScene(MatchKeys::GameScene);
                  });
    m_view->OnRpc(MatchKeys::OnPlayersLoaded,
                  [self]
                  {
                      if (self) self->CheckPlayerLoadProcess();
                  });
    RegisterSceneLoaded();
}

void PlayerNetwork::OnEnable()
{
    // A duplicate must not listen as well, or both copies would react to the same network event.
    if (isDuplicate()) return;
    if (Network* net = Net())
    {
        net->AddCallbackTarget(this);
        m_registered = net;
    }
}

void PlayerNetwork::OnDisable()
{
    // Uses the network remembered in OnEnable, since the current one may have changed or gone by
    // now.
    if (m_registered) m_registered->RemoveCallbackTarget(this);
    m_registered = nullptr;
}

void PlayerNetwork::OnDestroy()
{
    UnregisterSceneLoaded();
}

void PlayerNetwork::RegisterSceneLoaded()
{
    engine::Engine* e = engine::Engine::Current();
    // The flag keeps a second call from adding another handler, whose id would overwrite the first
    // and leave that one impossible to remove.
    if (!e || m_sceneLoadedRegistered) return;
    engine::Ref<PlayerNetwork> self(this);
    m_sceneLoadedId = e->scenes().sceneLoaded.Add(
        [self](engine::Scene& scene, engine::LoadSceneMode)
        {
            if (PlayerNetwork* pn = self.Get()) pn->OnSceneLoaded(scene);
        });
    m_sceneLoadedRegistered = true;
}

void PlayerNetwork::UnregisterSceneLoaded()
{
    engine::Engine* e = engine::Engine::Current();
    if (e && m_sceneLoadedRegistered) e->scenes().sceneLoaded.Remove(m_sceneLoadedId);
    m_sceneLoadedRegistered = false;
}

void PlayerNetwork::OnRestartMatch()
{
    // Removing before adding leaves one handler whether or not the last match scene already took
    // it away.
    UnregisterSceneLoaded();
    RegisterSceneLoaded();
}

bool PlayerNetwork::IsMaster() const
{
    // Without a network the device counts as master, so OnSceneLoaded takes the offline path in
    // MasterLoadedGame.
    const Network* net = Net();
    return !net || net->isMasterClient();
}

void PlayerNetwork::Set_NickName(const std::string& name)
{
    if (Network* net = Net(); net && net->IsConnected()) net->SetNickname(name);
}

void PlayerNetwork::OnSceneLoaded(engine::Scene& scene)
{
    if (scene.name() != MatchKeys::GameScene) return;
    UnregisterSceneLoaded();
    bPlayersAreLoaded = false;
    // If this stayed true from an earlier match, CheckPlayerLoadProcess would return without
    // starting the new one.
    m_beginLoadRan = false;
    if (IsMaster())
        MasterLoadedGame();
    else
        NonMasterLoadedGame();
}

void PlayerNetwork::MasterLoadedGame()
{
    Network* net = Net();
    GameManager* gm = GameManager::Instance();
    if (!net || net->offlineMode())
    {
        if (!gm)
        {
            engine::Log::Error("[PlayerNetwork.MasterLoadedGame] the match scene has no GameManager");
            return;
        }
        // bPlayingMMBot matters only together with bPlayingAgainstBot; set alone, it still ends in
        // the story branch.
        if (bPlayingAgainstBot && bPlayingMMBot)
            gm->LoadFakeMMBotGame();
        else if (bPlayingAgainstBot)
            gm->LoadOfflineBotGame();
        else
            gm->LoadSinglePlayerStory();
        gm->LoadCustomBoardImages();
        // The level has started: both players' names and looks show from the countdown on.
        gm->SetPlayerCustomizations();
        return;
    }
    net->SetPlayerProperties({{MatchKeys::Loaded, Value(true)}});
    if (m_view) m_view->Rpc(MatchKeys::RPC_LoadGameOthers, RpcTarget::Others);
}

void PlayerNetwork::NonMasterLoadedGame()
{
    if (Network* net = Net(); net && net->inRoom())
        net->SetPlayerProperties({{MatchKeys::Loaded, Value(true)}});
}

void PlayerNetwork::OnPlayerPropertiesChanged(const engine::net::PlayerInfo&,
                                              const engine::net::Properties& changed)
{
    if (!changed.count(MatchKeys::Loaded)) return;
    const Network* net = Net();
    if (!net || !net->inRoom() || !net->isMasterClient()) return;
    // Each player whose Loaded is true adds one: with one device ready the sum is 1 and nothing is
    // sent, with both it is 2 and the start goes out.
    int loaded = 0;
    for (const auto* p : net->players())
    {
        auto it = p->properties.find(MatchKeys::Loaded);
        if (it != p->properties.end()) loaded += it->second.AsBool() ? 1 : 0;
    }
    if (loaded == 2) ExecPlayerLoaded();
}

void PlayerNetwork::ExecPlayerLoaded()
{
    if (m_view) m_view->Rpc(MatchKeys::OnPlayersLoaded, RpcTarget::All);
}

void PlayerNetwork::CheckPlayerLoadProcess()
{
    if (GameManager::Instance() && GameNetworkManager::Instance())
    {
        // A repeated OnPlayersLoaded, or a retry still waiting, must not set up the match and its
        // timer twice.
        if (!m_beginLoadRan) BeginPlayerLoadProcess();
        return;
    }
    // The RPC can arrive before the match scene's managers exist, so this looks again every 0.1 s
    // until both are there.
    Invoke(
        [self = engine::Ref<PlayerNetwork>(this)]
        {
            if (self) self->CheckPlayerLoadProcess();
        },
        0.1f);
}

void PlayerNetwork::BeginPlayerLoadProcess()
{
    m_beginLoadRan = true;
    GameManager* gm = GameManager::Instance();
    if (gm)
    {
        gm->LoadCustomBoardImages();
        gm->SetPlayerCustomizations();
        gm->SetupMPGameAndStartTimer();
    }
    bPlayersAreLoaded = true;
    // Writing null clears the flag for the next load; a leftover true would let the master count
    // two before the other device has its scene.
    if (Network* net = Net(); net && net->inRoom()) net->SetPlayerProperties({{MatchKeys::Loaded, Value{}}});
}

} // namespace lexiclaw
