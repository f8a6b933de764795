#pragma once
// GameNetworkManager: the match-level exchange through the networking service -
// creating the two player objects, start and end of play, rematch and restart,
// leaving, surrender and disconnection, and the match-wide item effects. All its
// remote procedures travel on the manager object's scene view (id 1 on every
// device). The same code runs offline, where the service runs everything locally.
//
// Main thread only; the service delivers every event in the frame's network phase.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Singleton.h"
#include "engine/net/NetworkCallbacks.h"
#include "engine/net/Value.h"
#include "game/items/ItemNetwork.h"

#include <array>
#include <functional>
#include <string>

namespace engine::net
{
class Network;
class NetworkView;
} // namespace engine::net

namespace lexiclaw
{

class GameManager;
class PlayerData;

struct GameNetworkManagerComponents
{
    engine::Ref<engine::net::NetworkView> view;
    engine::Ref<GameManager> gameManager;
    bool bGameInProgress = false;
    std::array<engine::Ref<PlayerData>, 2> players;
    engine::Vec2 firstPlayerStartPosition{0.f, -700.f};
    engine::Vec2 secondPlayerStartPosition{0.f, 700.f};
};

class GameNetworkManager : public engine::Singleton<GameNetworkManager>,
                           public engine::net::NetworkCallbacks,
                           public ItemNetwork
{
  public:
    GameNetworkManagerComponents components;
    /// The other player said goodbye or left the room during this match scene.
    bool opponentLeft = false;
    /// An online match ended because the connection to the game server was lost
    /// (the server restarted, the network went): the menu says so once on arrival.
    static inline bool connectionLostNotice = false;
    /// Changes scene behind the page-turn (empty: a plain scene load).
    std::function<void(const std::string& scene)> transitionToScene;
    /// The opponent's wheel froze or thawed (the frozen-opponent marker).
    std::function<void(bool frozen)> opponentFrozenChanged;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void CreatePlayers();
    void FindPlayers();
    PlayerData* GetPlayer(int index);
    /// The room property, or null outside a room.
    engine::net::Value GetRoomProperties(const std::string& id) const;

    void TimerEnd_StartGame();
    /// The round ended with a score at scoreToWin: the master (offline: this client)
    /// states the result to both devices; the other device waits for it.
    void OnGame_Ended();
    /// The master's round clock ran out with `loser` behind: both devices end the round.
    void SendRoundTimeUp(int loser);
    /// The match being played, as both devices count it (PlayerNetwork::matchNumber).
    int MatchNumber() const;
    void OnGame_Started();
    void AgreeToRematch();
    void RestartGame();
    void Disconect();
    void ExitGame();
    void OnGame_Surrender();
    void ResetPlayersPositions();
    void HalfAllTroopsHealth();
    void HalfAllEnemyTroopsHealth(int playerID) override;
    void FreezeRandomEnemyTile(int playerID) override;
    void UnFreezeRandomEnemyTile(int playerID);
    void LogPlayerPlayedWord(int playerID, const std::string& word, int score, int baseScore);

    /// Sets bGameInProgress here and in the game controller.
    void SetGameInProgress(bool value);
    bool bGameInProgress() const { return components.bGameInProgress; }

    // Receivers.
    void RPC_StartGame();
    /// The master's result (`winner` 0 or 1) for match `matchNumber`; handled once.
    void RPC_Game_End(int winner, int matchNumber);
    /// The master's tally and houses for match `matchNumber`, sent just before its
    /// result; this device's summary takes them over (a bad one is ignored).
    void RPC_Game_Tally(int matchNumber, const engine::net::ValueArray& tally);
    void RPC_RoundTimeUp(int loser);
    void RPC_RestartMatch(int matchNumber);
    void RPC_Disconnect();
    void RPC_ResetPlayersPositions();
    void RPC_HalfAllTroopsHealth();
    void RPC_HalfAllEnemyTroopsHealth(int playerID);
    void RPC_FreezeRandomEnemyTile(int playerID);
    void RPC_UnFreezeRandomEnemyTile(int playerID);
    void RPC_LogPlayerPlayedWord(int ownerId, const std::string& word, int score, int baseScore);

    // Service events.
    void OnPlayerPropertiesChanged(const engine::net::PlayerInfo& player,
                                   const engine::net::Properties& changed) override;
    void OnPlayerLeftRoom(const engine::net::PlayerInfo& player) override;
    void OnDisconnected(engine::net::DisconnectCause cause) override;

    engine::net::Network* network() const;
    bool IsOffline() const;
    bool IsMaster() const;

  private:
    void Send(const char* rpc, engine::net::RpcTarget target, engine::net::ValueArray args = {});
    void ClearOwnRematch();
    void Transition(const std::string& scene);
    bool m_transitionRequested = false;
    bool m_gameEndHandled = false;
    engine::net::Network* m_registered = nullptr;
};

/// Registers the match's object templates (player objects, troop groups) with the
/// engine's prefabs, keeping any already registered.
void RegisterMatchPrefabs(engine::Engine& engine);

} // namespace lexiclaw
