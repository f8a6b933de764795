/*
 * Draws the match's canvas: it switches screens and panels, names and dresses the two sides, and
 * runs the end of the match. Display calls go to GameUIManagerBase first and are then mirrored
 * onto the component references, where an unset one is skipped. Names, troops and houses wait
 * until the board has both players, with a timed retry, and opening the game screen asks for them
 * at the latest. A result goes from EndGame through a real-time delay to a plan built from the
 * state of that moment, which ApplyEndPlan puts on screen. Button handlers pass the work to the
 * GameManager and GameNetworkManager on the same game object.
 */
#include "game/match/GameUIManager.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"
#include "engine/net/Network.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/BoardView.h"
#include "game/battle/PlayerData.h"
#include "game/battle/ProgBarHealth.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/MessageGamePanel.h"
#include "game/match/PlayerNetwork.h"
#include "game/match/UsedWordManager.h"
#include "game/profile/CustomizationDataManager.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLevelProgression.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/ProgressionWidget.h"
#include "game/ui/DialogPanel.h"
#include "game/word/GameController.h"
#include "game/word/LevelCatalogue.h"
#include "game/word/LevelData.h"
#include "game/word/LevelDataController.h"
#include "game/word/StringTools.h"

#include <algorithm>
#include <cctype>

namespace lexiclaw
{

namespace
{

// A plain pointer that owns nothing: set in Awake, cleared in OnDestroy, so Instance() is null
// outside that span.
GameUIManager* g_instance = nullptr;

// Does nothing on an empty reference, which lets the callers below switch optional widgets without
// checking each one.
void SetShown(const engine::Ref<engine::GameObject>& go, bool shown)
{
    if (engine::GameObject* g = go.Get()) g->SetActive(shown);
}

// Switches the whole game object the component sits on, so its other components and its children
// go with it.
template <class T> void SetShown(const engine::Ref<T>& c, bool shown)
{
    if (T* t = c.Get()) t->gameObject().SetActive(shown);
}

// Reads the object's own active flag; an empty reference counts as hidden.
bool IsShown(const engine::Ref<engine::GameObject>& go)
{
    return go && go->activeSelf();
}

void SetText(const engine::Ref<engine::ui::Text>& t, const std::string& text)
{
    if (engine::ui::Text* x = t.Get()) x->SetText(text);
}

} // namespace

GameUIManager* GameUIManager::Instance()
{
    return g_instance;
}

void GameUIManager::Awake()
{
    g_instance = this;
}

void GameUIManager::OnDestroy()
{
    // If a newer manager has already taken the slot in its Awake, the late destruction of this one
    // must not clear it.
    if (g_instance == this) g_instance = nullptr;
}

void GameUIManager::Start()
{
    SetShown(components.consoleScreen, false);
    // The match may already have named the players before this first frame.
    if (m_namesSet) return;
    // Both labels stay blank from here until SetPlayerNames fills them.
    SetText(components.LocalPlrNameText, "");
    SetText(components.EnemyPlrNameText, "");
}

void GameUIManager::DrawTimer(float value)
{
    GameUIManagerBase::DrawTimer(value);
    // The flags are read after the base call, so a change it makes to them for this value shows at
    // once.
    SetShown(components.Number_1, numbersShown[0]);
    SetShown(components.Number_2, numbersShown[1]);
    SetShown(components.Number_3, numbersShown[2]);
}

// Each screen is on exactly when its id matches, so an id other than "loaded", "game" or
// "end_screen" hides all three. The item grid has no id of its own and follows "game".
void GameUIManager::ShowScreen(const std::string& id)
{
    GameUIManagerBase::ShowScreen(id);
    SetShown(components.loadedScreen, id == "loaded");
    SetShown(components.gameScreen, id == "game");
    SetShown(components.endScreen, id == "end_screen");
    SetShown(components.itemGrid, id == "game");
    if (id == "game")
    {
        // Play has started: the countdown is over, and the players are named now at
        // the latest (the match may already have asked for it when its level started).
        SetShown(components.countdownLayer, false);
        // The second flag matters as much as the first: it says a retry is already scheduled, and
        // another call here would start a second chain of retries beside it.
        if (!m_namesSet && !m_presentationPending) SetPlayerCustomizations();
    }
}

bool GameUIManager::HasMessagePanel() const
{
    return components.messageGamePanel.Get() != nullptr;
}

void GameUIManager::ShowMessage(const std::string& text)
{
    GameUIManagerBase::ShowMessage(text);
    if (MessageGamePanel* m = components.messageGamePanel.Get()) m->ShowMessage(text);
}

void GameUIManager::ShowRoundTimer(bool visible)
{
    GameUIManagerBase::ShowRoundTimer(visible);
    SetShown(components.roundTimerPanel, visible);
}

void GameUIManager::SetRoundTimerText(const std::string& text)
{
    GameUIManagerBase::SetRoundTimerText(text);
    SetText(components.roundTimerText, text);
}

// Label and count are written even when the texts are being hidden, so they are up to date
// whenever they appear again.
void GameUIManager::ShowTroopsLeft(bool visible, const std::string& label, int count)
{
    GameUIManagerBase::ShowTroopsLeft(visible, label, count);
    SetShown(components.troopsLeftText, visible);
    SetShown(components.troopsLeftNumText, visible);
    SetText(components.troopsLeftText, label);
    SetText(components.troopsLeftNumText, std::to_string(count));
}

void GameUIManager::ShowArcadeScore(bool visible, int score)
{
    GameUIManagerBase::ShowArcadeScore(visible, score);
    SetShown(components.arcadeScorePanel, visible);
    SetText(components.arcadeScore, std::to_string(score));
}

// The id is the player's number in the match, while the sprites belong to sides of the screen.
// Where the local number is 1, id 1 hides the player's house and id 0 the enemy's.
void GameUIManager::HideHouse(int playerID)
{
    const int local = UsedWordManager::LocalPlayerNumber();
    SetShown(playerID == local ? components.playerHouseSprite : components.enemyHouseSprite, false);
}

// Applies the active level in two passes: first the board pictures named by the level data, then
// the presentation chosen by the level's id. Without an active level and its data nothing changes,
// and without a BoardView only the canvas and health bar parts apply.
void GameUIManager::SetLevelSpecificThings()
{
    const LevelDataController* catalogue = LevelDataController::Instance();
    if (!catalogue || !catalogue->CurrentActiveLevel || !catalogue->CurrentActiveLevel->levelData) return;
    LevelData& level = *catalogue->CurrentActiveLevel->levelData;
    engine::Engine* e = engine::Engine::Current();
    BoardView* view = e ? e->scenes().FindObjectOfType<BoardView>() : nullptr;
    if (view)
    {
        // The level's own board pictures, by board art id; an id without art keeps the default.
        const GameboardDatabase& art = TroopDataLibrary::Get().gameboardAssets;
        // Writes into the view's id field only after the art lookup succeeds, so the field never
        // receives an id that has no picture.
        auto apply = [&](const std::string& id, std::string& into)
        {
            if (!id.empty() && !art.GetSprite(id).empty()) into = id;
        };
        apply(level.customBoardImage(), view->boardId);
        apply(level.playerHouseImage(), view->playerHouseId);
        apply(level.playerFenceImage(), view->playerFenceId);
        apply(level.enemyHouseImage(), view->enemyHouseId);
        apply(level.enemyFenceImage(), view->enemyFenceId);
    }
    // The flags from here on only hide or recolour. A false or unset one leaves the element as it
    // stands and does not show it again.
    const LevelPresentation p = PresentationForLevel(level.id());
    if (view && p.enemyFenceBackground) view->enemyFenceBackground = p.enemyFenceBackground;
    if (p.hideEnemyAvatar) SetShown(components.enemyAvatar, false);
    if (p.hideEnemyHouse) SetShown(components.enemyHouseSprite, false);
    if (p.hideEnemyName) SetShown(components.EnemyPlrNameText, false);
    if (p.topBackground)
        if (engine::ui::Image* top = components.gameBGTopImage.Get()) top->color = *p.topBackground;
    const BattleBoard* board = BattleBoard::Instance();
    // Seats are fixed here, 0 for the player's bar and 1 for the enemy's; unlike HideHouse this
    // does not look at the local player's number.
    auto hideBar = [&](int seat)
    {
        if (!board) return;
        if (PlayerData* pd = board->GetPlayer(seat); pd && pd->healthBar)
            pd->healthBar->gameObject().SetActive(false);
    };
    if (p.hideEnemyHealthBar) hideBar(1);
    if (p.hidePlayerHealthBar) hideBar(0);
}

// Story play gives false; arcade gives true even when the single-player flag is set, and a match
// against another player gives true. Without a game controller the answer is false.
bool GameUIManager::ShouldApplyCustomizations() const
{
    const GameController* gc = GameController::Instance();
    if (!gc) return false;
    return !gc->isPlayingSinglePlayer || gc->isPlayingArcadeMode;
}

// Needs both player objects, because SetPlayerTroops writes into them. Until they exist it calls
// itself again every presentationRetry and leaves names, troops and houses alone.
void GameUIManager::SetPlayerCustomizations()
{
    const BattleBoard* board = BattleBoard::Instance();
    if (!board || !board->GetPlayer(0) || !board->GetPlayer(1))
    {
        // Marks the scheduled retry for ShowScreen, which would otherwise start its own when the
        // game screen opens in the meantime.
        m_presentationPending = true;
        Invoke([this] { SetPlayerCustomizations(); }, presentationRetry);
        return;
    }
    m_presentationPending = false;
    // Names come before the customization test because story play needs them too; only troops and
    // houses are skipped there.
    SetPlayerNames();
    if (!ShouldApplyCustomizations()) return;
    SetPlayerTroops();
    SetPlayerHouses();
}

namespace
{
// No player and no such property both give an empty string, which SetPlayerTroops takes as a
// reason to keep the default.
std::string PlayerProperty(const engine::net::PlayerInfo* player, const char* key)
{
    if (!player) return {};
    auto it = player->properties.find(key);
    return it == player->properties.end() ? std::string() : it->second.AsString();
}

// The opponent, online: the other player of the room.
const engine::net::PlayerInfo* Opponent(const engine::net::Network* net)
{
    if (!net || net->offlineMode()) return nullptr;
    const engine::net::PlayerInfo* me = net->localPlayer();
    // Players are told apart by address, so this relies on the list holding the same object that
    // localPlayer() returns. Alone in the room, the result is null.
    for (const engine::net::PlayerInfo* p : net->players())
        if (p != me) return p;
    return nullptr;
}

// Null while there is no DataManager, so callers check the result before each use.
const CustomizationDataManager* Catalogue()
{
    const DataManager* dm = DataManager::Instance();
    return dm ? dm->customizationDataManager() : nullptr;
}
} // namespace

namespace
{
// The computer's face in story and arcade, and the one it takes when the player wears it.
constexpr const char* kComputerAvatar = "Tuxedo";
constexpr const char* kComputerAvatarAlternative = "Siamese";

bool PlayingFallback()
{
    const PlayerNetwork* pn = PlayerNetwork::Instance();
    return pn && pn->bPlayingAgainstBot && pn->bPlayingMMBot;
}

// The local player's match-progression level (1 without a profile).
int LocalProgressionLevel()
{
    const PlayerLocalData* p = PlayerLocalData::Instance();
    // The profile keeps its progress packed in one value, so the level has to be unpacked first;
    // anything below 1 is raised to 1.
    return p ? std::max(1, int(QV::Progress::Unpack(p->MMPlayerProgress()).level)) : 1;
}

// The badge art for a player of `level`; empty without a progression table.
std::string BadgeSprite(int level)
{
    const DataManager* dm = DataManager::Instance();
    // A highest level of 0 or less means there is no usable table. The empty result keeps the
    // badge hidden in SetPlayerNames.
    if (!dm || dm->ProgressionConfigData().MaxLevel() <= 0) return {};
    return dm->ProgressionConfigData().BadgeForLevel(level);
}
} // namespace

// The profile lives in the shared bot database, so the name, troops and house shown by three
// separate methods belong to one opponent. The first call draws it, later calls reuse it while it
// is still showable, and each call checks the avatar against the player's again.
const ProfileSet& GameUIManager::FallbackOpponent()
{
    BotTroopDatabase& bots = TroopDataLibrary::Get().botDB;
    const CustomizationDataManager* catalogue = Catalogue();
    if (!IsShowableOpponent(bots.currBotProfile, catalogue))
    {
        // One draw of the match's random numbers seeds the whole profile, so it replays
        // with the match's seed and does not shift with the catalogue's size.
        engine::Random random(engine::Random::Default().NextU64());
        const PlayerLocalData* p = PlayerLocalData::Instance();
        bots.currBotProfile = MakeFallbackOpponent(random, bots, catalogue, LocalProgressionLevel(),
                                                   p ? p->MMR() : PlayerLocalData::kDefaultMMR);
        const ProfileSet& b = bots.currBotProfile;
        engine::Log::Info(
            "[GameUIManager.FallbackOpponent] opponent \"{}\": avatar {}, troops {}, house {}, level {}",
            b.profileName, b.avatar, b.troop, b.house, b.level);
    }
    // Two identical faces across the board read as one player: the stand-in wears
    // another one when it matches the player's, also after the player changed theirs.
    if (const PlayerLocalData* p = PlayerLocalData::Instance();
        p && bots.currBotProfile.avatar == p->GetCurrentCustomization(CustomizationType::Avatar))
        bots.currBotProfile.avatar =
            bots.currBotProfile.avatar == kComputerAvatar ? kComputerAvatarAlternative : kComputerAvatar;
    return bots.currBotProfile;
}

// Turns each side's chosen troop customization into a troop data id and stores it as that player's
// override. An empty choice leaves the override untouched. The board says which number is the
// local player, so the same code works in either seat.
void GameUIManager::SetPlayerTroops()
{
    BattleBoard* board = BattleBoard::Instance();
    const CustomizationDataManager* catalogue = Catalogue();
    const engine::net::Network* net = engine::net::Network::Current();
    if (!board || !catalogue || !net) return;
    const std::string mine = PlayerProperty(net->localPlayer(), "Troops");
    if (PlayerData* me = board->GetPlayer(board->GetMyPlayerNumber()); me && !mine.empty())
        me->troopOverride = catalogue->GetTroopDataId(mine);
    const std::string theirs =
        PlayingFallback() ? FallbackOpponent().troop : PlayerProperty(Opponent(net), "Troops");
    if (PlayerData* enemy = board->GetPlayer(board->GetEnemyNumber()); enemy && !theirs.empty())
        enemy->troopOverride = catalogue->GetTroopDataId(theirs);
}

// Writes the chosen houses into the board view. House and fence are tested one by one, so a
// customization that brings only a house keeps the fence already there.
void GameUIManager::SetPlayerHouses()
{
    const CustomizationDataManager* catalogue = Catalogue();
    const engine::net::Network* net = engine::net::Network::Current();
    engine::Engine* e = engine::Engine::Current();
    BoardView* view = e ? e->scenes().FindObjectOfType<BoardView>() : nullptr;
    if (!catalogue || !net || !view) return;
    std::string house, fence;
    if (catalogue->GetPlayerHouseSprites(PlayerProperty(net->localPlayer(), "House"), house, fence))
    {
        if (!house.empty()) view->playerHouseSprite = house;
        if (!fence.empty()) view->playerFenceSprite = fence;
    }
    engine::Color bg;
    const std::string theirs =
        PlayingFallback() ? FallbackOpponent().house : PlayerProperty(Opponent(net), "House");
    // The enemy's lookup also yields a background colour for the fence, which is set whenever the
    // lookup succeeds, even if both sprites come back empty.
    if (catalogue->GetEnemyHouseSprites(theirs, house, fence, bg))
    {
        if (!house.empty()) view->enemyHouseSprite = house;
        if (!fence.empty()) view->enemyFenceSprite = fence;
        view->enemyFenceBackground = bg;
    }
}

void GameUIManager::SetPlayerNames()
{
    // Set before any text is written, so that a Start running later does not blank the names.
    m_namesSet = true;
    const PlayerLocalData* profile = PlayerLocalData::Instance();
    SetText(components.LocalPlrNameText, profile ? profile->LocalName() : "");
    SetShown(components.PlayerBadge, false);
    SetShown(components.EnemyBadge, false);
    const PlayerNetwork* pn = PlayerNetwork::Instance();
    GameController* gc = GameController::Instance();
    // Without a game controller there is no room to ask, and the match counts as offline.
    const bool offline = !gc || gc->room().IsOffline();
    const engine::net::Network* net = engine::net::Network::Current();
    if (engine::ui::Image* avatar = components.playerAvatar.Get())
    {
        const auto& kids = avatar->gameObject().transform().children();
        // The avatar's first child is on for the room's master, and also when there is no network
        // object at all.
        if (!kids.empty()) kids.front()->gameObject().SetActive(!net || net->isMasterClient());
    }
    const DataManager* dm = DataManager::Instance();
    const CustomizationDataManager* catalogue = dm ? dm->customizationDataManager() : nullptr;
    // The face is the last child of the ring object, so the order of the children matters. A name
    // without a sprite, or a ring without children, leaves the present picture alone.
    auto showAvatarNamed = [&](const engine::Ref<engine::ui::Image>& ring, const std::string& avatar)
    {
        if (!catalogue || !ring || avatar.empty()) return;
        const std::string sprite = catalogue->GetAvatarSprite(avatar);
        const auto& kids = ring->gameObject().transform().children();
        if (sprite.empty() || kids.empty()) return;
        if (auto* face = kids.back()->gameObject().GetComponent<engine::ui::Image>()) face->SetSprite(sprite);
    };
    auto showAvatar = [&](const engine::Ref<engine::ui::Image>& ring, const engine::net::PlayerInfo* player)
    {
        if (!player) return;
        auto it = player->properties.find("Avatar");
        if (it != player->properties.end()) showAvatarNamed(ring, it->second.AsString());
    };
    // Both badges were hidden above, so returning early here means the badge stays away.
    auto showBadge = [&](const engine::Ref<engine::ui::Image>& badge, int level)
    {
        const std::string sprite = BadgeSprite(level);
        if (!badge || sprite.empty()) return;
        badge->SetSprite(sprite);
        SetShown(badge, true);
    };
    // The local player's look comes from the profile: the player property that
    // carries it to the opponent may not have come back yet during the countdown.
    const std::string myAvatar = profile ? profile->GetCurrentCustomization(CustomizationType::Avatar) : "";
    if (!myAvatar.empty())
        showAvatarNamed(components.playerAvatar, myAvatar);
    else
        showAvatar(components.playerAvatar, net ? net->localPlayer() : nullptr);
    if (offline)
    {
        // The only offline case that shows badges; story and arcade opponents leave both hidden.
        if (pn && pn->bPlayingMMBot && pn->bPlayingAgainstBot)
        {
            const ProfileSet& bot = FallbackOpponent();
            SetText(components.EnemyPlrNameText, bot.profileName);
            showAvatarNamed(components.enemyAvatar, bot.avatar);
            showBadge(components.PlayerBadge, LocalProgressionLevel());
            showBadge(components.EnemyBadge, bot.level);
        }
        else
        {
            const LevelDataController* levels = LevelDataController::Instance();
            LevelData* level =
                levels && levels->CurrentActiveLevel ? levels->CurrentActiveLevel->levelData.get() : nullptr;
            // With no active level the id is empty, and only the arcade flag is left to tell the
            // cases apart.
            const OfflineOpponent who =
                OfflineOpponentFor(level ? level->id() : "", gc && gc->isPlayingArcadeMode);
            SetText(components.EnemyPlrNameText, who.name);
            // The computer has a face of its own, never the player's.
            std::string face = who.face;
            // The opponent's face is a sprite and the player's avatar is a name, so the name is
            // looked up before the two are compared.
            if (catalogue && !myAvatar.empty() && catalogue->GetAvatarSprite(myAvatar) == face)
                face = catalogue->GetAvatarSprite(kComputerAvatarAlternative);
            // Sets the sprite directly: showAvatarNamed expects an avatar name, and it would do
            // nothing without a catalogue, which this face does not need.
            if (engine::ui::Image* ring = components.enemyAvatar.Get())
                if (const auto& kids = ring->gameObject().transform().children(); !kids.empty())
                    if (auto* img = kids.back()->gameObject().GetComponent<engine::ui::Image>())
                        img->SetSprite(face);
        }
        return;
    }
    const engine::net::PlayerInfo* me = net ? net->localPlayer() : nullptr;
    // The local name from the profile is already on screen at this point; only the enemy's side
    // remains unfilled.
    if (!net || !me)
    {
        engine::Log::Error(
            "[GameUIManager.SetPlayerNames] Exception Err SetPlayerNames no local network player");
        return;
    }
    // Online, the player's own side reads the name the room knows it by, which is
    // what the opponent sees: a profile that never chose a name plays under its
    // guest name, and a name the blocked-name check refused is not shown only here.
    if (!me->nickname.empty()) SetText(components.LocalPlrNameText, me->nickname);
    // A player without the badge property shows no badge. A value below 1 is raised to 1 before
    // the lookup.
    auto showBadgeOf = [&](const engine::Ref<engine::ui::Image>& badge, const engine::net::PlayerInfo* player)
    {
        auto it = player->properties.find(QV::PlayerLevelProgression::NetworkBadgeKey);
        if (it != player->properties.end()) showBadge(badge, std::max(1, int(it->second.AsInt(1))));
    };
    showBadgeOf(components.PlayerBadge, me);
    for (const engine::net::PlayerInfo* other : net->players())
        if (other->actorNumber != me->actorNumber)
        {
            SetText(components.EnemyPlrNameText, other->nickname);
            showAvatar(components.enemyAvatar, other);
            showBadgeOf(components.EnemyBadge, other);
        }
}

// Opens or closes the pause panel and returns the new state, true for open. It goes by whether the
// panel itself is shown, and keeps pauseOpen in step for DisconnectGame and LeaveGame.
bool GameUIManager::TogglePause()
{
    engine::Engine* e = engine::Engine::Current();
    if (IsShown(components.pauseScreen))
    {
        SetShown(components.pauseScreen, false);
        // The items come back only if play is the current screen, or none has been set yet.
        // Closing the panel over the end screen leaves them hidden.
        SetShown(components.itemGrid, currentScreen.empty() || currentScreen == "game");
        pauseOpen = false;
        return false;
    }
    SetShown(components.pauseScreen, true);
    SetShown(components.itemGrid, false); // drawn outside the canvas, so it would show through the panel
    pauseOpen = true;
    // The controls are loaded from the sound settings at each opening, so they show changes made
    // elsewhere since the last time.
    if (e)
    {
        const engine::SoundSettings& s = engine::SoundManager::Of(*e).settings();
        if (auto* m = components.musicSlider.Get()) m->SetValue(s.musicVolume, false);
        if (auto* fx = components.soundEffectSlider.Get()) fx->SetValue(s.effectVolume, false);
        if (auto* v = components.vibrateSetting.Get()) v->SetIsOn(s.vibrate, false);
    }
    return true;
}

// The game manager handles the pause when there is one; the panel is toggled directly only without
// it. That direct path is a toggle, so callers that mean to close the panel check pauseOpen first.
void GameUIManager::PauseMatch()
{
    if (GameManager* gm = gameObject().GetComponent<GameManager>())
        gm->Pause();
    else
        TogglePause();
}

void GameUIManager::ToggleConsole()
{
    if (engine::GameObject* c = components.consoleScreen.Get()) c->SetActive(!c->activeSelf());
}

// Hiding comes before showing, so passing the same object twice leaves it shown. Either pointer
// may be null.
void GameUIManager::ChangeScreen(engine::GameObject* current, engine::GameObject* next)
{
    if (current) current->SetActive(false);
    if (next) next->SetActive(true);
}

// Without a dialog panel there is no way to ask, so the match is left at once.
void GameUIManager::OnClickDisconnectGame()
{
    DialogPanel* d = DialogPanel::Instance();
    if (!d) return DisconnectGame();
    d->Show("Quit?", "Are you sure you want to quit? This will count as a loss on your record.",
            DialogButton("Quit", [this] { DisconnectGame(); }), DialogButton("Cancel", nullptr));
}

// Confirming here ends in LeaveGame, which exits without surrendering, whereas
// OnClickDisconnectGame goes through the surrender.
void GameUIManager::OnClickLeaveStory()
{
    DialogPanel* d = DialogPanel::Instance();
    if (!d) return LeaveGame();
    d->Show("Quit?", "Are you sure you want to leave the story?",
            DialogButton("Quit", [this] { LeaveGame(); }), DialogButton("Cancel", nullptr));
}

void GameUIManager::DisconnectGame()
{
    // Leaving closes the pause panel; it must not open one over the end screen.
    if (pauseOpen) PauseMatch();
    // Restores normal speed whatever the pause left behind, and does so before the surrender so
    // that what follows runs at that speed.
    engine::Time::SetTimeScale(1.f);
    if (auto* nm = gameObject().GetComponent<GameNetworkManager>()) nm->OnGame_Surrender();
    // Reported after the surrender, and only when a handler has been set: calling an empty
    // std::function would throw.
    if (GameManager* gm = gameObject().GetComponent<GameManager>(); gm && gm->hooks.analyticsEvent)
        gm->hooks.analyticsEvent("MATCH_DISCONNECT", "");
}

// Closes the pause and restores the speed as DisconnectGame does, but exits directly, with no
// surrender and no analytics event.
void GameUIManager::LeaveGame()
{
    if (pauseOpen) PauseMatch();
    engine::Time::SetTimeScale(1.f);
    if (auto* nm = gameObject().GetComponent<GameNetworkManager>()) nm->ExitGame();
}

// The button is swapped for the "sent" panel before the request goes out, so it cannot be pressed
// twice. UpdateRematchButtons later takes the panel away again.
void GameUIManager::PressedRematchButton()
{
    SetShown(components.rematchButton, false);
    SetShown(components.rematchSentPanel, true);
    if (auto* nm = gameObject().GetComponent<GameNetworkManager>()) nm->AgreeToRematch();
}

void GameUIManager::PressedNextLevelButton()
{
    if (LevelDataController* c = LevelDataController::Instance()) c->PlayNextLevel();
}

void GameUIManager::PressedLastLevelButton()
{
    // The music is stopped here before the ending story is loaded.
    if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).StopMusic();
    if (GameManager* gm = gameObject().GetComponent<GameManager>()) gm->LoadEndingStory();
}

void GameUIManager::PlayCue(const std::string& cue)
{
    // An end plan without a sound has an empty cue, which is simply skipped.
    if (cue.empty()) return;
    if (engine::Engine* e = engine::Engine::Current()) engine::SoundManager::Of(*e).Play(cue);
}

// --- End of match ----------------------------------------------------------------------

void GameUIManager::UpdateRematchButtons()
{
    // Hidden on every refresh. When a late result arrives because the opponent left, the waiting
    // notice goes as well as the button.
    SetShown(components.rematchSentPanel, false);
    const GameController* gc = GameController::Instance();
    bool online = false;
    int players = 1;
    if (gc)
    {
        // The cast is there because room() is called on a non-const controller; the room is only
        // read.
        auto& room = const_cast<GameController*>(gc)->room();
        online = !room.IsOffline();
    }
    if (auto* net = engine::net::Network::Current()) players = net->playerCount();
    // The opponent's goodbye comes before the service lists them gone; a rematch
    // asked of nobody would wait forever.
    const auto* nm = gameObject().GetComponent<GameNetworkManager>();
    const bool opponentGone = nm && nm->opponentLeft;
    // All three conditions are needed. Online with two players still listed but opponentLeft set,
    // the button stays hidden.
    SetShown(components.rematchButton, online && players > 1 && !opponentGone);
}

// Gathers live state at the moment of the call, not of the result. An opponent who leaves during
// the end delay therefore already counts in roomPlayers. The best-words and progression steps use
// it again for single fields.
EndScreenContext GameUIManager::CurrentEndContext(Winner winner) const
{
    EndScreenContext c;
    c.winner = winner;
    GameController* gc = GameController::Instance();
    if (gc)
    {
        c.offline = gc->room().IsOffline();
        // The first seat is the master's online, and the local player's when offline.
        // ShowBestWordsPanels relies on this to tell the two word lists apart.
        c.localIsFirst = c.offline || gc->room().IsMasterClient();
        // Means story only: arcade is taken out even when the controller's single-player flag is
        // set for it.
        c.singlePlayer = gc->isPlayingSinglePlayer && !gc->isPlayingArcadeMode;
        c.arcade = gc->isPlayingArcadeMode;
    }
    const PlayerNetwork* pn = PlayerNetwork::Instance();
    c.fallback = pn && pn->bPlayingAgainstBot && pn->bPlayingMMBot;
    if (const LevelDataController* cat = LevelDataController::Instance(); cat && cat->CurrentActiveLevel)
        // The last level of a chapter is not the end of the story: only a level with
        // no level after it leads to the ending.
        c.lastStoryLevel = !cat->GetNextLevel(*cat->CurrentActiveLevel).has_value();
    if (auto* net = engine::net::Network::Current()) c.roomPlayers = net->playerCount();
    // A missing game screen reference counts as shown, not as hidden.
    c.gameScreenShown = !components.gameScreen || components.gameScreen->activeSelf();
    if (const BattleBoard* b = BattleBoard::Instance()) c.arcadeScore = b->arcadeScore;
    if (const PlayerLocalData* p = PlayerLocalData::Instance()) c.arcadeHighScore = p->HighScore();
    return c;
}

void GameUIManager::ApplyEndPlan(const EndScreenPlan& p)
{
    lastPlan = p;
    ++endSequencesRun;
    engine::Log::Info("[GameUIManager.EndGame] end screen: win {} lose {} arcade {} sound '{}'", p.winPanel,
                      p.losePanel, p.arcadePanel, p.sound);
    UpdateRematchButtons();
    SetShown(components.storyFinButton, p.storyFinButton);
    SetShown(components.nextLevelButton, p.nextLevelButton);
    SetShown(components.retryLevelButton, p.retryLevelButton);
    // An empty label keeps the text the button already has.
    if (!p.retryLabel.empty()) SetText(components.retryLevelText, p.retryLabel);
    SetShown(components.winPanel, p.winPanel);
    SetShown(components.losePanel, p.losePanel);
    // The lose card shows the player's own cat, greyed, not a stock face.
    if (engine::GameObject* lose = components.losePanel.Get(); lose && p.losePanel)
        if (engine::Transform* cat = lose->transform().Find("Cat"))
            if (auto* face = cat->gameObject().GetComponent<engine::ui::Image>())
                if (const CustomizationDataManager* catalogue = Catalogue())
                    if (const PlayerLocalData* me = PlayerLocalData::Instance())
                        if (std::string s = catalogue->GetAvatarSprite(
                                me->GetCurrentCustomization(CustomizationType::Avatar));
                            !s.empty())
                            face->SetSprite(s);
    SetShown(components.arcadePanel, p.arcadePanel);
    // Without a summary the high-score mark is not touched either.
    if (!p.arcadeSummary.empty())
    {
        SetText(components.arcadeScoreSummary, p.arcadeSummary);
        SetShown(components.arcadeNewHighScoreObj, p.newHighScore);
    }
    PlayCue(p.sound);
    // The plan has to exist before this call, because CurrentEndContext reads the game screen's
    // active flag and this switches it off.
    ShowScreen("end_screen");
    SetShown(components.gameScreen, false);
    ShowBestWordsPanels();
    UpdateProgressionWidget();
}

// Starts the end sequence for the first result only. The screen itself opens endDelay seconds
// later, from EndSequence.
void GameUIManager::EndGame(Winner winner)
{
    // One end sequence per match: a later result (the opponent leaving) only updates
    // the buttons, also while the first one is still waiting to show.
    if (currentScreen == "end_screen" || m_endPending)
    {
        UpdateRematchButtons();
        return;
    }
    GameUIManagerBase::StartEndSequence(winner);
    // The sequence does not clear this when it finishes, so it goes on blocking a second one.
    m_endPending = true;
    engine::Log::Info("[GameUIManager.EndGame] result {}, end screen in {} s", int(winner), endDelay);
    StartRoutine(EndSequence(this, winner));
}

engine::Routine GameUIManager::EndSequence(GameUIManager* self, Winner winner)
{
    // Real time, so a paused or slowed game does not hold the end screen back. The context is read
    // after the wait, not before it.
    co_await engine::WaitRealtime(self->endDelay);
    self->ApplyEndPlan(PlanEndScreen(self->CurrentEndContext(winner)));
}

void GameUIManager::UpdateProgressionWidget()
{
    // Without a level table the widget would show an empty bar; it is left out then.
    const DataManager* dm = DataManager::Instance();
    const bool show =
        !CurrentEndContext(endWinner).singlePlayer && dm && !dm->ProgressionConfigData().config.empty();
    SetShown(components.progression, show);
    if (!show) return;
    ProgressionWidget* w = components.progression.Get();
    const PlayerLocalData* p = PlayerLocalData::Instance();
    if (!w || !p) return;
    // The starting value is set first, so the bar runs from the progress kept in baseProgress to
    // what the profile holds now.
    w->SetBaseProgress(baseProgress);
    w->changeRate = 0.f; // the animation below sets its own pace
    w->AnimateProgress(p->MMPlayerProgress(), 0.f, true);
}

void GameUIManager::ShowBestWordsPanels()
{
    // Hidden while the rows are filled; RevealBestWords shows it after its delay.
    SetShown(components.bestWordsPanel, false);
    UsedWordManager* used = UsedWordManager::Instance();
    std::vector<WordScore> mine, theirs;
    if (used)
    {
        // Sorting has to come first, because the rows below are filled from the front of each
        // list.
        used->SortUsedWords();
        // On the first player's device "mine" is player 1's list; on the other device the two
        // lists swap.
        const bool L = CurrentEndContext(endWinner).localIsFirst;
        BuildUniqueWordList(L ? used->player1PlayedWords : used->player2PlayedWords, mine);
        BuildUniqueWordList(L ? used->player2PlayedWords : used->player1PlayedWords, theirs);
    }
    // With three rows and two words, rows 0 and 1 are filled and row 2 is emptied and hidden.
    // Words beyond the last row are dropped.
    auto fill = [](std::vector<BestWordSlot>& slots, const std::vector<WordScore>& words)
    {
        for (size_t j = 0; j < slots.size(); ++j)
        {
            const bool has = j < words.size();
            SetText(slots[j].word, has ? StringTools::ToUpper(words[j].word) : "");
            SetText(slots[j].score, has ? std::to_string(words[j].baseScore) : "");
            // Fewer words than rows: the rest stay away rather than show as blank pills.
            SetShown(slots[j].panel, has);
        }
    };
    fill(components.playerBestWords, mine);
    fill(components.enemyBestWords, theirs);
    StartRoutine(RevealBestWords(this));
}

// Fades the rows in pair by pair, row i of both sides together. It runs in real time throughout,
// so the time scale has no effect on it.
engine::Routine GameUIManager::RevealBestWords(GameUIManager* self)
{
    auto groupOf = [](const BestWordSlot& s) -> engine::ui::CanvasGroup*
    {
        engine::GameObject* go = s.panel.Get();
        if (!go) return nullptr;
        auto* g = go->GetComponent<engine::ui::CanvasGroup>();
        // Adds the group on first use, so a row without one can still be faded.
        return g ? g : go->AddComponent<engine::ui::CanvasGroup>();
    };
    auto& c = self->components;
    // Rows are made transparent before the panel is shown; otherwise they would appear at full
    // strength and then start their fade.
    for (auto* list : {&c.playerBestWords, &c.enemyBestWords})
        for (const BestWordSlot& s : *list)
            if (auto* g = groupOf(s)) g->alpha = 0.f;
    co_await engine::WaitRealtime(self->bestWordsDelay);
    SetShown(c.bestWordsPanel, true);
    // Counts rows, not words, and uses the longer side. With 3 rows against 5 there are five
    // steps, and the last two fade only the longer list.
    const size_t n = std::max(c.playerBestWords.size(), c.enemyBestWords.size());
    for (size_t i = 0; i < n; ++i)
    {
        for (auto* list : {&c.playerBestWords, &c.enemyBestWords})
            if (i < list->size())
                if (auto* g = groupOf((*list)[i]))
                    engine::ui::UiTweens::Fade(g, 0.f, 1.f, self->bestWordFade)
                        .SetEase(engine::Ease::OutQuad)
                        .SetUnscaled();
        // Waits between the starts of two fades, not for a fade to end, so neighbouring rows
        // overlap when bestWordGap is shorter than bestWordFade.
        co_await engine::WaitRealtime(self->bestWordGap);
    }
}

} // namespace lexiclaw
