#pragma once
// MainMenuManager: the controller of "MenuScene". At start it checks consent,
// loads the profile, names a new player, fills the customization tabs and plays
// the splash once per run; its button handlers start every mode (story, arcade,
// matchmaking, friend rooms). In a room it publishes the player's customizations
// and rating, lists the players and decides who may press start. It also shows
// the message of the day, fills the settings sliders and offers profile deletion.
#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"
#include "engine/net/Protocol.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/menu/MOTDPanel.h"
#include "game/profile/CustomizationData.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lexiclaw
{

class MainMenuNetwork;
class InputSanitizer;
class ProfileCustomizationTab;
class ProgressionWidget;
class AvatarButton;

struct MainMenuComponents
{
    engine::Ref<engine::GameObject> splashScreenAnimator;
    engine::Ref<engine::ui::Button> singlePlayerBtn;
    engine::Ref<engine::ui::Button> multiplayerBtn;
    engine::Ref<engine::GameObject> playersRoomListParent;
    /// Makes one player entry under the parent: child 0 carries the name text,
    /// child 1 the avatar image.
    std::function<engine::GameObject*(engine::Transform& parent)> playerEntryTemplate;
    std::vector<engine::Ref<engine::GameObject>> playerEntries;
    engine::Ref<engine::ui::Text> friendroom_currentID;
    engine::Ref<engine::ui::TextField> friendroom_searchField;
    engine::Ref<engine::GameObject> startGameBtn;
    engine::Ref<engine::GameObject> waitGameBtn;
    engine::Ref<ProgressionWidget> progressionField;
    engine::Ref<engine::ui::Text> debug_mmr_prog;
    engine::Ref<InputSanitizer> nicknameField;
    engine::Ref<ProfileCustomizationTab> avatarPanel;
    engine::Ref<ProfileCustomizationTab> troopPanel;
    engine::Ref<ProfileCustomizationTab> housePanel;
    std::function<AvatarButton*(engine::Transform& parent)> customizationButtonTemplate;
    engine::Ref<engine::ui::Slider> musicSlider;
    engine::Ref<engine::ui::Slider> soundEffectSlider;
    engine::Ref<engine::ui::Slider> vibrateSlider;
    /// Vibration is on or off: the same switch as in the match's pause panel.
    engine::Ref<engine::ui::Toggle> vibrateToggle;
    /// On the consent card: the choice in force when it was opened ("" before any).
    engine::Ref<engine::ui::Text> consentChoiceText;
    engine::Ref<engine::GameObject> consentPanel;
    engine::Ref<MOTDPanel> motdPanel;
    engine::Ref<engine::GameObject> deletePanel;
};

class MainMenuManager : public engine::Singleton<MainMenuManager>
{
  public:
    static constexpr const char* kDamagedSaveText = "Your saved progress could not be read, so the game "
                                                    "starts fresh. A copy was kept as save.json.discarded.";
    static constexpr const char* kServerUnreachableText =
        "Can't reach the game server. Check your connection and try again.";
    static constexpr const char* kConnectionLostText =
        "The connection to the game server was lost, so the match could not go on. Check your connection "
        "and try again.";
    static constexpr const char* kMultiplayerConfirmText =
        "Hey! Are you sure you want to start multiplayer? Single Player will teach you how to play the game.";

    MainMenuComponents components;
    engine::Ref<MainMenuNetwork> mainMenuNetwork;
    std::optional<MOTDJsonObject> currMOTD;
    std::optional<MOTDJsonObject> waitingMOTD;
    /// Developer actions (debug buttons) are built only with this flag on.
    bool developerMode = false;

    void Awake() override;
    void Start() override;

    void OnPlaySinglePlayerClicked();
    void VerifyWantToPlayMultiplayer();
    void OnPlayMultiplayerClicked();
    void OnClick_StartMatchmakingMP();
    void OnClick_StartFriendMP();
    void OnClick_JoinFriendMP();
    void OnClick_LeaveRoom();
    void OnClick_StartGame();
    void OnFoundMMGame();
    void OnClick_StartSPGame();
    void OnClick_StartOfflineBotGame();
    void OnMMFailure();
    void OnFriendRoomJoinFailure();
    void OnConnectedToFriendLobby();
    void OnClick_Exit();
    void OnClick_AskConsentPanel();
    /// The consent card's line about the choice in force.
    static std::string ConsentChoiceLine(bool asked, bool given);
    void OnClick_GiveConsent();
    void OnClick_DenyConsent();
    void OnClick_ShowDeleteUserProfilePanel();
    void OnClick_RequestToDeleteUserProfile();
    void OnClick_CancelRequestToDeleteUserProfile();
    void OnClick_ShownMOTD();
    void PushMOTDInfo(const MOTDJsonObject& message);

    void OnJoinedToRoom(const std::vector<const engine::net::PlayerInfo*>& players);
    void GetPlayerList(const std::vector<const engine::net::PlayerInfo*>& players);
    void RoomMasterCheck();
    void SetNetworkCustomization();
    void CreatePrivateFriendRoom();
    void CreateSinglePlayerGame();
    void CreateMMBotGame();

    void UpdateAllCustomizationLists();
    void UpdateCustomizationList(CustomizationType type);
    void SetupSoundSliders();
    void SetupVibrateSetting();
    void UpdateMMPlayerProgression();

    void DEBUG_WINGame_MMBadgeTest();
    void DEBUG_LoseGameMMBadgeTest();
    void DEBUG_ResetGameMMBadgeTest();
    void Cheat_FinishStoryMode();
    void Cheat_ResetStoryMode();

    /// The offline "local" room was joined: a waiting offline start goes on.
    void OnLocalRoomJoined();
    /// Into "GameScene2": behind the page turn when the scene has one.
    void GoToMatchScene();
    /// Shows a screen of the menu's screen manager (logged when there is none).
    void ShowScreen(const std::string& id);
    /// Goes back to `id` by unwinding the screen history (shown afresh when it is
    /// not in it), so the screens passed on the way are not reached by Back again.
    void ReturnToScreen(const std::string& id);
    /// Tells the player the relay could not be reached.
    void ShowServerUnreachable();
    /// After an online match the lost connection ended.
    void ShowConnectionLost();
    /// Tells the player what a "Delete My Data" did (nothing when `text` is empty).
    void ShowDeletionNotice(const std::string& text);
    /// The game server speaks a newer protocol: `text` asks the player to update.
    void ShowUpdateNotice(const std::string& text);
    bool isMotdShown() const;
    /// Shows `currMOTD` when the profile has not dismissed its version yet (and
    /// messages are not switched off); also run when the home screen is shown.
    void ShowMOTD();

  private:
    /// Story (against the level's opponent) or arcade (against the computer), offline.
    void StartOfflineGame(bool againstBot);
    void BuildCustomizationLists();
    engine::Routine WaitAndShowMOTD();
    engine::RoutineId m_motdRoutine = 0;
    bool m_listsBuilt = false;
    bool m_waitingForLocalRoom = false;
    bool m_goingToMatch = false;
};

/// HostLobbyButton: the button on its object can be pressed only while the match
/// name field holds text.
class HostLobbyButton : public engine::Component
{
  public:
    engine::Ref<engine::ui::TextField> matchNameInput;
    void Update() override;
};

} // namespace lexiclaw
