/*
 * Builds one house wall as a tagged trigger box centred on x = 0.
 */
#include "game/battle/PlayerWall.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"

namespace lexiclaw
{

engine::GameObject* BuildWall(engine::Scene& scene, float y, bool local, float width)
{
    engine::GameObject* go = scene.CreateObject(local ? "Wall_LocalPlayer" : "Wall_EnemyPlayer");
    go->SetTag(local ? PlayerWall::kLocalTag : PlayerWall::kEnemyTag);
    go->transform().SetPosition({0.f, y});
    auto* box = go->AddComponent<engine::BoxCollider2D>(engine::Vec2{width, 30.f});
    // A trigger reports what overlaps it instead of blocking it, so moving bodies are not stopped
    // at the wall.
    box->isTrigger = true;
    go->AddComponent<PlayerWall>();
    return go;
}

} // namespace lexiclaw
