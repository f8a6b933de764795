#pragma once
// Two devices playing one online match through the in-process hub: each device is
// a headless engine with the real match scene and match screen, its own profile and
// the persistent PlayerNetwork, so the load handshake, the match and the end screen
// run as they do for two players. Header-only: it needs the game, which the game
// test areas link but test_support does not.
#include "tests/support/HeadlessWorld.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/net/Hub.h"
#include "engine/net/Network.h"
#include "game/battle/MatchKeys.h"
#include "game/match/GameManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/ItemsMatchSetup.h"
#include "game/match/MatchScene.h"
#include "game/match/NetworkMatchRoom.h"
#include "game/match/PlayerNetwork.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"
#include "game/word/LevelData.h"
#include "game/word/MatchSettings.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace testing_support
{

/// Calls `fn` at the end of every frame of the scene it is in. Reading a device's
/// state this way costs no frame of its own, unlike OnlinePair::Read, which steps
/// the device once more and so runs it ahead of the hub's clock when polled often.
class FrameProbe : public engine::Component
{
  public:
    std::function<void()> fn;
    void LateUpdate() override
    {
        if (fn) fn();
    }
};

/// One phone: a headless engine online through the hub under `name`.
struct MatchDevice
{
    MatchDevice(engine::net::Hub& hub, const std::string& name, uint64_t seed) : world(seed)
    {
        using namespace lexiclaw;
        Run(
            [&]
            {
                engine::SoundManager::Install(world.engine(), false);
                net = &engine::net::Network::Install(world.engine());
                net->UseHub(hub, name);
                net->SetNickname(name);
                MatchLaunch& launch = MatchLaunch::Of(world.engine());
                launch.dictionary = SharedShippedDictionary(world.engine());
                launch.decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
                RegisterMatchScene(world.engine());
                world.Create("SaveStore")->AddComponent<SaveStore>();
                world.Create("DataManager")->AddComponent<DataManager>();
                profile = world.Create("PlayerLocalData")->AddComponent<PlayerLocalData>();
                profile->LoadSave();
                playerNetwork = PlayerNetwork::Create(world.scene());
                world.engine().scenes().sceneLoaded.Add(
                    [this](engine::Scene& s, engine::LoadSceneMode)
                    {
                        if (s.name() != MatchKeys::GameScene) return;
                        ++matchSceneLoads;
                        if (everyFrame)
                            s.CreateObject("FrameProbe")->AddComponent<FrameProbe>()->fn = everyFrame;
                        if (onMatchScene) onMatchScene(s);
                    });
            });
    }
    /// Runs `fn` inside one frame of this device, where its engine is the current one.
    void Run(const std::function<void()>& fn)
    {
        auto done = std::make_shared<bool>(false);
        engine::Engine& e = world.engine();
        const engine::Engine::HookId id = e.AddHook(engine::FramePhase::NetworkEvents,
                                                    [fn, done](float)
                                                    {
                                                        if (*done) return;
                                                        *done = true;
                                                        fn();
                                                    });
        world.Step();
        e.RemoveHook(id);
    }
    lexiclaw::GameManager* Manager() const { return lexiclaw::GameManager::Instance(); }

    HeadlessWorld world;
    engine::net::Network* net = nullptr;
    lexiclaw::PlayerLocalData* profile = nullptr;
    lexiclaw::PlayerNetwork* playerNetwork = nullptr;
    int matchSceneLoads = 0;
    /// Called each time the match scene has been built on this device.
    std::function<void(engine::Scene&)> onMatchScene;
    /// Called at the end of every frame of the match scene on this device (set it
    /// before the scene loads).
    std::function<void()> everyFrame;
};

/// Device "A" (the room's master, player 0) and device "B" (player 1) on one hub,
/// both with the same link conditions. Frames are stepped in lockstep with the
/// hub's simulated clock, so nothing waits on real time.
struct OnlinePair
{
    explicit OnlinePair(engine::net::LinkConditions link = {}, uint64_t hubSeed = 11, uint64_t seedA = 21,
                        uint64_t seedB = 22)
        : hub(hubSeed)
    {
        hub.SetConditions("A", link);
        hub.SetConditions("B", link);
        a = std::make_unique<MatchDevice>(hub, "A", seedA);
        b = std::make_unique<MatchDevice>(hub, "B", seedB);
    }
    ~OnlinePair()
    {
        b.reset(); // engines go in reverse order of creation
        a.reset();
    }
    OnlinePair(const OnlinePair&) = delete;
    OnlinePair& operator=(const OnlinePair&) = delete;

    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            hub.Advance(frameTime);
            a->world.Step(1, frameTime);
            b->world.Step(1, frameTime);
            if (afterFrame) afterFrame();
        }
    }
    void StepSeconds(float seconds) { Step(int(std::lround(seconds / frameTime))); }
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1200)
    {
        for (int i = 0; i < maxFrames; ++i)
        {
            if (done()) return true;
            Step();
        }
        return done();
    }

    /// Reads `fn` on device `d` inside one of its frames.
    template <typename R> static R Read(MatchDevice& d, const std::function<R()>& fn)
    {
        R out{};
        d.Run([&] { out = fn(); });
        return out;
    }
    static bool Active(MatchDevice& d)
    {
        return Read<bool>(
            d, []
            { return lexiclaw::GameManager::Instance() && lexiclaw::GameManager::Instance()->isGameActive; });
    }
    static bool Ended(MatchDevice& d)
    {
        return Read<bool>(
            d, []
            { return lexiclaw::GameManager::Instance() && lexiclaw::GameManager::Instance()->matchEnded; });
    }

    /// Connects both devices, makes a matchmaking room from the multiplayer level on
    /// A (with `overrides` on top of the level's settings, every powerup enabled),
    /// lets B join, and loads the match on the master as a full room does. True once
    /// play has started on both.
    bool StartMatch(const lexiclaw::RoomUpdate& overrides = {}, int ratingA = 1000, int ratingB = 1000)
    {
        using namespace lexiclaw;
        a->Run([&] { a->net->Connect(); });
        b->Run([&] { b->net->Connect(); });
        if (!StepUntil([&] { return a->net->IsConnectedAndReady() && b->net->IsConnectedAndReady(); }))
            return false;
        bool made = false;
        a->Run(
            [&]
            {
                const auto text =
                    a->world.engine().resources().LoadText("levels/multiplayer/mp_standard.json");
                if (!text) return;
                LevelData level(*text, "mp");
                level.Load();
                engine::net::RoomOptions options;
                options.maxPlayers = 2;
                for (const auto& [k, v] :
                     MatchSettings::OnlineRoomProperties(level, ItemNamesForRoom(), true))
                    options.customProperties[k] = NetworkMatchRoom::ToValue(v);
                for (const auto& [k, v] : overrides)
                    options.customProperties[k] = NetworkMatchRoom::ToValue(v);
                a->net->CreateRoom("ROOM", options);
                made = true;
            });
        if (!made || !StepUntil([&] { return a->net->inRoom(); })) return false;
        b->Run([&] { b->net->JoinRoom("ROOM"); });
        if (!StepUntil([&] { return b->net->inRoom() && a->net->playerCount() == 2; })) return false;
        a->Run(
            [&]
            {
                a->profile->SetMMR(ratingA);
                a->net->SetPlayerProperties({{MatchKeys::Mmr, engine::net::Value(int32_t(ratingA))}});
            });
        b->Run(
            [&]
            {
                b->profile->SetMMR(ratingB);
                b->net->SetPlayerProperties({{MatchKeys::Mmr, engine::net::Value(int32_t(ratingB))}});
            });
        a->Run([&] { a->world.engine().scenes().LoadScene(MatchKeys::GameScene); });
        return StepUntil([&] { return Active(*a) && Active(*b); }, 3000);
    }

    engine::net::Hub hub;
    std::unique_ptr<MatchDevice> a, b;
    /// Simulated seconds per frame, on both devices and the hub.
    float frameTime = HeadlessWorld::kFrameTime;
    /// Called after every stepped frame (both devices stepped).
    std::function<void()> afterFrame;
};

} // namespace testing_support
