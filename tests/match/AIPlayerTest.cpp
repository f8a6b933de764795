/*
 * Checks the computer opponent in parts: its difficulty table alone, its choice of items with
 * stubbed slots, and its play in running offline matches. The match tests start a game, take the
 * AIPlayer from the object of player 1, step simulated time and read the word log or the troops on
 * the board. Indices count from 0, so player 1 is the side whose words go to player2PlayedWords.
 */
#include "tests/match/MatchTestSupport.h"

#include "game/battle/TroopMaster.h"
#include "game/match/AIDifficultyTable.h"
#include "game/word/LevelDataController.h"

#include <gtest/gtest.h>

namespace match_test {

TEST(AIPlayer, DifficultyTableLookups)
{
    AIDifficultyTable table({{"MaxWordsPerSet", {2, 4, 6}}});
    // Levels count from 1, so level 1 reads the first entry, 2. Levels outside the row are held to
    // its nearest end, and a row that is missing gives -1.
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
    for (int level = 2; level <= table->LevelCount(); ++level)
    {
        SCOPED_TRACE(level);
        EXPECT_GE(table->Lookup(AIDifficultyTable::WordLetterCount_Max, level),
                  table->Lookup(AIDifficultyTable::WordLetterCount_Max, level - 1));
        EXPECT_GE(table->Lookup(AIDifficultyTable::MaxWordsPerSet, level),
                  table->Lookup(AIDifficultyTable::MaxWordsPerSet, level - 1));
        // This one must fall at each step, while the two counts above may stay equal between
        // neighbouring levels.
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
    // An empty log would let the loop below pass without checking a word.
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
    // Sides are seen from the AI: its enemy house is ExpVocPlayerP1 and its own is ExpVocPlayerP2.
    const Case cases[] = {
        {T::TARGET_HOUSE, Team::TEAM_ENEMY, "ExpVocPlayerP1"}, {T::TARGET_HOUSE, Team::TEAM_PLAYER, "ExpVocPlayerP2"},
        {T::TARGET_BOARD, Team::TEAM_ANY, "droppedItem"},      {T::TARGET_HOUSE, Team::TEAM_ANY, ""},
        {T::TARGET_TROOP, Team::TEAM_ANY, ""},                 {T::TARGET_LANE, Team::TEAM_ENEMY, ""}, // no human crowd
    };
    OfflineMatch m;
    ASSERT_TRUE(m.started);
    AIPlayer* ai = m.House(1)->gameObject().GetComponent<AIPlayer>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.target) * 10 + int(c.team));
        std::string usedOn;
        int uses = 0;
        AIItem first{c.target, c.team, [&](engine::GameObject& go, int) { usedOn = go.name(); ++uses; }};
        // A later slot never gets a turn while the first slot holds an item.
        AIItem second{T::TARGET_BOARD, Team::TEAM_ANY, [&](engine::GameObject&, int) { usedOn = "second"; ++uses; }};
        // The leading empty slot shows that gaps are skipped. Where first cannot be used, second
        // would still fit the board, so zero uses shows that the AI does not look past the first
        // item it holds.
        ai->itemSlots = [&] { return std::vector<std::optional<AIItem>>{std::nullopt, first, second}; };
        ai->UsePowerup();
        EXPECT_EQ(usedOn, c.usedOn);
        EXPECT_EQ(uses, c.usedOn.empty() ? 0 : 1);
        // The scheduled time is back at -1 even when no item was used.
        EXPECT_EQ(ai->useNextPowerupAt, -1.f);
    }
}

TEST(AIPlayer, ZombieLevelPlaysOneLetterGroupsWithoutLimit)
{
    // This match only supplies the level catalogue, in which the zombie level's number is found by
    // its id.
    OfflineMatch probe(OfflineMode::Story);
    LevelDataController* ldc = LevelDataController::Instance();
    ASSERT_NE(ldc, nullptr);
    int zombieLevel = 0;
    for (const auto& level : ldc->AllStoryLevels())
        if (level->id() == "zombieslevel9988") zombieLevel = level->GameLevelNumber;
    ASSERT_GT(zombieLevel, 0);

    testing_support::HeadlessWorld world(3);
    engine::SoundManager::Install(world.engine(), false);
    MatchLaunch::Of(world.engine()).dictionary = SharedShippedDictionary(world.engine());
    StartOfflineMatch(world.engine(), OfflineMode::Story, zombieLevel);
    // The manager may not exist in the first frames, so the pointer is tested before the flag.
    ASSERT_TRUE(world.StepUntil([] { return GameManager::Instance() && GameManager::Instance()->isGameActive; }));
    EXPECT_EQ(Board().GetPlayer(1)->GetPlayerHealth(), 1);
    AIPlayer* ai = Board().GetPlayer(1)->gameObject().GetComponent<AIPlayer>();
    // If this limit were counted down, the four groups expected below could not appear.
    ai->numWordsToPlay = 1; // the zombie horde is not counted down
    int groups = 0;
    std::set<uint64_t> seen;
    for (int f = 0; f < 60 * 15; ++f)
    {
        world.Step();
        // The insert comes last in the condition, so a troop is marked as seen only once it is
        // initialised; one met too early is counted in a later frame, and none is counted twice.
        for (TroopMaster* t : Board().AllTroops())
            if (t->ownerID == 1 && t->isInitialised() && seen.insert(t->InstanceId()).second)
            {
                ++groups;
                EXPECT_EQ(t->originalWord.size(), 1u);
                EXPECT_LE(t->Health(), 1);
                EXPECT_FALSE(t->m_isPalindrome);
            }
    }
    // Even at 3 s apart, 15 s has room for about five groups, so four allows for a delay before
    // the first.
    EXPECT_GE(groups, 4); // one every 0.8 to 3 s
    EXPECT_TRUE(UsedWordManager::Instance()->player2PlayedWords.empty()); // zombie plays are not logged
}

} // namespace match_test
