// The menu's online flows with the real socket back end: what the player sees
// when the connection fails after it started, when the relay refuses an old
// game, and when Leave and Join follow each other at once.
#include "tests/menu/MenuFixture.h"
#include "tests/relay/RelayProcess.h"

#include "engine/net/RelayTransport.h"
#include "game/ui/DialogPanel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace relaytest
{

using namespace lexiclaw;
using menu_test::MenuDevice;

namespace
{

class MenuOverRelay : public menu_test::FreshMenuTest
{
  protected:
    /// A menu whose online back end is the relay at `port`, speaking `protocol`.
    std::unique_ptr<MenuDevice> Menu(uint16_t port, int32_t protocol = engine::net::wire::kProtocolVersion,
                                     uint64_t seed = 41)
    {
        auto d = std::make_unique<MenuDevice>(seed);
        d->net->UseConnector(
            [port, protocol]() -> std::unique_ptr<engine::net::Transport>
            {
                engine::net::RelayTransportConfig config;
                config.port = port;
                config.protocolVersion = protocol;
                config.connectTimeout = 0.5;
                std::string error;
                return engine::net::RelayTransport::Open(config, error);
            });
        return d;
    }
    /// Steps in real time until `done`, at most `seconds`.
    static bool StepUntil(std::vector<MenuDevice*> devices, const std::function<bool()>& done, double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until)
        {
            if (done()) return true;
            for (MenuDevice* d : devices)
                d->world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    static std::string DialogText(MenuDevice& d)
    {
        auto* dialog = d.world.scene().FindObjectOfType<DialogPanel>(true);
        return dialog && dialog->isShown() && dialog->contentText ? dialog->contentText->text()
                                                                  : std::string();
    }
};

} // namespace

TEST_F(MenuOverRelay, AnOldGameIsToldToUpdate)
{
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0);
    auto d = Menu(relay.port(), engine::net::wire::kProtocolVersion - 1);
    d->Run([&] { d->menu()->OnClick_StartFriendMP(); });
    ASSERT_TRUE(StepUntil(
        {d.get()}, [&] { return !DialogText(*d).empty(); }, 5));
    EXPECT_EQ(DialogText(*d), engine::net::wire::kUpdateNotice);
    EXPECT_EQ(d->screen(), "mpselect");
    EXPECT_FALSE(d->net->IsConnected());
}

TEST_F(MenuOverRelay, ALostConnectionLeavesNoPlayerWaiting)
{
    // Nobody listens on the port: Connect returns, the failure comes later.
    uint16_t deadPort = 0;
    {
        RelayProcess relay;
        deadPort = relay.port();
    }
    ASSERT_NE(deadPort, 0);

    // A friend host goes back to its screen and is told the server can't be reached.
    auto host = Menu(deadPort);
    host->Run([&] { host->menu()->OnClick_StartFriendMP(); });
    ASSERT_TRUE(StepUntil(
        {host.get()}, [&] { return !DialogText(*host).empty(); }, 5));
    EXPECT_EQ(DialogText(*host), MainMenuManager::kServerUnreachableText);
    EXPECT_EQ(host->screen(), "friendgame");

    // A search still ends with the computer once its window is over.
    auto searcher = Menu(deadPort, engine::net::wire::kProtocolVersion, 42);
    searcher->Run(
        [&]
        {
            searcher->network()->mmSearchTimeLimit = 1.f;
            searcher->menu()->OnClick_StartMatchmakingMP();
        });
    ASSERT_TRUE(StepUntil(
        {searcher.get()}, [&] { return searcher->sceneName() == "GameScene2"; }, 10));
    EXPECT_TRUE(searcher->net->offlineMode());
}

TEST_F(MenuOverRelay, LeaveThenJoinAtOnceReachesTheRoom)
{
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0);
    auto host = Menu(relay.port(), engine::net::wire::kProtocolVersion, 51);
    auto guest = Menu(relay.port(), engine::net::wire::kProtocolVersion, 52);
    host->Run([&] { host->menu()->OnClick_StartFriendMP(); });
    ASSERT_TRUE(StepUntil(
        {host.get(), guest.get()}, [&] { return host->screen() == "friendgame_room"; }, 5));
    const std::string code = host->menu()->components.friendroom_currentID->text();
    auto join = [&]
    {
        guest->menu()->components.friendroom_searchField->SetText(code);
        guest->menu()->OnClick_JoinFriendMP();
    };
    guest->Run(join);
    ASSERT_TRUE(StepUntil(
        {host.get(), guest.get()}, [&] { return host->net->playerCount() == 2; }, 5));

    // Leave and join again in one frame: the old connection's goodbye comes after
    // the new connection started.
    guest->Run(
        [&]
        {
            guest->network()->DisconnectFromNetwork();
            join();
        });
    ASSERT_TRUE(StepUntil(
        {host.get(), guest.get()},
        [&] { return guest->screen() == "friendgame_room" && guest->net->inRoom(); }, 5));
    EXPECT_EQ(guest->net->room()->name, code);
}

} // namespace relaytest
