#include "game/menu/TransitionerPageTurn.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Ease.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/UiFactory.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/MatchScene.h"
#include "game/menu/LoadingScreen.h"
#include "game/ui/Accessibility.h"

#include <cmath>

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;

// --- the page ---------------------------------------------------------------------

void PageTurnAnimator::Start()
{
    Apply();
}

void PageTurnAnimator::SetTrigger(const std::string& trigger)
{
    if (trigger == "OUT")
        SetPose(Pose::TurningOver, 0.f);
    else if (trigger == "IN" && m_pose != Pose::Away)
        SetPose(Pose::TurningAway, 0.f); // no page up (the app's first scene): nothing to turn away
}

void PageTurnAnimator::SetPose(Pose pose, float fraction)
{
    m_pose = pose;
    m_t = math::Clamp01(fraction);
    Apply();
}

void PageTurnAnimator::Update()
{
    if (m_pose != Pose::TurningOver && m_pose != Pose::TurningAway) return;
    // With reduced motion the page is simply there, or gone: no fold to watch.
    const bool still = clipLength <= 0.f || Accessibility::Current().reducedMotion;
    m_t += still ? 1.f : Time::unscaledDeltaTime() / clipLength;
    if (m_t >= 1.f)
    {
        m_pose = m_pose == Pose::TurningOver ? Pose::Covering : Pose::Away;
        m_t = 1.f;
    }
    Apply();
}

void PageTurnAnimator::Apply()
{
    GameObject* p = page.Get();
    if (!p) return;
    // How far the page lies over the screen: 0 standing at the left edge, 1 flat.
    float cover = 0.f;
    switch (m_pose)
    {
    case Pose::Away:
        cover = 0.f;
        break;
    case Pose::Covering:
        cover = 1.f;
        break;
    case Pose::TurningOver:
        cover = Evaluate(Ease::InOutSine, m_t);
        break;
    case Pose::TurningAway:
        cover = 1.f - Evaluate(Ease::InOutSine, m_t);
        break;
    }
    p->SetActive(cover > 0.f);
    // A page swinging on its hinge looks narrower the more it stands up.
    p->transform().SetLocalScale({std::max(cover, 0.001f), 1.f});
    float lift = std::sin(cover * math::kPi); // 0 flat or away, 1 standing half-way
    if (Image* shade = pageShade.Get()) shade->color.a = 0.3f * (1.f - cover);
    if (Image* c = curl.Get())
    {
        c->gameObject().SetActive(lift > 0.01f);
        RectOf(c->gameObject()).sizeDelta.x = (18.f + 60.f * lift) / std::max(cover, 0.05f);
    }
    if (Image* s = castShadow.Get())
    {
        GameObject& go = s->gameObject();
        go.SetActive(cover > 0.f && cover < 1.f);
        if (auto* g = go.GetComponent<CanvasGroup>()) g->alpha = lift;
        RectTransform& rt = RectOf(go);
        rt.anchoredPosition.x = kCanvasRect.x + kCanvasWidth * cover;
        rt.sizeDelta.x = 50.f + 230.f * lift;
    }
}

// --- the transitioner ---------------------------------------------------------------

TransitionerPageTurn* TransitionerPageTurn::Instance()
{
    TransitionerPageTurn* t = Singleton<TransitionerPageTurn>::Instance();
    if (!t) Log::Error("No Transitioner was found in this scene. Make sure you place one in the scene.");
    return t;
}

namespace
{

void EnterBehindThePage(const std::string& scene)
{
    if (auto* t = Singleton<TransitionerPageTurn>::Instance())
        t->TransitionToScene(scene, true);
    else if (Engine* e = Engine::Current())
        e->scenes().LoadScene(scene);
}

} // namespace

void TransitionerPageTurn::Awake()
{
    TransitionerPageTurn* known = Cache().Get();
    if (known && known != this)
    {
        m_duplicate = true;
        SetEnabled(false);
        Destroy(&gameObject());
        return;
    }
    Cache() = Ref<TransitionerPageTurn>(this);
}

void TransitionerPageTurn::Start()
{
    if (m_duplicate) return;
    // Decided here rather than in Awake: the scene sets the flag after adding us.
    if (dontDestroyOnLoad)
    {
        Transform* root = &transform();
        while (root->parent())
            root = root->parent();
        DontDestroyOnLoad(&root->gameObject());
    }
}

void TransitionerPageTurn::OnEnable()
{
    transitionPercent = 0.f;
    if (m_duplicate) return;
    if (Engine* e = Engine::Current())
    {
        m_sceneListener = e->scenes().sceneLoaded.Add([this](Scene&, LoadSceneMode) { OnSceneLoaded(); });
        // The guest of an online match is sent into it by its host: it enters behind the
        // page as well, not with a cut.
        MatchLaunch::Of(*e).enterScene = EnterBehindThePage;
    }
}

void TransitionerPageTurn::OnDisable()
{
    transitionPercent = 0.f;
    if (!m_sceneListener) return;
    if (Engine* e = Engine::Current())
    {
        e->scenes().sceneLoaded.Remove(m_sceneListener);
        MatchLaunch::Of(*e).enterScene = nullptr;
    }
    m_sceneListener = 0;
}

void TransitionerPageTurn::OnDestroy()
{
    if (!m_duplicate && Cache().Get() == this) Cache().Reset();
}

void TransitionerPageTurn::SetTransitionTime(float seconds)
{
    _transitionTime = std::clamp(seconds, MinimumTransitionTime, MaximumTransitionTime);
}

void TransitionerPageTurn::PlayPageSound()
{
    if (pageSound.empty()) return;
    if (Engine* e = Engine::Current()) SoundManager::Of(*e).Play(pageSound, 0.9f);
}

Routine TransitionerPageTurn::Transition(TransitionType type)
{
    _canTransition = false;
    co_await NextPhysicsStep();
    transitionPercent = 0.f;
    if (PageTurnAnimator* a = animator.Get()) a->SetTrigger(type == TransitionType::Out ? "OUT" : "IN");
    PlayPageSound();
    if (type == TransitionType::In && !_automaticallyTransitionIn)
        co_await Until([this] { return _transitionInTriggered; });
    float timer = 0.f;
    while (timer < _transitionTime)
    {
        transitionPercent = timer / _transitionTime;
        // Resumed right after a physics step, so one step's worth of time has passed.
        TimeState& t = Time::State();
        timer += t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
        co_await NextPhysicsStep();
    }
    transitionPercent = 1.f;
    co_await Wait(_transitionAnimationTime);
}

Routine TransitionerPageTurn::OutAndLoad(std::string sceneName, bool showOverlay)
{
    co_await Transition(TransitionType::Out);
    Engine* e = Engine::Current();
    auto load = e ? e->scenes().LoadSceneAsync(sceneName) : nullptr;
    if (!load)
    {
        // The scene does not exist: turn the page back rather than leave it covering
        // the screen for good.
        Log::Error("[TransitionerPageTurn.TransitionToScene] cannot load scene '{}'", sceneName);
        StartRoutine(PageIn());
        co_return;
    }
    if (showOverlay)
        if (LoadingScreen* overlay = LoadingScreen::Instance()) overlay->Show(load);
}

Routine TransitionerPageTurn::WaitThenOutAndLoad(std::string sceneName, bool showOverlay)
{
    // Several waiting requests may wake in the same frame; the first one goes.
    while (!_canTransition)
        co_await Until([this] { return _canTransition; });
    co_await OutAndLoad(std::move(sceneName), showOverlay);
}

void TransitionerPageTurn::TransitionToScene(const std::string& sceneName, bool waitUntilReady)
{
    if (_canTransition)
        StartRoutine(OutAndLoad(sceneName, true));
    else if (waitUntilReady)
        StartRoutine(WaitThenOutAndLoad(sceneName, true));
    else
        Log::Info("[TransitionerPageTurn.TransitionToScene] a transition is running; '{}' is dropped",
                  sceneName);
}

void TransitionerPageTurn::TransitionToScene(int sceneNumber, bool waitUntilReady)
{
    Engine* e = Engine::Current();
    if (!e) return;
    const auto& names = e->scenes().RegisteredNames();
    if (sceneNumber < 0 || size_t(sceneNumber) >= names.size())
    {
        Log::Error("[TransitionerPageTurn.TransitionToScene] no scene with number {}", sceneNumber);
        return;
    }
    std::string name = names[size_t(sceneNumber)];
    if (_canTransition)
        StartRoutine(OutAndLoad(name, true));
    else if (waitUntilReady)
        StartRoutine(WaitThenOutAndLoad(name, true));
}

void TransitionerPageTurn::TransitionOutWithoutChangingScene()
{
    if (_canTransition) StartRoutine(Transition(TransitionType::Out));
}

void TransitionerPageTurn::TransitionInWithoutChangingScene()
{
    StartRoutine(PageIn());
}

Routine TransitionerPageTurn::PageIn()
{
    // Busy from the start: a request in the first 0.15 s would otherwise page out
    // while this page-in is still to come.
    _canTransition = false;
    co_await Wait(0.15f);
    co_await Transition(TransitionType::In);
    _canTransition = true;
    OnTransitionComplete.Invoke();
}

void TransitionerPageTurn::OnSceneLoaded()
{
    if (Cache().Get() != this) return;
    _transitionInTriggered = false;
    StartRoutine(PageIn());
    // The match leaves (to the menu, or into a restart) behind the page as well. It
    // asks once and never again, so a request made while this page is still turning
    // in waits for it instead of being dropped and leaving the player stuck.
    if (GameNetworkManager* nm = GameNetworkManager::Instance(); nm && !nm->transitionToScene)
        nm->transitionToScene = EnterBehindThePage;
}

// --- building -------------------------------------------------------------------------

TransitionerPageTurn* CreateTransitioner(Scene& scene)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* root = CreateCanvas(scene, "TransitionerPageTurn", 20, kOverlayLayer);
    auto* transitioner = root->AddComponent<TransitionerPageTurn>();
    if (transitioner->isDuplicate()) return nullptr;
    // The game's page turns are quick: a player leaving a match is back at the menu
    // in about a second of page, not four.
    transitioner->_transitionTime = kGameTurnTime;
    transitioner->_transitionAnimationTime = kGameTurnSettle;

    // The shadow the lifted page throws on the screen beneath it.
    GameObject* shadow = CreateElement(root->transform(), "CastShadow");
    RectTransform& sr = RectOf(*shadow);
    sr.anchorMin = {0.5f, 0.f};
    sr.anchorMax = {0.5f, 1.f};
    sr.pivot = {0.f, 0.5f};
    sr.sizeDelta = {120.f, 0.f};
    Image* shadowImg = shadow->AddComponent<Image>();
    shadowImg->color = Color::Clear();
    shadowImg->raycastTarget = false;
    shadow->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    // Overlapping strips, darkest at the page's edge: a soft fall-off.
    constexpr int kStrips = 16;
    for (int i = 1; i <= kStrips; ++i)
    {
        Image* strip =
            CreateImage(shadow->transform(), "Strip", "", {0, 0}, Color{0.17f, 0.1f, 0.07f, 0.045f});
        RectTransform& r = RectOf(strip->gameObject());
        r.anchorMin = {0.f, 0.f};
        r.anchorMax = {float(i) / float(kStrips), 1.f};
        r.sizeDelta = {0.f, 0.f};
        r.pivot = {0.f, 0.5f};
        strip->raycastTarget = false;
    }

    GameObject* page = CreateElement(root->transform(), "Page");
    RectTransform& pr = RectOf(*page);
    pr.anchorMin = {0.f, 0.f};
    pr.anchorMax = {0.f, 1.f};
    pr.pivot = {0.f, 0.5f};
    pr.sizeDelta = {kCanvasWidth, 0.f};
    Image* paper = page->AddComponent<Image>();
    paper->sprite = "ui/page";

    // The game's badge on the page: a paw on a tangerine disc, and the name.
    GameObject* badge = CreateElement(page->transform(), "Badge");
    RectOf(*badge).SetFixed({0.5f, 0.5f}, {520.f, 520.f}, {30.f, 160.f});
    Image* disc = badge->AddComponent<Image>();
    disc->color = s.primary;
    disc->cornerRadius = 260.f;
    disc->outlineWidth = 14.f;
    disc->outlineColor = s.ink;
    disc->raycastTarget = false;
    Image* pad = CreateImage(badge->transform(), "Pad", "", {210.f, 180.f}, s.cream);
    RectOf(pad->gameObject()).anchoredPosition = {0.f, -70.f};
    pad->cornerRadius = 90.f;
    pad->outlineWidth = 8.f;
    pad->outlineColor = s.ink;
    pad->raycastTarget = false;
    const Vec2 toes[] = {{-140.f, 50.f}, {-52.f, 122.f}, {52.f, 122.f}, {140.f, 50.f}};
    for (Vec2 toe : toes)
    {
        Image* t = CreateImage(badge->transform(), "Toe", "", {86.f, 104.f}, s.cream);
        RectOf(t->gameObject()).anchoredPosition = toe;
        t->cornerRadius = 43.f;
        t->outlineWidth = 8.f;
        t->outlineColor = s.ink;
        t->raycastTarget = false;
    }
    // The logo is art, so it narrows with the page as it turns (text would not).
    Image* logo = CreateImage(page->transform(), "Logo", "menu/logo", {900.f, 276.f});
    RectOf(logo->gameObject()).SetFixed({0.5f, 0.5f}, {900.f, 276.f}, {30.f, -320.f});
    logo->raycastTarget = false;

    Image* shade = CreateImage(page->transform(), "Shade", "", {0.f, 0.f}, Color{0.f, 0.f, 0.f, 0.f});
    RectOf(shade->gameObject()).Stretch();
    shade->raycastTarget = false;

    GameObject* curl = CreateElement(page->transform(), "Curl");
    RectTransform& cr = RectOf(*curl);
    cr.anchorMin = {1.f, 0.f};
    cr.anchorMax = {1.f, 1.f};
    cr.pivot = {1.f, 0.5f};
    cr.sizeDelta = {40.f, 0.f};
    Image* curlImg = curl->AddComponent<Image>();
    curlImg->sprite = "ui/page-back"; // the back of the paper shows where the page lifts
    curlImg->raycastTarget = false;

    auto* anim = root->AddComponent<PageTurnAnimator>();
    anim->clipLength = kGameTurnTime + kGameTurnSettle * 0.5f;
    anim->page = Ref<GameObject>(page);
    anim->pageShade = Ref<Image>(shade);
    anim->curl = Ref<Image>(curlImg);
    anim->castShadow = Ref<Image>(shadowImg);
    transitioner->animator = Ref<PageTurnAnimator>(anim);
    anim->SetPose(PageTurnAnimator::Pose::Away, 0.f);
    return transitioner;
}

} // namespace lexiclaw
