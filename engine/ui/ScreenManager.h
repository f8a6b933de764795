#pragma once
// Screens of a menu: child objects carrying a UiScreen with an id. The manager
// shows one screen at a time, remembers the way back, and announces every change.
#include "engine/core/Event.h"
#include "engine/core/Singleton.h"

#include <string>
#include <vector>

namespace engine::ui
{

class UiScreen : public Component
{
  public:
    UiScreen() = default;
    explicit UiScreen(std::string id_) : id(std::move(id_)) {}
    std::string id;
};

class ScreenManager : public Singleton<ScreenManager>
{
  public:
    /// Seconds of the fade-in of a newly shown screen; 0 shows it at once.
    float fadeTime = 0.15f;
    /// The screen shown at start; empty: none until Show.
    std::string firstScreen;
    /// Escape goes back a screen (when there is one to go back to).
    bool backOnEscape = false;

    /// (id) after a screen was shown.
    Event<const std::string&> screenShown;
    /// (from, to) after the shown screen changed; `from` is empty for the first.
    Event<const std::string&, const std::string&> screenSwitched;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    /// Shows the screen `id` and hides the others; the one it leaves is
    /// remembered for Back. False (logged) for an unknown id.
    bool Show(const std::string& id);
    /// Shows the previous screen; false when there is none.
    bool Back();
    const std::string& current() const { return m_current; }
    bool HasScreen(const std::string& id) const { return Find(id) != nullptr; }
    size_t historySize() const { return m_history.size(); }
    void ClearHistory() { m_history.clear(); }

  private:
    UiScreen* Find(const std::string& id) const;
    void Switch(const std::string& id);
    std::string m_current;
    std::vector<std::string> m_history;
    uint32_t m_escapeListener = 0;
};

} // namespace engine::ui
