#include "game/menu/MenuScene.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/gfx/Input.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScreenManager.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"
#include "game/analytics/BackendInterface.h"
#include "game/analytics/QVAnalytics.h"
#include "game/menu/AccessibilityScreen.h"
#include "game/menu/CustomerServiceUtil.h"
#include "game/menu/HomeCustomizationView.h"
#include "game/menu/InputSanitizer.h"
#include "game/menu/LevelItemUI.h"
#include "game/menu/LoadingScreen.h"
#include "game/menu/MOTDPanel.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/QVRemoteConfig.h"
#include "game/menu/TransitionerPageTurn.h"
#include "game/menu/UIController.h"
#include "game/profile/AccessibilitySection.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/ProfileLevelProgress.h"
#include "game/profile/ProfileStatPanel.h"
#include "game/profile/ProfileWidgets.h"
#include "game/profile/SaveStore.h"
#include "game/profile/SoundSettingsSection.h"
#include "game/profile/StatLineScript.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/UITextHyperlink.h"
#include "game/word/LevelData.h"
#include "game/word/LevelDataController.h"
#include "game/word/RoomInputSanitizer.h"

#include <algorithm>
#include <cmath>

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;

namespace
{

const UiStyle& S()
{
    return UiStyle::Default();
}

GameObject& At(GameObject& go, Vec2 pos)
{
    RectOf(go).anchoredPosition = pos;
    return go;
}
template <typename T> T* At(T* c, Vec2 pos)
{
    RectOf(c->gameObject()).anchoredPosition = pos;
    return c;
}

Text* Label(Transform& parent, const std::string& name, const std::string& text, float size, Color color,
            Vec2 pos, Vec2 box = {960.f, 120.f})
{
    Text* t = CreateText(parent, name, text, size, color);
    t->SetAlign(TextAlign::Center);
    RectOf(t->gameObject()).sizeDelta = box;
    return At(t, pos);
}

Button* Btn(Transform& parent, const std::string& name, const std::string& label, ButtonKind kind, Vec2 pos,
            std::function<void()> onClick, Vec2 size = {760.f, 170.f})
{
    Button* b = CreateButton(parent, name, label, kind, size);
    if (onClick) b->onClick.Add(std::move(onClick));
    return At(b, pos);
}

/// A slowly bobbing decoration (the title cats), so the home screen feels alive.
/// Left alone for `restAfter` seconds it eases to rest, and the next touch or key
/// sets it going again: a menu nobody looks at draws nothing new and spends no battery.
class Bob : public Component
{
  public:
    float amplitude = 14.f;
    float speed = 1.6f;
    float phase = 0.f;
    float restAfter = 10.f;
    void Start() override { m_base = RectOf(gameObject()).anchoredPosition; }
    void Update() override
    {
        const float dt = Time::unscaledDeltaTime();
        Engine* e = Engine::Current();
        if (e)
        {
            const Input& in = Input::Of(*e);
            const bool touched = in.pointerDown() || in.pointerHeld() ||
                                 in.pointerDelta().SqrLength() > 0.f || !in.keysPressed().empty() ||
                                 !in.text().empty() || in.scrollDelta().SqrLength() > 0.f;
            m_quiet = touched ? 0.f : m_quiet + dt;
        }
        // The swing grows and fades over a second, so starting and stopping never jumps.
        const float target = m_quiet < restAfter ? 1.f : 0.f;
        if (m_swing == 0.f && target == 0.f) return;
        m_swing = m_swing < target ? std::min(target, m_swing + dt) : std::max(target, m_swing - dt);
        m_t += dt;
        RectOf(gameObject()).anchoredPosition =
            m_base + Vec2{0.f, amplitude * m_swing * std::sin(m_t * speed + phase)};
    }

  private:
    Vec2 m_base{};
    float m_t = 0.f;
    float m_quiet = 0.f;
    float m_swing = 1.f;
};

/// The title splash: shown at the first menu of a run, then fades away; a click, a
/// touch or a key skips it at once.
class MenuSplash : public Component
{
  public:
    float hold = 1.4f;
    void OnEnable() override
    {
        m_leaving = false;
        StartRoutine(Play());
    }
    void Update() override
    {
        if (m_leaving) return;
        Engine* e = Engine::Current();
        if (!e) return;
        Input& in = Input::Of(*e);
        if (!in.pointerDown() && in.keysPressed().empty() && in.text().empty()) return;
        // The key that skips the splash is spent on it: Escape here does not also leave.
        if (in.KeyPressed(Key::Escape)) in.ConsumeEscape();
        StopAllRoutines();
        StartRoutine(Leave(0.15f));
    }

  private:
    Routine Play()
    {
        co_await WaitRealtime(hold);
        co_await Leave(0.45f);
    }
    Routine Leave(float fade)
    {
        m_leaving = true;
        if (auto* group = gameObject().GetComponent<CanvasGroup>())
            UiTweens::Fade(group, group->alpha, 0.f, fade);
        co_await WaitRealtime(fade + 0.05f);
        gameObject().SetActive(false);
    }
    bool m_leaving = false;
};

/// The record screen's counters, read from the profile whenever the screen shows.
class RecordLines : public Component
{
  public:
    static constexpr int kLines = 5;
    explicit RecordLines(std::vector<Ref<StatLineScript>> made) : lines(std::move(made)) {}
    std::vector<Ref<StatLineScript>> lines;
    void OnEnable() override
    {
        const PlayerLocalData* p = PlayerLocalData::Instance();
        if (!p) return;
        using Category = PlayerStats::Category;
        const PlayerStats& st = p->Stats();
        const std::pair<const char*, int> values[kLines] = {
            {"Story levels done", st.GetStat(Category::StoryProgression)},
            {"Arcade matches", st.GetStat(Category::ArcadeMatches)},
            {"Matchmaking matches", st.GetStat(Category::MP_MatchmakingMatches)},
            {"Friend matches", st.GetStat(Category::MP_FriendMatches)},
            {"Rating", p->MMR()},
        };
        for (size_t i = 0; i < lines.size() && i < size_t(kLines); ++i)
            if (StatLineScript* line = lines[i].Get())
                line->SetStatAndValue(values[i].first, std::to_string(values[i].second));
    }
};

/// Turns slowly (the searching spinner).
class Spin : public Component
{
  public:
    void Update() override
    {
        if (auto* img = gameObject().GetComponent<Image>())
            img->rotation -= 220.f * Time::unscaledDeltaTime();
    }
};

Transform& NewScreen(Transform& root, const std::string& id)
{
    GameObject* go = CreateElement(root, "screen_" + id);
    RectOf(*go).Stretch();
    go->AddComponent<UiScreen>(id);
    go->AddComponent<CanvasGroup>();
    return go->transform();
}

Text* Title(Transform& screen, const std::string& text, float y = 760.f)
{
    Text* t = Label(screen, "Title", "<b>" + text + "</b>", 92.f, S().cream, {0.f, y}, {1000.f, 150.f});
    return t;
}

GameObject* Card(Transform& parent, const std::string& name, Vec2 size, Vec2 pos)
{
    GameObject* p = CreatePanel(parent, name, size);
    return &At(*p, pos);
}

void Spinner(Transform& parent, Vec2 pos)
{
    Image* img = CreateImage(parent, "Spinner", "ui/spinner", {200.f, 200.f});
    At(img, pos);
    img->gameObject().AddComponent<Spin>();
}

LevelItemUI* MakeLevelItem(Transform& parent)
{
    // A cream card; the pack's colour is on the number disc, so the name stays
    // ink on cream whatever the pack's colour is.
    Button* b = CreateButton(parent, "LevelItem", "", ButtonKind::Secondary, {900.f, 180.f});
    GameObject& go = b->gameObject();
    if (auto* face = go.GetComponent<Image>())
    {
        face->sprite = S().panelSprite;
        face->sliceBorder = 45.f;
    }
    b->normal = {S().panelSprite, Color::White()};
    auto* le = go.AddComponent<LayoutElement>();
    le->preferredHeight = 180.f;
    le->preferredWidth = 900.f;
    auto* item = go.AddComponent<LevelItemUI>();
    item->button = b;
    Image* disc = CreateImage(go.transform(), "NumberBadge", "", {132.f, 132.f}, S().primary);
    At(disc, {-362.f, 0.f});
    disc->cornerRadius = 66.f;
    disc->outlineWidth = 7.f;
    disc->outlineColor = S().ink;
    disc->raycastTarget = false;
    item->coloredGraphics.emplace_back(disc);
    item->numberText =
        At(CreateText(disc->gameObject().transform(), "Number", "1", 64.f, S().cream), {0.f, 2.f});
    item->numberText->SetAlign(TextAlign::Center);
    item->numberText->SetBold(true);
    RectOf(item->numberText->gameObject()).sizeDelta = {132.f, 132.f};
    item->displayNameText = CreateText(go.transform(), "Name", "", 52.f, S().ink);
    RectOf(item->displayNameText->gameObject()).sizeDelta = {440.f, 120.f};
    RectOf(item->displayNameText->gameObject()).anchoredPosition = {-40.f, 0.f};
    item->levelIcon = At(CreateImage(go.transform(), "Icon", "icons/star", {120.f, 120.f}), {355.f, 2.f});
    item->levelIcon->raycastTarget = false;
    Image* check = CreateImage(go.transform(), "Check", "customizations/ui-check", {84.f, 84.f});
    At(check, {240.f, 0.f});
    check->raycastTarget = false;
    item->completedCheck = &check->gameObject();
    return item;
}

GameObject* MakePlayerEntry(Transform& parent)
{
    GameObject* entry = CreatePanel(parent, "PlayerEntry", {860.f, 200.f});
    auto* le = entry->AddComponent<LayoutElement>();
    le->preferredHeight = 200.f;
    le->preferredWidth = 860.f;
    Text* name = CreateText(entry->transform(), "Name", "", 60.f, S().ink);
    RectOf(name->gameObject()).sizeDelta = {560.f, 120.f};
    At(name, {90.f, 0.f});
    At(CreateImage(entry->transform(), "Avatar", "customizations/avatar-tabby-1", {160.f, 160.f}),
       {-320.f, 0.f});
    return entry;
}

// Every story chapter in play order, for the chapter arrows of the story screen.
struct ChapterRef
{
    std::shared_ptr<PackInfo> pack;
    int category = 0;
};

std::vector<ChapterRef> Chapters()
{
    std::vector<ChapterRef> out;
    if (LevelDataController* c = LevelDataController::Instance())
        for (auto& pack : c->packInfos)
            for (int i = 0; i < int(pack->categoryInfos.size()); ++i)
                out.push_back({pack, i});
    return out;
}

} // namespace

void EnsureProfileServices(Scene& scene, bool useSaveStore)
{
    if (useSaveStore && !SaveStore::Instance()) scene.CreateObject("SaveStore")->AddComponent<SaveStore>();
    if (!DataManager::Instance()) scene.CreateObject("DataManager")->AddComponent<DataManager>();
    if (!PlayerLocalData::Instance()) scene.CreateObject("PlayerLocalData")->AddComponent<PlayerLocalData>();
    // Keeps the music and effect settings in the save file; without it the settings
    // sliders would be forgotten at the next start.
    if (useSaveStore && !SoundSettingsSection::Instance())
        scene.CreateObject("SoundSettingsSection")->AddComponent<SoundSettingsSection>();
    if (useSaveStore && !AccessibilitySection::Instance())
        scene.CreateObject("AccessibilitySection")->AddComponent<AccessibilitySection>();
    if (Engine* e = Engine::Current()) ProfileLevelProgress::Install(*e);
    if (!::QV::AnalyticsWatchdog::Instance())
        scene.CreateObject("AnalyticsWatchdog")->AddComponent<::QV::AnalyticsWatchdog>();
    // Before the menu's consent check, which may start the sign-in.
    if (useSaveStore && !BackendInterface::Instance())
        scene.CreateObject("BackendInterface")->AddComponent<BackendInterface>();
}

MenuSceneParts BuildMenuScene(Scene& scene, const MenuSceneOptions& options)
{
    EnsureProfileServices(scene, options.useSaveStore);
    Engine* engine = Engine::Current();
    const bool developer = options.developer || (engine && engine->prefs().GetInt("DeveloperMode", 0) == 1);

    // Before the catalogue, which looks for the remote values when it is made.
    if (Engine* e = Engine::Current()) WebRemoteSettings::Of(*e);
    scene.CreateObject("LevelDataController")->AddComponent<LevelDataController>();

    // The controllers share one object, as the lobby expects to find the menu there.
    GameObject* controllers = scene.CreateObject("MainMenu");
    MainMenuNetwork* network = controllers->AddComponent<MainMenuNetwork>();
    MainMenuManager* menu = controllers->AddComponent<MainMenuManager>();
    network->components.menuManager = menu;
    menu->mainMenuNetwork = network;
    menu->developerMode = developer;
    UIController* ui = controllers->AddComponent<UIController>();
    controllers->AddComponent<QVRemoteConfig>();
    ui->mainMenuManager = menu;
    MainMenuComponents& mc = menu->components;

    // ---- canvas, background, screens ------------------------------------------------
    GameObject* canvas = CreateCanvas(scene, "MenuCanvas");
    Transform& root = canvas->transform();
    Image* bg = CreateImage(root, "Background", "", {kCanvasWidth, kCanvasHeight}, Color::FromHex("#4A2E23"));
    RectOf(bg->gameObject()).Stretch();
    bg->raycastTarget = false;
    ui->backgroundImage = bg;

    GameObject* screensGo = CreateElement(root, "Screens");
    RectOf(*screensGo).Stretch();
    auto* screens = screensGo->AddComponent<ScreenManager>();
    screens->firstScreen = options.firstScreen;
    screens->backOnEscape = true;
    Transform& sroot = screensGo->transform();
    auto show = [](const std::string& id)
    {
        return [id]
        {
            if (auto* sm = ScreenManager::Instance()) sm->Show(id);
        };
    };
    auto back = []
    {
        if (auto* sm = ScreenManager::Instance()) sm->Back();
    };
    Ref<MainMenuManager> m(menu);
    Ref<UIController> u(ui);
    Ref<MainMenuNetwork> n(network);

    // ---- home ---------------------------------------------------------------------
    {
        Transform& s = NewScreen(sroot, "home");
        Image* house = At(CreateImage(s, "TitleHouse", "splash/house", {440.f, 440.f}), {0.f, 345.f});
        house->raycastTarget = false;
        // Shows the player's avatar once the profile is in (HomeCustomizationView).
        Image* cat = At(CreateImage(s, "TitleCat", "splash/cat", {300.f, 300.f}), {-300.f, 280.f});
        cat->gameObject().AddComponent<Bob>();
        // A cat of the chosen troop skin, turned to face the house.
        Image* cat2 = At(CreateImage(s, "TitleCat2", "battle/cat-pirate-0", {230.f, 230.f}), {320.f, 230.f});
        cat2->flipX = true;
        cat2->gameObject().AddComponent<Bob>()->phase = 1.7f;
        auto* own = s.gameObject().AddComponent<HomeCustomizationView>();
        own->avatarImage = cat;
        own->houseImage = house;
        own->troopImage = cat2;
        // The logo art is 1172 x 360; drawn at its own proportions.
        Image* logo = At(CreateImage(s, "Logo", "menu/logo", {960.f, 295.f}), {0.f, 760.f});
        logo->raycastTarget = false;
        Label(s, "Tagline", "Spell words. Send cats. Topple houses.", 46.f, S().cream, {0.f, 600.f},
              {960.f, 70.f});

        GameObject* nameCard = Card(s, "NameCard", {900.f, 250.f}, {0.f, -20.f});
        Label(nameCard->transform(), "NameLabel", "Your cat name", 40.f, S().ink, {0.f, 70.f}, {800.f, 70.f});
        TextField* nameField =
            CreateTextField(nameCard->transform(), "NameField", "Type a name", {780.f, 110.f});
        At(nameField, {0.f, -35.f});
        nameField->characterLimit = 20;
        auto* sanitizer = nameField->gameObject().AddComponent<InputSanitizer>();
        sanitizer->inputField = nameField;
        mc.nicknameField = sanitizer;

        mc.singlePlayerBtn =
            Btn(s, "SinglePlayer", "Single Player", ButtonKind::Primary, {0.f, -255.f}, nullptr);
        mc.multiplayerBtn =
            Btn(s, "Multiplayer", "Multiplayer", ButtonKind::Secondary, {0.f, -445.f}, nullptr);
        Btn(s, "Avatar", "My Cat", ButtonKind::Secondary, {-330.f, -640.f}, show("avatar_select"),
            {300.f, 150.f});
        Btn(s, "Record", "Record", ButtonKind::Secondary, {0.f, -640.f}, show("stats"), {300.f, 150.f});
        Btn(s, "Settings", "Settings", ButtonKind::Secondary, {330.f, -640.f}, show("settings_screen"),
            {300.f, 150.f});
        Btn(s, "Quit", "Quit", ButtonKind::Danger, {0.f, -825.f},
            [m]
            {
                if (m) m->OnClick_Exit();
            },
            {300.f, 120.f});
    }

    // ---- single: story and arcade -------------------------------------------------
    {
        Transform& s = NewScreen(sroot, "single");
        Title(s, "Single Player");
        GameObject* story = Card(s, "StoryCard", {900.f, 520.f}, {0.f, 330.f});
        Label(story->transform(), "StoryTitle", "<b>Story</b>", 70.f, S().ink, {0.f, 170.f});
        Label(story->transform(), "StoryText",
              "Thirteen levels in two lands: Whisker Woods and Mirror Marsh.", 42.f, S().ink, {0.f, 50.f},
              {780.f, 130.f});
        At(CreateImage(story->transform(), "StoryCat", "battle/cat-knight-0", {170.f, 170.f}),
           {-320.f, -140.f});
        Btn(story->transform(), "PlayStory", "Play Story", ButtonKind::Primary, {60.f, -140.f},
            [u]
            {
                if (!u) return;
                LevelDataController* c = LevelDataController::Instance();
                // Open the chapter of the level to play next.
                if (c)
                    if (auto next = c->FindStoryLevel(c->LastCompletedLevelNumber() + 1))
                    {
                        for (int i = 0; i < int(next->pack->categoryInfos.size()); ++i)
                            if (next->pack->categoryInfos[size_t(i)] == next->category)
                            {
                                u->OnCategorySelected(next->pack, i);
                                return;
                            }
                    }
                u->PressSinglePlayerStartButton();
                if (u->selectedPackInfo) u->OnCategorySelected(u->selectedPackInfo, 0);
            },
            {560.f, 160.f});

        GameObject* arcade = Card(s, "ArcadeCard", {900.f, 560.f}, {0.f, -300.f});
        Label(arcade->transform(), "ArcadeTitle", "<b>Arcade</b>", 70.f, S().ink, {0.f, 190.f});
        Label(arcade->transform(), "ArcadeText", "One long match. It only gets harder.", 42.f, S().ink,
              {0.f, 100.f});
        Label(arcade->transform(), "HighLabel", "Best", 40.f, S().ink, {-220.f, 20.f}, {300.f, 60.f});
        ui->arcadeHighScore =
            Label(arcade->transform(), "HighScore", "0", 72.f, S().ink, {-220.f, -50.f}, {300.f, 90.f});
        ui->arcadePrevScore =
            Label(arcade->transform(), "PrevScore", "...", 72.f, S().ink, {220.f, -50.f}, {300.f, 90.f});
        // Goes with its score: before the first run there is no last one to show.
        Label(ui->arcadePrevScore->gameObject().transform(), "LastLabel", "Last", 40.f, S().ink, {0.f, 70.f},
              {300.f, 60.f});
        Btn(arcade->transform(), "PlayArcade", "Play Arcade", ButtonKind::Primary, {0.f, -180.f},
            [m]
            {
                if (m) m->OnClick_StartOfflineBotGame();
            },
            {560.f, 160.f});
        Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f}, back, {400.f, 140.f});
    }

    // ---- story: the level list ---------------------------------------------------
    {
        Transform& s = NewScreen(sroot, "story");
        ui->storyTitleText = Title(s, "Story", 790.f);
        ui->storyTitleText->SetFontSize(66.f);
        auto step = [u](int delta)
        {
            if (!u || !u->selectedPackInfo) return;
            auto chapters = Chapters();
            for (int i = 0; i < int(chapters.size()); ++i)
                if (chapters[size_t(i)].pack == u->selectedPackInfo &&
                    chapters[size_t(i)].pack->categoryInfos[size_t(chapters[size_t(i)].category)] ==
                        u->selectedCategoryInfo)
                {
                    const int j = (i + delta + int(chapters.size())) % int(chapters.size());
                    u->OnCategorySelected(chapters[size_t(j)].pack, chapters[size_t(j)].category);
                    return;
                }
        };
        Btn(s, "PrevChapter", "<", ButtonKind::Secondary, {-400.f, 640.f}, [step] { step(-1); },
            {150.f, 130.f});
        Btn(s, "NextChapter", ">", ButtonKind::Secondary, {400.f, 640.f}, [step] { step(1); },
            {150.f, 130.f});
        Label(s, "Hint", "Pick a level", 40.f, S().cream, {0.f, 620.f}, {560.f, 70.f});
        ScrollList* list = CreateScrollList(s, "LevelList", {960.f, 1200.f}, 24.f);
        At(list, {0.f, -30.f});
        GameObject* content = &list->content->gameObject();
        GameObject* poolBox = CreateElement(content->transform(), "level_item_pool_container");
        poolBox->SetActive(false);
        ui->levelListContainer = content;
        ui->levelItemFactory = [](Transform& parent) { return MakeLevelItem(parent); };
        ui->storyBackButton =
            Btn(s, "Back", "Back", ButtonKind::Secondary, {-270.f, -780.f}, back, {340.f, 140.f});
        // Straight on with the story: the level after the last one done.
        ui->playButton = Btn(s, "PlayLevel", "PLAY LEVEL 1", ButtonKind::Primary, {200.f, -780.f},
                             [u]
                             {
                                 if (u) u->PlayNextStoryLevel();
                             },
                             {500.f, 140.f});
        ui->playButtonText = ui->playButton->label;
        Text* where = Label(s, "TopBarLevel", "", 44.f, S().cream, {0.f, 700.f}, {560.f, 70.f});
        where->SetBold(true);
        ui->topBarLevelText = where;
        if (developer)
        {
            Btn(s, "CheatFinish", "Finish story", ButtonKind::Danger, {-330.f, -880.f},
                [m, u]
                {
                    if (m) m->Cheat_FinishStoryMode();
                    if (u) u->UpdateUI();
                },
                {300.f, 90.f});
            Btn(s, "CheatReset", "Reset story", ButtonKind::Danger, {330.f, -880.f},
                [m, u]
                {
                    if (m) m->Cheat_ResetStoryMode();
                    if (u) u->UpdateUI();
                },
                {300.f, 90.f});
        }
    }

    // ---- multiplayer select ------------------------------------------------------
    {
        Transform& s = NewScreen(sroot, "mpselect");
        Title(s, "Multiplayer");
        ProgressionWidget* prog = CreateProgressionWidget(s);
        At(prog, {0.f, 470.f});
        mc.progressionField = prog;
        Btn(s, "Matchmaking", "Find a Match", ButtonKind::Primary, {0.f, 120.f},
            [m]
            {
                if (m) m->OnClick_StartMatchmakingMP();
            });
        Btn(s, "FriendGame", "Play a Friend", ButtonKind::Secondary, {0.f, -90.f}, show("friendgame"));
        Image* duelA =
            At(CreateImage(s, "DuelKnight", "battle/cat-knight-0", {260.f, 260.f}), {-220.f, -570.f});
        duelA->gameObject().AddComponent<Bob>();
        Image* duelB =
            At(CreateImage(s, "DuelPirate", "battle/cat-pirate-0", {260.f, 260.f}), {220.f, -570.f});
        duelB->gameObject().AddComponent<Bob>()->phase = 2.f;
        Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f}, back, {400.f, 140.f});
        if (developer)
        {
            mc.debug_mmr_prog = Label(s, "DebugMMR", "", 36.f, S().cream, {0.f, -215.f});
            Btn(s, "DebugWin", "+10", ButtonKind::Danger, {-300.f, -320.f},
                [m]
                {
                    if (m) m->DEBUG_WINGame_MMBadgeTest();
                },
                {240.f, 100.f});
            Btn(s, "DebugLose", "-10", ButtonKind::Danger, {0.f, -320.f},
                [m]
                {
                    if (m) m->DEBUG_LoseGameMMBadgeTest();
                },
                {240.f, 100.f});
            Btn(s, "DebugReset", "Reset", ButtonKind::Danger, {300.f, -320.f},
                [m]
                {
                    if (m) m->DEBUG_ResetGameMMBadgeTest();
                },
                {240.f, 100.f});
        }
    }
    NewScreen(sroot, "multiplayer"); // kept for the level flow's "show multiplayer"

    // ---- searching, connecting ---------------------------------------------------
    auto waitingScreen = [&](const std::string& id, const std::string& title, const std::string& text)
    {
        Transform& s = NewScreen(sroot, id);
        Title(s, title, 520.f);
        Spinner(s, {0.f, 180.f});
        Label(s, "Text", text, 48.f, S().cream, {0.f, -60.f}, {900.f, 200.f});
        Image* cat = At(CreateImage(s, "WaitingCat", "battle/cat-normal-0", {260.f, 260.f}), {0.f, -330.f});
        cat->gameObject().AddComponent<Bob>();
        Btn(s, "Cancel", "Cancel", ButtonKind::Danger, {0.f, -700.f},
            [m, n, id]
            {
                if (n) n->UserDisconnectFromNetwork();
                if (m) m->ReturnToScreen(id == "searching" ? "mpselect" : "friendgame");
            },
            {500.f, 150.f});
    };
    waitingScreen("searching", "Searching", "Looking for a worthy opponent...");
    waitingScreen("connecting", "Connecting", "Opening the cat flap...");

    // ---- friend games ------------------------------------------------------------
    {
        Transform& s = NewScreen(sroot, "friendgame");
        Title(s, "Play a Friend");
        Label(s, "Text", "Make a room and tell your friend its code, or join theirs.", 46.f, S().cream,
              {0.f, 500.f}, {900.f, 160.f});
        Btn(s, "Host", "Create a Room", ButtonKind::Primary, {0.f, 200.f},
            [m]
            {
                if (m) m->OnClick_StartFriendMP();
            });
        Btn(s, "Join", "Join a Room", ButtonKind::Secondary, {0.f, 0.f}, show("friendgame_join"));
        Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f}, back, {400.f, 140.f});
    }
    {
        Transform& s = NewScreen(sroot, "friendgame_join");
        Title(s, "Join a Room");
        Label(s, "Text", "Type the four letters of your friend's room.", 46.f, S().cream, {0.f, 500.f},
              {900.f, 160.f});
        TextField* code = CreateTextField(s, "RoomCode", "ABCD", {600.f, 170.f});
        At(code, {0.f, 260.f});
        code->characterLimit = 4;
        code->gameObject().AddComponent<RoomInputSanitizer>();
        mc.friendroom_searchField = code;
        Button* join = Btn(s, "JoinRoom", "Join", ButtonKind::Primary, {0.f, 20.f},
                           [m]
                           {
                               if (m) m->OnClick_JoinFriendMP();
                           });
        join->gameObject().AddComponent<HostLobbyButton>()->matchNameInput = code;
        Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f}, back, {400.f, 140.f});
    }
    {
        Transform& s = NewScreen(sroot, "friendgame_room");
        Title(s, "Friend Room");
        Label(s, "CodeLabel", "Room code", 44.f, S().cream, {0.f, 620.f});
        GameObject* codeCard = Card(s, "CodeCard", {560.f, 200.f}, {0.f, 480.f});
        mc.friendroom_currentID =
            Label(codeCard->transform(), "Code", "", 110.f, S().ink, {0.f, 0.f}, {520.f, 180.f});
        GameObject* list = CreateElement(s, "Players");
        RectOf(*list).sizeDelta = {900.f, 480.f};
        At(*list, {0.f, 70.f});
        auto* layout = list->AddComponent<VerticalLayoutGroup>();
        layout->spacing = 30.f;
        layout->childAlignment = Alignment::UpperCenter;
        layout->controlCrossSize = false;
        mc.playersRoomListParent = list;
        mc.playerEntryTemplate = [](Transform& parent) { return MakePlayerEntry(parent); };
        Button* start = Btn(s, "StartGame", "Start!", ButtonKind::Primary, {0.f, -330.f},
                            [m]
                            {
                                if (m) m->OnClick_StartGame();
                            });
        mc.startGameBtn = &start->gameObject();
        Button* wait = Btn(s, "WaitGame", "Waiting for your friend...", ButtonKind::Secondary, {0.f, -330.f},
                           nullptr, {860.f, 170.f});
        wait->interactable = false;
        mc.waitGameBtn = &wait->gameObject();
        start->gameObject().SetActive(false);
        Btn(s, "Leave", "Leave Room", ButtonKind::Danger, {0.f, -780.f},
            [m]
            {
                if (m) m->OnClick_LeaveRoom();
                if (m) m->ReturnToScreen("friendgame");
            },
            {500.f, 140.f});
    }

    // ---- avatar select -----------------------------------------------------------
    {
        Transform& s = NewScreen(sroot, "avatar_select");
        Title(s, "My Cat", 850.f);
        const std::pair<CustomizationType, const char*> types[] = {{CustomizationType::Avatar, "Avatar"},
                                                                   {CustomizationType::Troops, "Troops"},
                                                                   {CustomizationType::House, "House"}};
        std::vector<Ref<GameObject>> tabs;
        for (auto [type, name] : types)
        {
            ProfileCustomizationTab* tab = CreateProfileCustomizationTab(s, type, {1000.f, 1380.f});
            At(tab, {0.f, -60.f});
            tabs.emplace_back(&tab->gameObject());
            if (type == CustomizationType::Avatar)
                mc.avatarPanel = tab;
            else if (type == CustomizationType::Troops)
                mc.troopPanel = tab;
            else
                mc.housePanel = tab;
        }
        // The open tab is marked by a bar under its button, so the page's type reads at a glance.
        Image* activeTab = CreateImage(s, "ActiveTabMarker", "", {270.f, 16.f}, S().accent);
        activeTab->cornerRadius = 8.f;
        activeTab->outlineWidth = 4.f;
        activeTab->outlineColor = S().ink;
        activeTab->raycastTarget = false;
        At(activeTab, {-330.f, 648.f});
        const Ref<Image> marker(activeTab);
        for (size_t i = 0; i < 3; ++i)
        {
            auto pick = [tabs, i, marker]
            {
                for (size_t k = 0; k < tabs.size(); ++k)
                    if (tabs[k]) tabs[k]->SetActive(k == i);
                if (Image* m = marker.Get())
                    RectOf(m->gameObject()).anchoredPosition = {-330.f + 330.f * float(i), 648.f};
            };
            Btn(s, std::string("Tab") + types[i].second, types[i].second, ButtonKind::Secondary,
                {-330.f + 330.f * float(i), 720.f}, pick, {310.f, 120.f});
        }
        for (size_t k = 1; k < tabs.size(); ++k)
            tabs[k]->SetActive(false);
        mc.customizationButtonTemplate = [](Transform& parent) { return CreateAvatarButton(parent); };
        Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -850.f},
            [u]
            {
                if (u) u->GameOptionsScreenBack();
            },
            {400.f, 130.f});
    }

    // ---- settings ---------------------------------------------------------------
    {
        Transform& s = NewScreen(sroot, "settings_screen");
        Title(s, "Settings");
        GameObject* card = Card(s, "SoundCard", {900.f, 700.f}, {0.f, 260.f});
        auto row = [&](const std::string& name, const std::string& icon, float y)
        {
            At(CreateImage(card->transform(), name + "Icon", icon, {110.f, 110.f}, S().ink), {-340.f, y});
            Label(card->transform(), name + "Label", name, 44.f, S().ink, {60.f, y + 70.f}, {600.f, 60.f});
            Slider* sl = CreateSlider(card->transform(), name + "Slider", {600.f, 70.f});
            At(sl, {60.f, y - 10.f});
            return sl;
        };
        mc.musicSlider = row("Music", "icons/music", 200.f);
        mc.soundEffectSlider = row("Sounds", "icons/sound", 0.f);
        At(CreateImage(card->transform(), "VibrationIcon", "icons/vibration", {110.f, 110.f}, S().ink),
           {-340.f, -200.f});
        Toggle* vibrate = CreateToggle(card->transform(), "Vibrate", "Vibration", {600.f, 90.f});
        At(vibrate, {60.f, -200.f});
        mc.vibrateToggle = vibrate;
        mc.musicSlider->onValueChanged.Add(
            [u](float v)
            {
                if (u) u->SetMusicVolume(v);
            });
        mc.soundEffectSlider->onValueChanged.Add(
            [u](float v)
            {
                if (u) u->SetSoundEffectVolume(v);
            });
        vibrate->onValueChanged.Add(
            [u](bool on)
            {
                if (u) u->SetVibrateSetting(on ? 1.f : 0.f);
            });
        // Three equal buttons on an even step under the card, the accessibility one last.
        const Vec2 choice{760.f, 130.f};
        Btn(
            s, "Privacy", "Privacy Choices", ButtonKind::Secondary, {0.f, -250.f},
            [m]
            {
                if (m) m->OnClick_AskConsentPanel();
            },
            choice);
        Btn(s, "Support", "Help & Support", ButtonKind::Secondary, {0.f, -410.f}, show("support"), choice);
        Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f},
            [u]
            {
                if (u) u->GameOptionsScreenBack();
            },
            {400.f, 140.f});
        BuildAccessibilityScreen(sroot, s, {0.f, -570.f});
    }

    // ---- help & support (from settings) ------------------------------------------------
    {
        Transform& s = NewScreen(sroot, "support");
        Title(s, "Help & Support");
        auto* cs = s.gameObject().AddComponent<CustomerServiceUtil>();
        cs->versionLabel = Label(s, "Version", CustomerServiceUtil::VersionText(), 40.f, S().cream,
                                 {0.f, 640.f}, {800.f, 70.f});
        const Ref<CustomerServiceUtil> util(cs);
        auto call = [util](void (CustomerServiceUtil::*fn)())
        {
            return [util, fn]
            {
                if (util) (util.Get()->*fn)();
            };
        };
        const Vec2 size{760.f, 150.f};
        Btn(s, "ContactSupport", "Contact Support", ButtonKind::Primary, {0.f, 460.f},
            call(&CustomerServiceUtil::OpenSupportEmail), size);
        Btn(s, "ReportAbuse", "Report Abuse", ButtonKind::Secondary, {0.f, 285.f},
            call(&CustomerServiceUtil::OpenAbuseReportEmail), size);
        Btn(s, "PrivacyPolicy", "Terms & Privacy", ButtonKind::Secondary, {0.f, 110.f},
            call(&CustomerServiceUtil::OpenPrivacyPolicyLink), size);
        Btn(s, "AppPage", "Lexiclaw on the Web", ButtonKind::Secondary, {0.f, -65.f},
            call(&CustomerServiceUtil::OpenZantoroGameStoreLink), size);
        Btn(s, "Shop", "Board Game Shop", ButtonKind::Secondary, {0.f, -240.f},
            call(&CustomerServiceUtil::OpenQVBoardGameLink), size);
        Button* del = Btn(s, "Delete", "Delete My Data", ButtonKind::Danger, {0.f, -500.f},
                          [m]
                          {
                              if (m) m->OnClick_ShowDeleteUserProfilePanel();
                          });
        // Hidden until a signed-in player opens the screen: there is no account to delete before.
        del->gameObject().SetActive(false);
        cs->deleteAccountButton = &del->gameObject();
        Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f}, back, {400.f, 140.f});
    }

    // ---- the player's record ----------------------------------------------------
    {
        Transform& s = NewScreen(sroot, "stats");
        Title(s, "My Record", 850.f);
        ProfileStatPanel* panel = CreateProfileStatPanel(s);
        At(panel, {0.f, 330.f});
        // Five lines of 90 with their spacing, inside the card's margins.
        GameObject* more = Card(s, "MoreStats", {960.f, 620.f}, {0.f, -410.f});
        GameObject* column = CreateElement(more->transform(), "Lines");
        RectOf(*column).Stretch(60.f, 50.f, 60.f, 50.f);
        auto* layout = column->AddComponent<VerticalLayoutGroup>();
        layout->spacing = 12.f;
        layout->childAlignment = Alignment::UpperCenter;
        // The lines exist before their filler: a screen that opens first is enabled at once.
        std::vector<Ref<StatLineScript>> made;
        for (int i = 0; i < RecordLines::kLines; ++i)
            made.emplace_back(CreateStatLine(column->transform()));
        s.gameObject().AddComponent<RecordLines>(std::move(made));
        Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -850.f}, back, {400.f, 130.f});
    }

    // ---- overlays: consent, message of the day, delete, dialog, splash ---------------
    GameObject* top = CreateCanvas(scene, "MenuOverlay", 10);
    Transform& troot = top->transform();
    auto overlay = [&](const std::string& name)
    {
        GameObject* shade = CreateElement(troot, name);
        RectOf(*shade).Stretch();
        Image* img = shade->AddComponent<Image>();
        img->color = S().backdrop;
        return shade;
    };
    {
        GameObject* consent = overlay("ConsentPanel");
        GameObject* card = Card(consent->transform(), "Card", {940.f, 1100.f}, {0.f, 0.f});
        At(CreateImage(card->transform(), "Cat", "splash/cat", {260.f, 260.f}), {0.f, 380.f});
        Label(card->transform(), "Title", "<b>Can we count your paw prints?</b>", 58.f, S().ink, {0.f, 180.f},
              {860.f, 160.f});
        Label(card->transform(), "Text",
              "We'd like to collect anonymous play data (matches, screens, matchmaking) to make Lexiclaw "
              "better, "
              "and keep a cloud copy of your progress. You can change your mind in Settings.",
              40.f, S().ink, {0.f, -40.f}, {840.f, 300.f});
        mc.consentChoiceText =
            Label(card->transform(), "CurrentChoice", "", 36.f, S().link, {0.f, -200.f}, {840.f, 60.f});
        Btn(card->transform(), "Yes", "Sure!", ButtonKind::Primary, {0.f, -300.f},
            [m]
            {
                if (m) m->OnClick_GiveConsent();
            },
            {600.f, 150.f});
        Btn(card->transform(), "No", "No thanks", ButtonKind::Secondary, {0.f, -460.f},
            [m]
            {
                if (m) m->OnClick_DenyConsent();
            },
            {600.f, 130.f});
        consent->SetActive(false);
        mc.consentPanel = consent;
    }
    {
        GameObject* motd = overlay("MotdPanel");
        // The dialog's card and ribbon, as every notice of the game looks.
        GameObject* card = CreatePanel(motd->transform(), "Card", {940.f, 900.f}, S().dialogSprite);
        card->GetComponent<Image>()->sliceBorder = 110.f;
        auto* panel = motd->AddComponent<MOTDPanel>();
        Image* ribbon = CreateImage(card->transform(), "Header", S().dialogHeaderSprite, {760.f, 210.f});
        RectOf(ribbon->gameObject()).SetFixed({0.5f, 1.f}, {760.f, 210.f}, {0.f, -20.f});
        Text* title = CreateText(ribbon->gameObject().transform(), "Title", "", 60.f, S().cream);
        RectOf(title->gameObject()).Stretch(80.f, 40.f, 80.f, 40.f);
        title->SetAlign(TextAlign::Center);
        panel->titleText = title;
        Text* body = CreateText(card->transform(), "Text", "", 48.f, S().ink);
        RectOf(body->gameObject()).SetFixed({0.5f, 0.5f}, {800.f, 420.f}, {0.f, 10.f});
        body->SetAlign(TextAlign::Center);
        panel->contentText = body;
        body->gameObject().AddComponent<UITextHyperlink>();
        Button* ok = Btn(card->transform(), "OK", "Got it", ButtonKind::Primary, {0.f, 0.f},
                         [m]
                         {
                             if (m) m->OnClick_ShownMOTD();
                         },
                         {420.f, 140.f});
        RectOf(ok->gameObject()).SetFixed({0.5f, 0.f}, {420.f, 140.f}, {0.f, 130.f});
        motd->SetActive(false);
        mc.motdPanel = panel;
    }
    {
        GameObject* del = overlay("DeletePanel");
        // Three steps: confirm, on its way, and (kept for the backend) done.
        GameObject* confirm = Card(del->transform(), "Confirm", {920.f, 820.f}, {0.f, 0.f});
        Label(confirm->transform(), "Title", "<b>Delete your data?</b>", 64.f, S().ink, {0.f, 280.f});
        Label(confirm->transform(), "Text",
              "Your profile, progress and cloud copy will be removed. This cannot be undone.", 44.f, S().ink,
              {0.f, 90.f}, {820.f, 220.f});
        Btn(confirm->transform(), "DeleteYes", "Delete", ButtonKind::Danger, {0.f, -130.f},
            [m]
            {
                if (m) m->OnClick_RequestToDeleteUserProfile();
            },
            {560.f, 150.f});
        Btn(confirm->transform(), "DeleteNo", "Keep my cat", ButtonKind::Secondary, {0.f, -300.f},
            [m]
            {
                if (m) m->OnClick_CancelRequestToDeleteUserProfile();
            },
            {560.f, 130.f});
        GameObject* busy = Card(del->transform(), "Working", {800.f, 400.f}, {0.f, 0.f});
        Label(busy->transform(), "Text", "Deleting...", 56.f, S().ink, {0.f, 0.f});
        GameObject* done = Card(del->transform(), "Done", {800.f, 400.f}, {0.f, 0.f});
        Label(done->transform(), "Text", "Your data is gone.", 56.f, S().ink, {0.f, 0.f});
        del->SetActive(false);
        mc.deletePanel = del;
    }
    CreateDialogPanel(*top);
    // Made once per run and kept across scenes; a menu loaded again finds them.
    if (options.transitions)
    {
        if (!Singleton<LoadingScreen>::Instance()) CreateLoadingScreen(scene);
        if (!Singleton<TransitionerPageTurn>::Instance()) CreateTransitioner(scene);
    }
    if (options.splash)
    {
        GameObject* splash = CreateElement(troot, "Splash");
        RectOf(*splash).Stretch();
        Image* img = splash->AddComponent<Image>();
        img->color = Color::FromHex("#2B1B17");
        splash->AddComponent<CanvasGroup>();
        At(CreateImage(splash->transform(), "Cat", "splash/cat", {620.f, 620.f}), {0.f, 180.f});
        At(CreateImage(splash->transform(), "Logo", "menu/logo", {960.f, 295.f}), {0.f, -300.f});
        splash->AddComponent<MenuSplash>();
        splash->SetActive(false);
        mc.splashScreenAnimator = splash;
    }

    return {menu, network, ui};
}

} // namespace lexiclaw
