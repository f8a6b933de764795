// Two relay nodes sharing one Redis: games on different nodes matchmake and play,
// friend codes are one namespace, a stopped node's rooms leave the shared lobby,
// and a Redis that restarts empty gets every node's rooms back.
#include "tests/server/relay/RawPeer.h"
#include "tests/server/relay/RedisProcess.h"
#include "tests/support/OnlineGame.h"

#include <gtest/gtest.h>

namespace relaytest
{

namespace
{

using namespace engine::net;
using Clock = std::chrono::steady_clock;

const Lobby kMmLobby{"mmlobby", LobbyType::SqlFiltered};

// The rating is set as a room property and also named in lobbyProperties, because the searches
// below filter the lobby on C0: a room rated 1000 fits "C0 BETWEEN 930 AND 1070".
RoomOptions RatedRoom(int rating)
{
    RoomOptions o;
    o.maxPlayers = 2;
    o.customProperties["C0"] = Value(int32_t(rating));
    o.lobbyProperties = {"C0"};
    return o;
}

// Polls until `done` or `seconds` pass; the seconds it took, or -1.
template <typename F> double Within(double seconds, F done)
{
    // The condition is tested at once and then about every 50 ms, so the time returned can be that
    // much late. It is not tested again after the deadline. As -1 can not be an elapsed time,
    // callers check for >= 0.
    const auto start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds)
    {
        if (done()) return std::chrono::duration<double>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

class MultiNode : public ::testing::Test
{
  protected:
    // Child processes inherit the variable, so it must be set before a test starts its first node
    // or game. content is a member of the fixture and so outlives the test body and everything
    // started there.
    void SetUp() override { setenv("LEXICLAW_DATA", content.path().c_str(), 1); }
    void TearDown() override { unsetenv("LEXICLAW_DATA"); }

    static std::unique_ptr<RelayProcess> Node(const RedisServer& redis)
    {
        return std::make_unique<RelayProcess>(std::vector<std::string>{"--redis", redis.url()});
    }
    QuickOnlineContent content;
};

} // namespace

TEST_F(MultiNode, GamesOnDifferentNodesMatchmakeAndJoinByCode)
{
    RedisServer redis(1);
    // Has to come before the first Node(): when there is no server to use, url() is empty.
    if (!redis.skip().empty()) GTEST_SKIP() << redis.skip();
    auto a = Node(redis);
    auto b = Node(redis);
    ASSERT_NE(a->port(), 0) << a->process().Output();
    ASSERT_NE(b->port(), 0) << b->process().Output();

    Game searchA("searchA", {"--relay", a->address(), "--matchmake", "--seed", "3"});
    // The first searcher must already sit in its room on node a before the second one starts.
    // Otherwise both could open a room of their own, and it would be open which of them gets sent
    // to the other node.
    ASSERT_TRUE(searchA.process->WaitForOutput("waiting in room", 30)) << searchA.process->Output();
    Game searchB("searchB", {"--relay", b->address(), "--matchmake", "--seed", "4"});
    // The friend match runs the other way round, with the room on b and the guest asking a, so
    // each node both holds a room and sends a game on.
    Game host("host", {"--relay", b->address(), "--friend-host", "--seed", "5"});
    const std::string code = host.FriendCode();
    ASSERT_FALSE(code.empty()) << host.process->Output();
    Game guest("guest", {"--relay", a->address(), "--friend-join", code, "--seed", "6"});

    // The four games run side by side while they are waited for in turn, so the limit of 240 s is
    // for each wait and not for the whole group.
    for (Game* g : {&searchA, &searchB, &host, &guest})
        EXPECT_EQ(g->process->WaitExit(240), 0) << g->process->Output();
    // Both sides of a match must print the same words and the same single winner, which shows that
    // they played one shared game and not two separate ones.
    for (auto [x, y] : {std::pair{&searchA, &searchB}, std::pair{&host, &guest}})
    {
        EXPECT_EQ(x->Lines("winner: ").size(), 1u) << x->process->Output();
        EXPECT_EQ(x->Lines("winner: "), y->Lines("winner: "));
        EXPECT_EQ(x->Lines("word: "), y->Lines("word: "));
        EXPECT_EQ(x->Lines("match "), (std::vector<std::string>{"match 1: online against another player"}));
    }
    // The two that asked the other node were sent on to the node holding the room.
    EXPECT_NE(searchB.process->Output().find("on the game server at " + a->address()), std::string::npos)
        << searchB.process->Output();
    EXPECT_NE(guest.process->Output().find("on the game server at " + b->address()), std::string::npos)
        << guest.process->Output();
    EXPECT_EQ(a->process().Stop(SIGTERM), 0);
    EXPECT_EQ(b->process().Stop(SIGTERM), 0);
    // A node that stops cleanly takes its rooms and its heartbeat along.
    EXPECT_TRUE(redis.Command({"KEYS", "lexiclaw:node:*"}).empty());
    EXPECT_TRUE(redis.Command({"KEYS", "lexiclaw:room:*"}).empty());
}

TEST_F(MultiNode, RoomCodesAreOneNamespaceAcrossNodes)
{
    RedisServer redis(2);
    if (!redis.skip().empty()) GTEST_SKIP() << redis.skip();
    auto a = Node(redis);
    auto b = Node(redis);
    ASSERT_NE(a->port(), 0) << a->process().Output();
    ASSERT_NE(b->port(), 0) << b->process().Output();

    RawPeer onA(a->port()), onB(b->port()), seeker(b->port());
    ASSERT_TRUE(onA.Greet() && onB.Greet() && seeker.Greet());
    onA.Send({msg::CreateRoom{"ABCD", {}, {}}});
    // Waits until node a has confirmed the room. Without this the two requests for ABCD would
    // race, and either node might win the code.
    ASSERT_TRUE(onA.Pump(3, [&] { return onA.Has<ev::JoinedRoom>(); }));

    // The same code on the other node is taken; another one is free there.
    onB.Send({msg::CreateRoom{"ABCD", {}, {}}});
    ASSERT_TRUE(onB.Pump(3, [&] { return onB.Has<ev::CreateRoomFailed>(); }));
    // Relies on the failure being the newest event: std::get throws if anything else arrived after
    // it.
    EXPECT_EQ(std::get<ev::CreateRoomFailed>(onB.events.back()).code, ErrorCode::RoomNameTaken);
    onB.Send({msg::CreateRoom{"ABCE", {}, {}}});
    EXPECT_TRUE(onB.Pump(3, [&] { return onB.Has<ev::JoinedRoom>(); }));

    // Joining by code on the wrong node sends the game to the right one; an
    // unknown code is simply not found.
    seeker.Send({msg::JoinRoom{"ABCD"}});
    ASSERT_TRUE(seeker.Pump(3, [&] { return !seeker.redirects.empty(); }));
    EXPECT_EQ(seeker.redirects[0].host, "127.0.0.1");
    EXPECT_EQ(seeker.redirects[0].port, a->port());
    EXPECT_EQ(seeker.redirects[0].room, "ABCD");
    // random tells the two kinds of redirect apart: false for a join by code as here, true when a
    // random search was sent on.
    EXPECT_FALSE(seeker.redirects[0].random);
    // A RawPeer records a redirect but does not follow it, so the seeker is still on node b and
    // can ask again. The count staying at 1 shows that the unknown code caused no second redirect.
    seeker.Send({msg::JoinRoom{"QQQQ"}});
    EXPECT_TRUE(seeker.Pump(3, [&] { return seeker.HasError(ErrorCode::RoomNotFound); }));
    EXPECT_EQ(seeker.redirects.size(), 1u);
}

TEST_F(MultiNode, AStoppedNodesRoomsLeaveTheListingWithinTenSeconds)
{
    RedisServer redis(3);
    if (!redis.skip().empty()) GTEST_SKIP() << redis.skip();
    auto a = Node(redis);
    auto b = Node(redis);
    ASSERT_NE(a->port(), 0) << a->process().Output();
    ASSERT_NE(b->port(), 0) << b->process().Output();
    // Written out by hand to look into Redis directly, so it must stay equal to the key the nodes
    // use and end in the name of kMmLobby.
    const std::string lobbyKey = "lexiclaw:lobby:1:mmlobby";

    RawPeer waiting(a->port());
    ASSERT_TRUE(waiting.Greet());
    waiting.Send({msg::CreateRoom{"", RatedRoom(1000), kMmLobby}});
    ASSERT_TRUE(waiting.Pump(3, [&] { return waiting.Has<ev::JoinedRoom>(); }));
    // Proves that the room was listed at all. Without it the wait after the kill would pass on a
    // listing that had never been filled.
    ASSERT_EQ(redis.Command({"ZRANGE", lobbyKey, "0", "-1"}).size(), 1u);

    // A searcher on the other node whose rating window holds it is sent there.
    JoinRandomOptions search;
    search.lobby = kMmLobby;
    search.sqlFilter = "C0 BETWEEN 930 AND 1070";
    RawPeer first(b->port());
    ASSERT_TRUE(first.Greet());
    first.Send({msg::JoinRandomRoom{search}});
    ASSERT_TRUE(first.Pump(3, [&] { return !first.redirects.empty(); }));
    EXPECT_EQ(first.redirects[0].port, a->port());
    EXPECT_TRUE(first.redirects[0].random);
    // One outside it is not (asked after a pause: a node answers a burst of
    // searches from one game from its own rooms alone).
    first.Pump(0.3);
    // A copy that differs only in its window: 1000 lies in 930 to 1070 but not in 1500 to 1600, so
    // the rating alone decides the other outcome.
    JoinRandomOptions high = search;
    high.sqlFilter = "C0 BETWEEN 1500 AND 1600";
    first.Send({msg::JoinRandomRoom{high}});
    EXPECT_TRUE(first.Pump(3, [&] { return first.Has<ev::JoinRandomFailed>(); }));
    EXPECT_EQ(first.redirects.size(), 1u);

    // Killed: no goodbye, so only the missing heartbeat tells.
    EXPECT_EQ(a->process().Stop(SIGKILL), 128 + SIGKILL);
    const double gone = Within(10, [&] { return redis.Command({"ZRANGE", lobbyKey, "0", "-1"}).empty(); });
    EXPECT_GE(gone, 0) << "still listed 10 s after the node was killed\n" << b->process().Output();
    std::printf("the killed node's room left the listing after %.1f s\n", gone);
    EXPECT_TRUE(redis.Command({"KEYS", "lexiclaw:room:*"}).empty());
    // Repeats the search that found the room before. It must now fail outright, and the empty
    // redirects show that nobody is sent to the dead node.
    RawPeer later(b->port());
    ASSERT_TRUE(later.Greet());
    later.Send({msg::JoinRandomRoom{search}});
    EXPECT_TRUE(later.Pump(3, [&] { return later.Has<ev::JoinRandomFailed>(); }));
    EXPECT_TRUE(later.redirects.empty());
}

TEST_F(MultiNode, ARestartedRedisGetsEveryNodesRoomsBack)
{
    // The server must be a private one, since Restart() does nothing but return false on a shared
    // one. The database number has no effect then.
    RedisServer redis(4, true);
    if (!redis.skip().empty()) GTEST_SKIP() << redis.skip();
    auto a = Node(redis);
    auto b = Node(redis);
    ASSERT_NE(a->port(), 0) << a->process().Output();
    ASSERT_NE(b->port(), 0) << b->process().Output();

    // One room on each node, so both nodes have to write their own again. The two peers must stay
    // in scope to the end, as their destructors would leave the rooms.
    RawPeer friendHost(a->port()), rated(b->port());
    ASSERT_TRUE(friendHost.Greet() && rated.Greet());
    friendHost.Send({msg::CreateRoom{"WXYZ", {}, {}}});
    rated.Send({msg::CreateRoom{"", RatedRoom(1000), kMmLobby}});
    ASSERT_TRUE(friendHost.Pump(3, [&] { return friendHost.Has<ev::JoinedRoom>(); }));
    ASSERT_TRUE(rated.Pump(3, [&] { return rated.Has<ev::JoinedRoom>(); }));
    ASSERT_EQ(redis.Command({"KEYS", "lexiclaw:room:*"}).size(), 2u);

    // The server runs with saving turned off and is killed, so it comes back empty, and whatever
    // is found afterwards was written again by the nodes.
    ASSERT_TRUE(redis.Restart()) << redis.Output();
    const double back =
        Within(10,
               [&]
               {
                   // Two room records but one lobby entry, as only the rated room was made in
                   // kMmLobby. While Redis is down Command returns nothing, which reads as not yet
                   // and keeps the polling going.
                   return redis.Command({"KEYS", "lexiclaw:room:*"}).size() == 2 &&
                          redis.Command({"ZRANGE", "lexiclaw:lobby:1:mmlobby", "0", "-1"}).size() == 1;
               });
    EXPECT_GE(back, 0) << a->process().Output() << b->process().Output();
    std::printf("both nodes' rooms were back %.1f s after Redis restarted\n", back);

    // And the rebuilt listing serves: the code and the rated room are found from the other node.
    RawPeer joiner(b->port()), searcher(a->port());
    // Each peer asks the node that does not hold its room, so a correct redirect has to come from
    // the shared listing.
    ASSERT_TRUE(joiner.Greet() && searcher.Greet());
    joiner.Send({msg::JoinRoom{"WXYZ"}});
    JoinRandomOptions search;
    search.lobby = kMmLobby;
    search.sqlFilter = "C0 BETWEEN 930 AND 1070";
    searcher.Send({msg::JoinRandomRoom{search}});
    ASSERT_TRUE(joiner.Pump(3, [&] { return !joiner.redirects.empty(); }));
    ASSERT_TRUE(searcher.Pump(3, [&] { return !searcher.redirects.empty(); }));
    EXPECT_EQ(joiner.redirects[0].port, a->port());
    EXPECT_EQ(searcher.redirects[0].port, b->port());
}

} // namespace relaytest

namespace relaytest
{

TEST(MultiNodeOptions, ABadRedisAddressIsAUsageErrorAndAMissingRedisLeavesTheNodeAlone)
{
    struct Case
    {
        const char* url;
        const char* says;
    };
    // In order: no scheme, no host, a port above 65535, a path that is no number, and a password
    // in the address, which has its own message.
    for (const Case& c : {Case{"localhost:6379", "needs an address such as redis://"},
                          Case{"redis://", "needs an address such as redis://"},
                          Case{"redis://h:99999", "needs an address such as redis://"},
                          Case{"redis://h:6379/x", "needs an address such as redis://"},
                          Case{"redis://user:secret@h:6379", "takes no password"}})
    {
        // A plain ChildProcess, because this relay is expected to exit by itself: the exit code
        // and the output are all there is to check.
        ChildProcess relay({LEXICLAW_RELAY_BIN, "--port", "0", "--redis", c.url}, "relay");
        EXPECT_EQ(relay.WaitExit(10), 2) << c.url;
        EXPECT_NE(relay.Output().find(c.says), std::string::npos) << c.url << ": " << relay.Output();
    }

    // Nobody on that port: the node says so and serves its own rooms.
    RelayProcess alone({"--redis", "redis://127.0.0.1:1"});
    ASSERT_NE(alone.port(), 0) << alone.process().Output();
    RawPeer host(alone.port()), guest(alone.port());
    ASSERT_TRUE(host.Greet() && guest.Greet());
    host.Send({engine::net::msg::CreateRoom{"ABCD", {}, {}}});
    ASSERT_TRUE(host.Pump(3, [&] { return host.Has<engine::net::ev::JoinedRoom>(); }));
    guest.Send({engine::net::msg::JoinRoom{"ABCD"}});
    EXPECT_TRUE(guest.Pump(3, [&] { return guest.Has<engine::net::ev::JoinedRoom>(); }));
    EXPECT_TRUE(alone.process().WaitForOutput("serves its own rooms alone", 5)) << alone.process().Output();
    EXPECT_EQ(alone.process().Stop(SIGTERM), 0);
}

} // namespace relaytest

namespace relaytest
{

TEST(MultiNodeOptions, ThePasswordOfARedisComesFromTheEnvironmentAndStaysOutOfTheLog)
{
    // The process id makes the text peculiar to this run, so finding it in the log can only mean
    // that it was printed there.
    const std::string password = "pw-" + std::to_string(getpid()) + "-kept-quiet";
    // The extra options reach only a private server, hence the true.
    RedisServer redis(0, true, {"--requirepass", password});
    if (!redis.skip().empty()) GTEST_SKIP() << redis.skip();
    for (bool right : {false, true})
    {
        // Set just for the start of the node, which gets its copy of the environment then, and
        // removed at once so that no later child inherits it.
        setenv("LEXICLAW_REDIS_PASSWORD", right ? password.c_str() : "wrong", 1);
        RelayProcess node({"--redis", redis.url()});
        unsetenv("LEXICLAW_REDIS_PASSWORD");
        // Holds for the wrong password too: the node must still come up and open its port.
        ASSERT_NE(node.port(), 0) << node.process().Output();
        EXPECT_TRUE(
            node.process().WaitForOutput(right ? "sharing rooms through Redis" : "refused the password", 5))
            << node.process().Output();
        EXPECT_EQ(node.process().Stop(SIGTERM), 0);
        // Searched only after the node has stopped, so that what it prints while shutting down is
        // covered as well.
        EXPECT_EQ(node.process().Output().find(password), std::string::npos) << node.process().Output();
    }
}

} // namespace relaytest
