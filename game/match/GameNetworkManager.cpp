/*
 * Carries one match between two devices: calls pack their arguments and send an RPC, and the RPC_
 * handlers bound in Awake do the work on each device that receives it, the sender included when
 * the target is All. The master alone states the result, first its tally and then the winner,
 * which RPC_Game_End hands to GameManager::EndGame. PlayerNetwork's match number marks results,
 * tallies and restarts, so a copy belonging to another match is dropped. Offline play uses the
 * same sends and so needs a room as well. Departures and lost connections take their own routes,
 * to an early result or back to the menu.
 */
#include "game/match/GameNetworkManager.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/net/Network.h"
#include "engine/net/NetworkView.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BattlePrefabs.h"
#include "game/battle/MatchKeys.h"
#include "game/battle/PlayerData.h"
#include "game/battle/TroopMaster.h"
#include "game/match/AIPlayer.h"
#include "game/match/ActionLogManager.h"
#include "game/match/GameManager.h"
#include "game/match/GameUIManagerBase.h"
#include "game/match/PlayerNetwork.h"
#include "game/match/UsedWordManager.h"
#include "game/word/GameController.h"
#include "game/word/LetterWheel.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/StringTools.h"

#include <cmath>

namespace lexiclaw
{

using engine::net::Network;
using engine::net::RpcTarget;
using engine::net::Value;
using engine::net::ValueArray;

namespace
{

// The master's stated tally on the wire: the counts per side and both houses, then
// each side's item names. A reader takes the first ten counts, so more may follow later.
ValueArray EncodeStatedTally(const TroopTally& t, const std::array<int, 2>& houses)
{
    std::vector<int32_t> counts;
    // The pairs are laid flat, side 0 before side 1, so killed for side 1 lands at index 3 and the
    // two houses at 8 and 9. DecodeStatedTally reads by these positions and lists the pairs in the
    // same order; change both together.
    for (const int* pair : {t.spawned, t.killed, t.reachedHouse, t.itemsUsed, houses.data()})
        counts.insert(counts.end(), {int32_t(pair[0]), int32_t(pair[1])});
    return ValueArray{Value(std::move(counts)), Value(t.itemNames[0]), Value(t.itemNames[1])};
}

// Checks everything before the first write, so on false `t` and `houses` are exactly as the caller
// passed them. A value of another type, fewer than ten counts or a negative count among the first
// ten refuses the whole tally.
bool DecodeStatedTally(const ValueArray& values, TroopTally& t, std::array<int, 2>& houses)
{
    if (values.size() < 3) return false;
    const auto* counts = values[0].get<std::vector<int32_t>>();
    const auto* names0 = values[1].get<std::vector<std::string>>();
    const auto* names1 = values[2].get<std::vector<std::string>>();
    if (!counts || !names0 || !names1 || counts->size() < 10) return false;
    for (size_t i = 0; i < 10; ++i)
        if ((*counts)[i] < 0) return false;
    int* pairs[] = {t.spawned, t.killed, t.reachedHouse, t.itemsUsed, houses.data()};
    // Pair p sits at 2p and 2p + 1: for p = 3, items used, side 0 is read from index 6 and side 1
    // from index 7.
    for (size_t p = 0; p < 5; ++p)
    {
        pairs[p][0] = (*counts)[2 * p];
        pairs[p][1] = (*counts)[2 * p + 1];
    }
    t.itemNames[0] = *names0;
    t.itemNames[1] = *names1;
    return true;
}

} // namespace

// A player prefab already registered under its key is kept, so a second call does not replace it.
// The number given to PlayerData is only the prefab's own: online both devices build their player
// from the P1 prefab, and the seat sent along with it decides the side.
void RegisterMatchPrefabs(engine::Engine& engine)
{
    engine::Prefabs& prefabs = engine.prefabs();
    RegisterBattlePrefabs(prefabs);
    if (!prefabs.Has(MatchKeys::PlayerP1Prefab))
        prefabs.Register(MatchKeys::PlayerP1Prefab,
                         [](engine::GameObject& go)
                         {
                             go.SetTag("Player");
                             go.SetName("ExpVocPlayerP1");
                             go.AddComponent<engine::net::NetworkView>();
                             go.AddComponent<PlayerData>(0);
                         });
    // Carries the AIPlayer, so it is the computer's side. CreatePlayers instantiates it in offline
    // mode only.
    if (!prefabs.Has(MatchKeys::PlayerP2Prefab))
        prefabs.Register(MatchKeys::PlayerP2Prefab,
                         [](engine::GameObject& go)
                         {
                             go.SetTag("Player");
                             go.SetName("ExpVocPlayerP2");
                             go.AddComponent<engine::net::NetworkView>();
                             go.AddComponent<PlayerData>(1);
                             go.AddComponent<AIPlayer>();
                         });
}

Network* GameNetworkManager::network() const
{
    return Network::Current();
}

// Having no network at all counts as offline, and IsMaster answers true then too, so code guarded
// by either still runs on a lone device. Send is stricter: it wants a network and a room.
bool GameNetworkManager::IsOffline() const
{
    const Network* net = network();
    return !net || net->offlineMode();
}

bool GameNetworkManager::IsMaster() const
{
    const Network* net = network();
    return !net || net->isMasterClient();
}

// Binds each RPC name to its handler. The template types must match, in order and type, the
// ValueArray built where that RPC is sent; a changed argument has to be changed at both ends.
void GameNetworkManager::Awake()
{
    if (!components.gameManager) components.gameManager = gameObject().GetComponent<GameManager>();
    auto* view = gameObject().GetComponent<engine::net::NetworkView>();
    if (!view) view = gameObject().AddComponent<engine::net::NetworkView>();
    components.view = view;
    if (Network* net = network()) net->AttachSceneView(*view, MatchKeys::GameNetworkManagerViewId);

    // The handlers hold this Ref instead of a bare `this` and test it before use, because the view
    // keeps them and a message can arrive once the manager is gone.
    engine::Ref<GameNetworkManager> self(this);
    view->OnRpc(MatchKeys::RPC_StartGame,
                [self]
                {
                    if (self) self->RPC_StartGame();
                });
    view->OnRpc<int32_t, int32_t>(MatchKeys::RPC_Game_End,
                                  [self](int32_t winner, int32_t match)
                                  {
                                      if (self) self->RPC_Game_End(winner, match);
                                  });
    view->OnRpc<int32_t, ValueArray>(MatchKeys::RPC_Game_Tally,
                                     [self](int32_t match, const ValueArray& tally)
                                     {
                                         if (self) self->RPC_Game_Tally(match, tally);
                                     });
    view->OnRpc<int32_t>(MatchKeys::RPC_RoundTimeUp,
                         [self](int32_t loser)
                         {
                             if (self) self->RPC_RoundTimeUp(loser);
                         });
    view->OnRpc<int32_t>(MatchKeys::RPC_RestartMatch,
                         [self](int32_t match)
                         {
                             if (self) self->RPC_RestartMatch(match);
                         });
    view->OnRpc(MatchKeys::RPC_Disconnect,
                [self]
                {
                    if (self) self->RPC_Disconnect();
                });
    view->OnRpc(MatchKeys::RPC_ResetPlayersPositions,
                [self]
                {
                    if (self) self->RPC_ResetPlayersPositions();
                });
    view->OnRpc(MatchKeys::RPC_HalfAllTroopsHealth,
                [self]
                {
                    if (self) self->RPC_HalfAllTroopsHealth();
                });
    view->OnRpc<int32_t>(MatchKeys::RPC_HalfAllEnemyTroopsHealth,
                         [self](int32_t id)
                         {
                             if (self) self->RPC_HalfAllEnemyTroopsHealth(id);
                         });
    view->OnRpc<int32_t>(MatchKeys::RPC_FreezeRandomEnemyTile,
                         [self](int32_t id)
                         {
                             if (self) self->RPC_FreezeRandomEnemyTile(id);
                         });
    view->OnRpc<int32_t>(MatchKeys::RPC_UnFreezeRandomEnemyTile,
                         [self](int32_t id)
                         {
                             if (self) self->RPC_UnFreezeRandomEnemyTile(id);
                         });
    // The four values are owner, word, score and base score, in the order LogPlayerPlayedWord
    // packs them. The two scores are both int32, so swapping them would still compile and bind.
    view->OnRpc<int32_t, std::string, int32_t, int32_t>(
        MatchKeys::RPC_LogPlayerPlayedWord,
        [self](int32_t owner, const std::string& word, int32_t score, int32_t base)
        {
            if (self) self->RPC_LogPlayerPlayedWord(owner, word, score, base);
        });
}

// Remembers which network it registered with, so OnDisable takes the callbacks off that same one
// even if Network::Current() has changed in between.
void GameNetworkManager::OnEnable()
{
    if (Network* net = network())
    {
        net->AddCallbackTarget(this);
        m_registered = net;
    }
}

void GameNetworkManager::OnDisable()
{
    if (m_registered) m_registered->RemoveCallbackTarget(this);
    m_registered = nullptr;
}

// Without a view, a network or a room the message is dropped with a warning and the caller is not
// told. Anything that has to reach the other device must therefore be sent before the room is
// left.
void GameNetworkManager::Send(const char* rpc, RpcTarget target, ValueArray args)
{
    engine::net::NetworkView* view = components.view.Get();
    Network* net = network();
    if (!view || !net || !net->inRoom())
    {
        engine::Log::Warn("[GameNetworkManager.Send] {} not sent: no room", rpc);
        return;
    }
    view->SendRpc(rpc, target, std::move(args));
}

// The flag exists twice, here and in GameController. Setting it through this method keeps the two
// equal; with no GameController only this copy changes.
void GameNetworkManager::SetGameInProgress(bool value)
{
    components.bGameInProgress = value;
    if (GameController* gc = GameController::Instance()) gc->bGameInProgress = value;
}

// ---------------------------------------------------------------- players

void GameNetworkManager::CreatePlayers()
{
    Network* net = network();
    if (!net || !net->inRoom())
    {
        engine::Log::Error("[GameNetworkManager.CreatePlayers] no room to create the players in");
        return;
    }
    // Offline this device owns both sides and creates both players. Online each device creates
    // only its own, and the other one arrives over the network.
    if (net->offlineMode())
    {
        net->Instantiate(MatchKeys::PlayerP1Prefab, components.firstPlayerStartPosition, 0.f);
        net->Instantiate(MatchKeys::PlayerP2Prefab, components.secondPlayerStartPosition, 0.f);
    }
    else
    {
        // The seat, not the master flag: the two differ once the master role moves.
        const int seat = net->localSeat() == 0 ? 0 : 1;
        if (GameController* gc = GameController::Instance()) gc->myPlayerNumber = seat;
        // The seat travels as the first instantiation value. FindPlayers needs it on both devices,
        // since the P1 prefab gives its PlayerData number 0 whichever side it plays.
        net->Instantiate(MatchKeys::PlayerP1Prefab,
                         seat == 0 ? components.firstPlayerStartPosition
                                   : components.secondPlayerStartPosition,
                         0.f, ValueArray{Value(int32_t(seat))});
        if (ActionLogManager* log = ActionLogManager::Instance())
            log->SendMessageToActionLog(seat == 0 ? "Player 1 created." : "Player 2 created.",
                                        ActionLogType::Default);
    }
    FindPlayers();
}

// Refills the two player slots from the scene. A slot whose player is not found keeps what it
// held, and a number other than 0 or 1 is ignored.
void GameNetworkManager::FindPlayers()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    for (PlayerData* p : e->scenes().FindObjectsOfType<PlayerData>())
    {
        // An object about to be destroyed is still found by the search; taking it would leave the
        // slot pointing at a player that is on its way out.
        if (!p->gameObject().CompareTag("Player") || p->isDestroyPending()) continue;
        // The network number is read on enable; an object built this frame may not have it yet.
        int id = p->playerID;
        // The sent seat overrides the component's number. Seat 1's player comes from the P1 prefab
        // with number 0, but its first value is 1, so it goes into slot 1.
        if (auto* v = p->gameObject().GetComponent<engine::net::NetworkView>();
            v && !v->instantiationData().empty())
            id = v->instantiationData()[0].AsInt(id);
        if (id == 0 || id == 1) components.players[size_t(id)] = p;
    }
}

// Looks the player up on first need and searches again on each call while the slot is empty, as
// the other player may arrive late. Returns null for an index outside 0 and 1 or a player not
// there yet, so callers have to test it.
PlayerData* GameNetworkManager::GetPlayer(int index)
{
    if (index < 0 || index > 1) return nullptr;
    if (!components.players[size_t(index)]) FindPlayers();
    return components.players[size_t(index)].Get();
}

Value GameNetworkManager::GetRoomProperties(const std::string& id) const
{
    const Network* net = network();
    return net ? net->GetRoomProperty(id) : Value{};
}

// ---------------------------------------------------------------- start and end

void GameNetworkManager::TimerEnd_StartGame()
{
    // Both devices run the countdown, but one start message is enough; it comes back to the master
    // too, so RPC_StartGame is where play begins on either side.
    if (IsMaster()) Send(MatchKeys::RPC_StartGame, RpcTarget::All);
}

void GameNetworkManager::RPC_StartGame()
{
    GameManager* gm = components.gameManager.Get();
    if (gm) gm->isGameActive = true;
    SetGameInProgress(true);
    if (GameController* gc = GameController::Instance()) gc->StartLevel();
    if (gm && gm->components.uIManager) gm->components.uIManager->ShowScreen("game");
    // A 1 left from the last rematch would still be counted in OnPlayerPropertiesChanged: at the
    // next end screen, the other player's agreement alone would make two and restart the match.
    ClearOwnRematch();
    if (engine::Engine* e = engine::Engine::Current())
        engine::SoundManager::Of(*e).PlayMusic(GameManager::kMusicCue);
}

void GameNetworkManager::ClearOwnRematch()
{
    Network* net = network();
    if (!net || !net->inRoom()) return;
    GameController* gc = GameController::Instance();
    const int me = (IsMaster() || IsOffline()) ? 0 : 1;
    // Until the player in this slot exists, tries again a second later. The retries end when the
    // room is gone, and without a GameController there is no wait at all.
    if (!GetPlayer(me) && gc)
    {
        Invoke(
            [self = engine::Ref<GameNetworkManager>(this)]
            {
                if (self) self->ClearOwnRematch();
            },
            1.f);
        return;
    }
    // An empty value takes back the 1 that AgreeToRematch wrote.
    net->SetPlayerProperties({{MatchKeys::Rematch, Value{}}});
}

// Goes out with results, tallies and restart requests. RPC_RestartMatch raises it on each device,
// so the two agree once both have handled the same restart. Without a PlayerNetwork it is 0.
int GameNetworkManager::MatchNumber() const
{
    const PlayerNetwork* pn = PlayerNetwork::Instance();
    return pn ? pn->matchNumber : 0;
}

void GameNetworkManager::OnGame_Ended()
{
    // Both devices see the house fall, but only one may state the result: two copies
    // of it ran the end sequence twice, and two different ones gave both players a loss.
    if (!IsMaster() && !IsOffline()) return;
    GameManager* gm = components.gameManager.Get();
    if (!gm) return;
    const auto& c = gm->components;
    // Stays -1 while neither side has enough round wins, and then nothing is sent. With scoreToWin
    // at 1, scores of 0 and 1 give SecondPlayer; if both sides had reached it, the first player
    // would win, being tested first.
    int winner = -1;
    if (c.firstPlayerScore >= c.scoreToWin)
        winner = int(Winner::FirstPlayer);
    else if (c.secondPlayerScore >= c.scoreToWin)
        winner = int(Winner::SecondPlayer);
    if (winner < 0) return;
    // The other device may have been cut off and played on alone meanwhile: what the
    // master saw is the match's one story, so it goes out with the result and stops
    // changing here. Sent first, so a device has it by the time the result ends its match.
    if (!IsOffline())
        if (BattleBoard* board = BattleBoard::Instance(); board && !board->tally.closed)
        {
            std::array<int, 2> houses{0, 0};
            // A house below zero goes out as 0. This is more than tidiness: DecodeStatedTally
            // refuses negative counts, so a house at -3 would cost the other device the whole
            // tally.
            for (int p = 0; p < 2; ++p)
                if (const PlayerData* house = board->GetPlayer(p))
                    houses[size_t(p)] = std::max(0, house->GetPlayerHealth());
            // Closed before it is encoded and sent. If this method runs again, the closed tally is
            // not sent a second time, and the repeated result is stopped by m_gameEndHandled.
            board->tally.closed = true;
            board->statedHouses = houses;
            Send(MatchKeys::RPC_Game_Tally, RpcTarget::Others,
                 ValueArray{Value(int32_t(MatchNumber())), Value(EncodeStatedTally(board->tally, houses))});
        }
    // The master is among the receivers and ends its own match in RPC_Game_End like the other
    // device, so the end sequence has a single way in.
    Send(MatchKeys::RPC_Game_End, RpcTarget::All,
         ValueArray{Value(int32_t(winner)), Value(int32_t(MatchNumber()))});
}

void GameNetworkManager::SendRoundTimeUp(int loser)
{
    // Reaches the sender too, so the master's own RoundTimeUp runs from the RPC just as the other
    // device's does.
    Send(MatchKeys::RPC_RoundTimeUp, RpcTarget::All, ValueArray{Value(int32_t(loser))});
}

void GameNetworkManager::RPC_RoundTimeUp(int loser)
{
    if (GameManager* gm = components.gameManager.Get()) gm->RoundTimeUp(loser);
}

void GameNetworkManager::OnGame_Started()
{
    SetGameInProgress(true);
    ClearOwnRematch();
}

// Accepts one result, for the match this device is in. After a restart has moved it from match 0
// to 1, a late result of match 0 is dropped here and cannot end the new match.
void GameNetworkManager::RPC_Game_End(int winner, int matchNumber)
{
    if (matchNumber != MatchNumber())
    {
        engine::Log::Info("[GameNetworkManager.RPC_Game_End] result of match {} ignored in match {}",
                          matchNumber, MatchNumber());
        return;
    }
    if (m_gameEndHandled) return;
    if (winner != int(Winner::FirstPlayer) && winner != int(Winner::SecondPlayer))
    {
        engine::Log::Warn("[GameNetworkManager.RPC_Game_End] unknown winner {}", winner);
        return;
    }
    // Set only once the winner has proved valid, so an unknown value does not use up the one
    // result. From here on, further results and late tallies are ignored.
    m_gameEndHandled = true;
    SetGameInProgress(false);
    GameManager* gm = components.gameManager.Get();
    if (!gm) return;
    // The other device's own round end may still be running; the master's result is the one.
    auto& c = gm->components;
    // Raises the winner's score to what a win needs and never lowers it: 0 becomes 1 where this
    // device had not counted the round yet, and 1 stays 1. The other side's score is left alone.
    if (winner == int(Winner::FirstPlayer))
        c.firstPlayerScore = std::max(c.firstPlayerScore, c.scoreToWin);
    else
        c.secondPlayerScore = std::max(c.secondPlayerScore, c.scoreToWin);
    gm->EndGame(Winner(winner));
}

// Replaces this device's own counts with the master's. It has to come before the result, since
// m_gameEndHandled shuts it out afterwards, and a tally already closed is not replaced, which also
// stops a second copy.
void GameNetworkManager::RPC_Game_Tally(int matchNumber, const ValueArray& values)
{
    if (matchNumber != MatchNumber() || m_gameEndHandled) return;
    BattleBoard* board = BattleBoard::Instance();
    if (!board || board->tally.closed) return;
    // Decoded into locals first, so a tally that does not read leaves the board as it was.
    TroopTally tally;
    std::array<int, 2> houses{};
    if (!DecodeStatedTally(values, tally, houses))
    {
        engine::Log::Warn(
            "[GameNetworkManager.RPC_Game_Tally] a tally that does not read; keeping this device's own");
        return;
    }
    // The flag is not part of the message, so it is set here, before the tally is put on the
    // board.
    tally.closed = true;
    board->tally = std::move(tally);
    board->statedHouses = houses;
}

// ---------------------------------------------------------------- rematch and restart

void GameNetworkManager::AgreeToRematch()
{
    // Only states this player's wish. The restart follows from OnPlayerPropertiesChanged, once
    // both wishes are visible.
    if (Network* net = network()) net->SetPlayerProperties({{MatchKeys::Rematch, Value(int32_t(1))}});
}

void GameNetworkManager::OnPlayerPropertiesChanged(const engine::net::PlayerInfo&,
                                                   const engine::net::Properties& changed)
{
    if (!changed.count(MatchKeys::Rematch)) return;
    const Network* net = network();
    if (!net || !net->inRoom()) return;
    int agreed = 0;
    // Counts afresh over everyone in the room instead of adding up changes, so a repeated notice
    // cannot count one player twice. Both devices can reach two and both then ask for the restart;
    // RPC_RestartMatch sorts out the pair.
    for (const auto* p : net->players())
    {
        auto it = p->properties.find(MatchKeys::Rematch);
        if (it != p->properties.end() && it->second.AsInt() == 1) ++agreed;
    }
    if (agreed == 2) RestartGame();
}

// A restart online needs somebody to play against: a player left alone in the room disconnects
// instead. Offline the player count is not asked.
void GameNetworkManager::RestartGame()
{
    const Network* net = network();
    if (IsOffline() || (net && net->inRoom() && net->playerCount() > 1))
        Send(MatchKeys::RPC_RestartMatch, RpcTarget::All, ValueArray{Value(int32_t(MatchNumber()))});
    else
        Disconect();
}

void GameNetworkManager::RPC_RestartMatch(int matchNumber)
{
    // Both clients send the restart of the match they agreed to replay. The first copy
    // moves both on to the next match; the second names the old one, however late it
    // comes, and is dropped.
    PlayerNetwork* pn = PlayerNetwork::Instance();
    if (pn && matchNumber != pn->matchNumber)
    {
        engine::Log::Info("[GameNetworkManager.RPC_RestartMatch] second restart request ignored");
        return;
    }
    // Raised before the rest, so the number already differs when the second request comes: both
    // name match 0, the first makes it 1, and the second no longer fits.
    if (pn) ++pn->matchNumber;
    engine::Log::Info("[GameNetworkManager.RPC_RestartMatch] Restart Game");
    SetGameInProgress(false);
    if (pn) pn->OnRestartMatch();
    Network* net = network();
    if (net && net->inRoom()) net->SetRoomOpen(false);
    if (IsMaster()) Transition(MatchKeys::GameScene);
}

void GameNetworkManager::Transition(const std::string& scene)
{
    // Both clients send the restart; the scene is loaded once.
    if (m_transitionRequested) return;
    // The first scene asked for wins. Any later request to this manager, even for another scene,
    // is ignored. The transitionToScene hook, when set, replaces the direct load.
    m_transitionRequested = true;
    if (transitionToScene)
        transitionToScene(scene);
    else if (engine::Engine* e = engine::Engine::Current())
        e->scenes().LoadScene(scene);
}

// ---------------------------------------------------------------- leaving

void GameNetworkManager::Disconect()
{
    SetGameInProgress(false);
    Network* net = network();
    if (net && net->inRoom() && !net->offlineMode()) Send(MatchKeys::RPC_Disconnect, RpcTarget::Others);
    if (net && net->inRoom()) net->LeaveRoom(true);
    if (net && net->IsConnected()) net->Disconnect();
    if (PlayerNetwork* pn = PlayerNetwork::Instance())
    {
        pn->bPlayersAreLoaded = false;
        engine::Destroy(&pn->gameObject());
    }
}

void GameNetworkManager::ExitGame()
{
    Disconect();
    Transition(MatchKeys::MenuScene);
}

// Gives the match up but stays in the room, so the result can still be shown. This device ends
// with SelfLeave, while the message makes the other one end with EnemyLeave.
void GameNetworkManager::OnGame_Surrender()
{
    Network* net = network();
    if (net && net->inRoom() && !net->offlineMode()) Send(MatchKeys::RPC_Disconnect, RpcTarget::Others);
    engine::Log::Info("[GameNetworkManager.OnGame_Surrender] Player quit game");
    SetGameInProgress(false);
    if (GameManager* gm = components.gameManager.Get())
    {
        gm->isGameActive = false;
        gm->EndGame(Winner::SelfLeave);
    }
}

// One departure can arrive twice, as the message and again through OnPlayerLeftRoom. The first
// ends the match; the second finds matchEnded set and only refreshes the end buttons.
void GameNetworkManager::RPC_Disconnect()
{
    engine::Log::Info("[GameNetworkManager.RPC_Disconnect] Opponent quit game");
    SetGameInProgress(false);
    opponentLeft = true;
    GameManager* gm = components.gameManager.Get();
    // Leaving from the end screen is how every match is left; it must not turn a
    // finished match into a second result (a win for whoever stays), but the rematch
    // button has nobody left to ask.
    if (gm && gm->matchEnded)
    {
        engine::Log::Info("[GameNetworkManager.RPC_Disconnect] the match had already ended");
        if (GameUIManagerBase* ui = gm->components.uIManager.Get()) ui->RefreshEndButtons();
        return;
    }
    if (gm)
    {
        gm->isGameActive = false;
        gm->EndGame(Winner::EnemyLeave);
    }
}

// Covers an opponent who drops out without having sent the message.
void GameNetworkManager::OnPlayerLeftRoom(const engine::net::PlayerInfo&)
{
    RPC_Disconnect();
}

void GameNetworkManager::OnDisconnected(engine::net::DisconnectCause cause)
{
    // Our own Disconect() already left the room and chose where to go.
    if (cause == engine::net::DisconnectCause::ByClient) return;
    // Without a word the player would find the menu with no idea where the match went.
    connectionLostNotice = true;
    SetGameInProgress(false);
    // The connection may be gone only in part, so room and link are each checked before they are
    // closed, the room first.
    Network* net = network();
    if (net && net->inRoom()) net->LeaveRoom(false);
    if (net && net->IsConnected()) net->Disconnect();
    if (PlayerNetwork* pn = PlayerNetwork::Instance()) engine::Destroy(&pn->gameObject());
    Transition(MatchKeys::MenuScene);
    if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).StopAll();
}

// ---------------------------------------------------------------- positions and item effects

void GameNetworkManager::ResetPlayersPositions()
{
    // Refreshes the sender's slots so that players created since the last search are moved too;
    // the receivers rely on GetPlayer, which searches only for an empty slot.
    FindPlayers();
    Send(MatchKeys::RPC_ResetPlayersPositions, RpcTarget::All);
}

void GameNetworkManager::RPC_ResetPlayersPositions()
{
    if (PlayerData* p = GetPlayer(0)) p->transform().SetPosition(components.firstPlayerStartPosition);
    if (PlayerData* p = GetPlayer(1)) p->transform().SetPosition(components.secondPlayerStartPosition);
}

void GameNetworkManager::HalfAllTroopsHealth()
{
    Send(MatchKeys::RPC_HalfAllTroopsHealth, RpcTarget::MasterClient);
}

// `playerID` is the player whose troops are spared, not the one who is hit. The freeze calls below
// use it the other way round, for the player affected.
void GameNetworkManager::HalfAllEnemyTroopsHealth(int playerID)
{
    Send(MatchKeys::RPC_HalfAllEnemyTroopsHealth, RpcTarget::All, ValueArray{Value(int32_t(playerID))});
}

void GameNetworkManager::FreezeRandomEnemyTile(int playerID)
{
    Send(MatchKeys::RPC_FreezeRandomEnemyTile, RpcTarget::All, ValueArray{Value(int32_t(playerID))});
}

void GameNetworkManager::UnFreezeRandomEnemyTile(int playerID)
{
    Send(MatchKeys::RPC_UnFreezeRandomEnemyTile, RpcTarget::All, ValueArray{Value(int32_t(playerID))});
}

namespace
{

// Damages each living troop by half its health, leaving out those of `sparedOwner`; with no owner
// given, both sides are hit.
void HalveTroops(const std::optional<int>& sparedOwner)
{
    for (TroopMaster* t : Board().AllTroops())
    {
        if (!t || (sparedOwner && t->ownerID == *sparedOwner)) continue;
        const int h = t->Health();
        // Rounds the damage up: a troop at 5 takes 3 and one at 1 takes 1, so the last point is
        // not spared. Troops at 0 or below are skipped.
        if (h > 0) t->Damage(int(std::ceil(h / 2.0)));
    }
}

} // namespace

void GameNetworkManager::RPC_HalfAllTroopsHealth()
{
    HalveTroops(std::nullopt);
}
void GameNetworkManager::RPC_HalfAllEnemyTroopsHealth(int playerID)
{
    HalveTroops(playerID);
}

// The same message means two things. On the device of player `playerID` it freezes a tile on the
// letter wheel; on the other it only reports, through opponentFrozenChanged, that the opponent is
// frozen.
void GameNetworkManager::RPC_FreezeRandomEnemyTile(int playerID)
{
    const int me = UsedWordManager::LocalPlayerNumber();
    if (playerID == me)
    {
        if (engine::Engine* e = engine::Engine::Current())
            if (LetterWheel* wheel = e->scenes().FindObjectOfType<LetterWheel>())
                wheel->AddDeuff_FreezeTile();
    }
    else if (opponentFrozenChanged)
        opponentFrozenChanged(true);
}

// Only the opponent's device has something to do here: it clears the notice. On the frozen
// player's own device this leaves the wheel alone.
void GameNetworkManager::RPC_UnFreezeRandomEnemyTile(int playerID)
{
    if (playerID != UsedWordManager::LocalPlayerNumber() && opponentFrozenChanged)
        opponentFrozenChanged(false);
}

// ---------------------------------------------------------------- words

void GameNetworkManager::LogPlayerPlayedWord(int playerID, const std::string& word, int score, int baseScore)
{
    Send(MatchKeys::RPC_LogPlayerPlayedWord, RpcTarget::All,
         ValueArray{Value(int32_t(playerID)), Value(word), Value(int32_t(score)), Value(int32_t(baseScore))});
}

// Runs on both devices, so each registers the words of both players. The second step is for the
// opponent's words only, and only when words must be unique; there the word is put in upper case
// first.
void GameNetworkManager::RPC_LogPlayerPlayedWord(int ownerId, const std::string& word, int score,
                                                 int baseScore)
{
    UsedWordManager* uwm = UsedWordManager::Instance();
    if (!uwm) return;
    uwm->RegisterUsedWord(ownerId, word, score, baseScore);
    GameController* gc = GameController::Instance();
    if (gc && gc->m_uniqueWordsOnly && ownerId != UsedWordManager::LocalPlayerNumber())
        uwm->LogUsedWord(StringTools::ToUpper(word), score, baseScore, ownerId, UsedWordType::Default);
}

} // namespace lexiclaw
