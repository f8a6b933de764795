// The match scene "GameScene2" in the window: the match flow (BuildMatchScene)
// with the screen pieces that exist so far - the battlefield, the letter wheel and
// its selected-letters panel - and a plain match screen that shows the countdown,
// the round clock, the rule messages and the result with "Play again" and "Quit".
// Loaded with no match prepared (`--scene GameScene2`), it starts an arcade match.
#include "app/AppScenes.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManagerStub.h"
#include "game/match/MatchKeys.h"
#include "game/match/MatchScene.h"
#include "game/match/PlayerNetwork.h"
#include "game/match/WordSubmission.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/story/StoryCanvas.h"
#include "game/word/GameController.h"
#include "game/word/LetterWheel.h"
#include "game/word/SelectedLetters.h"

#include <cmath>

namespace
{

using namespace engine;
using namespace engine::ui;
using namespace lexiclaw;

/// The plain match screen: texts over the board until the match screen proper exists.
class PlainMatchScreen : public GameUIManagerBase
{
  public:
    Ref<Text> countdown, clock, message, result, status;
    Ref<GameObject> endPanel;
    float messageUntil = 0.f;

    void DrawTimer(float value) override
    {
        GameUIManagerBase::DrawTimer(value);
        const int n = int(std::ceil(value));
        if (Text* t = countdown.Get()) t->SetText(n >= 1 && n <= 3 ? std::to_string(n) : "");
    }
    void ShowScreen(const std::string& id) override
    {
        GameUIManagerBase::ShowScreen(id);
        if (id == "game")
            if (Text* t = countdown.Get()) t->SetText("");
    }
    void ShowMessage(const std::string& text) override
    {
        GameUIManagerBase::ShowMessage(text);
        if (Text* t = message.Get()) t->SetText(text);
        messageUntil = engine::Time::unscaledTime() + 2.f;
    }
    void SetRoundTimerText(const std::string& text) override
    {
        GameUIManagerBase::SetRoundTimerText(text);
        if (Text* t = clock.Get()) t->SetText(text);
    }
    void ShowArcadeScore(bool visible, int score) override
    {
        GameUIManagerBase::ShowArcadeScore(visible, score);
        if (Text* t = status.Get()) t->SetText(visible ? "Score " + std::to_string(score) : "");
    }
    void ShowTroopsLeft(bool visible, const std::string& label, int count) override
    {
        GameUIManagerBase::ShowTroopsLeft(visible, label, count);
        if (Text* t = status.Get()) t->SetText(visible ? label + std::to_string(count) : "");
    }
    void StartEndSequence(Winner winner) override
    {
        GameUIManagerBase::StartEndSequence(winner);
        const GameController* gc = GameController::Instance();
        const int me = gc ? gc->GetMyPlayerNumber() : 0;
        const bool won = winner == Winner::EnemyLeave || (winner == Winner::FirstPlayer && me == 0) ||
                         (winner == Winner::SecondPlayer && me == 1);
        if (Text* t = result.Get()) t->SetText(won ? "<b>You win!</b>" : "<b>You lose</b>");
        if (GameObject* p = endPanel.Get()) p->SetActive(true);
    }
    bool TogglePause() override
    {
        const bool open = GameUIManagerBase::TogglePause();
        if (Text* t = result.Get()) t->SetText(open ? "<b>Paused</b>" : "");
        return open;
    }
    void Update() override
    {
        if (messageUntil > 0.f && engine::Time::unscaledTime() > messageUntil)
        {
            messageUntil = 0.f;
            if (Text* t = message.Get()) t->SetText("");
        }
    }
};

/// Starts an arcade match when the scene was loaded with none prepared.
class MatchBootstrap : public Component
{
  public:
    void Start() override
    {
        if (PlayerNetwork::Instance()) return;
        Engine* e = Engine::Current();
        if (!e) return;
        PrepareOfflineMatch(*e, OfflineMode::Arcade);
        // The offline room opens with the next network events; load after it has.
        Invoke([e] { e->scenes().LoadScene(lexiclaw::MatchKeys::GameScene); }, 0.1f);
    }
};

Text* Label(Transform& parent, const char* name, float size, Color color, Vec2 anchor, Vec2 pos)
{
    Text* t = CreateText(parent, name, "", size, color);
    RectOf(t->gameObject()).SetFixed(anchor, {1000.f, size * 2.6f}, pos);
    t->SetAlign(TextAlign::Center);
    return t;
}

void Decorate(Scene& scene)
{
    if (BuildMatchScreen(scene))
        return (void)scene.CreateObject("MatchBootstrap")->AddComponent<MatchBootstrap>();
    const UiStyle& style = UiStyle::Default();
    GameObject* canvas = CreateCanvas(scene, "MatchCanvas", 10);
    GameObject* manager = scene.Find("GameManager");
    if (!manager) return;
    auto* screen = manager->AddComponent<PlainMatchScreen>();
    screen->countdown =
        Label(canvas->transform(), "Countdown", 220.f, style.accent, {0.5f, 0.5f}, {0.f, 120.f});
    screen->clock = Label(canvas->transform(), "RoundClock", 56.f, style.cream, {0.5f, 1.f}, {0.f, -70.f});
    screen->status = Label(canvas->transform(), "Status", 48.f, style.cream, {0.5f, 1.f}, {0.f, -140.f});
    screen->message = Label(canvas->transform(), "Message", 60.f, style.danger, {0.5f, 0.5f}, {0.f, -120.f});
    screen->result = Label(canvas->transform(), "Result", 110.f, style.accent, {0.5f, 0.5f}, {0.f, 260.f});

    GameObject* panelGo = scene.CreateObject("SelectedLetters", &canvas->transform());
    RectOf(*panelGo).SetFixed({0.5f, 0.f}, {700.f, 130.f}, {0.f, 700.f});
    auto* panel = SelectedLetters::Create(*panelGo);

    GameObject* wheelGo = scene.CreateObject("LetterWheel", &canvas->transform());
    auto* wheel = LetterWheel::Create(*wheelGo);
    wheel->normalTextColor = style.ink;
    RectOf(*wheelGo).anchorMin = RectOf(*wheelGo).anchorMax = {0.5f, 0.f};
    RectOf(*wheelGo).anchoredPosition = {0.f, 380.f};
    wheelGo->transform().SetLocalScale({0.62f, 0.62f});

    if (GameController* gc = GameController::Instance()) wheel->ConnectTo(*gc);
    if (WordSubmission* ws = WordSubmission::Instance())
    {
        ws->selectedLetters = panel;
        ws->ConnectWheel(*wheel);
    }

    GameObject* end = CreateElement(canvas->transform(), "EndButtons");
    RectOf(*end).SetFixed({0.5f, 0.5f}, {800.f, 140.f}, {0.f, 80.f});
    Button* again =
        CreateButton(end->transform(), "PlayAgain", "Play again", ButtonKind::Primary, {380.f, 130.f});
    RectOf(again->gameObject()).anchoredPosition = {-200.f, 0.f};
    Button* quit = CreateButton(end->transform(), "Quit", "Quit", ButtonKind::Secondary, {380.f, 130.f});
    RectOf(quit->gameObject()).anchoredPosition = {200.f, 0.f};
    again->onClick.Add(
        []
        {
            if (GameNetworkManager* nm = GameNetworkManager::Instance()) nm->RestartGame();
        });
    quit->onClick.Add(
        []
        {
            if (Engine* e = Engine::Current()) e->Quit();
        });
    end->SetActive(false);
    screen->endPanel = end;

    canvas->AddComponent<MatchBootstrap>();
}

void BuildGameScene(Scene& scene)
{
    if (Engine* e = Engine::Current())
    {
        MatchLaunch& launch = MatchLaunch::Of(*e);
        launch.decorate = Decorate;
        // With the computer in the player's seat nobody reads the comic, so the
        // story level starts straight away.
        lexiclaw::story::UseStoryComics(launch, !launch.botOnHumanSeat);
    }
    BuildMatchScene(scene);
}

} // namespace

LEXICLAW_APP_SCENE("GameScene2", "the match: battlefield, letter wheel and a plain match screen",
                   BuildGameScene);
