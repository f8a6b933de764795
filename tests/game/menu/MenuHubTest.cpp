// Two menus in one process over the in-process hub: matchmaking pairs them by
// rating, a friend joins by code, and both reach the match through the load
// handshake.
#include "MenuFixture.h"

#include "game/menu/InputSanitizer.h"

#include <gtest/gtest.h>

using namespace lexiclaw;
using namespace menu_test;

namespace
{

// Two devices on one hub, stepped in lockstep. Because both share a process, singletons are
// reached through Run or Read, inside the frame of the device they are meant for.
class TwoMenus : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QV::QVAnalyticsConsent::InitStepOne();
        InputSanitizer::ResetShared();
        // The hub comes first because both devices keep using the raw pointer they are given. The
        // different seeds keep A and B from drawing the same random values.
        hub = std::make_unique<engine::net::Hub>(5);
        a = std::make_unique<MenuDevice>(31, hub.get(), "A");
        b = std::make_unique<MenuDevice>(32, hub.get(), "B");
    }
    void TearDown() override
    {
        b.reset(); // engines go in reverse order of creation
        a.reset();
        hub.reset();
        QV::QVAnalyticsConsent::InitStepOne();
    }
    void Step(int frames = 1)
    {
        for (int f = 0; f < frames; ++f)
        {
            // The hub's clock moves by one frame for each frame of the devices; if it stood still,
            // delivery between them would not keep pace with the game.
            hub->Advance(testing_support::HeadlessWorld::kFrameTime);
            a->world.Step();
            b->world.Step();
        }
    }
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1200)
    {
        // The condition is tested before each step and once more after the last, so success on the
        // final frame counts. The limit counts rounds, not frames: a condition that uses Read
        // steps the devices itself, so one round with a single Read advances two frames.
        for (int f = 0; f < maxFrames && !done(); ++f)
            Step();
        return done();
    }
    /// Reads a value inside a device's frame.
    template <typename T> T Read(MenuDevice& d, std::function<T()> fn)
    {
        // The queued call writes to this local by reference, so it has to run in the single step
        // below, before Read returns.
        T out{};
        d.Run([&] { out = fn(); });
        Step();
        return out;
    }
    bool BothLoaded()
    {
        auto loaded = [this](MenuDevice& d)
        {
            return Read<bool>(
                d, [] { return PlayerNetwork::Instance() && PlayerNetwork::Instance()->bPlayersAreLoaded; });
        };
        // The scene names are tested first, so no frames are spent on Read until both devices are
        // in the match. After that a call takes up to two frames, one for each device that is
        // asked.
        return a->sceneName() == "GameScene2" && b->sceneName() == "GameScene2" && loaded(*a) && loaded(*b);
    }

    std::unique_ptr<engine::net::Hub> hub;
    std::unique_ptr<MenuDevice> a, b;
};

} // namespace

TEST_F(TwoMenus, MatchmakingPairsCloseRatingsAndBothReachTheMatch)
{
    a->Run([] { PlayerLocalData::Instance()->SetMMR(1000); });
    b->Run([] { PlayerLocalData::Instance()->SetMMR(1040); });
    // Lets both ratings take effect before A searches, since A tags its room with the rating it
    // has at that time.
    Step();
    a->Run([this] { a->menu()->OnClick_StartMatchmakingMP(); });
    // A tries the four windows, then waits in its own rating-tagged room.
    ASSERT_TRUE(StepUntil([&] { return Read<bool>(*a, [this] { return a->net->inRoom(); }); }));
    // B is not searching yet, so all four tries find no room and the count ends at 4 before A
    // opens its own.
    EXPECT_EQ(Read<int>(*a, [this] { return a->network()->mm_join_numtries; }), 4);
    EXPECT_EQ(Read<int>(*a, [this] { return a->net->GetRoomProperty("C0").AsInt(); }), 1000);
    EXPECT_EQ(a->screen(), "searching");
    // Online rooms enable the whole item library; an empty list would mean no powerups.
    const auto enabled = Read<engine::net::ValueArray>(
        *a, [this] { return a->net->GetRoomProperty("ItemsEnabledList").AsArray(); });
    EXPECT_FALSE(enabled.empty());
    for (const auto& on : enabled)
        EXPECT_TRUE(on.AsBool());

    b->Run([this] { b->menu()->OnClick_StartMatchmakingMP(); });
    ASSERT_TRUE(StepUntil([&] { return BothLoaded(); }, 1800));
    // B found A's room in its first window.
    EXPECT_EQ(Read<int>(*b, [this] { return b->net->localActorNumber(); }), 2);
    EXPECT_FALSE(Read<bool>(*a, [] { return PlayerNetwork::Instance()->bPlayingAgainstBot; }));
    // Each side published its customizations for the other's match screen.
    EXPECT_TRUE(Read<bool>(*b,
                           [this]
                           {
                               const auto* host = b->net->player(1);
                               // Actor 1 is A as seen from B's side, so this proves that the
                               // properties crossed the hub and were not merely set locally.
                               return host && host->properties.count("Avatar") &&
                                      host->properties.count("badge");
                           }));
}

TEST_F(TwoMenus, FriendJoinsByCodeAndTheHostStarts)
{
    a->Run([this] { a->menu()->OnClick_StartFriendMP(); });
    ASSERT_TRUE(StepUntil([&] { return a->screen() == "friendgame_room"; }));
    const std::string code =
        Read<std::string>(*a, [this] { return a->menu()->components.friendroom_currentID->text(); });
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(code.find('Z'), std::string::npos);
    auto buttons = [this]
    {
        // The pair is start button, then wait button. Exactly one should be up on the host:
        // {false, true} while alone, {true, false} with a friend in the room.
        return std::pair<bool, bool>{a->menu()->components.startGameBtn->activeSelf(),
                                     a->menu()->components.waitGameBtn->activeSelf()};
    };
    EXPECT_EQ(buttons(), std::make_pair(false, true)); // alone: wait

    auto join = [&]
    {
        b->Run(
            [this, code]
            {
                b->menu()->components.friendroom_searchField->SetText(code);
                b->menu()->OnClick_JoinFriendMP();
            });
        // The two sides learn of the join at different moments, so both are awaited: the guest's
        // screen and the host's start button.
        return StepUntil([&] { return b->screen() == "friendgame_room" && buttons().first; });
    };
    ASSERT_TRUE(join());
    EXPECT_EQ(buttons(), std::make_pair(true, false)); // two players: start
    // The guest keeps the wait button although two players are present, because starting is the
    // host's part.
    EXPECT_EQ(b->menu()->components.waitGameBtn->activeSelf(), true);
    EXPECT_EQ(b->menu()->components.friendroom_currentID->text(), code);
    EXPECT_EQ(a->menu()->components.playerEntries.size(), 2u);

    b->Run([this] { b->menu()->OnClick_LeaveRoom(); });
    ASSERT_TRUE(StepUntil([&] { return buttons().second; }));
    EXPECT_EQ(buttons(), std::make_pair(false, true)); // friend left: wait again

    // The same code must work a second time: the room stays open while its host is in it, even
    // after the friend has left.
    ASSERT_TRUE(join());
    a->Run([this] { a->menu()->OnClick_StartGame(); });
    ASSERT_TRUE(StepUntil([&] { return BothLoaded(); }, 1800));
}

TEST_F(TwoMenus, JoiningAMissingRoomGoesBackToTheJoinScreen)
{
    b->Run(
        [this]
        {
            // No one hosts in this test, so there is no room for this code to find. It has four
            // characters like a real one, so the attempt is about the missing room and not about
            // the length.
            b->menu()->components.friendroom_searchField->SetText("QQQQ");
            b->menu()->OnClick_JoinFriendMP();
        });
    ASSERT_TRUE(StepUntil([&] { return b->screen() == "friendgame_join"; }));
    // The failed join must also close the connection, or the player would sit on the join screen
    // while still online.
    EXPECT_FALSE(Read<bool>(*b, [this] { return b->net->IsConnected(); }));
}
