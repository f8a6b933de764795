/*
 * Puts a playable menu on a headless engine and lets a test drive it. MenuDevice installs the
 * network, runs an optional hook, builds the menu scene without its splash and steps two frames
 * before the test gets it. Calls that belong inside the device's frame are queued with Run and
 * happen when the world is stepped. The queue's runner outlives a scene change, so the same device
 * can be followed from menu to match. FreshMenuTest clears the process-wide consent and word-list
 * state that devices would otherwise pass on.
 */
#pragma once
// A menu on a headless engine, optionally online through an in-process hub.
#include "tests/support/TwoDevices.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/net/Hub.h"
#include "engine/net/Network.h"
#include "engine/ui/ScreenManager.h"
#include "game/analytics/QVAnalyticsConsent.h"
#include "game/match/MatchScene.h"
#include "game/match/PlayerNetwork.h"
#include "game/menu/InputSanitizer.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScene.h"
#include "game/menu/UIController.h"
#include "game/profile/PlayerLocalData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace menu_test
{

using testing_support::OnDevice;

/// Registers "MenuScene" as the app builds it, without the splash, for tests that
/// load the menu through the scene manager.
inline void RegisterMenuSceneWithoutSplash(testing_support::HeadlessWorld& w)
{
    // The builder is stored under the scene's name and runs when that scene is loaded, so a return
    // from a match gets a newly built menu.
    w.engine().scenes().Register("MenuScene",
                                 [](engine::Scene& s)
                                 {
                                     lexiclaw::MenuSceneOptions options;
                                     options.splash = false;
                                     lexiclaw::BuildMenuScene(s, options);
                                 });
}

struct MenuDevice
{
    explicit MenuDevice(uint64_t seed = 1234, engine::net::Hub* hub = nullptr, const std::string& name = "A",
                        std::function<void(testing_support::HeadlessWorld&)> beforeBuild = {},
                        std::filesystem::path dataDir = {})
        : world(seed, std::move(dataDir))
    {
        net = testing_support::InstallDeviceNetwork(world, hub, name);
        // Runs once the network is in place but before the menu exists, which is the moment to
        // register scenes or change what the build will find.
        if (beforeBuild) beforeBuild(world);
        lexiclaw::MenuSceneOptions options;
        options.splash = false;
        parts = lexiclaw::BuildMenuScene(world.scene(), options);
        engine::GameObject* go = world.Create("OnDevice");
        engine::DontDestroyOnLoad(go); // still runs calls once the match scene is in
        runner = go->AddComponent<OnDevice>();
        world.Step(2);
    }
    // Only queues the call: the caller must step the world afterwards, and whatever the function
    // captures by reference must live until then. Without a runner the call is dropped.
    void Run(std::function<void()> fn)
    {
        if (runner) runner->queue.push_back(std::move(fn));
    }
    lexiclaw::MainMenuManager* menu() { return parts.menu; }
    lexiclaw::MainMenuNetwork* network() { return parts.network; }
    std::string screen()
    {
        // Searches this device's own scene, so that with two devices in one process the answer
        // comes from the right one. Gives an empty string when the scene has no screen manager.
        auto* sm = world.scene().FindObjectOfType<engine::ui::ScreenManager>(true);
        return sm ? sm->current() : std::string();
    }
    std::string sceneName() { return world.scene().name(); }

    // Declared first so that it is destroyed last; the members below point into it.
    testing_support::HeadlessWorld world;
    engine::net::Network* net = nullptr;
    lexiclaw::MenuSceneParts parts;
    engine::Ref<OnDevice> runner;
};

/// Each test starts with no consent answered and no blocked-word list downloaded.
class FreshMenuTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        lexiclaw::QV::QVAnalyticsConsent::InitStepOne();
        lexiclaw::InputSanitizer::ResetShared();
    }
    void TearDown() override { lexiclaw::QV::QVAnalyticsConsent::InitStepOne(); }
};

} // namespace menu_test
