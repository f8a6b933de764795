/*
 * Gives the menu's screens their common building blocks: each helper creates an element through
 * the UI factory, sets its place and returns it for further changes. Screens register under an id,
 * and the navigation helpers use that same id to reach them through the screen manager.
 */
#include "game/menu/MenuScreenKit.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/ScreenManager.h"
#include "game/ui/Accessibility.h"

namespace lexiclaw::menukit
{

using namespace engine;
using namespace engine::ui;

namespace
{

/// Turns slowly (the searching spinner).
class Spin : public Component
{
  public:
    // Unscaled time keeps the wheel turning while game time is slowed or paused. Scaling by the
    // frame time makes the speed independent of frame rate: at 60 frames a second each step is
    // about 3.7.
    void Update() override
    {
        if (auto* img = gameObject().GetComponent<Image>())
            img->rotation -= 220.f * Time::unscaledDeltaTime();
    }
};

} // namespace

Text* Label(Transform& parent, const std::string& name, const std::string& text, float size, Color color,
            Vec2 pos, Vec2 box)
{
    Text* t = CreateText(parent, name, text, size, color);
    t->SetAlign(TextAlign::Center);
    RectOf(t->gameObject()).sizeDelta = box;
    return At(t, pos);
}

Button* Btn(Transform& parent, const std::string& name, const std::string& label, ButtonKind kind, Vec2 pos,
            std::function<void()> onClick, Vec2 size)
{
    Button* b = CreateButton(parent, name, label, kind, size);
    // The label follows the player's text size as far as the button is wide.
    if (Text* t = b->label.Get()) MakeGrowable(*t, size.x - 36.f);
    // An empty function is left out, since calling an empty std::function throws.
    if (onClick) b->onClick.Add(std::move(onClick));
    return At(b, pos);
}

// The prefix goes into the object's name only. For "home" the object is "screen_home", but the
// screen is registered, and must be shown, as "home".
Transform& NewScreen(Transform& root, const std::string& id)
{
    GameObject* go = CreateElement(root, "screen_" + id);
    RectOf(*go).Stretch();
    go->AddComponent<UiScreen>(id);
    go->AddComponent<CanvasGroup>();
    return go->transform();
}

Text* Title(Transform& screen, const std::string& text, float y)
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

// The manager is looked up when the action runs, so the action can be made before a manager exists
// and does nothing without one.
std::function<void()> ShowScreen(const std::string& id)
{
    return [id]
    {
        if (auto* sm = ScreenManager::Instance()) sm->Show(id);
    };
}

void BackScreen()
{
    if (auto* sm = ScreenManager::Instance()) sm->Back();
}

// Returned switched on; the caller hides it once its content is built.
GameObject* Overlay(Transform& overlayRoot, const std::string& name)
{
    GameObject* shade = CreateElement(overlayRoot, name);
    RectOf(*shade).Stretch();
    Image* img = shade->AddComponent<Image>();
    img->color = S().backdrop;
    return shade;
}

} // namespace lexiclaw::menukit
