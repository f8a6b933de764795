#include "tests/game/match/MatchTestSupport.h"

#include "engine/core/SceneManager.h"
#include "engine/net/Network.h"
#include "game/battle/MatchKeys.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/StringTools.h"

#include <gtest/gtest.h>

namespace match_test
{

namespace
{

std::string DealKey(const GameController& gc)
{
    std::string s;
    for (const auto& t : gc.currentLetterList)
        s += t.letter;
    return StringTools::ToLower(StringTools::Alphabetize(s));
}

/// Plays `seconds` of the running match and checks every word the computer plays
/// against the tiles on the board at that moment.
void ExpectComputerSpellsFromDeal(testing_support::HeadlessWorld& world, float seconds)
{
    ASSERT_TRUE(world.StepUntil(
        []
        {
            GameManager* gm = GameManager::Instance();
            return gm && gm->isGameActive;
        }));
    GameController* gc = GameController::Instance();
    UsedWordManager* used = UsedWordManager::Instance();
    ASSERT_TRUE(gc && used);
    size_t seen = used->player2PlayedWords.size();
    for (int frame = 0; frame < int(seconds * 60.f); ++frame)
    {
        world.Step(1);
        GameManager* gm = GameManager::Instance();
        if (!gm || !gm->isGameActive) break;
        for (; seen < used->player2PlayedWords.size(); ++seen)
        {
            const std::string& w = used->player2PlayedWords[seen].word;
            EXPECT_TRUE(StringTools::IsSubset(StringTools::ToLower(w), DealKey(*gc)))
                << w << " on tiles " << DealKey(*gc);
        }
    }
    EXPECT_GT(seen, 0u) << "the computer played nothing";
}

} // namespace

TEST(ArcadeMatch, ScoreBoxFollowsTheScore)
{
    OfflineMatch m(OfflineMode::Arcade);
    ASSERT_TRUE(m.started);
    GameUIManagerBase* ui = m.Screen();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->arcadeScoreShown);
    EXPECT_EQ(ui->arcadeScore, 0);
    m.House(1)->RPC_Hit(14.f);
    m.House(1)->RPC_Hit(22.f);
    EXPECT_EQ(Board().arcadeScore, 36);
    EXPECT_TRUE(ui->arcadeScoreShown);
    EXPECT_EQ(ui->arcadeScore, 36);
}

TEST(ArcadeMatch, KillCounterFollowsTheBoard)
{
    OfflineMatch m(OfflineMode::Story);
    ASSERT_TRUE(m.started);
    Board().hooks.troopsLeftChanged(7);
    EXPECT_TRUE(m.Screen()->troopsLeftShown);
    EXPECT_EQ(m.Screen()->troopsLeftLabel, "Viruses left: ");
    EXPECT_EQ(m.Screen()->troopsLeft, 7);
}

// As in the game: the word lists are still being built when the first tiles are
// dealt, and a story match came before on the same device.
TEST(ArcadeMatch, ComputerPlaysOnlyWordsOfTheTilesOnTheBoard)
{
    testing_support::HeadlessWorld world(7);
    engine::SoundManager::Install(world.engine(), false);
    StartOfflineMatch(world.engine(), OfflineMode::Story, 1);
    ExpectComputerSpellsFromDeal(world, 40.f);
    if (GameNetworkManager* nm = GameNetworkManager::Instance()) nm->OnGame_Surrender();
    world.StepSeconds(3.f);
    StartOfflineMatch(world.engine(), OfflineMode::Arcade, 1);
    ExpectComputerSpellsFromDeal(world, 90.f);
}

TEST(ArcadeMatch, ComputerDropsWordsGatheredForOtherTiles)
{
    OfflineMatch m(OfflineMode::Arcade, 99, /*quietOpponent=*/false);
    ASSERT_TRUE(m.started);
    AIPlayer* ai = m.House(1)->gameObject().GetComponent<AIPlayer>();
    ASSERT_NE(ai, nullptr);
    ai->SetEnabled(false);
    const std::string tiles = DealKey(*m.gc);
    // A word that needs a letter the board lacks, and one spelled from the board.
    char absent = 'a';
    while (tiles.find(absent) != std::string::npos)
        ++absent;
    const std::string missing(2, absent);
    std::string spelled(1, tiles[0]);
    ai->wordList = {missing, missing, spelled};
    ai->numWordsToPlay = 3;
    const size_t before = m.used->player2PlayedWords.size();
    for (int i = 0; i < 3; ++i)
        ai->SelectAndPlayWord();
    m.world.Step(2); // the played word comes back through the network events
    ASSERT_EQ(m.used->player2PlayedWords.size(), before + 1);
    EXPECT_EQ(m.used->player2PlayedWords.back().word, StringTools::ToUpper(spelled));
    EXPECT_TRUE(ai->wordList.empty());
}

} // namespace match_test

namespace match_test
{

// The offline room lives on between matches; an arcade match after the fallback
// keeps none of its rules, clocks or last words.
TEST(ArcadeMatch, StartsFromAFreshRoomAfterAnotherMatch)
{
    testing_support::HeadlessWorld world(7);
    engine::SoundManager::Install(world.engine(), false);
    MatchLaunch::Of(world.engine()).dictionary = SharedShippedDictionary(world.engine());
    StartOfflineMatch(world.engine(), OfflineMode::Fallback, 1);
    ASSERT_TRUE(
        world.StepUntil([] { return GameManager::Instance() && GameManager::Instance()->isGameActive; }));
    world.StepSeconds(15.f);
    engine::net::Network* net = engine::net::Network::Current();
    ASSERT_TRUE(net && net->inRoom());
    ASSERT_FALSE(net->GetRoomProperty(RoomKeys::ItemsEnabledList).isNull());
    net->SetRoomProperties({{RoomKeys::LastWordPlayAt0, 1.0e6f}}); // a word "in the future" of the next match
    GameNetworkManager::Instance()->OnGame_Surrender();
    world.StepSeconds(3.f);

    PrepareOfflineMatch(world.engine(), OfflineMode::Arcade, 1);
    world.Step(2);
    for (const char* key : {RoomKeys::ItemsEnabledList, RoomKeys::LastWordPlayAt0, RoomKeys::LastWordPlayAt1,
                            RoomKeys::Letters})
        EXPECT_TRUE(net->GetRoomProperty(key).isNull()) << key;

    world.engine().scenes().LoadScene(MatchKeys::GameScene);
    ASSERT_TRUE(
        world.StepUntil([] { return GameManager::Instance() && GameManager::Instance()->isGameActive; }));
    GameController* gc = GameController::Instance();
    std::string first;
    for (const auto& t : gc->currentLetterList)
        first += t.letter;
    world.StepSeconds(gc->m_timeBeforeTileReshuffle - 6.f);
    std::string now;
    for (const auto& t : gc->currentLetterList)
        now += t.letter;
    EXPECT_EQ(now, first) << "the tiles changed before their refresh time";
}

} // namespace match_test
