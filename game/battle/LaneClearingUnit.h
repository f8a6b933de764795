#pragma once
// LaneClearingUnit: launched by the lane-kill item, it runs up or down one lane,
// destroys every opposing troop group it touches there and explodes at the far
// wall. Not networked: every client runs its own copy from "RPC_KillAllInLane".
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/gfx/Renderer.h"

#include <string>

namespace engine
{
class CircleCollider2D;
class Collider2D;
class Rigidbody2D;
} // namespace engine

namespace lexiclaw
{

class PlayerData;

class LaneClearingUnit : public engine::Component, public engine::Drawable
{
  public:
    engine::Ref<engine::GameObject> body;
    engine::CircleCollider2D* collider = nullptr;
    engine::Ref<PlayerData> Owner;
    int ownerPlayerID = -1;
    int myLane = -1;
    bool bEnemyDir = false;
    std::string ownSideSprite = "battle/laneclear-up";
    std::string enemySideSprite = "battle/laneclear-down";
    std::string explosionEffect = "battle/explosion-big";
    std::string explodeSound = "troop-explode";
    engine::Rigidbody2D* rb = nullptr;
    /// The sprite the body shows now.
    std::string bodySprite;
    bool exploded = false;

    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void Draw(engine::Renderer& renderer) override;

    void Init(int lane, PlayerData* owner, bool enemyDir);
    bool ShouldCollide(const engine::Collider2D& other) const;
    void Explode();
};

/// Builds the lane-clearing unit's components into `object` (the lane-clear template).
LaneClearingUnit* BuildLaneClearingUnit(engine::GameObject& object);

} // namespace lexiclaw
