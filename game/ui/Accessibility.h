#pragma once
// The player's accessibility settings and the one place the screens read them:
//   colour-blind safe sides  the two sides differ by shape and pattern as well as
//                            colour (badges, house and bar markings, fence pattern),
//                            in a palette that reads under red-green and blue-yellow
//                            colour blindness and in grey
//   text size                normal, large or larger, for the texts that can grow
//   reduced motion           no shake, punch or page fold; fades end at once
//   high-contrast wheel      dark tiles, light letters, thick outlines
//
// An engine service (Accessibility::Of), so it outlives scene changes; the save
// file's section "accessibility" (game/profile) loads and stores it. Main thread.
#include "engine/core/Event.h"
#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <string>

namespace engine
{
class Engine;
}

namespace lexiclaw
{

enum class TextSize
{
    Normal = 0,
    Large = 1,
    Larger = 2,
};

struct AccessibilitySettings
{
    bool colourBlindSides = false;
    TextSize textSize = TextSize::Normal;
    bool reducedMotion = false;
    bool highContrastWheel = false;

    bool operator==(const AccessibilitySettings&) const = default;
    /// Font size factor of a text that can grow: 1, 1.15 or 1.3.
    float TextScale() const;
    nlohmann::json ToJson() const;
    /// Missing or wrong-typed fields keep their defaults; an unknown text size reads
    /// as normal.
    static AccessibilitySettings FromJson(const nlohmann::json& j);
};

/// The two sides' colours as the board, the houses and the word lists draw them.
struct SideColors
{
    engine::Color player;
    engine::Color opponent;
};

class Accessibility
{
  public:
    static Accessibility& Of(engine::Engine& engine);
    /// The current engine's settings; the defaults when there is no engine.
    static const AccessibilitySettings& Current();

    const AccessibilitySettings& settings() const { return m_settings; }
    /// Applies `s` (the engine's reduced-motion switch included) and fires `changed`
    /// when anything differs.
    void Set(const AccessibilitySettings& s);
    engine::Event<> changed;

    /// Blue and red normally; blue and a light orange in the colour-blind palette,
    /// which differ in lightness as well as hue.
    static SideColors Sides(const AccessibilitySettings& s);

  private:
    engine::Engine* m_engine = nullptr;
    AccessibilitySettings m_settings;
};

} // namespace lexiclaw

#include "engine/core/Component.h"

namespace lexiclaw
{

/// Put on a text whose box has room to grow: its font follows the text size
/// setting, from the size it had when it started.
class GrowableText : public engine::Component
{
  public:
    void Start() override;
    void OnEnable() override;
    void LateUpdate() override;
    void OnDestroy() override;
    /// The size at the normal setting (0: taken from the text at Start).
    float baseSize = 0.f;
    /// When above 0, a one-line text whose line is wider than this (canvas units)
    /// is shrunk until it fits; names and button labels set later are fitted again
    /// when their text changes.
    float fitWidth = 0.f;
    /// Sets the font from the current setting now.
    void Apply();

  private:
    uint32_t m_changedId = 0;
    std::string m_fittedText;
};

/// Adds GrowableText to `text`'s object and applies the current size at once;
/// `fitWidth` as GrowableText's.
void MakeGrowable(engine::Component& text, float fitWidth = 0.f);

} // namespace lexiclaw
