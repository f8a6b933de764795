/*
 * Checks the computer opponent, from lookups in its difficulty table to whole offline matches
 * stepped in simulated time. House 1 is the opponent's and house 0 the human's. Tests wait until a
 * match has started before using its players, then read the result from played words, troop
 * counters and item callbacks. Several set a due time to now or the past, so the next steps must
 * act, or must visibly hold back, without a long wait.
 */
#include "tests/game/match/MatchTestSupport.h"

#include "engine/core/Time.h"
#include "game/battle/TroopMaster.h"
#include "game/items/Deer.h"
#include "game/items/PowerupSpawner.h"
#include "game/match/AIDifficultyTable.h"
#include "game/word/LevelDataController.h"
#include "game/word/MatchSettingKeys.h"

#include <gtest/gtest.h>

#include <set>

namespace match_test
{

TEST(AIPlayer, DifficultyTableLookups)
{
    AIDifficultyTable table({{"MaxWordsPerSet", {2, 4, 6}}});
    // Levels count from 1, so level 1 reads the first entry. Numbers outside the list take the
    // nearest end, 0 giving 2 and 9 giving 6, while a missing key gives -1.
    EXPECT_EQ(table.Lookup("MaxWordsPerSet", 1), 2.f);
    EXPECT_EQ(table.Lookup("MaxWordsPerSet", 3), 6.f);
    EXPECT_EQ(table.Lookup("MaxWordsPerSet", 9), 6.f); // past the end: the last entry
    EXPECT_EQ(table.Lookup("MaxWordsPerSet", 0), 2.f);
    EXPECT_EQ(table.Lookup("WordPlayFrequence_Min", 1), -1.f);
}

TEST(AIPlayer, ShippedTableRisesOverEightLevels)
{
    testing_support::HeadlessWorld world;
    auto* table = world.Create("table")->AddComponent<AIDifficultyTable>();
    ASSERT_GE(table->LevelCount(), 8);
    // Each level is compared with the one below, hence the start at 2. Letter count and words per
    // set may stay level, but WordPlayFrequence_Max has to drop at every step, so two equal
    // neighbours fail.
    for (int level = 2; level <= table->LevelCount(); ++level)
    {
        SCOPED_TRACE(level);
        EXPECT_GE(table->Lookup(AIDifficultyTable::WordLetterCount_Max, level),
                  table->Lookup(AIDifficultyTable::WordLetterCount_Max, level - 1));
        EXPECT_GE(table->Lookup(AIDifficultyTable::MaxWordsPerSet, level),
                  table->Lookup(AIDifficultyTable::MaxWordsPerSet, level - 1));
        EXPECT_LT(table->Lookup(AIDifficultyTable::WordPlayFrequence_Max, level),
                  table->Lookup(AIDifficultyTable::WordPlayFrequence_Max, level - 1));
        EXPECT_LE(table->Lookup(AIDifficultyTable::WordPlayFrequence_Min, level),
                  table->Lookup(AIDifficultyTable::WordPlayFrequence_Max, level));
    }
}

TEST(AIPlayer, PlaysWordsOfItsDealWithinItsLimits)
{
    OfflineMatch m(OfflineMode::Fallback, 99, /*quietOpponent=*/false);
    ASSERT_TRUE(m.started);
    AIPlayer* ai = m.House(1)->gameObject().GetComponent<AIPlayer>();
    ASSERT_NE(ai, nullptr);
    m.world.StepSeconds(20.f);
    // Without this check the loop below would pass on an empty list and prove nothing about the
    // limits.
    ASSERT_FALSE(m.used->player2PlayedWords.empty());
    for (const WordScore& w : m.used->player2PlayedWords)
    {
        SCOPED_TRACE(w.word);
        EXPECT_LE(int(w.word.size()), ai->currSettings.maxWordLettersToPlay);
        EXPECT_EQ(w.score, AIPlayer::ScoreOf(w.word));
    }
}

TEST(AIPlayer, ItemChoiceFollowsTargetAndTeam)
{
    using T = AIItem::Target;
    using Team = AIItem::Team;
    struct Case
    {
        T target;
        Team team;
        std::string usedOn; // object name, "" when not used
    };
    // Teams are seen from the opponent's side: TEAM_ENEMY picks the human's house, P1, and
    // TEAM_PLAYER its own, P2. A target that cannot be resolved leaves the item unused.
    const Case cases[] = {
        {T::TARGET_HOUSE, Team::TEAM_ENEMY, "ExpVocPlayerP1"},
        {T::TARGET_HOUSE, Team::TEAM_PLAYER, "ExpVocPlayerP2"},
        {T::TARGET_BOARD, Team::TEAM_ANY, "droppedItem"},
        {T::TARGET_HOUSE, Team::TEAM_ANY, ""},
        {T::TARGET_TROOP, Team::TEAM_ANY, ""},
        {T::TARGET_LANE, Team::TEAM_ENEMY, ""}, // no human crowd
    };
    OfflineMatch m;
    ASSERT_TRUE(m.started);
    AIPlayer* ai = m.House(1)->gameObject().GetComponent<AIPlayer>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.target) * 10 + int(c.team));
        std::string usedOn;
        int uses = 0;
        AIItem first{c.target, c.team,
                     [&](engine::GameObject& go, int)
                     {
                         usedOn = go.name();
                         ++uses;
                     }};
        // A later slot never gets a turn while the first slot holds an item.
        AIItem second{T::TARGET_BOARD, Team::TEAM_ANY,
                      [&](engine::GameObject&, int)
                      {
                          usedOn = "second";
                          ++uses;
                      }};
        // The empty slot in front must be passed over. The item after it is the one tried, and if
        // it finds no target the turn is spent without falling through to the second item.
        ai->itemSlots = [&] { return std::vector<std::optional<AIItem>>{std::nullopt, first, second}; };
        ai->UsePowerup();
        EXPECT_EQ(usedOn, c.usedOn);
        EXPECT_EQ(uses, c.usedOn.empty() ? 0 : 1);
        // The due time is cleared whether or not the item was used, so a failed attempt does not
        // stay due.
        EXPECT_EQ(ai->useNextPowerupAt, -1.f);
    }
}

TEST(AIPlayer, NeitherSidePlaysOnceAHouseHasFallen)
{
    OfflineMatch m(OfflineMode::Fallback, 99, /*quietOpponent=*/false);
    ASSERT_TRUE(m.started);
    AIPlayer* ai = m.House(1)->gameObject().GetComponent<AIPlayer>();
    ASSERT_NE(ai, nullptr);
    ASSERT_TRUE(m.world.StepUntil([ai] { return ai->wordList.size() >= 4; }, 600));
    // Words of this deal the player may also spell, two of them for the player's side.
    std::vector<std::string> humanWords;
    // The opponent's list may hold words too short or too long for the human, so only those within
    // the human's limits are kept. Two are needed, one for before the house falls and one for
    // after.
    for (const std::string& w : ai->wordList)
        if (int(w.size()) >= m.gc->m_minLettersUsed && int(w.size()) <= m.gc->m_maxLettersUsed)
            humanWords.push_back(w);
    ASSERT_GE(humanWords.size(), 2u);
    // A quick opponent with an item in hand, so something is always due in the rumble.
    ai->UseCustomSetting({1, 8, 50, 0.2f, 0.3f});
    ai->numWordsToPlay = 50;
    ai->playNextWordAt = engine::Time::time();
    int itemUses = 0;
    AIItem item{AIItem::Target::TARGET_BOARD, AIItem::Team::TEAM_ANY,
                [&](engine::GameObject&, int) { ++itemUses; }};
    // With an item on offer and holdsItem true, a due powerup would raise itemUses. That count is
    // expected to stay 0 over the whole test.
    ai->itemSlots = [&] { return std::vector<std::optional<AIItem>>{item}; };
    ai->holdsItem = [] { return true; };
    m.submit->OnWordSelected(humanWords[0], 3, 3);
    m.world.StepSeconds(0.5f);
    // Shows that the setup makes both sides spawn troops. Otherwise the unchanged counters after
    // the fall could simply mean that nobody was able to play.
    ASSERT_GT(m.House(1)->troopSpawnCounter, 0); // both sides do play while the match runs
    const int humanSpawned = m.House(0)->troopSpawnCounter;
    ASSERT_GT(humanSpawned, 0);

    m.House(1)->InflictDamage(m.House(0), 1000);
    m.world.Step();
    ASSERT_FALSE(m.gm->isGameActive);
    ASSERT_FALSE(m.gm->matchEnded); // the house rumbles before the end screen
    const int spawned = m.House(1)->troopSpawnCounter;
    const size_t logged = m.used->player2PlayedWords.size();
    // Both of the opponent's timers are made due and the human submits a valid word, so anything
    // not held back by the inactive match would show up in the counters below.
    ai->playNextWordAt = engine::Time::time();
    ai->useNextPowerupAt = engine::Time::time();
    m.submit->OnWordSelected(humanWords[1], 3, 3);
    m.world.StepSeconds(1.8f);
    // The 1.8 seconds have to end before the match does, or the checks would cover the end screen
    // instead of the time between the fall and the end.
    ASSERT_FALSE(m.gm->matchEnded);
    EXPECT_EQ(m.House(1)->troopSpawnCounter, spawned);
    EXPECT_EQ(m.House(0)->troopSpawnCounter, humanSpawned);
    EXPECT_EQ(m.used->player2PlayedWords.size(), logged);
    EXPECT_EQ(itemUses, 0);
    EXPECT_TRUE(m.world.StepUntil([&] { return m.gm->matchEnded; }, 600));
}

TEST(AIPlayer, ZombieLevelPlaysOneLetterGroupsWithoutLimit)
{
    // This first match is only there to make the level data available, so the level's number can
    // be found by its id. The match under test runs in a second world.
    OfflineMatch probe(OfflineMode::Story);
    LevelDataController* ldc = LevelDataController::Instance();
    ASSERT_NE(ldc, nullptr);
    int zombieLevel = 0;
    for (const auto& level : ldc->AllStoryLevels())
        if (level->id() == "zombieslevel9988") zombieLevel = level->GameLevelNumber;
    ASSERT_GT(zombieLevel, 0);

    testing_support::HeadlessWorld world(3);
    engine::SoundManager::Install(world.engine(), false);
    // The dictionary has to be in place before the match is started.
    MatchLaunch::Of(world.engine()).dictionary = SharedShippedDictionary(world.engine());
    StartOfflineMatch(world.engine(), OfflineMode::Story, zombieLevel);
    ASSERT_TRUE(
        world.StepUntil([] { return GameManager::Instance() && GameManager::Instance()->isGameActive; }));
    EXPECT_EQ(Board().GetPlayer(1)->GetPlayerHealth(), 1);
    AIPlayer* ai = Board().GetPlayer(1)->gameObject().GetComponent<AIPlayer>();
    ai->numWordsToPlay = 1; // the zombie horde is not counted down
    int groups = 0;
    std::set<uint64_t> seen;
    // Steps 15 seconds at 60 frames each. Even at the slowest pace of 3 seconds that allows about
    // five groups, so asking for four leaves room for the first wait.
    for (int f = 0; f < 60 * 15; ++f)
    {
        world.Step();
        for (TroopMaster* t : Board().AllTroops())
            if (t->ownerID == 1 && t->isInitialised() && seen.insert(t->InstanceId()).second)
            {
                ++groups;
                EXPECT_EQ(t->originalWord.size(), 1u);
                EXPECT_LE(t->Health(), 1);
                EXPECT_FALSE(t->m_isPalindrome);
            }
    }
    EXPECT_GE(groups, 4);                                                 // one every 0.8 to 3 s
    EXPECT_TRUE(UsedWordManager::Instance()->player2PlayedWords.empty()); // zombie plays are not logged
}

TEST(AIPlayer, GatheredPalindromesDecideThePowerupLanes)
{
    // The palindrome level: the opponent's finished list is the only thing that
    // opens lanes for powerups, so a deer only ever carries one where a word starts.
    OfflineMatch m(OfflineMode::Story, 99, /*quietOpponent=*/false, 7);
    ASSERT_TRUE(m.started);
    ASSERT_TRUE(m.gc->m_requirePalindromes);
    AIPlayer* ai = m.House(1)->gameObject().GetComponent<AIPlayer>();
    PowerupSpawner* spawner = PowerupSpawner::Instance();
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(spawner, nullptr);
    // The letters are kept so that the end of the test can show the deal has not changed; a new
    // deal would bring other words and other lanes.
    const std::string dealt = m.gc->room().GetString(RoomKeys::Letters);
    ASSERT_TRUE(
        m.world.StepUntil([&] { return !ai->IsGathering() && spawner->readyToSetPowerupLanes; }, 300));

    const std::vector<std::string> submitted = spawner->validPowerupLanesWordList;
    ASSERT_GE(submitted.size(), 3u) << "each deal of the level holds at least three short palindromes";
    std::set<char> firsts;
    for (const std::string& w : submitted)
    {
        EXPECT_EQ(w, std::string(w.rbegin(), w.rend()));
        // First letters are put in upper case for comparison with the lane letters. The cast is
        // needed because toupper is undefined for negative char values.
        firsts.insert(char(std::toupper(static_cast<unsigned char>(w[0]))));
    }
    // Lanes are gathered in ascending order, and the spawner's list is compared as a whole, so its
    // order counts too.
    std::vector<int> expected;
    for (int lane = 0; lane < Board().boardLaneCount(); ++lane)
        if (firsts.count(Board().LaneLetter(lane)[0])) expected.push_back(lane);
    ASSERT_FALSE(expected.empty());
    // If every lane were valid, the deer check below could not fail and would show nothing.
    ASSERT_LT(int(expected.size()), Board().boardLaneCount()) << "some lanes start no word";
    ASSERT_TRUE(m.world.StepUntil([&] { return spawner->valid_powerup_lanes == expected; }, 6 * 60));

    // Several attempts within the deal: every deer heads for one of those lanes.
    for (int i = 0; i < 6; ++i)
    {
        // Moving the spawn time one second into the past makes an attempt due at once. Not each of
        // the six has to yield a deer; three are enough for the check.
        spawner->m_nextPowerupSpawnAt = float(m.gc->GameTime()) - 1.f;
        m.world.Step(2);
    }
    ASSERT_EQ(m.gc->room().GetString(RoomKeys::Letters), dealt) << "still the first deal";
    const auto deer = m.world.scene().FindObjectsOfType<Deer>();
    ASSERT_GE(deer.size(), 3u);
    for (const Deer* d : deer)
        EXPECT_NE(std::find(expected.begin(), expected.end(), d->poopLane), expected.end()) << d->poopLane;
}

} // namespace match_test
