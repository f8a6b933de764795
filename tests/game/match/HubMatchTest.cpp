// An online match between two devices of the in-process hub, from the load
// handshake to a rematch and a surrender.
#include "tests/game/match/MatchTestSupport.h"

#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/net/Hub.h"
#include "engine/net/Network.h"
#include "game/battle/MatchKeys.h"
#include "game/match/NetworkMatchRoom.h"
#include "game/match/PlayerNetwork.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"
#include "game/word/LevelData.h"
#include "game/word/MatchSettings.h"

#include <gtest/gtest.h>

namespace match_test
{

namespace
{

using engine::net::Network;

// One player's device: an engine world with its own network, save store and profile. Two of them
// live in one process, so whatever is reached through Instance() or Board() has to be used inside
// Run.
struct Device
{
    Device(engine::net::Hub& hub, const std::string& name, uint64_t seed) : world(seed)
    {
        Run(
            [&]
            {
                engine::SoundManager::Install(world.engine(), false);
                net = &Network::Install(world.engine());
                net->UseHub(hub, name);
                net->SetNickname(name);
                MatchLaunch::Of(world.engine()).dictionary = SharedShippedDictionary(world.engine());
                RegisterMatchScene(world.engine());
                world.Create("SaveStore")->AddComponent<SaveStore>();
                world.Create("DataManager")->AddComponent<DataManager>();
                profile = world.Create("PlayerLocalData")->AddComponent<PlayerLocalData>();
                profile->LoadSave();
                playerNetwork = PlayerNetwork::Create(world.scene());
                // Counts only loads of the match scene, so a second, unwanted reload shows up in
                // the number.
                world.engine().scenes().sceneLoaded.Add(
                    [this](engine::Scene& s, engine::LoadSceneMode)
                    {
                        if (s.name() == MatchKeys::GameScene) ++matchSceneLoads;
                    });
            });
    }
    /// Runs `fn` inside one frame of this device, where its engine is the current one.
    void Run(std::function<void()> fn)
    {
        // The flag keeps `fn` to one call should the hook fire again before it is removed. `fn`
        // has run by the time Run returns, so it may capture the caller's locals by reference.
        auto done = std::make_shared<bool>(false);
        engine::Engine& e = world.engine();
        const auto id = std::make_shared<engine::Engine::HookId>();
        *id = e.AddHook(engine::FramePhase::NetworkEvents,
                        [fn, done](float)
                        {
                            if (*done) return;
                            *done = true;
                            fn();
                        });
        // Moves this device alone by one frame; the hub's clock and the other device stand still,
        // so the other side needs a later TwoDevices::Step to act on what `fn` did.
        world.Step();
        e.RemoveHook(*id);
    }
    /// Reads `fn` of the instance T inside one of this device's frames.
    template <typename T, typename R> R Read(R (*fn)(T*))
    {
        // Callers name T and R themselves, since R cannot be deduced from a lambda, and the lambda
        // must capture nothing to become a plain function pointer. The callers' functions test the
        // instance for null.
        R out{};
        Run([&] { out = fn(T::Instance()); });
        return out;
    }

    testing_support::HeadlessWorld world;
    Network* net = nullptr;
    PlayerLocalData* profile = nullptr;
    PlayerNetwork* playerNetwork = nullptr;
    int matchSceneLoads = 0;
};

struct TwoDevices
{
    TwoDevices() : hub(11), a(hub, "A", 21), b(hub, "B", 22) {}

    void Step(int frames = 1)
    {
        // The hub's clock moves first, by the time of one frame, then A, then B, in the same order
        // in each round.
        for (int i = 0; i < frames; ++i)
        {
            hub.Advance(testing_support::HeadlessWorld::kFrameTime);
            a.world.Step();
            b.world.Step();
        }
    }
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1200)
    {
        // Tests before stepping, so a condition that already holds costs no step, and once more
        // after the last step. A condition may itself run frames: while Active(a) is false in
        // `Active(a) && Active(b)`, A gets two frames a round and B one.
        for (int i = 0; i < maxFrames; ++i)
        {
            if (done()) return true;
            Step();
        }
        return done();
    }
    static bool Active(Device& d)
    {
        return d.Read<GameManager, bool>([](GameManager* gm) { return gm && gm->isGameActive; });
    }
    static bool Ended(Device& d)
    {
        return d.Read<GameManager, bool>([](GameManager* gm) { return gm && gm->matchEnded; });
    }
    static Winner EndWinner(Device& d)
    {
        // FirstPlayer is also the answer when there is no GameManager or UI manager, so read it as
        // a result only after Ended was seen true.
        return d.Read<GameManager, Winner>(
            [](GameManager* gm) {
                return gm && gm->components.uIManager ? gm->components.uIManager->endWinner
                                                      : Winner::FirstPlayer;
            });
    }

    // Stands before the devices because they are handed a reference to it on construction; it is
    // also destroyed after them.
    engine::net::Hub hub;
    Device a, b;
};

} // namespace

TEST(HubMatch, TwoClientsPlayRematchAndSurrender)
{
    TwoDevices t;
    t.a.Run([&] { t.a.net->Connect(); });
    t.b.Run([&] { t.b.net->Connect(); });
    ASSERT_TRUE(
        t.StepUntil([&] { return t.a.net->IsConnectedAndReady() && t.b.net->IsConnectedAndReady(); }));

    // A matchmaking room made from the multiplayer level, as the lobby creates it.
    t.a.Run(
        [&]
        {
            const auto text = t.a.world.engine().resources().LoadText("levels/multiplayer/mp_standard.json");
            // A failed ASSERT leaves only this lambda, not the test; no room is then created and
            // the wait for `inRoom` below fails instead.
            ASSERT_TRUE(text.has_value());
            LevelData level(*text, "mp");
            level.Load();
            engine::net::RoomOptions options;
            options.maxPlayers = 2;
            for (const auto& [k, v] : MatchSettings::OnlineRoomProperties(level, {}, true))
                options.customProperties[k] = NetworkMatchRoom::ToValue(v);
            t.a.net->CreateRoom("ROOM", options);
        });
    ASSERT_TRUE(t.StepUntil([&] { return t.a.net->inRoom(); }));
    t.b.Run([&] { t.b.net->JoinRoom("ROOM"); });
    // B being in the room and A knowing of it are two events, so both are awaited.
    ASSERT_TRUE(t.StepUntil([&] { return t.b.net->inRoom() && t.a.net->playerCount() == 2; }));
    t.a.Run([&] { t.a.net->SetPlayerProperties({{MatchKeys::Mmr, engine::net::Value(int32_t(1000))}}); });
    t.b.Run([&] { t.b.net->SetPlayerProperties({{MatchKeys::Mmr, engine::net::Value(int32_t(1000))}}); });

    // The room is full: the master moves to the match scene; the handshake brings the other.
    t.a.Run([&] { t.a.world.engine().scenes().LoadScene(MatchKeys::GameScene); });
    ASSERT_TRUE(t.StepUntil([&] { return TwoDevices::Active(t.a) && TwoDevices::Active(t.b); }, 1500));
    EXPECT_EQ(t.a.matchSceneLoads, 1);
    EXPECT_EQ(t.b.matchSceneLoads, 1);
    EXPECT_TRUE(t.a.net->GetRoomProperty(MatchKeys::StartTime).AsFloat() > 0.f);
    const bool inProgress = t.b.Read<GameNetworkManager, bool>([](GameNetworkManager* nm)
                                                               { return nm && nm->bGameInProgress(); });
    EXPECT_TRUE(inProgress);

    // Words both ways: each device's lists hold both players' words.
    t.a.Run([] { WordSubmission::Instance()->OnWordSelected("house", 9, 9); });
    t.b.Run([] { WordSubmission::Instance()->OnWordSelected("table", 7, 7); });
    t.Step(20);
    for (Device* d : {&t.a, &t.b})
    {
        // Both devices must give the same text whoever is local, as the lists go by seat. Words
        // given in lower case come back in capitals, and each entry ends in a space, hence the one
        // at the end.
        const std::string words = d->Read<UsedWordManager, std::string>(
            [](UsedWordManager* used)
            {
                std::string s;
                for (const auto& w : used->player1PlayedWords)
                    s += "0:" + w.word + " ";
                for (const auto& w : used->player2PlayedWords)
                    s += "1:" + w.word + " ";
                return s;
            });
        EXPECT_EQ(words, "0:HOUSE 1:TABLE ");
    }

    // Hits both ways, seen on both devices.
    t.a.Run([] { Board().GetPlayer(0)->InflictDamage(Board().GetPlayer(1), 10); });
    t.b.Run([] { Board().GetPlayer(1)->InflictDamage(Board().GetPlayer(0), 7); });
    t.Step(30);
    for (Device* d : {&t.a, &t.b})
    {
        int h0 = 0, h1 = 0;
        d->Run(
            [&]
            {
                h0 = Board().GetPlayer(0)->GetPlayerHealth();
                h1 = Board().GetPlayer(1)->GetPlayerHealth();
            });
        // From 100 health, 100 - 7 = 93 is left for player 0 and 100 - 10 = 90 for player 1.
        EXPECT_EQ(h0, 93);
        EXPECT_EQ(h1, 90);
    }

    // Player 1's house falls: both devices end the match, each updating its profile once.
    t.a.Run([] { Board().GetPlayer(0)->InflictDamage(Board().GetPlayer(1), 200); });
    ASSERT_TRUE(t.StepUntil([&] { return TwoDevices::Ended(t.a) && TwoDevices::Ended(t.b); }, 600));
    // The extra steps give a second match-end update time to show; the match count must still be
    // 1.
    t.Step(30);
    for (Device* d : {&t.a, &t.b})
    {
        EXPECT_EQ(TwoDevices::EndWinner(*d), Winner::FirstPlayer);
        EXPECT_EQ(d->profile->Stats().GetStat(PlayerStats::Category::MP_MatchmakingMatches), 1);
    }
    EXPECT_EQ(t.a.profile->MMR(), 1010);
    EXPECT_EQ(t.b.profile->MMR(), 1000);

    // Rematch agreed by both: one restart, one reload on each device.
    t.a.Run([] { GameNetworkManager::Instance()->AgreeToRematch(); });
    t.Step(5);
    // One agreement alone must not reload the match, even with five steps to travel.
    EXPECT_EQ(t.a.matchSceneLoads, 1);
    t.b.Run([] { GameNetworkManager::Instance()->AgreeToRematch(); });
    ASSERT_TRUE(t.StepUntil([&] { return TwoDevices::Active(t.a) && TwoDevices::Active(t.b); }, 1500));
    // The extra steps let a double restart show up as a third load.
    t.Step(60);
    EXPECT_EQ(t.a.matchSceneLoads, 2);
    EXPECT_EQ(t.b.matchSceneLoads, 2);

    // The other player gives up: a loss for them, a win for us.
    t.b.Run([] { GameNetworkManager::Instance()->OnGame_Surrender(); });
    ASSERT_TRUE(t.StepUntil([&] { return TwoDevices::Ended(t.a); }, 300));
    // Unlike the seat result above, which was the same on both devices, a surrender is told from
    // each device's own side, so the two values differ.
    EXPECT_EQ(TwoDevices::EndWinner(t.b), Winner::SelfLeave);
    EXPECT_EQ(TwoDevices::EndWinner(t.a), Winner::EnemyLeave);
}

} // namespace match_test
