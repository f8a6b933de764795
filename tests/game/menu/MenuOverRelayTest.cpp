// The menu's online flows with the real socket back end: what the player sees
// when the connection fails after it started, when the relay refuses an old
// game, when Leave and Join follow each other at once, and whose name each
// player sees across the top bar.
#include "tests/game/menu/MenuFixture.h"
#include "tests/support/RelayProcess.h"

#include "engine/core/Engine.h"
#include "engine/core/Prefs.h"
#include "engine/net/RelayTransport.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/MatchScene.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/ui/DialogPanel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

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
    template <typename R> static R Read(MenuDevice& d, const std::function<R()>& fn)
    {
        R out{};
        d.Run([&] { out = fn(); });
        d.world.Step();
        return out;
    }
    // Each device's managers are looked up in its own scene: their instances are
    // one per process.
    static bool Playing(MenuDevice& d)
    {
        const auto* gm = d.world.scene().FindObjectOfType<GameManager>(true);
        return gm && gm->isGameActive && !gm->matchEnded;
    }
    static bool Ended(MenuDevice& d)
    {
        const auto* gm = d.world.scene().FindObjectOfType<GameManager>(true);
        return gm && gm->matchEnded;
    }
    /// The opponent's name (or with `own`, the player's own) on this device's top bar.
    static std::string TopBarName(MenuDevice& d, bool own = false)
    {
        return Read<std::string>(d,
                                 [&d, own]
                                 {
                                     const auto* ui = d.world.scene().FindObjectOfType<GameUIManager>(true);
                                     if (!ui) return std::string("<no top bar>");
                                     const auto& text = own ? ui->components.LocalPlrNameText
                                                            : ui->components.EnemyPlrNameText;
                                     return text ? text->text() : std::string("<no top bar>");
                                 });
    }
    static std::string EnemyName(MenuDevice& d) { return TopBarName(d); }
    static std::string OwnName(MenuDevice& d) { return TopBarName(d, true); }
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

// A player who never typed a name (a fresh install, or the headless game) used to
// reach the room with an empty name, leaving a blank where the opponent's name goes,
// and still sees a blank (or a name the opponent never sees) on its own side.
TEST_F(MenuOverRelay, BothPlayersSeeEachOthersNameAcrossTheTopBar)
{
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0);
    struct Case
    {
        const char* flow;
        const char* nameA; // A searches first, or hosts the friend room
        const char* nameB;
    };
    const Case cases[] = {
        {"matchmaking", "SadJack", ""},
        {"matchmaking", "", "SadJack"},
        {"friend room", "", "SadJack"},
    };
    uint64_t seed = 60;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.flow) + " A='" + c.nameA + "' B='" + c.nameB + "'");
        auto a = Menu(relay.port(), engine::net::wire::kProtocolVersion, ++seed);
        auto b = Menu(relay.port(), engine::net::wire::kProtocolVersion, ++seed);
        // The match dressed with the screen the app shows, top bar and all.
        for (MenuDevice* d : {a.get(), b.get()})
            MatchLaunch::Of(d->world.engine()).decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
        for (auto [d, name] : {std::pair{a.get(), c.nameA}, std::pair{b.get(), c.nameB}})
            d->Run(
                [name = name] // clang 14 cannot capture a structured binding itself
                {
                    PlayerLocalData::Instance()->SetNickName(name);
                    PlayerLocalData::Instance()->SetLocalName(name);
                });
        const bool matchmaking = std::string(c.flow) == "matchmaking";
        if (matchmaking)
        {
            a->Run([&] { a->menu()->OnClick_StartMatchmakingMP(); });
            ASSERT_TRUE(StepUntil(
                {a.get(), b.get()}, [&] { return a->net->inRoom(); }, 10));
            b->Run([&] { b->menu()->OnClick_StartMatchmakingMP(); });
        }
        else
        {
            a->Run([&] { a->menu()->OnClick_StartFriendMP(); });
            ASSERT_TRUE(StepUntil(
                {a.get(), b.get()}, [&] { return a->screen() == "friendgame_room"; }, 10));
            const std::string code = a->menu()->components.friendroom_currentID->text();
            b->Run(
                [&]
                {
                    b->menu()->components.friendroom_searchField->SetText(code);
                    b->menu()->OnClick_JoinFriendMP();
                });
            ASSERT_TRUE(StepUntil(
                {a.get(), b.get()}, [&] { return a->net->playerCount() == 2; }, 10));
            a->Run([&] { a->menu()->OnClick_StartGame(); });
        }
        ASSERT_TRUE(StepUntil(
            {a.get(), b.get()}, [&] { return Playing(*a) && Playing(*b); }, 60));

        // A fresh player plays under a guest name, not under a blank.
        const std::string nameOfA = a->net->nickname();
        const std::string nameOfB = b->net->nickname();
        for (MenuDevice* d : {a.get(), b.get()})
        {
            const std::string name = d->net->nickname();
            if (name == "SadJack") continue;
            EXPECT_EQ(name.rfind("User", 0), 0u) << "'" << name << "'";
            // Kept, so the next launch plays under the same name.
            EXPECT_EQ(d->world.engine().prefs().GetString(MainMenuNetwork::kGuestNamePref), name);
        }
        auto namesAcross = [&]
        {
            EXPECT_NE(EnemyName(*a), "");
            EXPECT_EQ(EnemyName(*a), nameOfB);
            EXPECT_EQ(EnemyName(*b), nameOfA);
            // Each side's own name is the one the other device shows for it.
            EXPECT_EQ(OwnName(*a), nameOfA);
            EXPECT_EQ(OwnName(*b), nameOfB);
        };
        namesAcross();
        if (!matchmaking) continue;

        // The house falls, both ask for another match: the names come back with it.
        a->Run(
            [] {
                BattleBoard::Instance()->GetPlayer(0)->InflictDamage(BattleBoard::Instance()->GetPlayer(1),
                                                                     500);
            });
        ASSERT_TRUE(StepUntil(
            {a.get(), b.get()}, [&] { return Ended(*a) && Ended(*b); }, 30));
        a->Run([] { GameNetworkManager::Instance()->AgreeToRematch(); });
        b->Run([] { GameNetworkManager::Instance()->AgreeToRematch(); });
        ASSERT_TRUE(StepUntil(
            {a.get(), b.get()}, [&] { return Playing(*a) && Playing(*b); }, 60));
        namesAcross();
        EXPECT_EQ(a->net->nickname(), nameOfA);
        EXPECT_EQ(b->net->nickname(), nameOfB);
    }
}

} // namespace relaytest
