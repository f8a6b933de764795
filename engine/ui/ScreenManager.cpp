/*
 * Switches between child screens and keeps a stack of the ids left behind. Show checks the id,
 * pushes the current one and calls Switch; Back pops until it finds a screen that still exists and
 * calls Switch without pushing, so there is no way forward again. Escape reaches Back through a
 * listener added in Awake and removed in OnDestroy.
 */
#include "engine/ui/ScreenManager.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTweens.h"

namespace engine::ui
{

void ScreenManager::Awake()
{
    for (UiScreen* s : gameObject().GetComponentsInChildren<UiScreen>(true))
        if (s->id != m_current) s->gameObject().SetActive(false);
    if (Engine* e = Engine::Current())
        m_escapeListener = EventSystem::Of(*e).escapePressed.Add(
            [this](bool& handled)
            {
                // Back comes last because it changes the screen; the press counts as handled only
                // if it did.
                if (!handled && backOnEscape && isActiveAndEnabled() && Back()) handled = true;
            });
}

void ScreenManager::Start()
{
    if (!firstScreen.empty() && m_current.empty()) Show(firstScreen);
}

void ScreenManager::OnDestroy()
{
    // GetService is used rather than Of, which would create an event system just to remove a
    // listener.
    if (Engine* e = Engine::Current())
        if (auto* es = e->GetService<EventSystem>()) es->escapePressed.Remove(m_escapeListener);
}

UiScreen* ScreenManager::Find(const std::string& id) const
{
    for (UiScreen* s : gameObject().GetComponentsInChildren<UiScreen>(true))
        if (s->id == id && !s->isDestroyPending()) return s;
    return nullptr;
}

void ScreenManager::Switch(const std::string& id)
{
    for (UiScreen* s : gameObject().GetComponentsInChildren<UiScreen>(true))
        if (s->id != id) s->gameObject().SetActive(false);
    UiScreen* target = Find(id);
    LEXICLAW_ASSERT(target, "a switch to a screen nobody found first");
    if (!target) return;
    GameObject& go = target->gameObject();
    go.SetActive(true);
    if (fadeTime > 0.f)
    {
        CanvasGroup* g = go.GetComponent<CanvasGroup>();
        if (!g) g = go.AddComponent<CanvasGroup>();
        UiTweens::Fade(g, 0.f, 1.f, fadeTime).SetUnscaled();
    }
    std::string from = m_current;
    // Set before the events so that listeners reading current() get the new screen.
    m_current = id;
    screenShown.Invoke(id);
    screenSwitched.Invoke(from, id);
}

bool ScreenManager::Show(const std::string& id)
{
    if (!Find(id))
    {
        Log::Warn("[ScreenManager.Show] no screen '{}'", id);
        return false;
    }
    if (id == m_current) return true;
    if (!m_current.empty()) m_history.push_back(m_current);
    Switch(id);
    return true;
}

bool ScreenManager::Back()
{
    while (!m_history.empty())
    {
        // Copied, since pop_back destroys the stored string.
        std::string id = m_history.back();
        m_history.pop_back();
        if (Find(id))
        {
            Switch(id);
            return true;
        }
    }
    return false;
}

} // namespace engine::ui
