/*
 * Runs the main menu: start-up checks, the screens behind its buttons, consent, the message of the
 * day, room screens and the start of a match. Start loads the profile before anything depends on
 * the player's name. Online and offline starts go through MainMenuNetwork; the offline room is
 * then created here, and its join leads to GoToMatchScene, the one place that loads the match.
 * Components and singletons are looked up at each use and may be absent, in which case a step is
 * mostly skipped or logged.
 */
#include "game/menu/MainMenuManager.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Utf8.h"
#include "engine/net/Network.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScreenManager.h"
#include "game/analytics/QVAnalyticsConsent.h"
#include "game/battle/MatchKeys.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/MatchScene.h"
#include "game/match/PlayerNetwork.h"
#include "game/menu/InputSanitizer.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/TransitionerPageTurn.h"
#include "game/menu/UIController.h"
#include "game/profile/AvatarButton.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLevelProgression.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/ProfileCustomizationTab.h"
#include "game/profile/ProgressionWidget.h"
#include "game/profile/SaveStore.h"
#include "game/ui/DialogPanel.h"
#include "game/word/LevelDataController.h"

namespace lexiclaw
{

using engine::net::Network;
using engine::net::Value;
using Category = PlayerStats::Category;

namespace
{

// The menu's objects are optional references; an empty one is passed over.
void SetShown(const engine::Ref<engine::GameObject>& go, bool on)
{
    if (go) go->SetActive(on);
}

// Goes from the avatar's name to its catalogue entry and from there to the first piece of art for
// the preview image. An empty result means that a step failed, and GetPlayerList then leaves the
// entry's picture alone.
std::string AvatarSprite(const std::string& name)
{
    const DataManager* data = DataManager::Instance();
    const auto* catalogue = data ? data->customizationDataManager() : nullptr;
    const AvatarData* entry = catalogue ? catalogue->GetAvatarData(name) : nullptr;
    if (!entry) return {};
    auto art = DataManager::CustomizationArt(entry->previewImage);
    return art.empty() ? std::string() : art.front();
}

int ProgressionLevel(const PlayerLocalData& p)
{
    return QV::Progress::Unpack(p.MMPlayerProgress()).level;
}

} // namespace

void MainMenuManager::Awake()
{
    // A MainMenuNetwork on the same object takes precedence; otherwise a reference set beforehand
    // is kept.
    if (auto* n = gameObject().GetComponent<MainMenuNetwork>()) mainMenuNetwork = n;
}

void MainMenuManager::Start()
{
    // 1. No message of the day before its rules say so.
    if (components.motdPanel) components.motdPanel->gameObject().SetActive(false);

    // 2. Consent, and what became of a "Delete My Data" before this start.
    SetShown(components.consentPanel, QV::QVAnalyticsConsent::RunStartCheck());
    // The notice is often empty, which ShowDeletionNotice takes as nothing to say.
    ShowDeletionNotice(QV::QVAnalyticsConsent::TakePendingNotice());
    if (GameNetworkManager::connectionLostNotice)
    {
        // The flag is static and outlives the menu, so it is cleared as soon as it is read;
        // otherwise the next menu would report the same loss again.
        GameNetworkManager::connectionLostNotice = false;
        // A frame later: until then the match scene's own dialog may still be the one found.
        Invoke(
            [self = engine::Ref<MainMenuManager>(this)]
            {
                if (self) self->ShowConnectionLost();
            },
            0.f);
    }
    // The callback is static and can outlive this menu. The reference turns it into a no-op once
    // the menu is gone, and the next menu's Start replaces it.
    QV::QVAnalyticsConsent::onNotice = [self = engine::Ref<MainMenuManager>(this)](const std::string& text)
    {
        if (self) self->ShowDeletionNotice(text);
    };

    // 3. The profile, and a name for a new player.
    if (!PlayerNetwork::Instance()) PlayerNetwork::Create(gameObject().scene());
    PlayerLocalData* profile = PlayerLocalData::Instance();
    if (profile)
    {
        // Has to come before the name test below: without the saved data a returning player would
        // look like a new one and get another name.
        profile->LoadSave();
        // Counted in characters, not bytes: a lone "é" takes two bytes in UTF-8 but still counts
        // as one, and is replaced like an empty name.
        if (engine::DecodeUtf8(profile->LocalName()).size() <= 1)
        {
            const std::string name = GenerateCatName();
            profile->SetLocalName(name);
            profile->SetNickName(name);
            if (components.nicknameField && components.nicknameField->inputField)
                components.nicknameField->inputField->SetText(name);
            // Kept from now on, or every launch would give the player another name.
            if (SaveStore* store = SaveStore::Instance()) store->SaveAll(false);
        }
    }

    // A save that could not be read was set aside; say so once, or the player would
    // only find a new name and lost progress.
    if (SaveStore* store = SaveStore::Instance(); store && store->TakeDiscardNotice())
        if (DialogPanel* dialog = DialogPanel::Instance())
            dialog->Show("Saved progress", kDamagedSaveText, DialogButton("OK", {}), std::nullopt);

    // 4. Customization lists.
    BuildCustomizationLists();
    // Runs after the profile was loaded and the lists were built, so the refresh works on both.
    UpdateAllCustomizationLists();

    // 5. The splash, once per run.
    DataManager* data = DataManager::Instance();
    // The flag lives in DataManager rather than in the menu, so coming back from a match does not
    // replay the splash. Without a DataManager the splash stays hidden.
    if (data && !data->showedSplashThisSession)
    {
        data->showedSplashThisSession = true;
        SetShown(components.splashScreenAnimator, true);
    }
    else
        SetShown(components.splashScreenAnimator, false);

    // 6. The two big buttons.
    engine::Ref<MainMenuManager> self(this);
    // The click handlers hold a reference, not a bare pointer, and do nothing if the menu is gone
    // when they run.
    if (components.singlePlayerBtn)
        components.singlePlayerBtn->onClick.Add(
            [self]
            {
                if (self) self->OnPlaySinglePlayerClicked();
            });
    if (components.multiplayerBtn)
        components.multiplayerBtn->onClick.Add(
            [self]
            {
                if (self) self->VerifyWantToPlayMultiplayer();
            });
}

void MainMenuManager::ShowScreen(const std::string& id)
{
    if (auto* sm = engine::ui::ScreenManager::Instance())
        sm->Show(id);
    else
        engine::Log::Warn("[MainMenuManager.ShowScreen] no screen manager for '{}'", id);
}

// Goes back through the history instead of adding to it. With home, "mpselect" and "searching"
// opened in turn, returning to "mpselect" takes one Back and stops there.
void MainMenuManager::ReturnToScreen(const std::string& id)
{
    auto* sm = engine::ui::ScreenManager::Instance();
    if (!sm)
    {
        engine::Log::Warn("[MainMenuManager.ReturnToScreen] no screen manager for '{}'", id);
        return;
    }
    // Showing it would push the waiting screen into the history, and Back from
    // here would open "Connecting" again instead of leading home.
    while (sm->current() != id && sm->Back())
    {
    }
    // The history ran out without meeting the screen, so it is opened the ordinary way.
    if (sm->current() != id) sm->Show(id);
}

void MainMenuManager::ShowDeletionNotice(const std::string& text)
{
    if (text.empty()) return;
    if (DialogPanel* dialog = DialogPanel::Instance())
        dialog->Show("Delete My Data", text, DialogButton("OK", {}), std::nullopt);
    else
        engine::Log::Warn("[MainMenuManager.ShowDeletionNotice] no dialog for: {}", text);
}

// Reached when the server gives no answer; like the notices around it, it falls back to a log line
// when the scene has no dialog.
void MainMenuManager::ShowServerUnreachable()
{
    if (DialogPanel* dialog = DialogPanel::Instance())
        dialog->Show("No connection", kServerUnreachableText, DialogButton("OK", {}), std::nullopt);
    else
        engine::Log::Warn("[MainMenuManager.ShowServerUnreachable] no dialog for the message");
}

void MainMenuManager::ShowConnectionLost()
{
    if (DialogPanel* dialog = DialogPanel::Instance())
        dialog->Show("Connection lost", kConnectionLostText, DialogButton("OK", {}), std::nullopt);
    else
        engine::Log::Warn("[MainMenuManager.ShowConnectionLost] no dialog for the message");
}

void MainMenuManager::ShowUpdateNotice(const std::string& text)
{
    if (DialogPanel* dialog = DialogPanel::Instance())
        dialog->Show("Update needed", text, DialogButton("OK", {}), std::nullopt);
    else
        engine::Log::Warn("[MainMenuManager.ShowUpdateNotice] no dialog for the message: {}", text);
}

void MainMenuManager::GoToMatchScene()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    // Done ahead of both ways of loading the scene by name further down.
    RegisterMatchScene(*e);
    // One start per menu: a second one (a double tap, a second mode button) would load
    // the match twice.
    if (m_goingToMatch)
    {
        engine::Log::Info("[MainMenuManager.GoToMatchScene] the match is already on its way");
        return;
    }
    // Set before the transition begins, so a second call meets the guard above. This class does
    // not clear it again, so one menu object starts one match.
    m_goingToMatch = true;
    // A local room is never announced as joined to the lobby code, so the profile's
    // avatar, troops and house are published here; the match reads them from there.
    if (Network* net = Network::Current(); net && net->offlineMode() && net->inRoom())
        SetNetworkCustomization();
    // The transitioner lives in the persistent scene once the run has one. A start
    // made while its page is still turning in (just after arriving in the menu)
    // waits for it: dropped, it would leave the level list locked with no match.
    if (auto* t = engine::Singleton<TransitionerPageTurn>::Instance())
        t->TransitionToScene(MatchKeys::GameScene, true);
    else
        e->scenes().LoadScene(MatchKeys::GameScene);
}

// ---- the mode buttons ------------------------------------------------------------

void MainMenuManager::OnPlaySinglePlayerClicked()
{
    ShowScreen("single");
}

// Asks a newcomer whether multiplayer is really wanted. Someone who has played before goes
// straight on, and so does everyone when there is no dialog to ask with. A missing profile counts
// as a newcomer.
void MainMenuManager::VerifyWantToPlayMultiplayer()
{
    const PlayerLocalData* p = PlayerLocalData::Instance();
    if (p)
    {
        const PlayerStats& st = p->Stats();
        // One non-zero count is enough: a single arcade match skips the question even if the other
        // three are 0.
        for (Category c : {Category::StoryProgression, Category::ArcadeMatches, Category::MP_MatchStarted,
                           Category::MP_FriendMatches})
            if (st.GetStat(c) != 0)
            {
                OnPlayMultiplayerClicked();
                return;
            }
    }
    DialogPanel* dialog = DialogPanel::Instance();
    if (!dialog)
    {
        OnPlayMultiplayerClicked();
        return;
    }
    engine::Ref<MainMenuManager> self(this);
    dialog->Show("", kMultiplayerConfirmText,
                 DialogButton("Multiplayer",
                              [self]
                              {
                                  if (self) self->OnPlayMultiplayerClicked();
                              }),
                 DialogButton("Single Player",
                              [self]
                              {
                                  if (self) self->OnPlaySinglePlayerClicked();
                              }));
}

void MainMenuManager::OnPlayMultiplayerClicked()
{
    // The screen opens first; the version check then runs with the player already on it.
    ShowScreen("mpselect");
    if (auto* ui = UIController::Instance()) ui->CheckLatestGameVersion();
}

void MainMenuManager::OnClick_StartMatchmakingMP()
{
    if (mainMenuNetwork) mainMenuNetwork->BeginMMSearch();
    ShowScreen("searching");
}

void MainMenuManager::OnClick_StartFriendMP()
{
    // The waiting screen goes up before the network call. If the call reports back at once, the
    // lobby or the "friendgame" screen then comes after "connecting" and is not covered by it.
    ShowScreen("connecting");
    if (mainMenuNetwork) mainMenuNetwork->BeginFriendMPMode();
}

void MainMenuManager::OnClick_JoinFriendMP()
{
    ShowScreen("connecting");
    if (mainMenuNetwork) mainMenuNetwork->JoinFriendMPMode();
}

void MainMenuManager::OnClick_LeaveRoom()
{
    if (mainMenuNetwork) mainMenuNetwork->LeaveRoom();
}

void MainMenuManager::OnClick_StartGame()
{
    // False asks for an online start; StartOfflineGame passes true.
    if (mainMenuNetwork) mainMenuNetwork->StartGame(false);
}

void MainMenuManager::OnFoundMMGame()
{
    if (mainMenuNetwork) mainMenuNetwork->StartGame(false);
}

void MainMenuManager::OnClick_StartSPGame()
{
    StartOfflineGame(false);
}

void MainMenuManager::OnClick_StartOfflineBotGame()
{
    StartOfflineGame(true);
}

// Shared by the single-player and the local bot buttons. It does not load anything itself: without
// a MainMenuNetwork no game starts.
void MainMenuManager::StartOfflineGame(bool againstBot)
{
    // Stored first because CreateSinglePlayerGame reads this flag back when it prepares the match.
    if (PlayerNetwork* pn = PlayerNetwork::Instance()) pn->bPlayingAgainstBot = againstBot;
    Network* net = Network::Current();
    // A real server connection is dropped before playing offline; one that is already in offline
    // mode is left as it is.
    if (net && net->IsConnected() && !net->offlineMode()) net->Disconnect();
    if (net)
        if (const PlayerLocalData* p = PlayerLocalData::Instance()) net->SetNickname(p->LocalName());
    if (mainMenuNetwork)
    {
        // Clears what an earlier matchmaking search may have left, so this start is not taken for
        // its bot fallback.
        mainMenuNetwork->mm_mmBotMode = false;
        mainMenuNetwork->StartGame(true);
    }
}

void MainMenuManager::OnMMFailure()
{
    // Goes back instead of opening the screen anew, so the waiting screen does not remain behind
    // it in the history.
    ReturnToScreen("mpselect");
}
void MainMenuManager::OnFriendRoomJoinFailure()
{
    ReturnToScreen("friendgame");
}

void MainMenuManager::OnConnectedToFriendLobby()
{
    Network* net = Network::Current();
    // An offline connection has no friend lobby, so the room screen is not shown for it.
    if (net && !net->offlineMode()) ShowScreen("friendgame_room");
}

void MainMenuManager::OnClick_Exit()
{
    if (engine::Engine* e = engine::Engine::Current()) e->Quit();
}

// ---- consent and deletion --------------------------------------------------------

void MainMenuManager::OnClick_AskConsentPanel()
{
    // Asked again from Settings: the player sees what they chose before choosing anew.
    if (engine::ui::Text* t = components.consentChoiceText.Get())
        t->SetText(ConsentChoiceLine(QV::QVAnalyticsConsent::HasAskUserForConsent(false),
                                     QV::QVAnalyticsConsent::HasGivenConsent()));
    // Shown after the text is set, so the panel does not appear with an old choice.
    SetShown(components.consentPanel, true);
}

// Someone who was never asked gets an empty line, whatever `given` says: an unanswered question
// must not read as a refusal.
std::string MainMenuManager::ConsentChoiceLine(bool asked, bool given)
{
    if (!asked) return "";
    return given ? "Your choice now: <b>sharing</b> play data and a cloud copy."
                 : "Your choice now: <b>not sharing</b> anything.";
}

void MainMenuManager::OnClick_GiveConsent()
{
    QV::QVAnalyticsConsent::UserGivesConsent();
    SetShown(components.consentPanel, false);
}

void MainMenuManager::OnClick_DenyConsent()
{
    QV::QVAnalyticsConsent::UserDenyConsent();
    SetShown(components.consentPanel, false);
}

void MainMenuManager::OnClick_ShowDeleteUserProfilePanel()
{
    engine::GameObject* panel = components.deletePanel.Get();
    if (!panel) return;
    panel->SetActive(true);
    // The first three children act as alternative pages. Opening the panel shows the first and
    // hides the other two, whatever page was left open; further children are not touched.
    for (int i = 0; i < panel->transform().childCount() && i < 3; ++i)
        panel->transform().GetChild(i)->gameObject().SetActive(i == 0);
}

void MainMenuManager::OnClick_RequestToDeleteUserProfile()
{
    QV::QVAnalyticsConsent::DeleteUserProfile();
    SetShown(components.deletePanel, false);
}

void MainMenuManager::OnClick_CancelRequestToDeleteUserProfile()
{
    engine::GameObject* panel = components.deletePanel.Get();
    if (!panel) return;
    // Switches off the same three pages that the opening method manages, then the panel itself.
    for (int i = 0; i < panel->transform().childCount() && i < 3; ++i)
        panel->transform().GetChild(i)->gameObject().SetActive(false);
    panel->SetActive(false);
}

// ---- message of the day ----------------------------------------------------------

bool MainMenuManager::isMotdShown() const
{
    return components.motdPanel && components.motdPanel->gameObject().activeSelf();
}

// Closing the message is what marks it as seen. With a message of version 7 the profile stores 7,
// and the tests for 7 >= 7 then keep it from being shown again.
void MainMenuManager::OnClick_ShownMOTD()
{
    if (PlayerLocalData* p = PlayerLocalData::Instance(); p && currMOTD)
    {
        p->SetMOTD_Version(currMOTD->ver);
        // Saved right away, so the message does not return at the next launch.
        if (SaveStore* store = SaveStore::Instance()) store->SaveAll(false);
    }
    if (components.motdPanel) components.motdPanel->gameObject().SetActive(false);
}

void MainMenuManager::PushMOTDInfo(const MOTDJsonObject& message)
{
    waitingMOTD = message;
    // A newer message replaces the waiting one and its routine, so there is at most one routine
    // waiting to show a message.
    if (m_motdRoutine) StopRoutine(m_motdRoutine);
    m_motdRoutine = StartRoutine(WaitAndShowMOTD());
}

// Waits for the profile, drops a message already seen, then waits for the consent question.
// PushMOTDInfo may stop it at any of these waits and start it again with another message.
engine::Routine MainMenuManager::WaitAndShowMOTD()
{
    while (!PlayerLocalData::Instance() || !PlayerLocalData::Instance()->PlayerDataLoaded())
        co_await engine::Wait(0.5f);
    // Can be judged only now: before the profile is loaded, its stored version says nothing about
    // what the player has seen.
    if (!waitingMOTD || PlayerLocalData::Instance()->MOTD_Version() >= waitingMOTD->ver)
    {
        m_motdRoutine = 0;
        co_return;
    }
    // Looked up anew at each call, since the player may change screens while the routine waits.
    auto onHome = []
    {
        auto* sm = engine::ui::ScreenManager::Instance();
        return sm && sm->current() == "home";
    };
    while (components.consentPanel && components.consentPanel->activeInHierarchy() && onHome())
        co_await engine::Wait(0.5f);
    // Copied before ShowMOTD, which reads currMOTD. It stays set afterwards because
    // OnClick_ShownMOTD needs the version when the player closes the panel.
    currMOTD = waitingMOTD;
    ShowMOTD();
    waitingMOTD.reset();
    m_motdRoutine = 0;
}

void MainMenuManager::ShowMOTD()
{
    const PlayerLocalData* p = PlayerLocalData::Instance();
    // The version is tested again, as it may have changed during the wait. A negative stored
    // version shows no message at all.
    if (!currMOTD || !p || p->MOTD_Version() < 0 || p->MOTD_Version() >= currMOTD->ver) return;
    if (MOTDPanel* panel = components.motdPanel.Get()) panel->Show(*currMOTD);
}

// ---- rooms -----------------------------------------------------------------------

void MainMenuManager::OnJoinedToRoom(const std::vector<const engine::net::PlayerInfo*>& players)
{
    Network* net = Network::Current();
    // Matchmaking publishes the player's rating for the room, while an online friend room fills
    // the visible player list. Both then publish the customization.
    const bool matchmaking = mainMenuNetwork && mainMenuNetwork->IsMatchMakingMode();
    if (matchmaking)
    {
        if (net)
            if (const PlayerLocalData* p = PlayerLocalData::Instance())
                net->SetPlayerProperties({{"mmr", Value(int32_t(p->MMR()))}});
    }
    else if (net && !net->offlineMode())
        GetPlayerList(players);
    SetNetworkCustomization();
}

// Publishes the look the other side and the match read from the player's properties.
// GoToMatchScene calls it as well, for a local room. If the client is not ready, nothing is sent
// and there is no later retry from here.
void MainMenuManager::SetNetworkCustomization()
{
    Network* net = Network::Current();
    if (!net || !net->IsConnectedAndReady())
    {
        engine::Log::Warn(
            "[MainMenuManager.SetNetworkCustomization] client not ready (connected: {}, in room: {})",
            net && net->IsConnected(), net && net->inRoom());
        return;
    }
    const PlayerLocalData* p = PlayerLocalData::Instance();
    if (!p) return;
    engine::net::Properties props{
        {"Avatar", Value(p->GetCurrentCustomization(CustomizationType::Avatar))},
        {"Troops", Value(p->GetCurrentCustomization(CustomizationType::Troops))},
        {"House", Value(p->GetCurrentCustomization(CustomizationType::House))},
    };
    // The progression level goes out as the badge in matchmaking and is left out for friend and
    // local rooms.
    if (mainMenuNetwork && mainMenuNetwork->IsMatchMakingMode())
        props["badge"] = Value(int32_t(ProgressionLevel(*p)));
    net->SetPlayerProperties(props);
}

// Rebuilds the list from nothing, so players who left vanish with their old entries. The template
// must give the name text as child 0 and the avatar image as child 1; an entry lacking either is
// still kept, without that part.
void MainMenuManager::GetPlayerList(const std::vector<const engine::net::PlayerInfo*>& players)
{
    for (auto& entry : components.playerEntries)
        if (entry) engine::Destroy(entry.Get());
    // Cleared even if the list cannot be refilled below, so no references to destroyed entries
    // remain.
    components.playerEntries.clear();
    engine::GameObject* parent = components.playersRoomListParent.Get();
    if (!parent || !components.playerEntryTemplate) return;
    Network* net = Network::Current();
    const int local = net ? net->localActorNumber() : 0;
    const PlayerLocalData* profile = PlayerLocalData::Instance();
    for (const engine::net::PlayerInfo* player : players)
    {
        if (!player) continue;
        engine::GameObject* entry = components.playerEntryTemplate(parent->transform());
        if (!entry) continue;
        components.playerEntries.emplace_back(entry);
        // The local player sees the name from the profile, even one refused as a nickname; for
        // other players the network nickname is used.
        const bool isLocal = player->actorNumber == local;
        if (entry->transform().childCount() > 0)
            if (auto* text = entry->transform().GetChild(0)->gameObject().GetComponent<engine::ui::Text>())
                text->SetText(isLocal && profile ? profile->LocalName() : player->nickname);
        std::string avatar;
        if (auto it = player->properties.find("Avatar"); it != player->properties.end())
            avatar = it->second.AsString();
        // On joining, the list is built before SetNetworkCustomization publishes the avatar, so
        // the player's own properties may still lack it. The profile fills that gap.
        if (avatar.empty() && isLocal && profile)
            avatar = profile->GetCurrentCustomization(CustomizationType::Avatar);
        if (!avatar.empty() && entry->transform().childCount() > 1)
            if (auto* img = entry->transform().GetChild(1)->gameObject().GetComponent<engine::ui::Image>())
            {
                const std::string sprite = AvatarSprite(avatar);
                if (!sprite.empty()) img->SetSprite(sprite);
            }
    }
}

// Chooses between the start and the waiting button. The friend host gets the start button at
// exactly two players; a guest always gets the waiting one. A master client that is not a friend
// host leaves both buttons unchanged.
void MainMenuManager::RoomMasterCheck()
{
    if (!PlayerNetwork::Instance()) return;
    Network* net = Network::Current();
    if (!net) return;
    if (net->isMasterClient())
    {
        if (!mainMenuNetwork || !mainMenuNetwork->IsFriendHost()) return;
        const bool full = net->playerCount() == 2;
        SetShown(components.startGameBtn, full);
        SetShown(components.waitGameBtn, !full);
        return;
    }
    SetShown(components.startGameBtn, false);
    SetShown(components.waitGameBtn, true);
}

// The new code serves as the room's name and is shown on screen, so the host can pass it on to a
// friend.
void MainMenuManager::CreatePrivateFriendRoom()
{
    Network* net = Network::Current();
    if (!net) return;
    const std::string code = MainMenuNetwork::NewFriendCode();
    if (components.friendroom_currentID) components.friendroom_currentID->SetText(code);
    if (PlayerNetwork::Instance()) net->SetNickname(MainMenuNetwork::OnlineName());
    engine::net::RoomOptions options =
        mainMenuNetwork ? mainMenuNetwork->FriendRoomOptions() : engine::net::RoomOptions{};
    // Set after taking the options from MainMenuNetwork, so these two values win: two seats, and a
    // room that is not listed, which leaves the code as the way in.
    options.maxPlayers = 2;
    options.isVisible = false;
    net->CreateRoom(code, options);
}

namespace
{

// The part common to both offline starts: nickname, bot flags, a reset for a new match and the
// chosen story level.
void PrepareOfflineStart(Network& net, bool bot, bool mmBot)
{
    if (PlayerNetwork::Instance())
        if (const PlayerLocalData* p = PlayerLocalData::Instance()) net.SetNickname(p->NickName());
    PlayerNetwork* pn = PlayerNetwork::Instance();
    if (!pn) pn = PlayerNetwork::Create(engine::Engine::Current()->scenes().ActiveScene());
    // Both flags are written on every start, so none survives from the previous match.
    pn->bPlayingAgainstBot = bot;
    pn->bPlayingMMBot = mmBot;
    pn->OnRestartMatch();
    // The level index is copied to launch data held per engine, where the match can read it
    // without the menu.
    if (engine::Engine* e = engine::Engine::Current())
        if (LevelDataController* c = LevelDataController::Instance())
            MatchLaunch::Of(*e).selectedLevelIndex = c->selectedLevelIndex;
}

} // namespace

void MainMenuManager::CreateSinglePlayerGame()
{
    Network* net = Network::Current();
    if (!net) return;
    const PlayerNetwork* pn = PlayerNetwork::Instance();
    PrepareOfflineStart(*net, pn && pn->bPlayingAgainstBot, false);
    // Already in a room, so no join will follow that could start the match; it starts at once.
    if (net->inRoom())
    {
        GoToMatchScene();
        return;
    }
    engine::net::RoomOptions options;
    options.maxPlayers = 2;
    options.isVisible = false;
    // The match sets itself up from the room, so it starts once the room is there.
    m_waitingForLocalRoom = net->CreateRoom("local", options);
    // If the room could not be requested, OnLocalRoomJoined would not come and the player would be
    // stuck, so the match is loaded directly.
    if (!m_waitingForLocalRoom) GoToMatchScene();
}

void MainMenuManager::OnLocalRoomJoined()
{
    // Joins that no offline start is waiting for are ignored; without this test another room's
    // join could load the match.
    if (!m_waitingForLocalRoom) return;
    m_waitingForLocalRoom = false;
    GoToMatchScene();
}

// Starts a local match against a bot in place of a matchmaking opponent. The bot gets a name, a
// look, a level and a rating of its own, so it can be presented like a player.
void MainMenuManager::CreateMMBotGame()
{
    Network* net = Network::Current();
    if (!net) return;
    PrepareOfflineStart(*net, true, true);
    if (DataManager* data = DataManager::Instance())
    {
        BotTroopDatabase& bots = data->botDB();
        // A reference into the bot database, so the fields below change the shared profile itself.
        // Clearing it first leaves nothing of the previous bot.
        ProfileSet& bot = bots.currBotProfile;
        bot = {};
        bot.profileName = GenerateCatName();
        bot.avatar = bots.RandomAvatar();
        bot.house = bots.RandomHouse();
        bot.troop = bots.RandomTroop();
        const PlayerLocalData* p = PlayerLocalData::Instance();
        // The bot's level lies close to the player's and does not fall below 1: for a level 1
        // player a draw of -1 gives 0, which is raised to 1.
        bot.level = std::max(1, (p ? ProgressionLevel(*p) : 1) + engine::Random::Default().Range(-1, 2));
        bot.mmr = p ? p->MMR() : PlayerLocalData::kDefaultMMR;
    }
    engine::net::RoomOptions options;
    options.maxPlayers = 2;
    options.isVisible = false;
    // The same properties reach the match either way: set on the room the player is already in, or
    // passed along when a new one is created.
    if (mainMenuNetwork) options.customProperties = mainMenuNetwork->FallbackRoomProperties();
    // The fallback is being carried out now, so the request for it is withdrawn before the room
    // comes up.
    if (mainMenuNetwork) mainMenuNetwork->mm_mmBotMode = false;
    if (net->inRoom())
    {
        net->SetRoomProperties(options.customProperties);
        GoToMatchScene();
        return;
    }
    m_waitingForLocalRoom = net->CreateRoom("local", options);
    if (!m_waitingForLocalRoom) GoToMatchScene();
}

// ---- customization, settings, progression ----------------------------------------

void MainMenuManager::BuildCustomizationLists()
{
    // The lists are built once. If the template is not there yet, the flag stays unset and a later
    // call can still build them.
    if (m_listsBuilt || !components.customizationButtonTemplate) return;
    m_listsBuilt = true;
    for (auto* tab : {components.avatarPanel.Get(), components.troopPanel.Get(), components.housePanel.Get()})
        if (tab && tab->listParent) tab->BuildList(components.customizationButtonTemplate);
}

void MainMenuManager::UpdateAllCustomizationLists()
{
    UpdateCustomizationList(CustomizationType::Avatar);
    UpdateCustomizationList(CustomizationType::Troops);
    UpdateCustomizationList(CustomizationType::House);
}

void MainMenuManager::UpdateCustomizationList(CustomizationType type)
{
    // A type other than Avatar or Troops ends up at the house tab, so a new type needs its own
    // case here.
    ProfileCustomizationTab* tab = type == CustomizationType::Avatar   ? components.avatarPanel.Get()
                                   : type == CustomizationType::Troops ? components.troopPanel.Get()
                                                                       : components.housePanel.Get();
    if (tab) tab->UpdateCustomizationList();
}

void MainMenuManager::SetupSoundSliders()
{
    engine::Engine* e = engine::Engine::Current();
    // Without a running engine there are no settings to read, and both sliders fall back to 0.51.
    const float music = e ? engine::SoundManager::Of(*e).settings().musicVolume : 0.51f;
    const float effects = e ? engine::SoundManager::Of(*e).settings().effectVolume : 0.51f;
    if (components.musicSlider) components.musicSlider->SetValue(music, false);
    if (components.soundEffectSlider) components.soundEffectSlider->SetValue(effects, false);
}

void MainMenuManager::SetupVibrateSetting()
{
    engine::Engine* e = engine::Engine::Current();
    // Vibration counts as on when there is no engine to ask. Slider and toggle show the same
    // setting, the slider as 1 or 0.
    const bool on = !e || engine::SoundManager::Of(*e).settings().vibrate;
    if (components.vibrateSlider) components.vibrateSlider->SetValue(on ? 1.f : 0.f, false);
    if (components.vibrateToggle) components.vibrateToggle->SetIsOn(on, false);
}

// Brings the display in line with the profile; the developer actions below call it after they
// change points or rating.
void MainMenuManager::UpdateMMPlayerProgression()
{
    const PlayerLocalData* p = PlayerLocalData::Instance();
    if (!p) return;
    if (components.progressionField)
        components.progressionField->AnimateProgress(p->MMPlayerProgress(), 0.5f, true);
    if (components.debug_mmr_prog)
        components.debug_mmr_prog->SetText(
            "MMR: " + std::to_string(p->MMR()) +
            " Points : " + std::to_string(QV::Progress::Unpack(p->MMPlayerProgress()).points));
}

// ---- developer actions -----------------------------------------------------------

namespace
{

// Points go through the progression rules, which take and return the packed value, while the
// rating is simply added to. If the profile or the data is missing, neither changes, so the two
// stay in step.
void ChangeProgress(int points, int rating)
{
    PlayerLocalData* p = PlayerLocalData::Instance();
    DataManager* data = DataManager::Instance();
    if (!p || !data) return;
    p->SetMMPlayerProgress(data->ProgressionConfigData().ChangePoints(p->MMPlayerProgress(), points));
    p->SetMMR(p->MMR() + rating);
}

} // namespace

void MainMenuManager::DEBUG_WINGame_MMBadgeTest()
{
    ChangeProgress(10, 10);
    UpdateMMPlayerProgression();
}

void MainMenuManager::DEBUG_LoseGameMMBadgeTest()
{
    ChangeProgress(-10, -10);
    UpdateMMPlayerProgression();
}

void MainMenuManager::DEBUG_ResetGameMMBadgeTest()
{
    if (PlayerLocalData* p = PlayerLocalData::Instance())
    {
        p->SetMMPlayerProgress(QV::Progress{0, 1}.Packed());
        p->SetMMR(1000);
    }
    UpdateMMPlayerProgression();
}

void MainMenuManager::Cheat_FinishStoryMode()
{
    if (LevelDataController* c = LevelDataController::Instance()) c->Cheat_SetLastCompletedLevel(13);
}

void MainMenuManager::Cheat_ResetStoryMode()
{
    if (LevelDataController* c = LevelDataController::Instance()) c->Cheat_SetLastCompletedLevel(0);
}

// ---- HostLobbyButton -------------------------------------------------------------

void HostLobbyButton::Update()
{
    // Tested on every update, so the button follows the typing. Without an input field, or with an
    // empty one, it cannot be pressed.
    if (auto* button = gameObject().GetComponent<engine::ui::Button>())
        button->interactable = matchNameInput && !matchNameInput->text().empty();
}

} // namespace lexiclaw
