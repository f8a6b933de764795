// The end of an online match as both players get it: one result decided once, one
// end sequence per device, a rematch button only while there is someone to ask,
// and restarts and deals that no delay on the way can double or tear.
#include "tests/support/OnlineMatch.h"

#include "engine/net/NetworkCallbacks.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/match/CountdownTimer.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManager.h"
#include "game/word/GameController.h"
#include "game/word/MatchSettingKeys.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace lexiclaw;
using testing_support::MatchDevice;
using testing_support::OnlinePair;

GameUIManager* Screen()
{
    GameManager* gm = GameManager::Instance();
    return gm ? dynamic_cast<GameUIManager*>(gm->components.uIManager.Get()) : nullptr;
}

struct EndSeen
{
    int winner = -1;
    int sequences = 0;
    int resultCues = 0;
    bool rematchShown = false;
    std::string screen;
};

EndSeen Seen(MatchDevice& d)
{
    return OnlinePair::Read<EndSeen>(
        d,
        [&]
        {
            EndSeen e;
            if (GameUIManager* ui = Screen())
            {
                e.winner = ui->endSequenceStarted ? int(ui->endWinner) : -1;
                e.sequences = ui->endSequencesRun;
                e.screen = ui->currentScreen;
                e.rematchShown = ui->refs().rematchButton && ui->refs().rematchButton->activeSelf();
            }
            for (const auto& p : engine::SoundManager::Of(d.world.engine()).history())
                if (p.cue == "winner" || p.cue == "loser") ++e.resultCues;
            return e;
        });
}

void Hit(MatchDevice& d, int attacker, int damage)
{
    d.Run([&] { Board().GetPlayer(attacker)->InflictDamage(Board().GetPlayer(1 - attacker), damage); });
}

float RoundClockLeft(MatchDevice& d)
{
    return OnlinePair::Read<float>(d,
                                   []
                                   {
                                       GameManager* gm = GameManager::Instance();
                                       return gm && gm->gameRoundTimer ? gm->gameRoundTimer->Remaining()
                                                                       : -1.f;
                                   });
}

} // namespace

TEST(OnlineMatchEnd, RoundClockWithAHitInFlightGivesOneResultOnBoth)
{
    // B is next to the service, A far from it: B's hit reaches B at once and A only later.
    OnlinePair pair;
    pair.hub.SetConditions("A", {0.3, 0.0});
    pair.hub.SetConditions("B", {0.0, 0.0});
    ASSERT_TRUE(pair.StartMatch({{RoomKeys::GameTimer, int32_t(8)}}));
    Hit(*pair.a, 0, 5); // player 1's house: 95
    pair.StepSeconds(1.f);
    ASSERT_TRUE(pair.StepUntil([&] { return RoundClockLeft(*pair.b) < 0.1f; }, 60 * 10));
    Hit(*pair.b, 1, 10); // player 0's house: 90, still on its way to A when the clock runs out
    ASSERT_TRUE(
        pair.StepUntil([&] { return OnlinePair::Ended(*pair.a) && OnlinePair::Ended(*pair.b); }, 60 * 10));
    pair.StepSeconds(2.f);

    const EndSeen a = Seen(*pair.a), b = Seen(*pair.b);
    EXPECT_EQ(a.winner, b.winner);
    ASSERT_TRUE(a.winner == int(Winner::FirstPlayer) || a.winner == int(Winner::SecondPlayer));
    // The winner's rating rises, the loser's stays: never two losses.
    const int rise = a.winner == int(Winner::FirstPlayer) ? pair.a->profile->MMR() : pair.b->profile->MMR();
    const int stay = a.winner == int(Winner::FirstPlayer) ? pair.b->profile->MMR() : pair.a->profile->MMR();
    EXPECT_EQ(rise, 1010);
    EXPECT_EQ(stay, 1000);
}

TEST(OnlineMatchEnd, AFallenHouseEndsTheMatchOnceOnEachDevice)
{
    OnlinePair pair({0.15, 0.1});
    ASSERT_TRUE(pair.StartMatch());
    Hit(*pair.b, 1, 500);
    ASSERT_TRUE(pair.StepUntil(
        [&] { return Seen(*pair.a).screen == "end_screen" && Seen(*pair.b).screen == "end_screen"; },
        60 * 10));
    pair.StepSeconds(3.f);
    for (MatchDevice* d : {pair.a.get(), pair.b.get()})
    {
        const EndSeen e = Seen(*d);
        EXPECT_EQ(e.winner, int(Winner::SecondPlayer));
        EXPECT_EQ(e.sequences, 1);
        EXPECT_EQ(e.resultCues, 1);
        EXPECT_EQ(d->profile->Stats().GetStat(PlayerStats::Category::MP_MatchmakingMatches), 1);
    }
    EXPECT_EQ(pair.a->profile->MMR(), 1000);
    EXPECT_EQ(pair.b->profile->MMR(), 1010);
}

TEST(OnlineMatchEnd, RematchButtonGoesWhenTheOpponentLeavesTheEndScreen)
{
    OnlinePair pair({0.1, 0.05});
    ASSERT_TRUE(pair.StartMatch());
    Hit(*pair.a, 0, 500);
    ASSERT_TRUE(pair.StepUntil(
        [&] { return Seen(*pair.a).screen == "end_screen" && Seen(*pair.b).screen == "end_screen"; },
        60 * 10));
    EXPECT_TRUE(Seen(*pair.a).rematchShown);
    pair.b->Run([] { GameNetworkManager::Instance()->ExitGame(); });
    pair.StepSeconds(2.f);
    const EndSeen a = Seen(*pair.a);
    EXPECT_FALSE(a.rematchShown);
    EXPECT_EQ(a.winner, int(Winner::FirstPlayer)); // leaving after the end changes no result
    EXPECT_EQ(a.sequences, 1);
}

TEST(OnlineMatchEnd, RematchReloadsOnceHoweverLateTheSecondRestartArrives)
{
    // Seconds apart: the two restart requests land far beyond any fixed window.
    OnlinePair pair;
    pair.hub.SetConditions("A", {0.0, 0.0});
    pair.hub.SetConditions("B", {1.6, 0.0});
    ASSERT_TRUE(pair.StartMatch());
    Hit(*pair.a, 0, 500);
    ASSERT_TRUE(
        pair.StepUntil([&] { return OnlinePair::Ended(*pair.a) && OnlinePair::Ended(*pair.b); }, 60 * 15));
    pair.a->Run([] { GameNetworkManager::Instance()->AgreeToRematch(); });
    pair.b->Run([] { GameNetworkManager::Instance()->AgreeToRematch(); });
    ASSERT_TRUE(pair.StepUntil([&] { return pair.a->matchSceneLoads == 2 && pair.b->matchSceneLoads == 2; },
                               60 * 20));
    pair.StepSeconds(10.f);
    EXPECT_EQ(pair.a->matchSceneLoads, 2);
    EXPECT_EQ(pair.b->matchSceneLoads, 2);
    EXPECT_TRUE(
        pair.StepUntil([&] { return OnlinePair::Active(*pair.a) && OnlinePair::Active(*pair.b); }, 60 * 20));
}

namespace
{

/// Every room update this device hears of, as its list of keys.
struct RoomUpdates : engine::net::NetworkCallbacks
{
    std::vector<std::vector<std::string>> updates;
    void OnRoomPropertiesChanged(const engine::net::Properties& changed) override
    {
        std::vector<std::string> keys;
        for (const auto& [k, v] : changed)
            keys.push_back(k);
        updates.push_back(std::move(keys));
    }
};

} // namespace

TEST(OnlineMatchEnd, NewTilesAndTheirDealTimeArriveTogether)
{
    OnlinePair pair({0.1, 0.08});
    RoomUpdates seen;
    pair.b->Run([&] { pair.b->net->AddCallbackTarget(&seen); });
    ASSERT_TRUE(pair.StartMatch({{RoomKeys::TileRefresh, int32_t(2)}}));
    pair.StepSeconds(6.f); // nobody plays: the tiles are dealt anew
    pair.b->Run([&] { pair.b->net->RemoveCallbackTarget(&seen); });
    int deals = 0;
    for (const auto& keys : seen.updates)
    {
        const bool letters = std::count(keys.begin(), keys.end(), RoomKeys::Letters) > 0;
        const bool stamp = std::count(keys.begin(), keys.end(), RoomKeys::StartOfLetterSet) > 0;
        // New tiles always come with their deal time; the time alone may be stamped
        // again (play starting after the countdown) without new tiles.
        if (letters)
        {
            EXPECT_TRUE(stamp);
        }
        deals += letters;
    }
    EXPECT_GE(deals, 2);
}
