#pragma once
// BattleEffect: a short sprite effect on the battlefield (a unit's explosion, the
// lane-clearing unit's blast, a burning house's flames): it grows from
// `startSize` to `endSize` and fades out over `duration`, looping when asked,
// through `frames` when there is more than one.
#include "engine/core/Component.h"
#include "engine/core/Time.h"
#include "engine/gfx/Renderer.h"

#include <string>
#include <vector>

namespace engine
{
class Scene;
}

namespace lexiclaw
{

class BattleEffect : public engine::Component, public engine::Drawable
{
  public:
    std::vector<std::string> frames;
    engine::Vec2 startSize{60.f, 60.f};
    engine::Vec2 endSize{90.f, 90.f};
    float duration = 0.5f;
    bool loop = false;
    float framesPerSecond = 12.f;
    engine::Color tint = engine::Color::White();
    /// Fraction of the duration before the fade starts (non-looping effects).
    float fadeFrom = 0.35f;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override { m_age += engine::Time::deltaTime(); }
    void Draw(engine::Renderer& renderer) override;

    /// An effect object at `position`, removed after `lifetime` seconds.
    static BattleEffect* Spawn(engine::Scene& scene, const std::string& sprite, engine::Vec2 position,
                               float scale, float lifetime);

  private:
    float m_age = 0.f;
};

} // namespace lexiclaw
