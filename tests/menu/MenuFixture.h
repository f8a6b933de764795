/*
 * Builds a menu scene on its own headless engine and lets a test drive it from outside. Calls
 * given to MenuDevice::Run wait in an OnDevice component until the world is stepped, so a test has
 * to step before it looks for their effect. Sound and networking are installed before the scene is
 * built, and two frames pass before the constructor returns. Devices given the same hub share it
 * as their online back end.
 */
#pragma once
// A menu on a headless engine, optionally online through an in-process hub.
#include "tests/support/HeadlessWorld.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/net/Hub.h"
#include "engine/net/Network.h"
#include "engine/ui/ScreenManager.h"
#include "game/analytics/QVAnalyticsConsent.h"
#include "game/match/MatchScene.h"
#include "game/match/PlayerNetwork.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScene.h"
#include "game/menu/UIController.h"
#include "game/profile/PlayerLocalData.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace menu_test {

/// Runs queued calls inside its device's frame, where that device's engine is current.
class OnDevice : public engine::Component
{
public:
    std::vector<std::function<void()>> queue;
    void Update() override
    {
        // The queue is emptied before the calls run, so a call that queues another doesn't change
        // the vector being walked; the new one waits for the next update.
        auto calls = std::move(queue);
        queue.clear();
        for (auto& fn : calls) fn();
    }
};

struct MenuDevice
{
    explicit MenuDevice(uint64_t seed = 1234, engine::net::Hub* hub = nullptr, const std::string& name = "A",
                        std::function<void(testing_support::HeadlessWorld&)> beforeBuild = {})
        : world(seed)
    {
        engine::SoundManager::Install(world.engine(), false);
        net = &engine::net::Network::Install(world.engine());
        if (hub) net->UseHub(*hub, name);
        // Runs after networking is set up but before the scene exists, so the hook can prepare the
        // world but can't reach `parts` or `runner`.
        if (beforeBuild) beforeBuild(world);
        lexiclaw::MenuSceneOptions options;
        options.splash = false;
        parts = lexiclaw::BuildMenuScene(world.scene(), options);
        engine::GameObject* go = world.Create("OnDevice");
        engine::DontDestroyOnLoad(go); // still runs calls once the match scene is in
        runner = go->AddComponent<OnDevice>();
        world.Step(2);
    }
    void Run(std::function<void()> fn)
    {
        // If the runner is gone the call is dropped without a word.
        if (runner) runner->queue.push_back(std::move(fn));
    }
    lexiclaw::MainMenuManager* menu() { return parts.menu; }
    lexiclaw::MainMenuNetwork* network() { return parts.network; }
    std::string screen()
    {
        auto* sm = world.scene().FindObjectOfType<engine::ui::ScreenManager>(true);
        return sm ? sm->current() : std::string();
    }
    std::string sceneName() { return world.scene().name(); }

    // Declared first, so it is built before the members that point into it and destroyed after
    // them.
    testing_support::HeadlessWorld world;
    engine::net::Network* net = nullptr;
    lexiclaw::MenuSceneParts parts;
    engine::Ref<OnDevice> runner;
};

} // namespace menu_test
