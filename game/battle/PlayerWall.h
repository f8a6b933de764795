#pragma once
// Marks a house wall collider. The wall in front of the bottom house is tagged
// "Wall_LocalPlayer", the one in front of the top house "Wall_EnemyPlayer".
#include "engine/core/Component.h"

namespace engine
{
class Scene;
}

namespace lexiclaw
{

class PlayerWall : public engine::Component
{
  public:
    static constexpr const char* kLocalTag = "Wall_LocalPlayer";
    static constexpr const char* kEnemyTag = "Wall_EnemyPlayer";
};

/// A wall across the board at height `y`, tagged for the bottom (`local`) or top house.
engine::GameObject* BuildWall(engine::Scene& scene, float y, bool local, float width = 1000.f);

} // namespace lexiclaw
