// Two headless games play whole online matches through a real relay, each in its
// own process: matchmaking, a friend room and a rematch there. Both sides must
// print the same winner and the same words.
//
// The content is the shipped one with a shorter online level (small houses, a
// short round clock), so a match takes seconds of real time, not minutes.
#include "tests/server/relay/UdpProxy.h"
#include "tests/support/OnlineGame.h"
#include "tests/support/RelayProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

namespace relaytest
{

namespace
{

class HeadlessOnline : public ::testing::Test
{
  protected:
    void SetUp() override { setenv("LEXICLAW_DATA", content.path().c_str(), 1); }
    void TearDown() override { unsetenv("LEXICLAW_DATA"); }
    QuickOnlineContent content;
};

// Houses and a round clock big enough that only the departure can end the match.
class HeadlessOnlineLong : public ::testing::Test
{
  protected:
    void SetUp() override { setenv("LEXICLAW_DATA", content.path().c_str(), 1); }
    void TearDown() override { unsetenv("LEXICLAW_DATA"); }
    QuickOnlineContent content{120, 100};
};

} // namespace

TEST_F(HeadlessOnline, MatchmakingFriendRoomAndRematchAgreeOnBothSides)
{
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0) << relay.process().Output();

    Game searchA("searchA", {"--relay", relay.address(), "--matchmake", "--seed", "3"});
    // The second searcher comes once the first waits in its room, so they never
    // both make rooms at the same moment and miss each other.
    ASSERT_TRUE(searchA.process->WaitForOutput("waiting in room", 30)) << searchA.process->Output();
    Game searchB("searchB", {"--relay", relay.address(), "--matchmake", "--seed", "4"});
    Game host("host", {"--relay", relay.address(), "--friend-host", "--rematch", "1", "--seed", "5"});
    const std::string code = host.FriendCode();
    ASSERT_FALSE(code.empty()) << host.process->Output();
    Game guest("guest", {"--relay", relay.address(), "--friend-join", code, "--rematch", "1", "--seed", "6"});

    for (Game* g : {&searchA, &searchB, &host, &guest})
        EXPECT_EQ(g->process->WaitExit(240), 0) << g->process->Output();

    auto agree = [](Game& x, Game& y, size_t matches)
    {
        EXPECT_EQ(x.Lines("winner: ").size(), matches) << x.process->Output();
        EXPECT_EQ(x.Lines("winner: "), y.Lines("winner: "));
        // Each player's words in order; how the two interleave depends on who heard what first.
        EXPECT_EQ(x.Lines("word: player 0 "), y.Lines("word: player 0 "));
        EXPECT_EQ(x.Lines("word: player 1 "), y.Lines("word: player 1 "));
        EXPECT_EQ(x.Lines("match "), y.Lines("match "));
        EXPECT_EQ(x.Lines("troops: ").size(), matches) << x.process->Output();
        EXPECT_EQ(x.Lines("troops: "), y.Lines("troops: "));
        // One of them is player 0 and the other player 1.
        std::vector<std::string> seats = {x.Lines("you are ").at(0), y.Lines("you are ").at(0)};
        std::sort(seats.begin(), seats.end());
        EXPECT_EQ(seats, (std::vector<std::string>{"you are player 0", "you are player 1"}));
    };
    agree(searchA, searchB, 1);
    agree(host, guest, 2);
    EXPECT_NE(searchA.process->Output().find("online against another player"), std::string::npos);
    EXPECT_EQ(relay.process().Stop(SIGTERM), 0);
}

TEST_F(HeadlessOnline, ExplainListsEachSidesWordsAsThatSideSawThem)
{
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    Game host("host", {"--relay", relay.address(), "--friend-host", "--explain", "--seed", "13"});
    const std::string code = host.FriendCode();
    ASSERT_FALSE(code.empty()) << host.process->Output();
    Game guest("guest", {"--relay", relay.address(), "--friend-join", code, "--explain", "--seed", "14"});
    EXPECT_EQ(host.process->WaitExit(120), 0) << host.process->Output();
    EXPECT_EQ(guest.process->WaitExit(60), 0) << guest.process->Output();

    // The review comes after the result, and every word either side played is in
    // both reviews: as "you" where it was played, as "them" on the other phone.
    std::vector<std::pair<int, std::string>> words;
    const std::regex wordLine("word: player ([01]) ([A-Za-z]+) \\(");
    for (const std::string& line : host.Lines("word: "))
        if (std::smatch m; std::regex_search(line, m, wordLine))
            words.emplace_back(std::stoi(m[1]), m[2].str());
    ASSERT_FALSE(words.empty()) << host.process->Output();
    for (Game* g : {&host, &guest})
    {
        const std::string out = g->process->Output();
        const size_t winner = out.find("winner: player ");
        const size_t review = out.find("\nwords:\n");
        ASSERT_NE(review, std::string::npos) << out;
        EXPECT_LT(winner, review);
        const int me = g == &host ? 0 : 1;
        EXPECT_EQ(g->Lines("you are "), (std::vector<std::string>{"you are player " + std::to_string(me)}));
        for (const auto& [player, word] : words)
        {
            std::string upper = word;
            for (char& c : upper)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            const std::string who = player == me ? "    you " : "    them ";
            EXPECT_NE(out.find(who + upper + " ("), std::string::npos) << who << upper << "\n" << out;
        }
        EXPECT_FALSE(g->Lines("  deal 1: ").empty()) << out;
    }
    EXPECT_EQ(host.Lines("  deal "), guest.Lines("  deal ")) << "both phones saw the same deals";
    EXPECT_EQ(relay.process().Stop(SIGTERM), 0);
}

// The guest wants no rematch and leaves once its match is over; the host, which
// asked for one, has nobody left to play it with (its rematch button is gone).
TEST_F(HeadlessOnline, AHostWhoseOpponentLeftAfterTheMatchEndsSayingNoRematchCame)
{
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    Game host("host", {"--relay", relay.address(), "--friend-host", "--rematch", "2", "--seed", "15"});
    const std::string code = host.FriendCode();
    ASSERT_FALSE(code.empty()) << host.process->Output();
    Game guest("guest", {"--relay", relay.address(), "--friend-join", code, "--seed", "16"});
    EXPECT_EQ(guest.process->WaitExit(120), 0) << guest.process->Output();
    EXPECT_EQ(host.process->WaitExit(30), 1) << host.process->Output();
    EXPECT_EQ(host.Lines("winner: "), guest.Lines("winner: ")) << host.process->Output();
    EXPECT_EQ(host.Lines("houses: ").size(), 1u) << "the match's summary still comes first\n"
                                                 << host.process->Output();
    const std::vector<std::string> last = host.Lines("online: the other player left");
    ASSERT_EQ(last.size(), 1u) << host.process->Output();
    EXPECT_EQ(last[0], "online: the other player left the room; no rematch to play (2 matches not played)");
    EXPECT_EQ(relay.process().Stop(SIGTERM), 0);
}

// While its own connection is down a device takes no word and no item: they would
// reach the other device seconds late, or never if the match ended meanwhile. Its
// screen says why, and once it is back it plays on.
TEST_F(HeadlessOnlineLong, ADeviceWhoseConnectionIsDownTakesNoMoveUntilItIsBack)
{
    RelayProcess relay({"--player-ttl", "40"});
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    UdpProxy tunnel(relay.port());
    Game host("host", {"--relay", relay.address(), "--friend-host", "--seed", "17"});
    const std::string code = host.FriendCode();
    ASSERT_FALSE(code.empty()) << host.process->Output();
    // A steady player, who still has words of the deal to spell once the device knows
    // its connection is down.
    Game guest("guest",
               {"--relay", tunnel.address(), "--friend-join", code, "--seed", "18", "--difficulty", "5"});
    ASSERT_TRUE(guest.process->WaitForOutput("word: player 1 ", 60)) << guest.process->Output();

    // Silent past the 10 s timeout, and then for a while as the guest tries to connect again.
    tunnel.SetSilent(true);
    ASSERT_TRUE(guest.process->WaitForOutput("notice: Connection lost. Reconnecting…", 20))
        << guest.process->Output();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    tunnel.SetSilent(false);
    ASSERT_TRUE(guest.process->WaitForOutput("back with the game server", 20)) << guest.process->Output();
    ASSERT_TRUE(guest.process->WaitForOutput("notice: none", 10)) << guest.process->Output();
    const size_t playedBefore = guest.Lines("word: player 1 ").size();
    std::this_thread::sleep_for(std::chrono::seconds(6));

    const std::string guestOut = guest.process->Output();
    const size_t down = guestOut.find("notice: Connection lost. Reconnecting…");
    const size_t back = guestOut.find("notice: none", down);
    ASSERT_NE(back, std::string::npos) << guestOut;
    const std::string meanwhile = guestOut.substr(down, back - down);
    // Its words come back to it, and reach the host, only through the game server, so
    // the lines of the words it took show once it is back; what it was told shows when
    // it tried.
    EXPECT_NE(meanwhile.find("message: Connection lost. Play on once you're back."), std::string::npos)
        << guestOut;
    EXPECT_NE(guestOut.find("not taken: the connection is being restored"), std::string::npos) << guestOut;
    EXPECT_GT(guest.Lines("word: player 1 ").size(), playedBefore) << "it plays on once back\n" << guestOut;
    guest.process->Stop(SIGTERM);
    host.process->Stop(SIGTERM);
    EXPECT_EQ(relay.process().Stop(SIGTERM), 0);
}

TEST_F(HeadlessOnlineLong, AGameKilledMidMatchLosesToTheOneWhoStayed)
{
    RelayProcess relay({"--player-ttl", "3"});
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    Game host("host", {"--relay", relay.address(), "--friend-host", "--seed", "7"});
    const std::string code = host.FriendCode();
    ASSERT_FALSE(code.empty()) << host.process->Output();
    Game guest("guest", {"--relay", relay.address(), "--friend-join", code, "--seed", "8"});
    ASSERT_TRUE(guest.process->WaitForOutput("word: ", 60)) << guest.process->Output();

    // The device vanishes without a goodbye: once the relay's timeout notices, the
    // other is told it is reconnecting, and when its seat is given up, that it left.
    EXPECT_EQ(guest.process->Stop(SIGKILL), 128 + SIGKILL);
    EXPECT_TRUE(host.process->WaitForOutput("notice: Opponent reconnecting…", 25))
        << host.process->Output() << relay.process().Output();
    EXPECT_EQ(host.process->WaitExit(40), 0) << host.process->Output();
    EXPECT_EQ(host.Lines("winner: "), (std::vector<std::string>{"winner: player 0"}))
        << host.process->Output();
    EXPECT_EQ(host.Lines("you are "), (std::vector<std::string>{"you are player 0"}));
    EXPECT_EQ(host.Lines("end: "), (std::vector<std::string>{"end: the other player left"}));
    EXPECT_EQ(relay.process().Stop(SIGTERM), 0);
}

// Long enough for a drop in the middle and time to play on after it.
class HeadlessOnlineDrop : public ::testing::Test
{
  protected:
    void SetUp() override { setenv("LEXICLAW_DATA", content.path().c_str(), 1); }
    void TearDown() override { unsetenv("LEXICLAW_DATA"); }
    QuickOnlineContent content{45, 12};
};

TEST_F(HeadlessOnlineDrop, AConnectionLostAndBackWithinTheSeatTimeFinishesWithOneWinner)
{
    RelayProcess relay({"--player-ttl", "30"});
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    UdpProxy tunnel(relay.port());
    Game host("host", {"--relay", relay.address(), "--friend-host", "--seed", "11"});
    const std::string code = host.FriendCode();
    ASSERT_FALSE(code.empty()) << host.process->Output();
    Game guest("guest", {"--relay", tunnel.address(), "--friend-join", code, "--seed", "12"});
    ASSERT_TRUE(guest.process->WaitForOutput("word: ", 60)) << guest.process->Output();

    // Silent past both sides' 10 s timeout: the guest's peer is gone and it connects again.
    tunnel.SetSilent(true);
    EXPECT_TRUE(guest.process->WaitForOutput("notice: Connection lost. Reconnecting…", 20))
        << guest.process->Output();
    EXPECT_TRUE(host.process->WaitForOutput("notice: Opponent reconnecting…", 20)) << host.process->Output();
    tunnel.SetSilent(false);

    EXPECT_EQ(host.process->WaitExit(120), 0) << host.process->Output();
    EXPECT_EQ(guest.process->WaitExit(60), 0) << guest.process->Output();
    const std::string guestOut = guest.process->Output();
    EXPECT_NE(guestOut.find("back with the game server"), std::string::npos) << guestOut;
    EXPECT_EQ(host.Lines("winner: ").size(), 1u) << host.process->Output();
    EXPECT_EQ(host.Lines("winner: "), guest.Lines("winner: ")) << host.process->Output() << guestOut;
    EXPECT_EQ(host.Lines("you are "), (std::vector<std::string>{"you are player 0"}));
    EXPECT_EQ(guest.Lines("you are "), (std::vector<std::string>{"you are player 1"}));
    // Neither side took the drop for a departure.
    EXPECT_TRUE(host.Lines("end: the other player left").empty()) << host.process->Output();
    EXPECT_TRUE(guest.Lines("end: the other player left").empty()) << guestOut;
    EXPECT_EQ(relay.process().Stop(SIGTERM), 0);
}

// A round clock that runs out while the guest is cut off, with houses no group
// can bring down first.
class HeadlessOnlineAway : public ::testing::Test
{
  protected:
    void SetUp() override { setenv("LEXICLAW_DATA", content.path().c_str(), 1); }
    void TearDown() override { unsetenv("LEXICLAW_DATA"); }
    QuickOnlineContent content{25, 60};
};

// The master ends the match while the guest cannot hear it; the guest has played on
// alone meanwhile. Once back, it must tell the master's story, not its own.
TEST_F(HeadlessOnlineAway, AGuestAwayWhenTheMatchEndsPrintsTheMastersTally)
{
    RelayProcess relay({"--player-ttl", "60"});
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    UdpProxy tunnel(relay.port());
    // The rematch keeps the host in the room until the guest is back and has the result.
    Game host("host", {"--relay", relay.address(), "--friend-host", "--rematch", "1", "--seed", "31"});
    const std::string code = host.FriendCode();
    ASSERT_FALSE(code.empty()) << host.process->Output();
    Game guest("guest",
               {"--relay", tunnel.address(), "--friend-join", code, "--rematch", "1", "--seed", "32"});
    ASSERT_TRUE(guest.process->WaitForOutput("word: ", 60)) << guest.process->Output();

    tunnel.SetSilent(true);
    EXPECT_TRUE(host.process->WaitForOutput("houses: ", 60)) << host.process->Output();
    EXPECT_TRUE(guest.Lines("winner: ").empty()) << "the guest heard the result through a silent tunnel";
    tunnel.SetSilent(false);

    EXPECT_EQ(host.process->WaitExit(180), 0) << host.process->Output();
    EXPECT_EQ(guest.process->WaitExit(60), 0) << guest.process->Output();
    ASSERT_EQ(host.Lines("winner: ").size(), 2u) << host.process->Output();
    for (const char* kind : {"winner: ", "troops: ", "items: ", "houses: "})
        EXPECT_EQ(host.Lines(kind), guest.Lines(kind)) << kind << "\n"
                                                       << host.process->Output() << guest.process->Output();
    EXPECT_EQ(relay.process().Stop(SIGTERM), 0);
}

// Several whole matches in one room, one after another, each ended by a house or
// the round clock.
class HeadlessOnlineSeveral : public ::testing::Test
{
  protected:
    void SetUp() override { setenv("LEXICLAW_DATA", content.path().c_str(), 1); }
    void TearDown() override { unsetenv("LEXICLAW_DATA"); }
    QuickOnlineContent content{25, 20};
};

TEST_F(HeadlessOnlineSeveral, EveryMatchEndsWithTheSameWinnerWordsAndTroopsOnBothSides)
{
    RelayProcess relay;
    ASSERT_NE(relay.port(), 0) << relay.process().Output();
    constexpr int kMatches = 3;
    const std::string rematches = std::to_string(kMatches - 1);
    Game host("host", {"--relay", relay.address(), "--friend-host", "--rematch", rematches, "--seed", "21"});
    const std::string code = host.FriendCode();
    ASSERT_FALSE(code.empty()) << host.process->Output();
    Game guest("guest",
               {"--relay", relay.address(), "--friend-join", code, "--rematch", rematches, "--seed", "22"});
    EXPECT_EQ(host.process->WaitExit(360), 0) << host.process->Output();
    EXPECT_EQ(guest.process->WaitExit(60), 0) << guest.process->Output();

    // Match by match: a result, the tally of every group and item, the items each
    // side used and what is left of both houses; each player's words in the order
    // they were played (the two players' words interleave as each device heard them).
    for (const char* kind :
         {"winner: ", "troops: ", "items: ", "houses: ", "end: ", "word: player 0 ", "word: player 1 "})
        EXPECT_EQ(host.Lines(kind), guest.Lines(kind)) << kind << "\n"
                                                       << host.process->Output() << guest.process->Output();
    const std::vector<std::string> troops = host.Lines("troops: ");
    ASSERT_EQ(troops.size(), size_t(kMatches)) << host.process->Output();
    const std::regex tallyLine(
        "troops: player 0 spawned ([0-9]+) killed [0-9]+ reached-house [0-9]+ items-used "
        "[0-9]+; player 1 spawned ([0-9]+) killed [0-9]+ reached-house [0-9]+ "
        "items-used [0-9]+");
    for (const std::string& line : troops)
    {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, tallyLine)) << line;
        EXPECT_GT(std::stoi(m[1].str()), 0) << line;
        EXPECT_GT(std::stoi(m[2].str()), 0) << line;
    }
    EXPECT_EQ(relay.process().Stop(SIGTERM), 0);
}

} // namespace relaytest
