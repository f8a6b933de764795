#pragma once
// ProgBarHealth: the health bar of one house, with a delayed change bar and a fire
// effect on the house once it is below 65 % health. On an online client that is
// not the master it shows the other player, so each device sees its own house at
// the bottom. The drawing is the bar's own (a frame, the change bar, the main bar
// and the "/max" text); `house` points at where the fire burns.
#include "engine/core/Object.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextLayout.h"
#include "game/battle/ProgBarWithDelayBase.h"

#include <string>

namespace lexiclaw
{

class PlayerData;

class ProgBarHealth : public ProgBarWithDelayBase, public engine::Drawable
{
  public:
    /// The triple of main image, value text and maximum text.
    struct HealthImages
    {
        float mainFill = 1.f;
        std::string valueText;
        std::string maxText;
    } health;
    /// The change bar image.
    float changeFill = 1.f;
    engine::Color changeColor = engine::Color::White();
    engine::Ref<PlayerData> player;
    int lastHealth = -1;
    int playerNumber = 0;
    /// The fire on a damaged house: shown, and its scale (x, y, depth).
    struct Housefire
    {
        bool shown = false;
        float scaleX = 1.f, scaleY = 1.f, scaleZ = 1.f;
        engine::Vec2 position; ///< world position of the house it burns on
    } player_Housefire;
    /// Size of the bar as drawn, canvas units.
    engine::Vec2 size{340.f, 34.f};

    ProgBarHealth() { showShadowAlwaysCapped = false; }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void SetValue(float flCurValue, float flMaxValue, bool bInstant) override;
    void SetBar(float flMainValue, float flShadowValue, float flMaxValue, engine::Color color) override;
    void Draw(engine::Renderer& renderer) override;
    /// The health text beside the bar as last drawn ("87/100").
    std::string LabelText() const;

  private:
    void DrawSidePattern(engine::Renderer& renderer, const engine::Rect& bar) const;
    engine::TextLayout m_maxLabel;
    bool m_bottomSide = true;
    float m_fireAge = 0.f;
};

} // namespace lexiclaw
