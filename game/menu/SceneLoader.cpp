/*
 * A routine started on enabling waits, checks the scene number and drives the load, while the
 * frame update separately pulses the text's opacity.
 */
#include "game/menu/SceneLoader.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

#include <cmath>

namespace lexiclaw
{

using namespace engine;

void SceneLoader::OnEnable()
{
    loadScene = true;
    if (ui::Text* t = loadingText.Get()) t->SetText("Loading...");
    StartRoutine(LoadNewScene());
}

Routine SceneLoader::LoadNewScene()
{
    co_await Wait(1.f);
    Engine* e = Engine::Current();
    const auto& names = e->scenes().RegisteredNames();
    // The number is an index into the registered names, so three names allow 0 to 2.
    if (scene < 0 || size_t(scene) >= names.size())
    {
        Log::Error("[SceneLoader.LoadNewScene] no scene with number {}", scene);
        co_return;
    }
    auto op = e->scenes().LoadSceneAsync(names[size_t(scene)]);
    while (op && !op->isDone)
    {
        if (ui::Slider* bar = loadingBar.Get()) bar->SetNormalizedValue(op->progress);
        co_await NextFrame();
    }
}

void SceneLoader::Update()
{
    if (!loadScene) return;
    if (ui::Text* t = loadingText.Get())
    {
        // A ping-pong of the clock: 0 -> 1 -> 0 every two seconds.
        float m = std::fmod(Time::time(), 2.f);
        // At 0.5 s the opacity is 0.5; at 1.5 s it is 2 - 1.5, again 0.5.
        t->color.a = m <= 1.f ? m : 2.f - m;
    }
}

} // namespace lexiclaw
