#pragma once
// PlayerNetwork: the persistent network component that carries the menu's choice of
// opponent (bPlayingAgainstBot, bPlayingMMBot) into the match scene and runs the
// load handshake that brings both devices into "GameScene2". Its remote procedures
// travel on its own scene view (id 2 on every device).
//
// Created in the menu scene, it survives scene loads; it is destroyed whenever a
// match is left, so a fresh one with all flags false serves the next match.
// Main thread only.
#include "engine/core/Singleton.h"
#include "engine/net/NetworkCallbacks.h"

#include <string>

namespace engine
{
class Scene;
namespace net
{
class Network;
class NetworkView;
} // namespace net
} // namespace engine

namespace lexiclaw
{

class PlayerNetwork : public engine::PersistentSingleton<PlayerNetwork>, public engine::net::NetworkCallbacks
{
  public:
    bool bPlayingAgainstBot = false;
    bool bPlayingMMBot = false;
    bool bPlayersAreLoaded = false;
    /// Which match of this room is being played: 0 for the first, one more with every
    /// restart. Both devices count the same restarts, so a restart or a result that
    /// names another match is a late copy and is dropped, however late it comes.
    int matchNumber = 0;

    /// Builds the component (and its view) on a new root object of the active scene.
    static PlayerNetwork* Create(engine::Scene& scene);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    bool IsMaster() const;
    void Set_NickName(const std::string& name);
    void ExecPlayerLoaded();
    void OnRestartMatch();
    void OnSceneLoaded(engine::Scene& scene);
    void MasterLoadedGame();
    void NonMasterLoadedGame();
    void CheckPlayerLoadProcess();
    void BeginPlayerLoadProcess();

    /// A new room: its first match is match 0.
    void OnJoinedRoom() override { matchNumber = 0; }
    void OnPlayerPropertiesChanged(const engine::net::PlayerInfo& player,
                                   const engine::net::Properties& changed) override;

    engine::net::NetworkView* view() const { return m_view; }

  protected:
    void AwakeSingleton() override;

  private:
    engine::net::Network* Net() const;
    void RegisterSceneLoaded();
    void UnregisterSceneLoaded();

    engine::net::NetworkView* m_view = nullptr;
    engine::net::Network* m_registered = nullptr;
    uint32_t m_sceneLoadedId = 0;
    bool m_sceneLoadedRegistered = false;
    bool m_beginLoadRan = false;
};

} // namespace lexiclaw
