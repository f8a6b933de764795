// The relay restarted in the middle of a match, stopped as an operator stops it or
// crashed: both games hear of it within 10 s and go back to the menu, which tells
// the player what happened.
#include "game/menu/MainMenuManager.h"
#include "tests/support/OnlineGame.h"
#include "tests/support/RelayProcess.h"

#include <gtest/gtest.h>

#include <regex>

namespace relaytest
{

namespace
{

// Houses and a round clock big enough that only the restart can end the match.
class RelayRestart : public ::testing::TestWithParam<int>
{
  protected:
    void SetUp() override { setenv("LEXICLAW_DATA", content.path().c_str(), 1); }
    void TearDown() override { unsetenv("LEXICLAW_DATA"); }
    QuickOnlineContent content{120, 100};
};

} // namespace

TEST_P(RelayRestart, BothGamesAreToldWithinTenSecondsAndBackAtTheMenuWithAMessage)
{
    auto relay = std::make_unique<RelayProcess>();
    ASSERT_NE(relay->port(), 0) << relay->process().Output();
    const uint16_t port = relay->port();
    Game host("host", {"--relay", relay->address(), "--friend-host", "--seed", "21"});
    ASSERT_TRUE(host.process->WaitForOutput("code: ", 30)) << host.process->Output();
    std::smatch code;
    const std::string hostOut = host.process->Output();
    ASSERT_TRUE(std::regex_search(hostOut, code, std::regex("code: ([A-Y]{4})")));
    Game guest("guest", {"--relay", relay->address(), "--friend-join", code[1].str(), "--seed", "22"});
    ASSERT_TRUE(guest.process->WaitForOutput("word: ", 60)) << guest.process->Output();

    // SIGTERM as an operator restarts it (the relay says goodbye), SIGKILL as a
    // crash (it says nothing); then it starts again on the same port.
    EXPECT_EQ(relay->process().Stop(GetParam()), GetParam() == SIGTERM ? 0 : 128 + SIGKILL);
    const auto stopped = std::chrono::steady_clock::now();
    ChildProcess again({LEXICLAW_RELAY_BIN, "--port", std::to_string(port), "--bind", "127.0.0.1"}, "relay2");
    ASSERT_TRUE(again.WaitForOutput("serving online rooms on UDP 127.0.0.1:" + std::to_string(port), 10))
        << again.Output();

    for (Game* g : {&host, &guest})
    {
        const double left =
            10 - std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
        EXPECT_TRUE(g->process->WaitForOutput("back at the menu", std::max(left, 0.0)))
            << g->process->Output();
        EXPECT_TRUE(g->process->WaitForOutput(
            std::string("menu: Connection lost: ") + lexiclaw::MainMenuManager::kConnectionLostText, 5))
            << g->process->Output();
        EXPECT_EQ(g->process->WaitExit(10), 1) << g->process->Output();
        EXPECT_EQ(g->Lines("winner: "), (std::vector<std::string>{"winner: none"}));
    }
    std::printf("both games back at the menu %.1f s after the relay stopped\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count());
    EXPECT_EQ(again.Stop(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Stop, RelayRestart, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& info) { return info.param == SIGTERM ? "Stopped" : "Crashed"; });

} // namespace relaytest
