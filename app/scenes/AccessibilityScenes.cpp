// The accessibility settings for screenshots and a look in a window: the match at
// its busiest and the Words page with each setting on, and the settings block.
//   "menu-accessibility"   the accessibility screen opened from Settings
//   "match-colour-blind"   a busy match with colour-blind safe sides
//   "match-high-contrast"  a busy match with the high-contrast wheel
//   "match-larger-text"    a busy match at the largest text size (its pop-up message)
//   "match-reduced-motion" a busy match with reduced motion (nothing shakes)
//   "match-words-larger"   the Words page at the largest text size
//   "match-all-access"     a busy match with every setting on
//   "<screen>-larger"      the main screens at the largest text size
#include "app/AppScenes.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ScreenManager.h"
#include "game/ui/Accessibility.h"

#include <string>

namespace
{

using namespace lexiclaw;

void WithSettings(engine::Scene& s, const AccessibilitySettings& settings, const char* base)
{
    if (engine::Engine* e = engine::Engine::Current()) Accessibility::Of(*e).Set(settings);
    if (const app::AppScene* scene = app::FindAppScene(base)) scene->build(s);
}

/// Opens the accessibility screen once the posed menu has shown Settings.
class OpenAccessibility : public engine::Component
{
  public:
    void Update() override
    {
        if (++m_frames != 3) return;
        if (auto* sm = engine::ui::ScreenManager::Instance()) sm->Show("accessibility");
    }

  private:
    int m_frames = 0;
};

AccessibilitySettings Only(void (*set)(AccessibilitySettings&))
{
    AccessibilitySettings a;
    set(a);
    return a;
}

} // namespace

LEXICLAW_APP_SCENE("menu-accessibility", "menu: the accessibility settings",
                   [](engine::Scene& s)
                   {
                       WithSettings(s, {}, "menu-settings");
                       s.CreateObject("OpenAccessibility")->AddComponent<OpenAccessibility>();
                   });
LEXICLAW_APP_SCENE("match-colour-blind", "a busy match with colour-blind safe sides",
                   [](engine::Scene& s) {
                       WithSettings(s, Only([](AccessibilitySettings& a) { a.colourBlindSides = true; }),
                                    "match-busy");
                   });
LEXICLAW_APP_SCENE("match-high-contrast", "a busy match with the high-contrast wheel",
                   [](engine::Scene& s) {
                       WithSettings(s, Only([](AccessibilitySettings& a) { a.highContrastWheel = true; }),
                                    "match-busy");
                   });
LEXICLAW_APP_SCENE("match-larger-text", "a busy match at the largest text size",
                   [](engine::Scene& s) {
                       WithSettings(s, Only([](AccessibilitySettings& a) { a.textSize = TextSize::Larger; }),
                                    "match-busy");
                   });
LEXICLAW_APP_SCENE("match-reduced-motion", "a busy match with reduced motion",
                   [](engine::Scene& s) {
                       WithSettings(s, Only([](AccessibilitySettings& a) { a.reducedMotion = true; }),
                                    "match-busy");
                   });
LEXICLAW_APP_SCENE("match-words-larger", "the Words page at the largest text size",
                   [](engine::Scene& s) {
                       WithSettings(s, Only([](AccessibilitySettings& a) { a.textSize = TextSize::Larger; }),
                                    "match-words");
                   });
LEXICLAW_APP_SCENE("match-all-access", "a busy match with every accessibility setting on",
                   [](engine::Scene& s) {
                       WithSettings(s, {true, TextSize::Larger, true, true}, "match-busy");
                   });

namespace
{

// The screens with the most text, each at the largest text size, so a layout that
// breaks when its texts grow shows in the stills ("menu-home-larger", ...).
const bool s_largerScenes = []
{
    for (const char* base :
         {"menu-home",      "menu-settings", "menu-levels",        "menu-mpselect",    "menu-friendroom",
          "menu-avatar",    "menu-record",   "menu-support",       "menu-consent",     "match-countdown",
          "match-pause",    "match-quit",    "match-win",          "match-lose",       "match-arcade",
          "match-readable", "items-info",    "items-drag-targets", "first-match-hint", "story-page",
          "story-level",    "story-review",  "story-choices"})
    {
        const std::string name = std::string(base) + "-larger";
        app::AppSceneRegistrar(name, std::string("at the largest text size: ") + base,
                               [b = std::string(base)](engine::Scene& s)
                               {
                                   AccessibilitySettings a;
                                   a.textSize = TextSize::Larger;
                                   WithSettings(s, a, b.c_str());
                               });
    }
    return true;
}();

} // namespace
