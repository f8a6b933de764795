// The title splash at the first menu of a run.
#include "game/menu/MenuScreens.h"

#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "engine/gfx/Input.h"
#include "engine/ui/UiTweens.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreenKit.h"
#include "game/menu/UIController.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;
using namespace menukit;

namespace
{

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

} // namespace

void BuildMenuSplash(const MenuScreenContext& ctx, Transform& troot)
{
    MainMenuComponents& mc = ctx.menu->components;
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

} // namespace lexiclaw
