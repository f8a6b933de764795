// "MenuScene", where the game starts, and posed copies of its screens for the
// screenshots. The posed copies keep their profile in memory (no save store), so
// rendering them never touches a player's save.
#include "app/AppScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/net/Protocol.h"
#include "engine/ui/ScreenManager.h"
#include "game/menu/LoadingScreen.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MenuScene.h"
#include "game/menu/TransitionerPageTurn.h"
#include "game/menu/UIController.h"
#include "game/profile/PlayerLocalData.h"
#include "game/word/LevelDataController.h"

namespace
{

using namespace lexiclaw;
using Category = PlayerStats::Category;

/// Poses the menu once everything has started: the screen, the panels, the room.
class MenuPose : public engine::Component
{
  public:
    // The fields are read only in the first Update, so a scene builder may still change them after
    // AddComponent has returned.
    std::string screen = "home";
    // Zero-based index into packInfos: 1 picks the second pack.
    int pack = 0;
    int chapter = 1;
    bool consent = false;
    bool friendRoom = false;
    // Poses the menu once and then leaves it alone, so the finished screen can be used like the
    // real one.
    void Update() override
    {
        if (m_done) return;
        // Set before the lookup: if there is no menu on this first frame, the pose is dropped and
        // not tried again.
        m_done = true;
        MainMenuManager* menu = MainMenuManager::Instance();
        if (!menu) return;
        // Runs for both values, so a posed screen that did not ask for the question also has its
        // panel switched off.
        if (menu->components.consentPanel) menu->components.consentPanel->SetActive(consent);
        // The level list needs a category chosen first. With two packs, pack 1 passes the check (2
        // > 1) and pack 2 does not, which leaves the list without a selection.
        if (screen == "story")
            if (UIController* ui = UIController::Instance())
                if (LevelDataController* c = LevelDataController::Instance();
                    c && int(c->packInfos.size()) > pack)
                    ui->OnCategorySelected(c->packInfos[size_t(pack)], chapter);
        // Comes after the category choice, and shows the screen only if that choice or the menu's
        // first screen has not already brought it up.
        if (auto* sm = engine::ui::ScreenManager::Instance(); sm && sm->current() != screen) sm->Show(screen);
        if (friendRoom)
        {
            // Two made-up players, numbered 1 and 2, fill the room without anyone joining over the
            // network.
            engine::net::PlayerInfo host{
                1, "Sir Pounce", {{"Avatar", engine::net::Value(std::string("Ginger"))}}};
            engine::net::PlayerInfo guest{
                2, "Jolly Luna", {{"Avatar", engine::net::Value(std::string("Siamese"))}}};
            menu->GetPlayerList({&host, &guest});
            if (menu->components.friendroom_currentID) menu->components.friendroom_currentID->SetText("KTWB");
            // Set after GetPlayerList, so these two calls decide which of the buttons is seen.
            if (menu->components.startGameBtn) menu->components.startGameBtn->SetActive(true);
            if (menu->components.waitGameBtn) menu->components.waitGameBtn->SetActive(false);
        }
    }

  private:
    bool m_done = false;
};

/// Holds the page where a still wants it, whatever the transitioner does meanwhile.
class HoldPage : public engine::Component
{
  public:
    PageTurnAnimator::Pose pose = PageTurnAnimator::Pose::TurningOver;
    float fraction = 0.5f;
    float progress = -1.f; ///< >= 0: the loading overlay shows this progress
    // Written again each frame, after the Updates, so that a turn the transitioner is playing
    // cannot move the page away from the wanted pose.
    void LateUpdate() override
    {
        TransitionerPageTurn* t = engine::Singleton<TransitionerPageTurn>::Instance();
        // Without an animator nothing is marked as shown, so both the pose and the overlay are
        // tried again next frame.
        if (!t || !t->animator) return;
        t->animator->SetPose(pose, fraction);
        // The pose above is repeated each frame, but the overlay is shown once. The default of -1
        // leaves it out altogether.
        if (progress < 0.f || m_shown) return;
        m_shown = true;
        if (LoadingScreen* overlay = engine::Singleton<LoadingScreen>::Instance())
        {
            // Filled in before Show, so the overlay has the wanted progress from the start.
            m_load->progress = progress;
            overlay->Show(m_load);
        }
    }

  private:
    bool m_shown = false;
    // No real load stands behind this operation. Nothing here advances it, so the bar stays where
    // the still wants it.
    std::shared_ptr<engine::AsyncOperation> m_load = std::make_shared<engine::AsyncOperation>();
};

/// Shows a message of the day once the menu has started. The posed profile has no
/// save to load, so the message goes straight to the panel.
class PushMotd : public engine::Component
{
  public:
    void Start() override
    {
        if (MainMenuManager* menu = MainMenuManager::Instance())
        {
            // ShowMOTD takes no argument, so the message has to be in currMOTD before the call.
            menu->currMOTD =
                MOTDJsonObject{1, "<b>Fish Friday!</b>",
                               "Every word you play today sends <b>one extra cat</b>. Have a look at <1> "
                               "before your next match.",
                               "this week's levels", "https://lexiclaw.example/news"};
            menu->ShowMOTD();
        }
    }
};

// Builds a menu in a fixed order: profile services, profile values, the menu itself, then the
// MenuPose that finishes the picture on the first Update.
void PosedMenu(engine::Scene& s, const std::string& screen, bool consent = false, bool friendRoom = false,
               bool transitions = false)
{
    MenuSceneOptions options;
    options.useSaveStore = false;
    options.splash = false;
    // Off for plain stills. The page-turn scenes pass true, because HoldPage needs a
    // TransitionerPageTurn to hold.
    options.transitions = transitions;
    // "story" starts on "single" and MenuPose moves on from there once it has picked a category;
    // another name, such as "stats", is used as it is.
    options.firstScreen = screen == "story" ? "single" : screen;
    // Has to run before the Instance call below, whose result is used at once.
    EnsureProfileServices(s, false);
    PlayerLocalData* p = PlayerLocalData::Instance();
    p->SetLocalName("Sir Pounce");
    p->SetNickName("Sir Pounce");
    PlayerStats& st = p->Stats();
    st.Set(Category::StoryProgression, 4);
    st.Set(Category::ArcadeMatches, 6);
    st.Set(Category::ArcadeScore, 420);
    p->SetScore(310);
    p->SetCustomization(CustomizationType::Avatar, "Ginger");
    // The profile is complete by now, so what the menu reads while it is being built is already
    // the posed player.
    BuildMenuScene(s, options);
    MenuPose* pose = s.CreateObject("MenuPose")->AddComponent<MenuPose>();
    pose->screen = screen;
    pose->consent = consent;
    pose->friendRoom = friendRoom;
}

// The story list opened at one chapter, with the levels before it done.
void PosedChapter(engine::Scene& s, int lastCompleted, int pack, int chapter)
{
    PosedMenu(s, "story");
    // Replaces the story progress of 4 that PosedMenu set. The menu is built by then, but MenuPose
    // opens the list only on its first Update, so the list is opened with the new number.
    PlayerLocalData::Instance()->SetLastCompletedLevelNumber(lastCompleted);
    // Finds the component PosedMenu has just added; its pack and chapter can still be changed
    // because it has not run yet.
    MenuPose* pose = s.FindObjectOfType<MenuPose>();
    pose->pack = pack;
    pose->chapter = chapter;
}

// The playable menu: no options are passed and no MenuPose is added.
LEXICLAW_APP_SCENE("MenuScene", "the main menu: story, arcade, online play, your cat and settings",
                   [](engine::Scene& s) { BuildMenuScene(s); });

LEXICLAW_APP_SCENE("menu-home", "menu: the title screen", [](engine::Scene& s) { PosedMenu(s, "home"); });
LEXICLAW_APP_SCENE("menu-levels", "menu: story level list with done, next and locked levels",
                   [](engine::Scene& s) { PosedMenu(s, "story"); });
// Level 8 done, second pack (index 1), chapter 0. The scene after it stays in that pack and moves
// to chapter 1 with level 11 done.
LEXICLAW_APP_SCENE("menu-levels-marsh", "menu: the Mirror Marsh chapter with its icons",
                   [](engine::Scene& s) { PosedChapter(s, 8, 1, 0); });
LEXICLAW_APP_SCENE("menu-levels-night", "menu: the last chapter, The Long Night",
                   [](engine::Scene& s) { PosedChapter(s, 11, 1, 1); });
LEXICLAW_APP_SCENE("menu-mpselect", "menu: multiplayer select",
                   [](engine::Scene& s) { PosedMenu(s, "mpselect"); });
LEXICLAW_APP_SCENE("menu-searching", "menu: searching for an opponent",
                   [](engine::Scene& s) { PosedMenu(s, "searching"); });
LEXICLAW_APP_SCENE("menu-friendroom", "menu: a friend room with two players",
                   [](engine::Scene& s) { PosedMenu(s, "friendgame_room", false, true); });
LEXICLAW_APP_SCENE("menu-avatar", "menu: avatar, troops and house",
                   [](engine::Scene& s) { PosedMenu(s, "avatar_select"); });
LEXICLAW_APP_SCENE("menu-settings", "menu: settings",
                   [](engine::Scene& s) { PosedMenu(s, "settings_screen"); });
LEXICLAW_APP_SCENE("menu-support", "menu: help & support, reached from settings",
                   [](engine::Scene& s) { PosedMenu(s, "support"); });
LEXICLAW_APP_SCENE("menu-record", "menu: the player's record",
                   [](engine::Scene& s) { PosedMenu(s, "stats"); });
LEXICLAW_APP_SCENE("menu-consent", "menu: the consent question",
                   [](engine::Scene& s) { PosedMenu(s, "home", true); });
LEXICLAW_APP_SCENE("menu-motd", "menu: the message of the day with its link",
                   [](engine::Scene& s)
                   {
                       PosedMenu(s, "home");
                       s.CreateObject("PushMotd")->AddComponent<PushMotd>();
                   });
LEXICLAW_APP_SCENE("menu-page-turn", "menu: the page turning over the title screen on the way to a match",
                   [](engine::Scene& s)
                   {
                       PosedMenu(s, "home", false, false, true);
                       // Only the fraction changes: the pose stays TurningOver, and progress stays
                       // at -1, so no loading overlay appears.
                       s.CreateObject("HoldPage")->AddComponent<HoldPage>()->fraction = 0.55f;
                   });
LEXICLAW_APP_SCENE("menu-loading", "menu: the match loading behind the turned page",
                   [](engine::Scene& s)
                   {
                       PosedMenu(s, "home", false, false, true);
                       HoldPage* hold = s.CreateObject("HoldPage")->AddComponent<HoldPage>();
                       // A fraction of 1 holds the covering pose at its end, and the progress of
                       // 0.62 brings up the overlay as well.
                       hold->pose = PageTurnAnimator::Pose::Covering;
                       hold->fraction = 1.f;
                       hold->progress = 0.62f;
                   });

} // namespace
