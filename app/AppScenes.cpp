/*
 * Keeps the registry of startable scenes: registrars in other files append to one shared list and
 * re-sort it by name, and lookups scan it.
 */
#include "app/AppScenes.h"

#include <algorithm>

namespace app
{

std::vector<AppScene>& AppSceneList()
{
    // Built on first call, so registrars running during static initialisation can use it whichever
    // file initialises first.
    static std::vector<AppScene> list;
    return list;
}

const AppScene* FindAppScene(const std::string& name)
{
    for (auto& s : AppSceneList())
        if (s.name == name) return &s;
    return nullptr;
}

AppSceneRegistrar::AppSceneRegistrar(std::string name, std::string description,
                                     std::function<void(engine::Scene&)> build)
{
    auto& list = AppSceneList();
    list.push_back({std::move(name), std::move(description), std::move(build)});
    std::sort(list.begin(), list.end(), [](const AppScene& a, const AppScene& b) { return a.name < b.name; });
}

} // namespace app
