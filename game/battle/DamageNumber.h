#pragma once
// The damage number of a house hit: "-N" pops out at the end of the health bar
// (scale 0 to 1 over 0.25 s), floats away from the board centre by 60 over
// 0.5 s (up for the own house, down for the opponent's), fades over 3 s and is
// gone after 4 s.
#include "engine/core/Component.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextLayout.h"

namespace lexiclaw
{

namespace battle
{
/// UI-layer draw order of the combat numbers: over the match screen's canvas,
/// under the canvases that cover it (pause, end screen, dialogs).
inline constexpr int kCombatNumberOrder = 12;
} // namespace battle

class DamageNumber : public engine::Component, public engine::Drawable
{
  public:
    DamageNumber(int damage, bool isEnemy) : damage(damage), bIsEnemy(isEnemy) {}

    int damage = 0;
    bool bIsEnemy = false;
    engine::Vec2 scale{0.f, 0.f};
    float offsetY = 0.f;
    float alpha = 1.f;
    engine::TextLayout text;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Draw(engine::Renderer& renderer) override;
};

} // namespace lexiclaw
