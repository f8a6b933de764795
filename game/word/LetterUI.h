#pragma once
// LetterUI: one letter tile of the wheel. Its background, letter, score badge and
// selection indicator are child UI elements; its TileBuffs holds the tile's buffs
// and shows their effects (frost, a score-up glow).
//
// Tiles live in the wheel's pool and are rebuilt on every deal. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <string>

namespace engine
{
class Transform;
namespace ui
{
class Image;
class Text;
class RectTransform;
} // namespace ui
} // namespace engine

namespace lexiclaw
{

class LetterWheel;
class TileBuffs;

class LetterUI : public engine::Component
{
  public:
    /// Side of a tile at scale 1, canvas units. Tiles are drawn at scale 0.5.
    static constexpr float kTileSize = 300.f;

    engine::Ref<engine::ui::Image> letterBG;
    engine::Ref<engine::ui::Text> letterText;
    engine::Ref<engine::ui::Text> letterScore;
    engine::Ref<engine::ui::Image> selectedIndicator;
    /// The alphabet score of the letter.
    int baseScore = 0;
    /// The letter as written in the alphabet file.
    std::string letter;
    engine::Ref<TileBuffs> tileBuffs;
    /// The wheel the tile is on (it rescores when a buff goes).
    engine::Ref<LetterWheel> wheel;

    /// Builds a tile under `parent` (the pool's container), hidden parts included.
    static LetterUI* Create(engine::Transform* parent);

    /// Where the tile stands, in the wheel's local units (origin at its centre).
    engine::Vec2 localPosition() const { return m_localPosition; }
    void SetLocalPosition(engine::Vec2 p) { m_localPosition = p; }
    /// The tile's uniform scale (its object's transform).
    float scale() const;
    void SetScale(float s);

    void SetLetter(const std::string& text);
    void SetShownScore(int score);
    void SetLetterColor(engine::Color c);
    void SetIndicatorColor(engine::Color c);
    void SetIndicatorShown(bool shown);
    bool indicatorShown() const;
    void SetBackground(const std::string& sprite, engine::Color tint);
    /// The high-contrast look: a dark tile with a thick light outline in place of the
    /// tile art (`sprite` is the art kept for the normal look).
    void SetHighContrast(bool on, const std::string& sprite);

    /// Places the tile's element at its position turned by `wheelDegrees` about the
    /// wheel's centre (the wheel's spin is drawn by turning the tiles' positions).
    void ApplyPlacement(float wheelDegrees);

    /// Keeps the high-contrast outline and corners the same on screen however the
    /// tile and the wheel are scaled (shapes take them in canvas units).
    void LateUpdate() override;

  private:
    engine::Vec2 m_localPosition{};
    bool m_highContrast = false;
};

} // namespace lexiclaw
