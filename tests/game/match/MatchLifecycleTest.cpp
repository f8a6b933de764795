/*
 * Tests how a match runs its round clock, ends, and is recorded. The clock helpers are called as
 * plain static functions, whole offline matches run through OfflineMatch, and online endings run
 * on RatedEnd, a hand-built room whose side and matchmaking flag the test picks. Where a round is
 * played to its end, the world is stepped until matchEnded, because the ending takes time; tests
 * that call EndGame read the profile, the screen or the analytics outbox straight after it.
 */
#include "tests/game/match/MatchTestSupport.h"

#include "game/analytics/QVAnalytics.h"
#include "game/analytics/QVAnalyticsConsent.h"
#include "game/match/CountdownTimer.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"
#include "game/word/MatchSettingKeys.h"

#include <gtest/gtest.h>

namespace match_test
{

TEST(MatchLifecycle, DrawTimerShowsTheCountdownNumbers)
{
    struct Case
    {
        float value;
        std::array<bool, 3> shown; // Number_1, Number_2, Number_3
    };
    // Numbers stay on as the value falls: 2.5 shows only the 3, 1.5 adds the 2 and 0.5 adds the 1.
    // A value below zero keeps all three, and above 3 nothing shows.
    const Case cases[] = {
        {10.f, {false, false, false}}, {3.2f, {false, false, false}}, {2.5f, {false, false, true}},
        {1.5f, {false, true, true}},   {0.5f, {true, true, true}},    {-1.f, {true, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GameUIManagerBase::CountdownNumbersShown(c.value), c.shown);
    }
    // Seconds are padded to two digits, minutes are not: 65 s is 1 min 5 s.
    EXPECT_EQ(GameUIManagerBase::FormatRoundClock(65), "1:05");
    EXPECT_EQ(GameUIManagerBase::FormatRoundClock(125), "2:05");
}

TEST(MatchLifecycle, RoundClockTieLosesPlayerZero)
{
    // Arguments are in player order and the result is the loser's number, so 51 against 50 makes
    // player 1 lose. A tie falls to player 0, so equal values still yield a loser.
    EXPECT_EQ(GameManager::RoundTimerLoser(50, 50), 0);
    EXPECT_EQ(GameManager::RoundTimerLoser(51, 50), 1);
    EXPECT_EQ(GameManager::RoundTimerLoser(10, 90), 0);
}

TEST(MatchLifecycle, RoundClockRunsOutAndTheTieGoesToPlayerOne)
{
    OfflineMatch m;
    ASSERT_TRUE(m.started);
    GameRoundTimer* clock = m.gm->gameRoundTimer.Get();
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->isTimerRunning); // the fallback's "GameTimer" is 300 s
    EXPECT_TRUE(m.Screen()->roundTimerShown);
    EXPECT_EQ(m.Screen()->roundTimerText, "5:00");
    // Both houses untouched: run the clock down to its last seconds.
    clock->Countdown = 1.5f + float(engine::Time::timeAsDouble() - double(clock->startTime));
    // Countdown runs from startTime, so the time already gone is added to leave 1.5 s from now:
    // with 4 s gone it becomes 5.5. The limit of 600 makes a clock that ends nothing fail the test
    // instead of hanging it.
    ASSERT_TRUE(m.world.StepUntil([&] { return m.gm->matchEnded; }, 600));
    EXPECT_EQ(m.Screen()->endWinner, Winner::SecondPlayer);
    EXPECT_EQ(m.gm->GetScore(), "0 | 1");
    EXPECT_FALSE(m.nm->bGameInProgress());
}

TEST(MatchLifecycle, NoRoundClockWhenGameTimerIsBelowOne)
{
    OfflineMatch m(OfflineMode::Arcade);
    ASSERT_TRUE(m.started);
    EXPECT_FALSE(m.gm->gameRoundTimer->isTimerRunning);
    // A start time arriving in the room must not start the clock either; the steps give the match
    // a chance to react to it.
    m.gc->room().Set({{"GameRoundStartTime", 1.f}});
    m.world.Step(3);
    EXPECT_FALSE(m.gm->gameRoundTimer->isTimerRunning);
}

TEST(MatchLifecycle, SecondRoundEndAndSecondResultChangeNothing)
{
    OfflineMatch m;
    ASSERT_TRUE(m.started);
    // The argument is the losing player: passing 1 gives player 0 the point, hence "1 | 0" and
    // FirstPlayer below.
    m.gm->OnRound_End(1);
    m.gm->OnRound_End(0); // during the rumble: ignored
    ASSERT_TRUE(m.world.StepUntil([&] { return m.gm->matchEnded; }, 600));
    EXPECT_EQ(m.gm->GetScore(), "1 | 0");
    EXPECT_EQ(m.Screen()->endWinner, Winner::FirstPlayer);
    EXPECT_TRUE(m.gm->resultApplied);
    m.Screen()->endWinner = Winner::FirstPlayer;
    // Carries the current match number, so a wrong number cannot be the reason it has no effect; a
    // result has already been applied.
    m.nm->RPC_Game_End(int(Winner::SecondPlayer), m.nm->MatchNumber()); // a second copy, even a different one
    EXPECT_EQ(m.Screen()->endWinner, Winner::FirstPlayer);
}

namespace
{

/// A match screen and manager over a room seen from one side of an online match.
struct RatedEnd
{
    // The profile objects come first, then the room, board and controller, and last the screen and
    // manager on one object, so all of them exist when the closing Step runs.
    explicit RatedEnd(bool master, bool matchmaking = true) : world(5)
    {
        engine::SoundManager::Install(world.engine(), false);
        store = world.Create("SaveStore")->AddComponent<SaveStore>();
        data = world.Create("DataManager")->AddComponent<DataManager>();
        profile = world.Create("PlayerLocalData")->AddComponent<PlayerLocalData>();
        profile->LoadSave();
        room = std::make_shared<LocalMatchRoom>();
        // The room is local but says it is online, so online endings can be tested without a
        // network.
        room->offline = false;
        room->master = master;
        // A room without this key makes the match count as a friend match, which is not rated.
        if (matchmaking) room->properties["mm_mode"] = true;
        world.Create("BattleBoard")->AddComponent<BattleBoard>();
        gc = world.Create("GameController")->AddComponent<GameController>();
        gc->SetRoom(room);
        gc->isPlayingSinglePlayer = false;
        engine::GameObject* go = world.Create("GameManager");
        ui = go->AddComponent<GameUIManagerBase>();
        gm = go->AddComponent<GameManager>();
        gm->MMR_A = gm->MMR_B = 1000;
        world.Step();
    }
    testing_support::HeadlessWorld world;
    SaveStore* store = nullptr;
    DataManager* data = nullptr;
    PlayerLocalData* profile = nullptr;
    std::shared_ptr<LocalMatchRoom> room;
    GameController* gc = nullptr;
    GameUIManagerBase* ui = nullptr;
    GameManager* gm = nullptr;
};

} // namespace

TEST(MatchLifecycle, EndGameRatingOutcomes)
{
    struct Case
    {
        Winner winner;
        bool master;
        int rating; // after, from 1000 against 1000
    };
    // The master is the first player, so FirstPlayer is a win for it (1000 to 1010) and a loss for
    // the other side, which stays at 1000. The leave results are seen from this device, so they
    // come out the same for both roles: 10 up if the enemy left, 10 down if this side did.
    const Case cases[] = {
        {Winner::FirstPlayer, true, 1010},  {Winner::FirstPlayer, false, 1000},
        {Winner::SecondPlayer, true, 1000}, {Winner::SecondPlayer, false, 1010},
        {Winner::EnemyLeave, true, 1010},   {Winner::EnemyLeave, false, 1010},
        {Winner::SelfLeave, true, 990},     {Winner::SelfLeave, false, 990},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(WinnerName(c.winner)) + (c.master ? " master" : " other"));
        RatedEnd r(c.master);
        r.gm->EndGame(c.winner);
        EXPECT_EQ(r.profile->MMR(), c.rating);
        // Losses and leaves count as played matches just as wins do.
        EXPECT_EQ(r.profile->Stats().GetStat(PlayerStats::Category::MP_MatchmakingMatches), 1);
        EXPECT_TRUE(r.ui->endSequenceStarted);
    }
}

TEST(MatchLifecycle, OneProfileUpdatePerMatchHoweverLateTheSecondResult)
{
    RatedEnd r(true, false); // a friend match
    r.gm->EndGame(Winner::FirstPlayer);
    r.gm->EndGame(Winner::FirstPlayer);
    EXPECT_EQ(r.profile->Stats().GetStat(PlayerStats::Category::MP_FriendMatches), 1);
    EXPECT_EQ(r.profile->MMR(), 1000); // friend matches are not rated
    r.world.StepSeconds(5.2f);
    r.gm->EndGame(Winner::FirstPlayer); // a copy delayed past any fixed window
    EXPECT_EQ(r.profile->Stats().GetStat(PlayerStats::Category::MP_FriendMatches), 1);
}

TEST(MatchLifecycle, EndGameReportsTheMatchToAnalyticsAfterConsent)
{
    using lexiclaw::QV::Analytics::SentEvent;
    struct Case
    {
        OfflineMode mode;
        int storyLevel;
        bool consented;
        const char* label;
    };
    // The fallback match runs both with and without consent, so only consent can explain the
    // different outcome. A null label marks the case where nothing may be sent.
    const Case cases[] = {
        {OfflineMode::Fallback, 1, false, nullptr},
        {OfflineMode::Fallback, 1, true, "Multiplayer"},
        {OfflineMode::Arcade, 1, true, "Arcade"},
        {OfflineMode::Story, 7, true, "Story_7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label ? c.label : "no consent");
        // Consent is not tied to one match, so each case starts again from step one. The call
        // after the loop keeps the last grant from reaching later tests.
        lexiclaw::QV::QVAnalyticsConsent::InitStepOne();
        OfflineMatch m(c.mode, 99, true, c.storyLevel);
        ASSERT_TRUE(m.started);
        m.world.Create("SaveStore")->AddComponent<SaveStore>();
        m.world.Create("DataManager")->AddComponent<DataManager>();
        PlayerLocalData* profile = m.world.Create("PlayerLocalData")->AddComponent<PlayerLocalData>();
        profile->LoadSave();
        if (c.consented)
        {
            // The answer is stored before ContinueInit, which carries on from it; without consent
            // neither call is made.
            lexiclaw::QV::QVAnalyticsConsent::StorePlayerConsent(true);
            lexiclaw::QV::QVAnalyticsConsent::ContinueInit();
        }
        const auto outbox = m.world.dataDir() / lexiclaw::QV::Analytics::Outbox::kFileName;
        m.gm->EndGame(Winner::FirstPlayer);
        m.gm->EndGame(Winner::EnemyLeave); // within 5 s: no second report
        // Read after both EndGame calls, so a repeated report would show up as a second
        // match_complete.
        const auto sent = lexiclaw::QV::Analytics::Outbox::Read(outbox);
        std::vector<SentEvent> completes, levelups;
        for (const SentEvent& e : sent)
        {
            if (e.name == "match_complete") completes.push_back(e);
            if (e.name == "player_levels" || e.name == "player_points" || e.name == "player_mmr")
                levelups.push_back(e);
        }
        if (!c.consented)
        {
            // The whole outbox is checked, not just the match events: without consent nothing at
            // all may be sent.
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(completes.size(), 1u);
        EXPECT_EQ(completes[0].status, SentEvent::Status::Complete);
        EXPECT_EQ(completes[0].level2, std::optional<std::string>(c.label));
        ASSERT_EQ(levelups.size(), 3u);
        EXPECT_EQ(levelups[0].name, "player_levels");
        EXPECT_EQ(levelups[2].score, std::optional<int>(profile->MMR()));
    }
    lexiclaw::QV::QVAnalyticsConsent::InitStepOne();
}

TEST(MatchLifecycle, PauseStopsTimeInSinglePlayer)
{
    OfflineMatch m(OfflineMode::Arcade);
    ASSERT_TRUE(m.started);
    m.gm->Pause();
    EXPECT_TRUE(m.Screen()->pauseOpen);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    // Pause is a toggle, so the same call resumes and must bring the time scale back to 1.
    m.gm->Pause();
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

} // namespace match_test
