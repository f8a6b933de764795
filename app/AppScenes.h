#pragma once
// Scenes the program can start in (--scene NAME): the game's two scenes and the
// gallery screens used by screenshots. Each file under app/scenes/ registers its
// own with LEXICLAW_APP_SCENE, so adding one touches no shared list.
#include "engine/core/Scene.h"

#include <functional>
#include <string>
#include <vector>

namespace app
{

struct AppScene
{
    std::string name;
    std::string description;
    std::function<void(engine::Scene&)> build;
};

/// Every registered scene, sorted by name.
std::vector<AppScene>& AppSceneList();
const AppScene* FindAppScene(const std::string& name);

struct AppSceneRegistrar
{
    AppSceneRegistrar(std::string name, std::string description, std::function<void(engine::Scene&)> build);
};

} // namespace app

#define LEXICLAW_APP_SCENE_CAT2(a, b) a##b
#define LEXICLAW_APP_SCENE_CAT(a, b) LEXICLAW_APP_SCENE_CAT2(a, b)
/// LEXICLAW_APP_SCENE("gallery", "every widget", [](engine::Scene& s) { ... });
#define LEXICLAW_APP_SCENE(name, description, ...)                                                           \
    static ::app::AppSceneRegistrar LEXICLAW_APP_SCENE_CAT(s_appScene_, __LINE__)(name, description,         \
                                                                                  __VA_ARGS__)
