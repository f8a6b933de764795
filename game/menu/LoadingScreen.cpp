/*
 * Keeps one loading overlay alive across scenes and ties it to a background load. Show switches
 * the object on and stores the operation; Update copies its progress to the bar and text and calls
 * Hide when it is done. Hide fades the overlay out and leaves the switch-off to a delayed routine,
 * which a new Show can cancel.
 */
#include "game/menu/LoadingScreen.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"

#include <cmath>

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;

void LoadingScreen::Awake()
{
    LoadingScreen* existing = Cache().Get();
    if (existing && existing != this)
    {
        // OnDestroy reads this mark, so that the copy being removed does not clear the reference
        // to the screen that stays.
        m_duplicate = true;
        Destroy(&gameObject());
        return;
    }
    Cache() = Ref<LoadingScreen>(this);
    Transform* root = &transform();
    // The whole tree up to its root is kept across scene loads, not just this object.
    while (root->parent())
        root = root->parent();
    DontDestroyOnLoad(&root->gameObject());
    gameObject().SetActive(false);
}

void LoadingScreen::OnDestroy()
{
    if (!m_duplicate && Cache().Get() == this) Cache().Reset();
}

CanvasGroup* LoadingScreen::Group()
{
    GameObject* o = loadingObject.Get();
    if (!o) return nullptr;
    CanvasGroup* g = o->GetComponent<CanvasGroup>();
    // The group is added on first need, so an overlay without one can still fade.
    return g ? g : o->AddComponent<CanvasGroup>();
}

void LoadingScreen::Show(std::shared_ptr<AsyncOperation> load)
{
    gameObject().SetActive(true);
    // A show right after a hide keeps the overlay: the pending switch-off is dropped.
    if (m_hideRoutine) StopRoutine(m_hideRoutine);
    m_hideRoutine = 0;
    if (GameObject* o = loadingObject.Get()) o->SetActive(true);
    if (CanvasGroup* g = Group())
    {
        // A fade-out still running would pull the alpha down against the new fade-in.
        Tweens::Kill(g);
        UiTweens::Fade(g, 0.5f, 1.f, 0.1f).SetUnscaled();
    }
    currentLoadingOperation = std::move(load);
    SetProgress(0.f);
    isLoading = true;
}

void LoadingScreen::Update()
{
    if (Image* sp = spinner.Get()) sp->rotation -= 300.f * Time::unscaledDeltaTime();
    if (!isLoading) return;
    // Show with a null operation ends here: the overlay hides again at the next update.
    if (!currentLoadingOperation)
    {
        Hide();
        return;
    }
    // Progress is written before the done test, so the bar shows the operation's last value while
    // fading out.
    SetProgress(currentLoadingOperation->progress);
    if (currentLoadingOperation->isDone) Hide();
}

void LoadingScreen::Hide()
{
    // A repeated call neither restarts the fade, since isLoading is already false, nor starts a
    // second routine while one is pending.
    if (isLoading)
        if (CanvasGroup* g = Group())
        {
            Tweens::Kill(g);
            UiTweens::Fade(g, 0.f, 0.15f).SetUnscaled();
        }
    currentLoadingOperation.reset();
    isLoading = false;
    if (gameObject().activeInHierarchy() && !m_hideRoutine) m_hideRoutine = StartRoutine(DeactivateLater());
}

Routine LoadingScreen::DeactivateLater()
{
    // As long as the fade-out in Hide, and in real time like that fade, so the object goes off
    // once the overlay has faded.
    co_await WaitRealtime(0.15f);
    // Cleared before the object goes off; a stale id would make the next Hide believe that a
    // switch-off is still pending.
    m_hideRoutine = 0;
    gameObject().SetActive(false);
}

std::string LoadingScreen::PercentText(float progress)
{
    float p = std::clamp(progress, 0.f, 1.f) * 100.f;
    // Rounded up, but float noise (0.9f * 100 = 90.000002) must not add a percent.
    int whole = int(std::ceil(p - 1e-3f));
    // A progress of 0.000005 gives 0.0005, which the subtraction above takes below zero and the
    // rounding to 0; it becomes 1 here. A progress of 0.123 gives 12.3 and so "13%".
    if (p > 0.f && whole < 1) whole = 1;
    return std::to_string(whole) + "%";
}

void LoadingScreen::SetProgress(float progress)
{
    if (Image* fill = fillBar.Get()) fill->SetFillAmount(progress);
    if (Text* t = percentLoadedText.Get()) t->SetText(PercentText(progress));
}

void LoadingScreen::OnUpdateValue(float value)
{
    if (CanvasGroup* g = Group()) g->alpha = value;
}

LoadingScreen* CreateLoadingScreen(Scene& scene)
{
    const UiStyle& s = UiStyle::Default();
    GameObject* canvasGo = CreateCanvas(scene, "LoadingScreen", 30, kOverlayLayer); // over the turned page
    LoadingScreen* screen = canvasGo->AddComponent<LoadingScreen>();
    // Adding the component ran Awake, which marks the canvas for destruction when another loading
    // screen exists. Callers must expect null then.
    if (canvasGo->isDestroyPending()) return nullptr; // one is already running

    GameObject* overlay = CreateElement(canvasGo->transform(), "Overlay");
    RectOf(*overlay).Stretch();
    Image* dim = overlay->AddComponent<Image>();
    dim->sprite = "ui/loading-overlay";
    overlay->AddComponent<CanvasGroup>();

    Image* spinner = CreateImage(overlay->transform(), "Spinner", "ui/spinner", {180.f, 180.f});
    RectOf(spinner->gameObject()).anchoredPosition = {0.f, 300.f};
    spinner->raycastTarget = false;

    Text* title = CreateText(overlay->transform(), "Title", "Loading", s.titleSize, s.cream);
    RectOf(title->gameObject()).SetFixed({0.5f, 0.5f}, {800.f, 120.f}, {0.f, 130.f});
    title->SetBold(true);
    title->SetAlign(TextAlign::Center);

    Image* frame = CreateImage(overlay->transform(), "BarFrame", "ui/loading-bar-frame", {800.f, 100.f});
    RectOf(frame->gameObject()).anchoredPosition = {0.f, 0.f};
    frame->raycastTarget = false;
    Image* fill = CreateImage(frame->gameObject().transform(), "Fill", "ui/loading-bar-fill", {0, 0});
    RectOf(fill->gameObject()).Stretch();
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMode::Horizontal;
    fill->fillAmount = 0.f;
    fill->raycastTarget = false;

    Text* percent = CreateText(overlay->transform(), "Percent", "0%", s.titleSize * 0.8f, s.accent);
    RectOf(percent->gameObject()).SetFixed({0.5f, 0.5f}, {400.f, 100.f}, {0.f, -120.f});
    percent->SetBold(true);
    percent->SetAlign(TextAlign::Center);

    // Wired last, so Awake has to manage without these references.
    screen->spinner = Ref<Image>(spinner);
    screen->fillBar = Ref<Image>(fill);
    screen->loadingObject = Ref<GameObject>(overlay);
    screen->percentLoadedText = Ref<Text>(percent);
    return screen;
}

} // namespace lexiclaw
