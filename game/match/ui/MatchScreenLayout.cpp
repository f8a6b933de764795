#include "game/match/ui/MatchScreenLayout.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollList.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/ProgBarHealth.h"
#include "game/inventory/TslView.h"
#include "game/items/ItemInfoPanel.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/match/ActionLogManager.h"
#include "game/match/ConsoleOverlay.h"
#include "game/match/EndScreenCatStar.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/MessageGamePanel.h"
#include "game/match/UsedWordManager.h"
#include "game/match/WordSubmission.h"
#include "game/match/ui/ConnectionNotice.h"
#include "game/match/ui/FirstMatchHints.h"
#include "game/match/ui/SoundSettingsLabels.h"
#include "game/match/ui/WordsPage.h"
#include "game/profile/DataManager.h"
#include "game/profile/ProfileWidgets.h"
#include "game/ui/Accessibility.h"
#include "game/ui/DialogPanel.h"
#include "game/word/GameController.h"
#include "game/word/LetterWheel.h"
#include "game/word/SelectedLetters.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

namespace lexiclaw
{

namespace
{

using namespace engine;
using namespace engine::ui;
using G = MatchScreenGeometry;

// A player's level badge, relative to the left end of their strip; the avatar
// spans x 20 ... 120 and the name starts at x 140.
constexpr float kBadgeSize = 52.f;
const Vec2 kBadgeOffset{108.f, -30.f};

/// Keeps the board in its part of the screen while the match scene is loaded,
/// shows the controller's refresh indicator with the seconds left, lets the action
/// log take the room the counters leave, and tells the log of every word played.
class MatchScreenView : public Component
{
  public:
    Ref<GameObject> refreshObj;
    Ref<Image> refreshFill;
    Ref<Image> refreshVortex;
    Ref<Text> refreshSeconds;
    /// What sits above the log in the right column when the level shows it.
    std::vector<Ref<GameObject>> counters;
    Ref<RectTransform> logPanel;
    Ref<ScrollList> logList;
    float columnHeight = 0.f;
    /// The end screen's buttons beside "Menu"; with none of them up, "Menu" moves
    /// to the middle.
    std::vector<Ref<GameObject>> endButtons;
    Ref<RectTransform> menuButton;
    Ref<RectTransform> wordsButton;
    /// The top strip's arcade face: who the castle's keeper is and how the score works.
    Ref<GameObject> arcadeBanner;

    void Awake() override { Apply(); }
    void LateUpdate() override
    {
        Apply();
        LogPlayedWords();
        FitLog();
        CentreLoneMenuButton();
        const GameController* gc = GameController::Instance();
        ShowArcadeBanner(gc && gc->isPlayingArcadeMode);
        GameObject* obj = refreshObj.Get();
        if (!gc || !obj) return;
        const RefreshIndicator& r = gc->refreshIndicator;
        if (obj->activeSelf() != r.shown) obj->SetActive(r.shown);
        if (!r.shown) return;
        obj->transform().SetLocalScale({r.scale, r.scale});
        if (Image* f = refreshFill.Get()) f->SetFillAmount(r.fill);
        if (Image* v = refreshVortex.Get()) v->rotation -= r.vortexRotation * Time::unscaledDeltaTime();
        if (Text* t = refreshSeconds.Get())
        {
            const std::string secs = std::to_string(RefreshSecondsLeft(r.fill));
            if (t->text() != secs) t->SetText(secs);
        }
    }
    void OnDestroy() override
    {
        if (Renderer* r = RendererOf())
        {
            r->cameraOffset = {};
            r->cameraZoom = 1.f;
        }
    }

  private:
    static Renderer* RendererOf()
    {
        Engine* e = Engine::Current();
        return e ? e->GetService<Renderer>() : nullptr;
    }
    static void Apply()
    {
        if (Renderer* r = RendererOf())
        {
            r->cameraZoom = G::kBoardZoom;
            r->cameraOffset = {0.f, -G::kBoardCentreY / G::kBoardZoom};
        }
    }

    /// Every word either player has had accepted reaches the per-player lists on
    /// this device; each new one becomes a log line, naming whose it was.
    void LogPlayedWords()
    {
        const UsedWordManager* used = UsedWordManager::Instance();
        ActionLogManager* log = ActionLogManager::Instance();
        if (!used || !log) return;
        const std::vector<WordScore>* lists[2] = {&used->player1PlayedWords, &used->player2PlayedWords};
        const int me = UsedWordManager::LocalPlayerNumber();
        bool added = false;
        for (int owner = 0; owner < 2; ++owner)
        {
            const std::vector<WordScore>& words = *lists[owner];
            // A new match empties the lists; start counting again.
            if (words.size() < m_wordsLogged[owner]) m_wordsLogged[owner] = 0;
            for (; m_wordsLogged[owner] < words.size(); ++m_wordsLogged[owner])
            {
                const WordScore& w = words[m_wordsLogged[owner]];
                log->SendMessageToActionLog(PlayedWordLine(owner == me, w.word, w.score),
                                            ActionLogType::Attack);
                added = true;
            }
        }
        if (added || log->messageList.size() != m_logRows) m_scrollToEnd = 2;
        m_logRows = log->messageList.size();
    }

    void FitLog()
    {
        RectTransform* panel = logPanel.Get();
        if (!panel) return;
        bool countersShown = false;
        for (const Ref<GameObject>& c : counters)
            if (c && c->activeSelf()) countersShown = true;
        const float h = countersShown ? columnHeight - kCountersHeight : columnHeight;
        if (panel->sizeDelta.y != h)
        {
            panel->sizeDelta = {panel->sizeDelta.x, h};
            panel->anchoredPosition = {panel->anchoredPosition.x, h / 2.f};
            if (ScrollList* list = logList.Get())
                RectOf(list->gameObject()).sizeDelta = {RectOf(list->gameObject()).sizeDelta.x,
                                                        h - kLogHeaderHeight};
            m_scrollToEnd = 2;
        }
        // The newest line is the one to read: once the rows are laid out, show the end.
        if (m_scrollToEnd > 0 && --m_scrollToEnd == 0)
            if (ScrollList* list = logList.Get()) list->SetNormalizedPosition({0.f, 1.f});
    }

    void ShowArcadeBanner(bool arcade)
    {
        if (GameObject* b = arcadeBanner.Get(); b && b->activeSelf() != arcade) b->SetActive(arcade);
        if (!arcade) return;
        // Damage to the castle becomes score and its health never moves, so its bar
        // would only ever read full: it stays away for the whole run.
        if (const BattleBoard* board = BattleBoard::Instance())
            if (PlayerData* castle = board->GetPlayer(1))
                if (ProgBarHealth* bar = castle->healthBar.Get(); bar && bar->gameObject().activeSelf())
                    bar->gameObject().SetActive(false);
    }

    void CentreLoneMenuButton()
    {
        RectTransform* menu = menuButton.Get();
        if (!menu || !menu->gameObject().activeInHierarchy()) return;
        bool paired = false;
        for (const Ref<GameObject>& b : endButtons)
            if (b && b->activeSelf()) paired = true;
        // "Words" always sits beside "Menu": in the middle of three, or left of two.
        const float x = paired ? kEndButtonOffset : kEndButtonOffset / 2.f;
        if (menu->anchoredPosition.x != x) menu->anchoredPosition = {x, menu->anchoredPosition.y};
        if (RectTransform* words = wordsButton.Get())
        {
            const float wx = paired ? 0.f : -kEndButtonOffset / 2.f;
            if (words->anchoredPosition.x != wx) words->anchoredPosition = {wx, words->anchoredPosition.y};
        }
    }

    size_t m_wordsLogged[2] = {0, 0};
    size_t m_logRows = 0;
    int m_scrollToEnd = 0;

  public:
    static constexpr float kCountersHeight = 190.f;
    static constexpr float kLogHeaderHeight = 90.f;
    static constexpr float kEndButtonOffset = 350.f;
};

Text* Label(Transform& parent, const char* name, const std::string& text, float size, Color color,
            Vec2 anchor, Vec2 box, Vec2 pos, TextAlign align = TextAlign::Center)
{
    Text* t = CreateText(parent, name, text, size, color);
    RectOf(t->gameObject()).SetFixed(anchor, box, pos);
    t->SetAlign(align);
    t->SetRichText(true);
    return t;
}

/// The side lists are narrow: their rows keep only a small margin.
constexpr float kListPadding = 8.f;
/// The side mark at the start of a word list row in colour-blind mode.
constexpr float kRowBadge = 18.f;
/// The opponent's words in colour-blind mode: the palette's orange, darkened to read
/// as text on the list's paper.
const Color kOpponentListInk = Color::FromHex("#9A5200");

void NarrowPadding(ScrollList& list)
{
    if (RectTransform* content = list.content.Get())
        if (auto* layout = content->gameObject().GetComponent<VerticalLayoutGroup>())
            layout->padding = {kListPadding, kListPadding, 14.f, 14.f};
}

/// The width a side list's layout gives its rows: the list, less the frame's
/// outline and inset on each side, less the padding.
float ListRowWidth()
{
    const float inset = UiStyle::Default().outline + 4.f;
    return G::kSideColumnWidth - 20.f - 2.f * inset - 2.f * kListPadding;
}

/// Keeps a label on one line, shrinking its font when the line would not fit.
void FitOnOneLine(Text& t, float width)
{
    t.wrap = false;
    const float w = t.layout().blockSize().x;
    if (w > width && w > 0.f) t.SetFontSize(t.fontSize() * width / w);
}

Image* RoundAvatar(Transform& parent, const char* name, const std::string& sprite, Vec2 pos, Vec2 anchor)
{
    const UiStyle& style = UiStyle::Default();
    Image* ring = CreateImage(parent, name, "", {100.f, 100.f}, style.cream);
    ring->cornerRadius = 50.f;
    ring->outlineWidth = 6.f;
    ring->outlineColor = style.ink;
    RectOf(ring->gameObject()).SetFixed(anchor, {100.f, 100.f}, pos);
    // The first child is the marker shown on the room's master.
    Image* marker = CreateImage(ring->gameObject().transform(), "HostMarker", "", {30.f, 30.f}, style.accent);
    marker->cornerRadius = 15.f;
    marker->outlineWidth = 4.f;
    marker->outlineColor = style.ink;
    RectOf(marker->gameObject()).anchoredPosition = {38.f, 38.f};
    Image* face = CreateImage(ring->gameObject().transform(), "Face", sprite, {86.f, 86.f});
    face->preserveAspect = true;
    marker->gameObject().SetActive(false);
    return ring;
}

GameObject* Backdrop(Transform& parent, const char* name)
{
    GameObject* go = CreateElement(parent, name);
    RectOf(*go).Stretch();
    Image* shade = go->AddComponent<Image>();
    shade->color = UiStyle::Default().backdrop;
    return go;
}

/// A button whose label grows with the text size as far as the button is wide.
Button* AddButton(Transform& parent, const char* name, const char* label, ButtonKind kind, Vec2 size,
                  Vec2 pos)
{
    Button* b = CreateButton(parent, name, label, kind, size);
    RectOf(b->gameObject()).anchoredPosition = pos;
    if (Text* t = b->label.Get()) MakeGrowable(*t, size.x - 36.f);
    return b;
}

/// A one-line label (a name, a caption) that grows with the text size as far as its box.
Text* GrowOnOneLine(Text* t, float width)
{
    t->wrap = false;
    MakeGrowable(*t, width);
    return t;
}

void BuildTopStrip(Transform& root, GameUIManagerComponents& c, GameUIManager* ui, MatchScreenView& view)
{
    const UiStyle& style = UiStyle::Default();
    GameObject* strip = CreatePanel(root, "TopStrip", {1060.f, 130.f}, "ui/panel-dark");
    RectOf(*strip).SetFixed({0.5f, 1.f}, {1060.f, 130.f}, {0.f, -72.f});
    Transform& t = strip->transform();
    c.enemyAvatar = RoundAvatar(t, "EnemyAvatar", "customizations/avatar-tuxedo", {70.f, 0.f}, {0.f, 0.5f});
    c.EnemyPlrNameText = GrowOnOneLine(Label(t, "EnemyName", "", 46.f, style.cream, {0.f, 0.5f},
                                             {380.f, 70.f}, {330.f, 14.f}, TextAlign::Left),
                                       380.f);
    c.EnemyBadge = CreateImage(t, "EnemyBadge", "badges/badge-01", {56.f, 56.f});
    // On the avatar's lower corner, clear of the name that starts right of it.
    RectOf(c.EnemyBadge->gameObject()).SetFixed({0.f, 0.5f}, {kBadgeSize, kBadgeSize}, kBadgeOffset);
    c.EnemyBadge->preserveAspect = true;

    GameObject* clock = CreatePanel(t, "RoundClock", {210.f, 96.f});
    RectOf(*clock).SetFixed({1.f, 0.5f}, {210.f, 96.f}, {-260.f, 0.f});
    c.roundTimerPanel = clock;
    c.roundTimerText =
        Label(clock->transform(), "Clock", "", 60.f, style.ink, {0.5f, 0.5f}, {200.f, 90.f}, {});
    c.roundTimerText->SetBold(true);
    clock->SetActive(false);

    // Arcade: the castle's keeper and what the score is, where an opponent's name would be.
    const OfflineOpponent keeper = OfflineOpponentFor("", true);
    GameObject* banner = CreateElement(t, "ArcadeBanner");
    RectOf(*banner).SetFixed({0.f, 0.5f}, {880.f, 130.f}, {440.f, 0.f});
    Image* face = RoundAvatar(banner->transform(), "KeeperAvatar", keeper.face, {70.f, 0.f}, {0.f, 0.5f});
    (void)face;
    GrowOnOneLine(Label(banner->transform(), "KeeperName", "<b>" + keeper.name + "</b>", 40.f, style.cream,
                        {0.f, 0.5f}, {700.f, 50.f}, {490.f, 24.f}, TextAlign::Left),
                  480.f);
    GrowOnOneLine(Label(banner->transform(), "ScoreRule", "Every hit on the castle scores. It never falls!",
                        28.f, style.accent, {0.f, 0.5f}, {700.f, 44.f}, {490.f, -26.f}, TextAlign::Left),
                  480.f);
    banner->SetActive(false);
    view.arcadeBanner = banner;

    Button* pause = AddButton(t, "Pause", "II", ButtonKind::Secondary, {110.f, 96.f}, {0.f, 0.f});
    RectOf(pause->gameObject()).anchorMin = RectOf(pause->gameObject()).anchorMax = {1.f, 0.5f};
    RectOf(pause->gameObject()).anchoredPosition = {-75.f, 0.f};
    const Ref<GameUIManager> uiRef(ui);
    pause->onClick.Add(
        [uiRef]
        {
            if (GameManager* gm = uiRef ? uiRef->gameObject().GetComponent<GameManager>() : nullptr)
                gm->Pause();
        });
}

void BuildSideColumns(Scene& scene, Transform& root, GameUIManagerComponents& c, MatchScreenView& view)
{
    const UiStyle& style = UiStyle::Default();
    const float colX = 540.f - G::kSideColumnWidth / 2.f - 8.f;
    const float colTop = 960.f - 150.f;
    const float boardBottom = G::kBoardCentreY - 960.f * G::kBoardZoom;

    // Left: the words of this deal.
    GameObject* words =
        CreatePanel(root, "UsedWords", {G::kSideColumnWidth, colTop - boardBottom}, "ui/panel-dark");
    RectOf(*words).SetFixed({0.5f, 0.5f}, {G::kSideColumnWidth, colTop - boardBottom},
                            {-colX, (colTop + boardBottom) / 2.f});
    Label(words->transform(), "Header", "<b>Words</b>", 38.f, style.accent, {0.5f, 1.f}, {190.f, 60.f},
          {0.f, -40.f});
    ScrollList* list = CreateScrollList(words->transform(), "List",
                                        {G::kSideColumnWidth - 20.f, colTop - boardBottom - 90.f}, 4.f);
    RectOf(list->gameObject()).anchoredPosition = {0.f, -35.f};
    NarrowPadding(*list);
    if (UsedWordManager* used = UsedWordManager::Instance())
    {
        used->chatPanel = list->content ? Ref<GameObject>(&list->content->gameObject()) : Ref<GameObject>();
        used->rowFactory = [](GameObject& panel, const UsedWordMessage& row) -> GameObject*
        {
            // The word at the left, shrunk to fit when it is long, its score at the right;
            // both grow with the text size, the row with them.
            const AccessibilitySettings& access = Accessibility::Current();
            const float grow = access.TextScale();
            const float width = ListRowWidth();
            const float height = 42.f * grow;
            constexpr float scoreWidth = 36.f;
            Color color = row.color;
            float lead = 0.f;
            GameObject* go = CreateElement(panel.transform(), "Row");
            RectOf(*go).SetSize({width, height});
            if (access.colourBlindSides)
            {
                // Each row wears its side's badge, round for the player and square for
                // the opponent as on the board, and the words take the palette's two
                // hues, dark enough to read on the list's light paper.
                const SideColors sides = Accessibility::Sides(access);
                color = row.mine ? sides.player : kOpponentListInk;
                Image* badge = CreateImage(go->transform(), "SideBadge", "", {kRowBadge, kRowBadge},
                                           row.mine ? sides.player : sides.opponent);
                badge->cornerRadius = row.mine ? kRowBadge / 2.f : 3.f;
                badge->outlineWidth = 3.f;
                badge->outlineColor = UiStyle::Default().ink;
                badge->raycastTarget = false;
                RectOf(badge->gameObject())
                    .SetFixed({0.f, 0.5f}, {kRowBadge, kRowBadge}, {kRowBadge / 2.f, 0.f});
                lead = kRowBadge + 4.f;
            }
            const float wordWidth = width - lead - scoreWidth - 4.f;
            Text* word = Label(go->transform(), "Word", row.text, 30.f * grow, color, {0.f, 0.5f},
                               {wordWidth, height}, {lead + wordWidth / 2.f, 0.f}, TextAlign::Left);
            word->SetRichText(false);
            word->SetBold(true);
            FitOnOneLine(*word, wordWidth);
            Text* score =
                Label(go->transform(), "Score", std::to_string(row.score), 24.f * grow, color, {1.f, 0.5f},
                      {scoreWidth, height}, {-scoreWidth / 2.f, 0.f}, TextAlign::Right);
            score->SetRichText(false);
            FitOnOneLine(*score, scoreWidth);
            return go;
        };
    }

    // Right: the level's counters (when it has them) over the action log, which
    // takes the whole column when there are none.
    GameObject* right = CreateElement(root, "RightColumn");
    RectOf(*right).SetFixed({0.5f, 0.5f}, {G::kSideColumnWidth, colTop - boardBottom},
                            {colX, (colTop + boardBottom) / 2.f});
    const float h = colTop - boardBottom;

    c.troopsLeftText = Label(right->transform(), "TroopsLeftLabel", "", 32.f, style.cream, {0.5f, 1.f},
                             {200.f, 80.f}, {0.f, -45.f});
    c.troopsLeftNumText = Label(right->transform(), "TroopsLeftNum", "", 72.f, style.accent, {0.5f, 1.f},
                                {200.f, 90.f}, {0.f, -130.f});
    c.troopsLeftText->gameObject().SetActive(false);
    c.troopsLeftNumText->gameObject().SetActive(false);

    GameObject* arcade = CreatePanel(right->transform(), "ArcadeScorePanel", {190.f, 170.f});
    RectOf(*arcade).SetFixed({0.5f, 1.f}, {190.f, 170.f}, {0.f, -85.f});
    Label(arcade->transform(), "Caption", "Score", 32.f, style.ink, {0.5f, 1.f}, {180.f, 48.f}, {0.f, -32.f});
    c.arcadeScore =
        Label(arcade->transform(), "Score", "0", 56.f, style.ink, {0.5f, 0.f}, {180.f, 64.f}, {0.f, 82.f});
    Label(arcade->transform(), "What", "damage dealt", 20.f, style.link, {0.5f, 0.f}, {160.f, 28.f},
          {0.f, 38.f});
    c.arcadeScore->SetBold(true);
    c.arcadeScorePanel = arcade;
    arcade->SetActive(false);

    GameObject* log = CreatePanel(right->transform(), "ActionLog", {G::kSideColumnWidth, h}, "ui/panel-dark");
    RectOf(*log).SetFixed({0.5f, 0.f}, {G::kSideColumnWidth, h}, {0.f, h / 2.f});
    Label(log->transform(), "Header", "<b>Log</b>", 38.f, style.accent, {0.5f, 1.f}, {190.f, 60.f},
          {0.f, -40.f});
    ScrollList* logList = CreateScrollList(
        log->transform(), "List", {G::kSideColumnWidth - 20.f, h - MatchScreenView::kLogHeaderHeight}, 6.f);
    RectOf(logList->gameObject()).anchorMin = RectOf(logList->gameObject()).anchorMax = {0.5f, 0.f};
    RectOf(logList->gameObject()).pivot = {0.5f, 0.f};
    RectOf(logList->gameObject()).anchoredPosition = {0.f, 10.f};
    // The log's colours are light, so its lines sit on the dark of the board's frame.
    if (Image* bg = logList->gameObject().GetComponent<Image>()) bg->color = style.cocoa;
    NarrowPadding(*logList);
    if (ActionLogManager* al = ActionLogManager::Instance())
    {
        al->chatPanel =
            logList->content ? Ref<GameObject>(&logList->content->gameObject()) : Ref<GameObject>();
        al->rowFactory = [](GameObject& panel, const std::string& text, Color color) -> GameObject*
        {
            const float width = ListRowWidth();
            Text* t = CreateText(panel.transform(), "Row", text, 26.f, color);
            t->SetAlign(TextAlign::Left);
            RectOf(t->gameObject()).SetSize({width, 34.f});
            // A long line wraps; its row grows to hold it.
            const float textHeight = t->layout().blockSize().y;
            RectOf(t->gameObject()).SetSize({width, std::max(34.f, textHeight + 4.f)});
            return &t->gameObject();
        };
    }
    view.counters = {Ref<GameObject>(arcade), Ref<GameObject>(&c.troopsLeftText->gameObject())};
    view.logPanel = Ref<RectTransform>(&RectOf(*log));
    c.actionLogPanel = log;
    view.logList = Ref<ScrollList>(logList);
    view.columnHeight = h;
    (void)scene;
}

/// The deal's countdown, at the wheel where the player's eyes are: a ring that
/// fills and spins faster as the new tiles come, the seconds left inside it.
void BuildRefreshIndicator(Transform& root, GameUIManagerComponents& c, MatchScreenView& view)
{
    const UiStyle& style = UiStyle::Default();
    const float d = G::kRefreshSize;
    GameObject* refresh = CreateElement(root, "RefreshIndicator");
    RectOf(*refresh).SetFixed({0.5f, 0.5f}, {d, d}, {G::kRefreshX, G::kRefreshY});
    Image* ring = refresh->AddComponent<Image>();
    ring->color = style.ink;
    ring->cornerRadius = d / 2.f;
    ring->outlineWidth = 8.f;
    ring->outlineColor = style.cream;
    Image* vortex =
        CreateImage(refresh->transform(), "Vortex", "ui/spinner", {d - 24.f, d - 24.f}, style.secondary);
    Image* fill = CreateImage(refresh->transform(), "Fill", "", {d - 24.f, d - 24.f}, style.accent);
    fill->cornerRadius = (d - 24.f) / 2.f;
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMode::Radial360;
    fill->color.a = 0.85f;
    Image* face = CreateImage(refresh->transform(), "Face", "", {d - 70.f, d - 70.f}, style.cream);
    face->cornerRadius = (d - 70.f) / 2.f;
    face->outlineWidth = 5.f;
    face->outlineColor = style.ink;
    Text* secs = Label(refresh->transform(), "Seconds", "5", 88.f, style.ink, {0.5f, 0.5f},
                       {d - 80.f, d - 80.f}, {0.f, 4.f});
    secs->SetBold(true);
    Text* caption = Label(refresh->transform(), "Label", "<b>NEW TILES</b>", 34.f, style.accent, {0.5f, 0.5f},
                          {d + 60.f, 50.f}, {0.f, -d / 2.f - 32.f});
    (void)caption;
    view.refreshObj = refresh;
    view.refreshFill = fill;
    view.refreshVortex = vortex;
    view.refreshSeconds = secs;
    c.refreshIndicator = refresh;
    c.refreshSecondsText = secs;
    refresh->SetActive(false);
}

void BuildThumbArea(Scene& scene, Transform& root, GameUIManagerComponents& c)
{
    const UiStyle& style = UiStyle::Default();
    GameObject* strip = CreateElement(root, "PlayerStrip");
    RectOf(*strip).SetFixed({0.5f, 0.5f}, {1060.f, 100.f}, {0.f, G::kPlayerStripY});
    c.playerAvatar = RoundAvatar(strip->transform(), "PlayerAvatar", "customizations/avatar-ginger",
                                 {70.f, 0.f}, {0.f, 0.5f});
    c.LocalPlrNameText = GrowOnOneLine(Label(strip->transform(), "PlayerName", "", 44.f, style.cream,
                                             {0.f, 0.5f}, {420.f, 70.f}, {350.f, 0.f}, TextAlign::Left),
                                       420.f);
    c.PlayerBadge = CreateImage(strip->transform(), "PlayerBadge", "badges/badge-01", {56.f, 56.f});
    RectOf(c.PlayerBadge->gameObject()).SetFixed({0.f, 0.5f}, {kBadgeSize, kBadgeSize}, kBadgeOffset);
    c.PlayerBadge->preserveAspect = true;

    GameObject* panelGo = scene.CreateObject("SelectedLetters", &root);
    RectOf(*panelGo).SetFixed({0.5f, 0.5f}, {600.f, 96.f}, {0.f, G::kSelectedLettersY});
    auto* panel = SelectedLetters::Create(*panelGo);

    GameObject* wheelGo = scene.CreateObject("LetterWheel", &root);
    auto* wheel = LetterWheel::Create(*wheelGo);
    wheel->normalTextColor = style.ink;
    RectOf(*wheelGo).anchoredPosition = {0.f, G::kWheelY};
    wheelGo->transform().SetLocalScale({G::kWheelScale, G::kWheelScale});

    if (GameController* gc = GameController::Instance()) wheel->ConnectTo(*gc);
    if (WordSubmission* ws = WordSubmission::Instance())
    {
        ws->selectedLetters = panel;
        ws->ConnectWheel(*wheel);
    }
}

void BuildCountdownAndMessage(Transform& root, GameUIManagerComponents& c)
{
    const UiStyle& style = UiStyle::Default();
    GameObject* layer = CreateElement(root, "Countdown");
    RectOf(*layer).Stretch();
    c.countdownLayer = layer;
    // 3 first, so 2 and then 1 are drawn over it as the lower numbers come on.
    const char* names[3] = {"Number_3", "Number_2", "Number_1"};
    Ref<GameObject>* slots[3] = {&c.Number_3, &c.Number_2, &c.Number_1};
    for (int i = 0; i < 3; ++i)
    {
        GameObject* n = CreateElement(layer->transform(), names[i]);
        RectOf(*n).SetFixed({0.5f, 0.5f}, {360.f, 360.f}, {0.f, G::kBoardCentreY});
        Image* disc = n->AddComponent<Image>();
        disc->color = style.primary;
        disc->cornerRadius = 180.f;
        disc->outlineWidth = 12.f;
        disc->outlineColor = style.ink;
        Text* t = Label(n->transform(), "Digit", "<b>" + std::to_string(3 - i) + "</b>", 240.f, style.cream,
                        {0.5f, 0.5f}, {340.f, 340.f}, {0.f, 10.f});
        (void)t;
        n->SetActive(false);
        *slots[i] = n;
    }

    GameObject* msg = CreatePanel(root, "MessageGamePanel", {640.f, 180.f});
    RectOf(*msg).SetFixed({0.5f, 0.5f}, {640.f, 180.f}, {0.f, G::kBoardCentreY - 120.f});
    auto* m = msg->AddComponent<MessageGamePanel>();
    m->msgText = Label(msg->transform(), "Text", "", 46.f, style.ink, {0.5f, 0.5f}, {600.f, 170.f}, {});
    MakeGrowable(*m->msgText);
    msg->SetActive(false);
    c.messageGamePanel = m;
}

void BuildPause(Transform& root, GameUIManagerComponents& c, GameUIManager* ui)
{
    const UiStyle& style = UiStyle::Default();
    GameObject* pause = Backdrop(root, "PauseScreen");
    GameObject* card = CreatePanel(pause->transform(), "Card", {820.f, 980.f});
    Transform& t = card->transform();
    Label(t, "Title", "<b>Paused</b>", style.titleSize, style.ink, {0.5f, 1.f}, {760.f, 110.f}, {0.f, -90.f});
    Label(t, "MusicLabel", soundlabels::kMusic, style.bodySize, style.ink, {0.5f, 1.f}, {700.f, 70.f},
          {0.f, -210.f}, TextAlign::Left);
    Slider* music = CreateSlider(t, "MusicSlider", {680.f, 70.f});
    RectOf(music->gameObject()).SetFixed({0.5f, 1.f}, {680.f, 70.f}, {0.f, -285.f});
    Label(t, "EffectsLabel", soundlabels::kSoundEffects, style.bodySize, style.ink, {0.5f, 1.f},
          {700.f, 70.f}, {0.f, -370.f}, TextAlign::Left);
    Slider* fx = CreateSlider(t, "EffectSlider", {680.f, 70.f});
    RectOf(fx->gameObject()).SetFixed({0.5f, 1.f}, {680.f, 70.f}, {0.f, -445.f});
    Toggle* vib = CreateToggle(t, "Vibrate", soundlabels::kVibration, {680.f, 90.f});
    RectOf(vib->gameObject()).SetFixed({0.5f, 1.f}, {680.f, 90.f}, {0.f, -545.f});
    c.musicSlider = music;
    c.soundEffectSlider = fx;
    c.vibrateSetting = vib;
    music->onValueChanged.Add(
        [](float v)
        {
            if (Engine* e = Engine::Current()) SoundManager::Of(*e).SetMusicVolume(v);
        });
    fx->onValueChanged.Add(
        [](float v)
        {
            if (Engine* e = Engine::Current()) SoundManager::Of(*e).SetEffectVolume(v);
        });
    vib->onValueChanged.Add(
        [](bool on)
        {
            if (Engine* e = Engine::Current()) SoundManager::Of(*e).SetVibrate(on);
        });

    const Ref<GameUIManager> uiRef(ui);
    Button* resume = AddButton(t, "Resume", "Resume", ButtonKind::Primary, {600.f, 130.f}, {0.f, -190.f});
    resume->onClick.Add(
        [uiRef]
        {
            if (GameManager* gm = uiRef ? uiRef->gameObject().GetComponent<GameManager>() : nullptr)
                gm->Pause();
        });
    Button* quit = AddButton(t, "Quit", "Quit match", ButtonKind::Danger, {600.f, 130.f}, {0.f, -350.f});
    quit->onClick.Add(
        [uiRef]
        {
            GameUIManager* u = uiRef.Get();
            const GameController* gc = GameController::Instance();
            if (!u) return;
            // A story level is left without a mark on the record; any other match counts as a loss.
            if (gc && gc->isPlayingSinglePlayer && !gc->isPlayingArcadeMode)
                u->OnClickLeaveStory();
            else
                u->OnClickDisconnectGame();
        });
    pause->SetActive(false);
    c.pauseScreen = pause;
}

BestWordSlot BestWordRow(Transform& parent, const char* name, float y)
{
    const UiStyle& style = UiStyle::Default();
    GameObject* row = CreatePanel(parent, name, {400.f, 78.f});
    RectOf(*row).SetFixed({0.5f, 1.f}, {400.f, 78.f}, {0.f, y});
    BestWordSlot s;
    s.panel = row;
    s.word = Label(row->transform(), "Word", "", 40.f, style.ink, {0.f, 0.5f}, {280.f, 70.f}, {160.f, 0.f},
                   TextAlign::Left);
    s.score =
        Label(row->transform(), "Score", "", 40.f, style.primary, {1.f, 0.5f}, {90.f, 70.f}, {-55.f, 0.f});
    s.word->SetBold(true);
    s.score->SetBold(true);
    GrowOnOneLine(s.word.Get(), 270.f);
    GrowOnOneLine(s.score.Get(), 86.f);
    return s;
}

/// Three end-screen buttons share the row: the next step, "Words" and "Menu".
constexpr Vec2 kEndButtonSize{320.f, 130.f};

void BuildEndScreen(Transform& root, GameUIManagerComponents& c, GameUIManager* ui, MatchScreenView& view)
{
    const UiStyle& style = UiStyle::Default();
    GameObject* end = Backdrop(root, "EndScreen");
    Transform& t = end->transform();

    auto resultPanel = [&](const char* name, const char* title, Color titleColor, bool star)
    {
        GameObject* p = CreatePanel(t, name, {900.f, 420.f});
        RectOf(*p).SetFixed({0.5f, 1.f}, {900.f, 420.f}, {0.f, -300.f});
        Label(p->transform(), "Title", title, 100.f, titleColor, {0.5f, 0.f}, {860.f, 140.f}, {0.f, 80.f});
        if (star)
        {
            Image* holder = CreateImage(p->transform(), "Star", "match/star-filled", {210.f, 210.f});
            RectOf(holder->gameObject()).SetFixed({0.5f, 1.f}, {210.f, 210.f}, {0.f, -135.f});
            holder->preserveAspect = true;
            auto* cat = p->AddComponent<EndScreenCatStar>();
            cat->imageContainer = holder;
        }
        else
        {
            Image* face = CreateImage(p->transform(), "Cat", "customizations/avatar-tabby-3", {200.f, 200.f});
            RectOf(face->gameObject()).SetFixed({0.5f, 1.f}, {200.f, 200.f}, {0.f, -130.f});
            face->preserveAspect = true;
            face->color = Color{0.8f, 0.8f, 0.85f, 1.f};
        }
        p->SetActive(false);
        return p;
    };
    c.winPanel = resultPanel("WinPanel", "<b>You win!</b>", style.primary, true);
    c.losePanel = resultPanel("LosePanel", "<b>You lose</b>", style.link, false);

    GameObject* arcade = CreatePanel(t, "ArcadePanel", {900.f, 420.f});
    RectOf(*arcade).SetFixed({0.5f, 1.f}, {900.f, 420.f}, {0.f, -300.f});
    c.arcadeScoreSummary =
        Label(arcade->transform(), "Summary", "", 64.f, style.ink, {0.5f, 0.5f}, {860.f, 380.f}, {});
    Image* high = CreateImage(arcade->transform(), "NewHighScore", "match/star-filled", {150.f, 150.f});
    RectOf(high->gameObject()).SetFixed({1.f, 1.f}, {150.f, 150.f}, {-60.f, -40.f});
    high->preserveAspect = true;
    high->rotation = 14.f;
    c.arcadeNewHighScoreObj = &high->gameObject();
    arcade->SetActive(false);
    c.arcadePanel = arcade;

    GameObject* best = CreateElement(t, "BestWords");
    RectOf(*best).SetFixed({0.5f, 1.f}, {900.f, 420.f}, {0.f, -750.f});
    Label(best->transform(), "Mine", "<b>Your best words</b>", 40.f, style.cream, {0.f, 1.f}, {440.f, 60.f},
          {225.f, -30.f});
    Label(best->transform(), "Theirs", "<b>Their best words</b>", 40.f, style.cream, {1.f, 1.f},
          {440.f, 60.f}, {-225.f, -30.f});
    GameObject* mineCol = CreateElement(best->transform(), "MineColumn");
    RectOf(*mineCol).SetFixed({0.f, 1.f}, {420.f, 360.f}, {220.f, -250.f});
    GameObject* theirCol = CreateElement(best->transform(), "TheirColumn");
    RectOf(*theirCol).SetFixed({1.f, 1.f}, {420.f, 360.f}, {-220.f, -250.f});
    for (int i = 0; i < 3; ++i)
    {
        const float y = -50.f - 90.f * float(i);
        c.playerBestWords.push_back(BestWordRow(mineCol->transform(), "Slot", y));
        c.enemyBestWords.push_back(BestWordRow(theirCol->transform(), "Slot", y));
    }
    // In play a word shows its score with tile bonuses; here it is ranked by its
    // letters alone, and says so.
    Label(best->transform(), "ScoreNote", kBestWordsScoreNote, 30.f, style.cream, {0.5f, 0.f}, {880.f, 44.f},
          {0.f, 40.f});
    best->SetActive(false);
    c.bestWordsPanel = best;

    ProgressionWidget* prog = CreateProgressionWidget(t, {900.f, 260.f});
    RectOf(prog->gameObject()).SetFixed({0.5f, 0.f}, {900.f, 260.f}, {0.f, 470.f});
    prog->gameObject().SetActive(false);
    c.progression = prog;

    const Ref<GameUIManager> uiRef(ui);
    GameObject* buttons = CreateElement(t, "Buttons");
    RectOf(*buttons).SetFixed({0.5f, 0.f}, {1060.f, 300.f}, {0.f, 190.f});
    Transform& bt = buttons->transform();
    Button* rematch = AddButton(bt, "Rematch", "Rematch", ButtonKind::Primary, kEndButtonSize,
                                {-MatchScreenView::kEndButtonOffset, 70.f});
    rematch->onClick.Add(
        [uiRef]
        {
            if (uiRef) uiRef->PressedRematchButton();
        });
    GameObject* sent = CreatePanel(bt, "RematchSent", kEndButtonSize);
    RectOf(*sent).anchoredPosition = {-MatchScreenView::kEndButtonOffset, 70.f};
    Text* sentText = Label(sent->transform(), "Text", "Rematch asked", 44.f, style.ink, {0.5f, 0.5f},
                           {kEndButtonSize.x - 20.f, 100.f}, {});
    FitOnOneLine(*sentText, kEndButtonSize.x - 30.f);
    GrowOnOneLine(sentText, kEndButtonSize.x - 30.f);
    Button* next = AddButton(bt, "NextLevel", "Next level", ButtonKind::Primary, kEndButtonSize,
                             {-MatchScreenView::kEndButtonOffset, 70.f});
    next->onClick.Add(
        [uiRef]
        {
            if (uiRef) uiRef->PressedNextLevelButton();
        });
    Button* fin = AddButton(bt, "StoryEnd", "The end", ButtonKind::Primary, kEndButtonSize,
                            {-MatchScreenView::kEndButtonOffset, 70.f});
    fin->onClick.Add(
        [uiRef]
        {
            if (uiRef) uiRef->PressedLastLevelButton();
        });
    Button* retry = AddButton(bt, "Retry", "Retry", ButtonKind::Primary, kEndButtonSize,
                              {-MatchScreenView::kEndButtonOffset, 70.f});
    retry->onClick.Add(
        []
        {
            if (GameNetworkManager* nm = GameNetworkManager::Instance()) nm->RestartGame();
        });
    Button* menu = AddButton(bt, "Menu", "Menu", ButtonKind::Secondary, kEndButtonSize,
                             {MatchScreenView::kEndButtonOffset, 70.f});
    menu->onClick.Add(
        []
        {
            if (GameNetworkManager* nm = GameNetworkManager::Instance()) nm->ExitGame();
        });
    c.rematchButton = &rematch->gameObject();
    c.rematchSentPanel = sent;
    c.nextLevelButton = &next->gameObject();
    c.storyFinButton = &fin->gameObject();
    c.retryLevelButton = &retry->gameObject();
    c.retryLevelText = retry->label;
    for (GameObject* g :
         {&rematch->gameObject(), sent, &next->gameObject(), &fin->gameObject(), &retry->gameObject()})
    {
        g->SetActive(false);
        view.endButtons.emplace_back(g);
    }
    view.menuButton = Ref<RectTransform>(&RectOf(menu->gameObject()));
    GameObject* words = BuildWordsPage(t, bt, kEndButtonSize, {0.f, 70.f});
    view.wordsButton = Ref<RectTransform>(&RectOf(*words));

    end->SetActive(false);
    c.endScreen = end;
}

/// The first story match's prompts: a card and a ring around what it speaks of.
void BuildFirstMatchHints(Transform& root)
{
    const UiStyle& style = UiStyle::Default();
    GameObject* layer = CreateElement(root, "FirstMatchHints");
    RectOf(*layer).Stretch();
    Image* ring =
        CreateImage(layer->transform(), "HintPointer", "", {150.f, 150.f}, style.accent.WithAlpha(0.18f));
    ring->cornerRadius = 75.f;
    ring->outlineWidth = 10.f;
    ring->outlineColor = style.accent;
    ring->raycastTarget = false;
    // A grown prompt wraps to three lines; the card is as tall as they need.
    const float grow = Accessibility::Current().TextScale();
    const Vec2 cardSize{720.f, grow > 1.f ? 38.f * grow * 1.25f * 3.f + 40.f : 150.f};
    GameObject* card = CreatePanel(layer->transform(), "HintCard", cardSize);
    RectOf(*card).SetFixed({0.5f, 0.5f}, cardSize, {});
    // It grows upwards: its lower edge stays where a normal card's is, clear of the wheel.
    RectOf(*card).pivot = {0.5f, 75.f / cardSize.y};
    // The prompts never catch a press meant for the wheel or the board beneath them.
    if (Image* bg = card->GetComponent<Image>())
    {
        bg->color = style.accent;
        bg->raycastTarget = false;
    }
    Text* text =
        Label(card->transform(), "Text", "", 38.f, style.ink, {0.5f, 0.5f}, {670.f, cardSize.y - 20.f}, {});
    text->wrap = true;
    text->raycastTarget = false;
    MakeGrowable(*text);
    auto* hints = layer->AddComponent<FirstMatchHints>();
    hints->card = card;
    hints->text = text;
    hints->pointer = &ring->gameObject();
    card->SetActive(false);
    ring->gameObject().SetActive(false);
}

/// The card that names a pressed or dragged powerup and says what it does: over the
/// player's name, beside the grid, so neither the board nor the wheel is covered.
void BuildItemInfo(Transform& root, Tessel::TslView* grid)
{
    const UiStyle& style = UiStyle::Default();
    const float right = G::kItemGridX - G::kItemGridCell * 2.f - 12.f;
    const float left = -530.f;
    const Vec2 size{right - left, G::kItemInfoHeight};
    GameObject* card = CreatePanel(root, "ItemInfo", size);
    RectOf(*card).SetFixed({0.5f, 0.5f}, size, {(left + right) / 2.f, G::kItemInfoY});
    Image* icon = CreateImage(card->transform(), "Icon", "", {96.f, 96.f});
    RectOf(icon->gameObject()).SetFixed({0.f, 0.5f}, {96.f, 96.f}, {70.f, 0.f});
    icon->preserveAspect = true;
    const float textW = size.x - 150.f;
    Text* title = Label(card->transform(), "Name", "", 40.f, style.ink, {0.f, 1.f}, {textW, 50.f},
                        {130.f + textW / 2.f, -36.f}, TextAlign::Left);
    Text* body = Label(card->transform(), "What", "", 28.f, style.ink, {0.f, 1.f}, {textW, 86.f},
                       {130.f + textW / 2.f, -100.f}, TextAlign::Left);
    body->wrap = true;
    card->SetActive(false);
    // The card itself is switched off and on, so the component that shows it lives beside it.
    auto* info = CreateElement(root, "ItemInfoWatcher")->AddComponent<ItemInfoPanel>();
    info->card = card;
    info->title = title;
    info->body = body;
    info->icon = icon;
    info->view = Ref<Tessel::TslView>(grid);
}

} // namespace

int RefreshSecondsLeft(float fill)
{
    const float remaining = 5.f * (1.f - fill);
    return std::clamp(int(std::ceil(remaining - 1e-3f)), 0, 5);
}

std::string PlayedWordLine(bool mine, const std::string& word, int score)
{
    // One line of text (it goes to the debug log too); the narrow log wraps it after
    // the colon, so whose and the points read first and the word under them.
    return std::string(mine ? "YOU" : "ENEMY") + " +" + std::to_string(score) + ": " + word;
}

GameUIManager* BuildMatchScreen(Scene& scene)
{
    GameObject* manager = scene.Find("GameManager");
    if (!manager) return nullptr;
    // The plain screen the match builder added steps aside for this one.
    for (GameUIManagerBase* b : manager->GetComponents<GameUIManagerBase>())
        if (typeid(*b) == typeid(GameUIManagerBase)) Destroy(b);
    // Avatars, houses, troop skins and badges come from the catalogues; a match
    // started without the menu brings them along.
    if (!DataManager::Instance()) scene.CreateObject("DataManager")->AddComponent<DataManager>();
    auto* ui = manager->AddComponent<GameUIManager>();
    GameUIManagerComponents& c = ui->components;

    GameObject* canvasGo = CreateCanvas(scene, "MatchCanvas", kMatchCanvasOrder);
    Transform& root = canvasGo->transform();
    auto* view = canvasGo->AddComponent<MatchScreenView>();

    GameObject* game = CreateElement(root, "GameScreen");
    RectOf(*game).Stretch();
    c.gameScreen = game;
    BuildTopStrip(game->transform(), c, ui, *view);
    BuildSideColumns(scene, game->transform(), c, *view);
    BuildThumbArea(scene, game->transform(), c);
    BuildRefreshIndicator(game->transform(), c, *view);
    BuildCountdownAndMessage(game->transform(), c);
    BuildConnectionNotice(game->transform());
    BuildFirstMatchHints(game->transform());

    // The item grid sits at the right of the player's strip, in the band between the
    // foot of the board and the top of the selected-letters panel, so it covers
    // neither the battle nor the letters and their score.
    if (GameObject* items = scene.Find("PlayerInventoryView"))
    {
        if (auto* view = items->GetComponent<Tessel::TslView>())
        {
            view->ParentRect = {G::kItemGridCell * 4.f, G::kItemGridCell};
            view->ResizeGrid();
        }
        items->transform().SetPosition({G::kItemGridX, G::kItemGridY});
        c.itemGrid = items;
        BuildItemInfo(game->transform(), items->GetComponent<Tessel::TslView>());
    }
    // A refused drop says why in the pop-up message.
    if (ItemInteractionHandler* h = ItemInteractionHandler::Instance())
    {
        const Ref<MessageGamePanel> msg(c.messageGamePanel.Get());
        h->tellPlayer = [msg](const std::string& why)
        {
            if (MessageGamePanel* m = msg.Get()) m->ShowMessage(why);
        };
    }

    // What covers the match gets a canvas of its own, above the combat numbers the
    // board draws over the match screen, so no "-5" floats over a paused match.
    GameObject* overlayGo = CreateCanvas(scene, "MatchOverlayCanvas", kMatchOverlayCanvasOrder);
    Transform& overlay = overlayGo->transform();
    GameObject* loaded = Backdrop(overlay, "LoadedScreen");
    loaded->SetActive(false);
    c.loadedScreen = loaded;

    BuildEndScreen(overlay, c, ui, *view);
    BuildPause(overlay, c, ui);

    GameObject* console = CreateElement(overlay, "ConsoleScreen");
    RectOf(*console).Stretch(20.f, 20.f, 20.f, 160.f);
    console->AddComponent<ConsoleOverlay>();
    console->SetActive(false);
    c.consoleScreen = console;

    GameObject* dialogCanvas = CreateCanvas(scene, "MatchDialogCanvas", kMatchDialogCanvasOrder);
    CreateDialogPanel(*dialogCanvas);
    return ui;
}

} // namespace lexiclaw
