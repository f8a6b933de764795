/*
 * Takes the menu from connecting to the relay through matchmaking or a friend room to the match
 * scene, and tells the menu manager what came of it. The entry methods set mm_mode or friend_host
 * before connecting, because the network callbacks read these fields to choose the next step.
 * Matchmaking runs against a timed window; when that ends without an opponent, mm_mmBotMode is set
 * and the connection gives way to offline mode, where the manager makes a local game. Friend play
 * passes through the lobby to a room joined by its code. A connection lost midway ends like one
 * that never opened.
 */
#include "game/menu/MainMenuNetwork.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/net/Network.h"
#include "game/analytics/QVAnalytics.h"
#include "game/match/ItemsMatchSetup.h"
#include "game/match/MMRCalc.h"
#include "game/match/MatchScene.h"
#include "game/match/NetworkMatchRoom.h"
#include "game/match/PlayerNetwork.h"
#include "game/menu/MainMenuManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/word/LevelData.h"
#include "game/word/LevelDataController.h"
#include "game/word/MatchSettings.h"

namespace lexiclaw
{

using engine::net::Network;
using engine::net::Value;
using QV::Analytics::EVENT;

namespace
{

int LocalRating()
{
    const PlayerLocalData* p = PlayerLocalData::Instance();
    return p ? p->MMR() : PlayerLocalData::kDefaultMMR;
}

// Does nothing without a PlayerNetwork; in the friend flow OnJoinedLobby then fills in a nickname
// that is still empty.
void SetNicknameFromProfile(Network& net)
{
    if (PlayerNetwork::Instance()) net.SetNickname(MainMenuNetwork::OnlineName());
}

} // namespace

Network* MainMenuNetwork::Net() const
{
    return Network::Current();
}

MainMenuManager* MainMenuNetwork::Menu() const
{
    if (components.menuManager) return components.menuManager.Get();
    return MainMenuManager::Instance();
}

void MainMenuNetwork::Awake()
{
    // A manager on the same object replaces one assigned earlier; Menu() falls back to the
    // singleton when neither is there.
    if (auto* m = gameObject().GetComponent<MainMenuManager>()) components.menuManager = m;
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    Network* net = Net();
    if (!net) net = &Network::Install(*e);
    NetworkMatchRoom::Install(*e, *net);
    // A joiner loads the match when the master says so, so the scene must be known here too.
    RegisterMatchScene(*e);
}

void MainMenuNetwork::OnEnable()
{
    if (Network* net = Net())
    {
        net->AddCallbackTarget(this);
        // Remembered so that OnDisable unregisters from this same network, even if
        // Network::Current() has changed by then.
        m_registered = net;
    }
}

void MainMenuNetwork::OnDisable()
{
    if (m_registered) m_registered->RemoveCallbackTarget(this);
    m_registered = nullptr;
    m_window = 0; // routines end with the component
}

void MainMenuNetwork::OnDestroy()
{
    OnDisable();
}

// ---- connecting ------------------------------------------------------------------

void MainMenuNetwork::ConnectToNetwork()
{
    // Offline mode and any old connection are ended first, so Connect starts from a clean state. A
    // refusal of the protocol version counts for one attempt only, hence the reset.
    Network* net = Net();
    if (!net) return;
    if (net->offlineMode()) net->SetOfflineMode(false);
    if (net->IsConnected()) DisconnectFromNetwork();
    m_versionRefused = false;
    SetNicknameFromProfile(*net);
    if (!net->Connect()) ConnectFailed();
}

// Shared way out for a connection that could not start and, through OnDisconnected, for one that
// broke later. The relay address is read only for the log line.
void MainMenuNetwork::ConnectFailed()
{
    std::string relay = kDefaultRelayAddress;
    if (engine::Engine* e = engine::Engine::Current())
        relay = e->prefs().GetString(kRelayAddressPref, kDefaultRelayAddress);
    engine::Log::Warn("[MainMenuNetwork.ConnectToNetwork] no relay reachable at {}", relay);
    if (mm_mode)
    {
        // The search runs its window anyway, so the player still meets the
        // computer opponent after it instead of waiting forever.
        mm_mmBotMode = false;
        // Must be true before the window starts: SearchWindow gives up at its first tick when no
        // search is on.
        mm_searching = true;
        mm_join_numtries = 0;
        StartSearchWindow();
        return;
    }
    // Kept before friend_host is cleared, since it decides which screen a failed friend flow
    // returns to.
    const bool joining = friend_host == 2;
    friend_host = 0;
    if (MainMenuManager* m = Menu())
    {
        if (joining)
            m->OnFriendRoomJoinFailure();
        else
            m->ReturnToScreen("friendgame");
        m->ShowServerUnreachable();
    }
}

void MainMenuNetwork::DisconnectFromNetwork()
{
    StopSearchWindow();
    if (Network* net = Net(); net && net->IsConnected()) net->Disconnect();
}

void MainMenuNetwork::UserDisconnectFromNetwork()
{
    // Logged before disconnecting, because OnDisconnected clears mm_mode. Clearing mm_searching
    // also turns a pending retry from OnJoinRandomFailed into a no-op.
    if (mm_mode) QV::Analytics::AddEvent(EVENT::MATCHMAKING_CANCELLED, "mm_cancel");
    mm_searching = false;
    DisconnectFromNetwork();
}

void MainMenuNetwork::BeginMMSearch()
{
    // Set before ConnectToNetwork, which can fail at once and run ConnectFailed, where mm_mode
    // picks the way out.
    mm_mode = true;
    friend_host = 0;
    ConnectToNetwork();
}

void MainMenuNetwork::BeginFriendMPMode()
{
    mm_mode = false;
    // friend_host is 0 for no friend flow, 1 for hosting and 2 for joining by code.
    friend_host = 1;
    ConnectToNetwork();
}

void MainMenuNetwork::JoinFriendMPMode()
{
    mm_mode = false;
    friend_host = 2;
    ConnectToNetwork();
}

void MainMenuNetwork::OnConnectedAndReady()
{
    Network* net = Net();
    if (!net) return;
    // Offline mode arrives here too. There is no lobby or search then, so the manager makes the
    // local game straight away, against the computer when the search window ran out.
    if (net->offlineMode())
    {
        MainMenuManager* m = Menu();
        if (!m) return;
        if (mm_mmBotMode)
            m->CreateMMBotGame();
        else
            m->CreateSinglePlayerGame();
        return;
    }
    if (mm_mode)
        JoinOrCreateMatchMakingRoom();
    else
        net->JoinLobby();
}

// ---- matchmaking -----------------------------------------------------------------

std::string MainMenuNetwork::FilterText(int rating, int numTries)
{
    // Both ends belong to the range, as BETWEEN is inclusive in SQL: bounds of 900 and 1100 also
    // match a rating of exactly 900 or 1100.
    const auto [lo, hi] = MMRCalc{}.FindMatchingmakingRankRange(rating, numTries);
    return std::string(ELO_PROP_KEY) + " BETWEEN " + std::to_string(lo) + " AND " + std::to_string(hi);
}

void MainMenuNetwork::JoinOrCreateMatchMakingRoom()
{
    // Cleared so that a later disconnect does not switch this new search to offline mode.
    mm_mmBotMode = false;
    mm_searching = true;
    mm_mode = true;
    mm_join_numtries = 0;
    SearchForMMGame();
    // A window already running (started while the connection was on its way)
    // keeps its count, so the whole wait stays one window long.
    if (!m_window) StartSearchWindow();
    QV::Analytics::AddEvent(EVENT::MATCHMAKING_JOIN, "");
}

void MainMenuNetwork::SearchForMMGame()
{
    Network* net = Net();
    const std::string filter = FilterText(LocalRating(), mm_join_numtries);
    if (net && net->IsConnectedAndReady())
    {
        engine::net::JoinRandomOptions options;
        options.lobby = sqlLobby;
        options.sqlFilter = filter;
        options.mode = engine::net::MatchmakingMode::FillRoom;
        net->JoinRandomRoom(options);
    }
    // Counted even when no request went out. The filter above uses the count before this step, so
    // the first search runs with 0.
    ++mm_join_numtries;
}

// Retries with the next rating range, then opens a room of its own. The count is 1 after the first
// search, so failures at 1, 2 and 3 each lead to another search half a second later, and the
// fourth failure, at 4, creates the room. The search window keeps running meanwhile.
void MainMenuNetwork::OnJoinRandomFailed(engine::net::ErrorCode, const std::string&)
{
    if (!mm_mode || !mm_searching) return;
    if (mm_join_numtries < 4)
    {
        engine::Ref<MainMenuNetwork> self(this);
        Invoke(
            [self]
            {
                // The search may have been cancelled, or the component may be gone, by the time
                // the delay is over.
                if (self && self->mm_searching) self->SearchForMMGame();
            },
            0.5f);
        return;
    }
    if (Network* net = Net()) net->CreateRoom("", MatchmakingRoomOptions(), sqlLobby);
}

// Takes the first level of the first multiplayer category, or the fallback resource when there is
// none. With neither, the result is empty and an error is logged.
engine::net::Properties MainMenuNetwork::MultiplayerLevelProperties(bool matchmaking) const
{
    std::shared_ptr<LevelData> level;
    if (LevelDataController* c = LevelDataController::Instance())
        if (c->multiplayerPackInfo && !c->multiplayerPackInfo->categoryInfos.empty() &&
            !c->multiplayerPackInfo->categoryInfos.front()->LevelDatas.empty())
            level = c->multiplayerPackInfo->categoryInfos.front()->LevelDatas.front();
    if (!level)
        if (engine::Engine* e = engine::Engine::Current())
            if (auto text = e->resources().LoadText(kMultiplayerLevelFallback))
            {
                level = std::make_shared<LevelData>(*text, kMultiplayerLevelFallback);
                level->Load();
            }
    engine::net::Properties props;
    if (!level)
    {
        engine::Log::Error("[MainMenuNetwork.MultiplayerLevelProperties] no multiplayer level");
        return props;
    }
    for (const auto& [k, v] : MatchSettings::OnlineRoomProperties(*level, ItemNamesForRoom(), matchmaking))
        props[k] = NetworkMatchRoom::ToValue(v);
    return props;
}

engine::net::Properties MainMenuNetwork::FallbackRoomProperties() const
{
    engine::net::Properties props = MultiplayerLevelProperties(false);
    // Written after the level's properties, so these two values replace any that the level
    // supplied under the same keys.
    props["Letters"] = Value(std::string("1,2,3,4,5,6,7,8,9"));
    props["AIDifficulty"] = Value(int32_t(MatchSettings::AIDifficultyForRating(LocalRating())));
    return props;
}

engine::net::RoomOptions MainMenuNetwork::MatchmakingRoomOptions() const
{
    engine::net::RoomOptions o;
    o.maxPlayers = 2;
    o.isVisible = true;
    o.customProperties = MultiplayerLevelProperties(true);
    o.customProperties[ELO_PROP_KEY] = Value(int32_t(LocalRating()));
    o.customProperties["mm_mode"] = Value(true);
    // Lists the rating for the lobby, because the filter built by FilterText names this key.
    o.lobbyProperties = {ELO_PROP_KEY};
    return o;
}

engine::net::RoomOptions MainMenuNetwork::FriendRoomOptions() const
{
    engine::net::RoomOptions o;
    o.maxPlayers = 2;
    // Kept out of the visible rooms, so a friend gets in by the code, through JoinToRoom.
    o.isVisible = false;
    o.customProperties = MultiplayerLevelProperties(false);
    return o;
}

void MainMenuNetwork::StartSearchWindow()
{
    StopSearchWindow();
    m_window = StartRoutine(SearchWindow());
}

void MainMenuNetwork::StopSearchWindow()
{
    if (m_window) StopRoutine(m_window);
    m_window = 0;
}

engine::Routine MainMenuNetwork::SearchWindow()
{
    // Counts down in quarter seconds and stops only once the value is below zero, so the wait is
    // slightly longer than the limit: a limit of 1 takes five ticks to reach -0.25 and ends on the
    // sixth, after 1.5 seconds.
    float c = mmSearchTimeLimit;
    while (true)
    {
        co_await engine::Wait(0.25f);
        if (!mm_searching)
        {
            m_window = 0;
            co_return;
        }
        if (c >= 0)
        {
            c -= 0.25f;
            continue;
        }
        break;
    }
    // Cleared before StartGame, so nothing that follows tries to stop the routine that is still
    // running.
    m_window = 0;
    engine::Log::Info("[MainMenuNetwork.SearchWindow] no opponent found; the computer steps in");
    mm_searching = false;
    mm_mode = false;
    // Set before StartGame, because OnDisconnected and OnConnectedAndReady read it to finish the
    // move to the computer opponent.
    mm_mmBotMode = true;
    StartGame(true);
}

// ---- friend rooms ----------------------------------------------------------------

std::string MainMenuNetwork::NewFriendCode()
{
    std::string code;
    engine::Random& r = engine::Random::Default();
    // 'Z' never occurs: the draw is 65 + 0..24.
    for (int i = 0; i < 4; ++i)
        code += char(65 + r.Range(0, 25));
    return code;
}

// Prefers the profile's name, then a guest name kept in the preferences, so a guest has the same
// name in later sessions. Without an engine nothing can be saved, and each call draws anew.
std::string MainMenuNetwork::OnlineName()
{
    if (const PlayerLocalData* p = PlayerLocalData::Instance(); p && !p->NickName().empty())
        return p->NickName();
    engine::Engine* e = engine::Engine::Current();
    if (!e) return "User" + std::to_string(engine::Random::Default().Range(100, 99999));
    std::string guest = e->prefs().GetString(kGuestNamePref);
    if (guest.empty())
    {
        guest = "User" + std::to_string(engine::Random::Default().Range(100, 99999));
        e->prefs().SetString(kGuestNamePref, guest);
        e->prefs().Save();
    }
    return guest;
}

void MainMenuNetwork::OnJoinedLobby()
{
    Network* net = Net();
    if (!net) return;
    if (net->nickname().empty()) net->SetNickname(OnlineName());
    MainMenuManager* m = Menu();
    if (friend_host == 1)
    {
        if (m) m->CreatePrivateFriendRoom();
    }
    else if (friend_host == 2)
    {
        std::string code;
        if (m && m->components.friendroom_searchField) code = m->components.friendroom_searchField->text();
        // Shows the code as the room's ID before the join is answered.
        if (m && m->components.friendroom_currentID) m->components.friendroom_currentID->SetText(code);
        JoinToRoom(code);
    }
}

void MainMenuNetwork::OnCreateRoomFailed(engine::net::ErrorCode, const std::string& message)
{
    // Only hosting tries again here. When matchmaking fails to create its room, the running search
    // window still ends the search.
    if (friend_host != 1) return;
    engine::Log::Warn("[MainMenuNetwork.OnCreateRoomFailed] room failed to create {}", message);
    if (MainMenuManager* m = Menu()) m->CreatePrivateFriendRoom();
}

void MainMenuNetwork::JoinToRoom(const std::string& roomName)
{
    if (Network* net = Net())
        if (!net->JoinRoom(roomName))
            OnJoinRoomFailed(engine::net::ErrorCode::Ok, "could not ask to join " + roomName);
}

void MainMenuNetwork::LeaveRoom()
{
    if (Network* net = Net(); net && net->inRoom()) net->LeaveRoom(false);
}

void MainMenuNetwork::OnJoinRoomFailed(engine::net::ErrorCode, const std::string& message)
{
    engine::Log::Warn("[MainMenuNetwork.OnJoinRoomFailed] {}", message);
    // Both modes are copied first, since the disconnect below leads to OnDisconnected, which
    // clears them.
    const bool joiningFriend = friend_host == 2;
    const bool matchmaking = mm_mode;
    DisconnectFromNetwork();
    if (matchmaking) QV::Analytics::AddEvent(EVENT::MATCHMAKING_FAILURE, "");
    if (MainMenuManager* m = Menu()) m->ReturnToScreen(joiningFriend ? "friendgame_join" : "mpselect");
}

// ---- rooms -----------------------------------------------------------------------

void MainMenuNetwork::OnJoinedRoom()
{
    Network* net = Net();
    if (!net) return;
    MainMenuManager* m = Menu();
    // Checked first, as the local room of an offline game is reported through this same callback.
    if (net->offlineMode())
    {
        if (m) m->OnLocalRoomJoined();
        return;
    }
    if (mm_mode)
    {
        QV::Analytics::AddEvent(EVENT::MATCHMAKING_SUCCESS, "");
        if (m) m->OnJoinedToRoom(net->players());
        return;
    }
    if (friend_host != 0 && m)
    {
        m->OnConnectedToFriendLobby();
        m->OnJoinedToRoom(net->players());
        m->RoomMasterCheck();
    }
}

void MainMenuNetwork::OnPlayerEnteredRoom(const engine::net::PlayerInfo&)
{
    Network* net = Net();
    if (!net || net->offlineMode()) return;
    MainMenuManager* m = Menu();
    if (m) m->GetPlayerList(net->players());
    // A matchmaking room holds two, so the first player to enter completes it and the match can
    // start.
    if (mm_mode)
    {
        if (m)
            m->OnFoundMMGame();
        else
            StartGame(false);
        return;
    }
    if (m) m->RoomMasterCheck();
}

void MainMenuNetwork::OnPlayerLeftRoom(const engine::net::PlayerInfo&)
{
    Network* net = Net();
    if (!net || net->offlineMode() || mm_mode) return;
    if (MainMenuManager* m = Menu())
    {
        m->GetPlayerList(net->players());
        m->RoomMasterCheck();
    }
}

void MainMenuNetwork::OnLeftRoom()
{
    // Leaving a room also ends the connection; the next mode connects afresh.
    DisconnectFromNetwork();
}

void MainMenuNetwork::OnDisconnected(engine::net::DisconnectCause cause)
{
    // A goodbye arrives a frame after it was said. When a new connection (or offline
    // mode) has started since, it is the old connection's and must not reset the
    // mode chosen for the new one (a quick Leave, then Join).
    if (cause == engine::net::DisconnectCause::ByClient)
        if (Network* net = Net(); net && net->IsConnected()) return;
    const bool lost = cause != engine::net::DisconnectCause::ByClient;
    // A refused version has already been shown to the player, and a game against the computer no
    // longer needs the connection, so neither is treated as a loss.
    if (lost && !m_versionRefused && !mm_mmBotMode && (mm_mode || friend_host != 0))
    {
        // The connection failed or timed out after it was started: the same way out
        // as a relay that can't be reached at all (the search still ends with the
        // computer, a friend flow goes back to its screen with the message).
        engine::Log::Warn("[MainMenuNetwork.OnDisconnected] connection lost: {}",
                          engine::net::DisconnectCauseName(cause));
        if (mm_mode && m_window)
        {
            mm_searching = true; // the running window ends the search with the computer
            return;
        }
        ConnectFailed();
        return;
    }
    mm_mode = false;
    friend_host = 0;
    // Second half of StartGame(true): the online connection is now closed, so offline mode can
    // begin.
    if (mm_mmBotMode)
        if (Network* net = Net()) net->SetOfflineMode(true);
}

void MainMenuNetwork::OnNetworkError(engine::net::ErrorCode code, const std::string& message)
{
    if (code != engine::net::ErrorCode::VersionMismatch) return;
    // Set so that the disconnect following a refusal is not taken for a lost connection, which
    // would show a second message.
    m_versionRefused = true;
    StopSearchWindow();
    mm_searching = false;
    mm_mode = false;
    friend_host = 0;
    MainMenuManager* m = Menu();
    if (!m) return;
    m->ReturnToScreen("mpselect");
    m->ShowUpdateNotice(message);
}

// ---- starting --------------------------------------------------------------------

void MainMenuNetwork::StartGame(bool bOffline)
{
    Network* net = Net();
    if (!net) return;
    if (bOffline)
    {
        if (net->IsConnected() && !net->offlineMode())
        {
            net->Disconnect();
            return;
        }
        if (net->offlineMode())
        {
            // Already offline (a second start): the local room is made at once.
            if (MainMenuManager* m = Menu())
            {
                if (mm_mmBotMode)
                    m->CreateMMBotGame();
                else
                    m->CreateSinglePlayerGame();
            }
            return;
        }
        net->SetOfflineMode(true);
        return;
    }
    if (net->offlineMode()) net->SetOfflineMode(false);
    if (net->playerCount() < 2)
    {
        engine::Log::Info("[MainMenuNetwork.StartGame] Need 1 more player. You can't play alone :(");
        return;
    }
    // Stopped before the scene change, or the window could run out and bring in the computer
    // although an opponent was found.
    StopSearchWindow();
    mm_searching = false;
    // Closes the room to further players before the match loads.
    net->SetRoomOpen(false);
    if (MainMenuManager* m = Menu()) m->GoToMatchScene();
}

} // namespace lexiclaw
