#pragma once
// MainMenuNetwork: the menu's side of the networking service before a match. It
// connects, searches the "mmlobby" lobby for a room of similar rating (widening
// the window on each try), makes a rating-tagged room when none is found, falls
// back to a match against the computer when the search window (30.25 s) runs
// out, hosts and joins friend rooms by four-letter code, and moves the master
// into the match scene once the room is full. It also starts the offline
// ("local") rooms of story, arcade and the fallback.
//
// When no relay is reachable (no back end to connect to), a matchmaking search
// still ends in the fallback after its window, and a friend flow goes back to
// its screen. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/net/NetworkCallbacks.h"
#include "engine/net/Protocol.h"

#include <string>

namespace engine::net
{
class Network;
}

namespace lexiclaw
{

class MainMenuManager;

class MainMenuNetwork : public engine::Component, public engine::net::NetworkCallbacks
{
  public:
    static constexpr const char* ELO_PROP_KEY = "C0";
    static constexpr const char* kLobbyName = "mmlobby";
    /// Stored preference naming the relay server (host:port), a setting.
    static constexpr const char* kRelayAddressPref = "RelayAddress";
    static constexpr const char* kDefaultRelayAddress = "127.0.0.1:5055";
    /// The multiplayer level of the online and fallback rooms.
    static constexpr const char* kMultiplayerLevelFallback = "levels/multiplayer/mp_standard.json";

    struct Components
    {
        engine::Ref<MainMenuManager> menuManager;
    } components;

    bool mm_mode = false;
    int friend_host = 0;
    bool mm_searching = false;
    bool mm_mmBotMode = false;
    int mm_join_numtries = 0;
    float mmSearchTimeLimit = 30.f;
    engine::net::Lobby sqlLobby{kLobbyName, engine::net::LobbyType::SqlFiltered};

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void ConnectToNetwork();
    void DisconnectFromNetwork();
    void UserDisconnectFromNetwork();
    void BeginMMSearch();
    void BeginFriendMPMode();
    void JoinFriendMPMode();
    void JoinOrCreateMatchMakingRoom();
    void SearchForMMGame();
    void JoinToRoom(const std::string& roomName);
    void LeaveRoom();
    void StartGame(bool bOffline);
    bool IsFriendHost() const { return friend_host == 1; }
    bool IsMatchMakingMode() const { return mm_mode; }
    bool searchWindowRunning() const { return m_window != 0; }

    /// The filter of try `numTries` for rating `rating`: "C0 BETWEEN lo AND hi".
    static std::string FilterText(int rating, int numTries);
    /// The friend room's code: four letters "A".."Y".
    static std::string NewFriendCode();
    /// The name opponents see: the profile's, or for a player who never chose one a
    /// guest name kept in the prefs, so the top bar is never blank and the name stays
    /// the same from match to match.
    static std::string OnlineName();
    static constexpr const char* kGuestNamePref = "GuestName";

    // Room recipes (also used by the menu controller).
    engine::net::RoomOptions MatchmakingRoomOptions() const;
    engine::net::RoomOptions FriendRoomOptions() const;
    engine::net::Properties MultiplayerLevelProperties(bool matchmaking) const;
    /// The matchmaking fallback's "local" room: the friend-room keys, the
    /// placeholder deal and the computer's difficulty for the local rating.
    engine::net::Properties FallbackRoomProperties() const;

    // Service events.
    void OnConnectedAndReady() override;
    void OnDisconnected(engine::net::DisconnectCause cause) override;
    void OnJoinedLobby() override;
    void OnJoinRandomFailed(engine::net::ErrorCode code, const std::string& message) override;
    void OnCreateRoomFailed(engine::net::ErrorCode code, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const engine::net::PlayerInfo& player) override;
    void OnPlayerLeftRoom(const engine::net::PlayerInfo& player) override;
    void OnJoinRoomFailed(engine::net::ErrorCode code, const std::string& message) override;
    void OnNetworkError(engine::net::ErrorCode code, const std::string& message) override;

  private:
    engine::net::Network* Net() const;
    MainMenuManager* Menu() const;
    void StartSearchWindow();
    void StopSearchWindow();
    engine::Routine SearchWindow();
    void ConnectFailed();

    engine::net::Network* m_registered = nullptr;
    engine::RoutineId m_window = 0;
    // The relay refused this game's version: the update notice is shown, and the
    // disconnect that follows leads to no other message.
    bool m_versionRefused = false;
};

} // namespace lexiclaw
