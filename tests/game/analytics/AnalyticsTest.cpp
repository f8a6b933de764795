// Analytics events, the session watchdog, the outbox and the consent flow.
#include "tests/support/HeadlessWorld.h"

#include "engine/core/Prefs.h"
#include "game/analytics/QVAnalytics.h"
#include "game/analytics/QVAnalyticsConsent.h"
#include "game/profile/SaveStore.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace lexiclaw::QV;
using namespace lexiclaw::QV::Analytics;
using Kind = SentEvent::Kind;
using Status = SentEvent::Status;

namespace
{

// Consent flags and backend hooks are static and outlive a test. They are reset both before and
// after each one, so neither an earlier test nor this one can leak into the next.
class AnalyticsFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QVAnalyticsConsent::InitStepOne();
        BackendHooks::Current() = {};
    }
    void TearDown() override
    {
        QVAnalyticsConsent::InitStepOne();
        BackendHooks::Current() = {};
    }
    // Reads the events back from the file in the world's data directory, so the tests see what was
    // written to disk and not a copy in memory.
    std::vector<SentEvent> Sent() { return Outbox::Read(world.dataDir() / Outbox::kFileName); }
    // Stores a yes and goes on with the start-up, without the panel. This also writes a
    // session_start event, which tests that count events must allow for.
    void Consent()
    {
        QVAnalyticsConsent::StorePlayerConsent(true);
        QVAnalyticsConsent::ContinueInit();
    }
    testing_support::HeadlessWorld world;
};

// Builds an expected progression event. A level2 left out differs from an empty one:
// tutorial_start carries none, tutorial_complete carries "".
SentEvent P(Status s, std::string name, std::optional<std::string> l2 = {}, std::optional<int> score = {})
{
    SentEvent e;
    e.kind = Kind::Progression;
    e.status = s;
    e.name = std::move(name);
    e.level2 = std::move(l2);
    e.score = score;
    return e;
}

SentEvent D(std::string id)
{
    SentEvent e;
    e.kind = Kind::Design;
    e.name = std::move(id);
    return e;
}

} // namespace

TEST_F(AnalyticsFixture, EventsBeforeConsentAreDroppedAndStartNoSession)
{
    // A watchdog has to exist, or the check that no session was started would prove nothing.
    auto* dog = world.Create("Watchdog")->AddComponent<AnalyticsWatchdog>();
    // Sent while no answer is stored, and again below after a no. Both are dropped rather than
    // queued, so the outbox file is never created.
    AddEvent(EVENT::MATCH_START, "Arcade");
    QVAnalyticsConsent::StorePlayerConsent(false);
    QVAnalyticsConsent::ContinueInit();
    AddEvent(EVENT::MATCH_START, "Arcade");
    EXPECT_FALSE(std::filesystem::exists(world.dataDir() / Outbox::kFileName));
    EXPECT_FALSE(dog->isChecking());
    EXPECT_FALSE(QVAnalyticsConsent::AnalyticsServiceInitialized);
}

TEST_F(AnalyticsFixture, EveryEventIsSentAsItsRowSays)
{
    Consent();
    struct Row
    {
        EVENT type;
        std::string info;
        std::vector<SentEvent> sent;
    };
    SentEvent error;
    error.kind = Kind::Error;
    error.name = "boom";
    // The info text mostly becomes level2, with exceptions worth knowing: a disconnect discards
    // its "x", navigation and name changes put it into the event name, and a level-up splits
    // "3,250,1040" into three events with one score each, in that order.
    const std::vector<Row> rows = {
        {EVENT::SESSION_COMPLETE, "42", {P(Status::Complete, "session_complete", "42")}},
        {EVENT::MATCH_START, "Story_12", {P(Status::Start, "match_start", "Story_12")}},
        {EVENT::MATCH_COMPLETE, "Arcade", {P(Status::Complete, "match_complete", "Arcade")}},
        {EVENT::MATCH_DISCONNECT, "x", {P(Status::Fail, "match_disconnect")}},
        {EVENT::TUTORIAL_START, "", {P(Status::Start, "tutorial_start")}},
        {EVENT::TUTORIAL_STEP, "page_3", {P(Status::Complete, "tutorial_step", "page_3")}},
        {EVENT::TUTORIAL_COMPLETE, "", {P(Status::Complete, "tutorial_complete", "")}},
        {EVENT::SKIP_STORY, "4", {P(Status::Complete, "story_skipped", "4")}},
        {EVENT::ERROR, "boom", {error}},
        {EVENT::MATCHMAKING_CANCELLED, "mm_cancel", {P(Status::Fail, "mm_canceled", "mm_cancel")}},
        {EVENT::MATCHMAKING_ERROR, "e", {P(Status::Fail, "mm_error", "e")}},
        {EVENT::MATCHMAKING_FAILURE, "", {P(Status::Fail, "mm_failure", "")}},
        {EVENT::MATCHMAKING_JOIN, "", {P(Status::Start, "mm_join", "")}},
        {EVENT::MATCHMAKING_SUCCESS, "", {P(Status::Complete, "mm_success", "")}},
        {EVENT::NAVIGATION, "main", {D("screennav:main")}},
        {EVENT::NAME_CHANGE, "1.Zany Milo", {D("name_change 1.Zany Milo")}},
        {EVENT::PLAYER_LEVELUP,
         "3,250,1040",
         {P(Status::Complete, "player_levels", {}, 3), P(Status::Complete, "player_points", {}, 250),
          P(Status::Complete, "player_mmr", {}, 1040)}},
    };
    for (const Row& row : rows)
    {
        // Leaves only this row's events to compare. In the first round it also clears the
        // session_start written by Consent.
        std::filesystem::remove(world.dataDir() / Outbox::kFileName);
        AddEvent(row.type, row.info);
        auto sent = Sent();
        // The time of sending cannot be known in advance, so it is set to the value the expected
        // events carry.
        for (auto& e : sent)
            e.time = 0;
        EXPECT_EQ(sent, row.sent) << "event " << int(row.type) << " info '" << row.info << "'";
    }
}

TEST_F(AnalyticsFixture, IdleSessionEndsOnceWithItsLengthAndTheNextEventStartsANewOne)
{
    auto* dog = world.Create("Watchdog")->AddComponent<AnalyticsWatchdog>();
    // Time passes before consent, so the session does not start at zero. A length counted from the
    // start of the world instead would come out about 10 seconds too long.
    world.StepSeconds(10.f, 0.25f);
    Consent(); // sends session_start
    ASSERT_TRUE(dog->isChecking());
    const double start = dog->sessionStartTime;
    // The idle limit is 900 seconds: at 899 the session still runs, and 5 seconds later it has
    // ended.
    world.StepSeconds(899.f, 0.25f);
    EXPECT_TRUE(dog->isChecking());
    world.StepSeconds(5.f, 0.25f);
    EXPECT_FALSE(dog->isChecking());
    // A long further wait gives a faulty watchdog the chance to end the same session again; the
    // count below must stay at one.
    world.StepSeconds(1000.f, 0.5f);
    int completes = 0;
    for (const SentEvent& e : Sent())
        if (e.name == "session_complete")
        {
            ++completes;
            // Stops the test before the empty optional would be read in the next line.
            ASSERT_TRUE(e.level2);
            const int length = std::stoi(*e.level2);
            // The end is noticed by a periodic look and not at the exact moment, hence up to 2
            // seconds of slack above 900.
            EXPECT_GE(length, 900);
            EXPECT_LE(length, 902);
        }
    EXPECT_EQ(completes, 1);
    AddEvent(EVENT::NAVIGATION, "home");
    EXPECT_TRUE(dog->isChecking());
    // The idle time adds up to 899 + 5 + 1000 = 1904 seconds, so a start more than 1800 later must
    // belong to a new session.
    EXPECT_GT(dog->sessionStartTime, start + 1800);
}

TEST_F(AnalyticsFixture, BrokenOutboxLinesAreSkipped)
{
    const auto file = world.dataDir() / Outbox::kFileName;
    Consent();
    AddEvent(EVENT::MATCH_START, "Arcade");
    {
        // Append mode keeps the events already written, and the enclosing braces close the stream,
        // so these lines are on disk before the next event follows them.
        std::ofstream out(file, std::ios::app);
        // Three kinds of damage: a line cut off in the middle, text that is not JSON, and valid
        // JSON that lacks fields.
        out << "{\"time\":1,\"type\":\"progr\n"
            << "not json\n"
            << "{\"type\":\"design\"}\n";
    }
    AddEvent(EVENT::MATCH_COMPLETE, "Arcade");
    auto sent = Sent();
    // Six lines were written and three are readable. The event after the broken ones must survive,
    // so reading may not stop at the first bad line.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].name, "session_start");
    EXPECT_EQ(sent[1].name, "match_start");
    EXPECT_EQ(sent[2].name, "match_complete");
}

TEST_F(AnalyticsFixture, StoredAnswersDecidePanelAndStart)
{
    struct Row
    {
        const char* what;
        std::optional<std::string> answer;
        std::optional<int> version;
        // The expected result of RunStartCheck: whether the player has to be asked.
        bool panel;
        bool starts;
    };
    // Version 1000 is the latest here. An answer counts only together with its version; without
    // one the player is asked again. A yes to version 999 neither brings up the panel nor starts
    // analytics.
    const Row rows[] = {
        {"never asked", {}, {}, true, false},
        {"answer without version", std::string("YES"), {}, true, false},
        {"yes to older terms", std::string("YES"), 999, false, false},
        {"no to latest", std::string("NO"), 1000, false, false},
        {"yes to latest", std::string("YES"), 1000, false, true},
    };
    for (const Row& row : rows)
    {
        // The flags are static, so a start in one row would otherwise still be set in the next.
        QVAnalyticsConsent::InitStepOne();
        int signIns = 0;
        BackendHooks::Current().InitBackend = [&] { ++signIns; };
        auto& prefs = world.engine().prefs();
        prefs.DeleteAll();
        if (row.answer) prefs.SetString("QVConsent", *row.answer);
        if (row.version) prefs.SetInt("QVConsentVersion", *row.version);
        EXPECT_EQ(QVAnalyticsConsent::RunStartCheck(), row.panel) << row.what;
        EXPECT_EQ(QVAnalyticsConsent::AnalyticsServiceInitialized, row.starts) << row.what;
        // The sign-in goes hand in hand with the analytics start: exactly one when it starts, none
        // otherwise.
        EXPECT_EQ(signIns, row.starts ? 1 : 0) << row.what;
        EXPECT_FALSE(QVAnalyticsConsent::EngineAnalyticsEnabled) << row.what;
    }
}

TEST_F(AnalyticsFixture, ConsentingTwiceStartsOnceButAsksForRestoreEachTime)
{
    int signIns = 0, restores = 0;
    BackendHooks::Current().InitBackend = [&] { ++signIns; };
    // Stands in for a backend that confirms at once, inside the call.
    BackendHooks::Current().RestoreAccount = [&](std::function<void(bool)> done)
    {
        ++restores;
        done(true);
    };
    QVAnalyticsConsent::UserGivesConsent();
    // The second yes finds the service already started, so it brings no new sign-in and no second
    // session_start, but the restore is requested again.
    QVAnalyticsConsent::UserGivesConsent();
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(restores, 2);
    EXPECT_EQ(world.engine().prefs().GetString("QVConsent"), "YES");
    EXPECT_EQ(world.engine().prefs().GetInt("QVConsentVersion"), 1000);
    // Stored on disk at once, so a crash right after keeps the answer.
    engine::Prefs reread(world.engine().prefs().file());
    // A second Prefs object reads the file itself, so a value held only in memory would not be
    // found.
    EXPECT_EQ(reread.GetString("QVConsent"), "YES");
    int sessionStarts = 0;
    for (const SentEvent& e : Sent())
        sessionStarts += e.name == "session_start";
    EXPECT_EQ(sessionStarts, 1);

    QVAnalyticsConsent::UserDenyConsent();
    EXPECT_EQ(world.engine().prefs().GetString("QVConsent"), "NO");
    EXPECT_FALSE(QVAnalyticsConsent::EngineAnalyticsEnabled);
    EXPECT_TRUE(QVAnalyticsConsent::AnalyticsServiceInitialized); // until the app restarts
}

TEST_F(AnalyticsFixture, DeletionNeedsTheBackendsYes)
{
    world.Create("SaveStore")->AddComponent<lexiclaw::SaveStore>();
    QVAnalyticsConsent::StorePlayerConsent(true);
    const auto save = world.dataDir() / lexiclaw::SaveStore::kFileName;
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // existence is checked.
    std::ofstream(save) << "{}";
    ASSERT_TRUE(std::filesystem::exists(save));

    // The sign-in was started but did not get through: a cloud copy may exist, so
    // nothing is deleted and the player is told to try again.
    QVAnalyticsConsent::BackendInitialized = true;
    QVAnalyticsConsent::DeleteUserProfile();
    QVAnalyticsConsent::BackendInitialized = false;
    EXPECT_TRUE(world.engine().prefs().HasKey("QVConsent"));
    EXPECT_TRUE(std::filesystem::exists(save));
    // The notice is picked up afterwards through TakePendingNotice instead of being returned by
    // the delete call.
    EXPECT_EQ(QVAnalyticsConsent::TakePendingNotice(), QVAnalyticsConsent::kDeleteUnreachableText);

    // Signed in, refused: everything local stays.
    bool answer = false;
    BackendHooks::Current().IsSignedIn = [] { return true; };
    // Captures answer by reference, so changing the variable later turns the same hook from a
    // refusal into a confirmation.
    BackendHooks::Current().DeleteAccount = [&](std::function<void(bool)> done) { done(answer); };
    QVAnalyticsConsent::DeleteUserProfile();
    EXPECT_TRUE(world.engine().prefs().HasKey("QVConsent"));
    EXPECT_TRUE(std::filesystem::exists(save));

    // Confirmed: preferences and save go, and the next start asks again.
    answer = true;
    // The delete ends in a restart, which is pointed at a scene that does not exist. The name is
    // static, so it is put back for the tests that follow.
    QVAnalyticsConsent::restartScene = "NoSuchScene";
    QVAnalyticsConsent::DeleteUserProfile();
    QVAnalyticsConsent::restartScene = "MenuScene";
    EXPECT_FALSE(world.engine().prefs().HasKey("QVConsent"));
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_TRUE(QVAnalyticsConsent::RunStartCheck());
}
