/*
 * Runs the match controller against a room of shared values and checks the tiles it deals, the
 * lanes, the messages and the timing of new deals. A level's settings pass through the room, from
 * which the controller reads them, so some tests look at both sides. SetupLevel comes before
 * StartLevel, and SetNewLettersOnServer then forces a further deal. Hooks supply answers from the
 * surrounding game, such as the player's rating, and must be set before the call that uses them.
 * The online tests move the server clock by hand together with the world.
 */
#include "game/word/GameController.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/MatchSettings.h"
#include "tests/game/word/WordTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace lexiclaw;
using word_tests::LevelFromJson;
using word_tests::MatchScene;

namespace
{

// Sets up a single-player level from JSON text and starts play.
void PlayLevel(MatchScene& s, const std::string& json, bool singlePlayer = true)
{
    s.gc->SetupLevel(nullptr, nullptr, LevelFromJson(json), singlePlayer);
    // The flag goes up between setup and start, so StartLevel runs with the settings in place and
    // the match marked as running.
    s.gc->bGameInProgress = true;
    s.gc->StartLevel();
}

} // namespace

TEST(GameController, StartsWithTheDocumentedValues)
{
    MatchScene s;
    const GameController& gc = *s.gc;
    EXPECT_EQ(std::make_tuple(gc.m_totalNumTiles, gc.m_minLettersUsed, gc.m_maxLettersUsed,
                              gc.m_randomTileLengthsMin, gc.m_randomTileLengthsMax, gc.m_aiDifficulty,
                              gc.playerMaxHealth),
              std::make_tuple(9, 9, 9, 3, 9, 5, 10));
    EXPECT_FLOAT_EQ(gc.m_timeBeforeTileReshuffle, 20.f);
    EXPECT_EQ(GameController::m_scoreAllLettersBonus, 5);
    EXPECT_EQ(GameController::SIPAPISLEVEL, 7);
    ASSERT_EQ(gc.alphabetFull.size(), 26u);
    // Rooms carry letters as indices, so an entry's index must equal its place in the alphabet: a
    // is 0 and z is 25.
    for (size_t i = 0; i < gc.alphabetFull.size(); ++i)
        EXPECT_EQ(gc.alphabetFull[i].index, int(i));
}

TEST(GameController, TileCountsAndClamps)
{
    struct Case
    {
        const char* name;
        RoomUpdate room;
        // The exact set of tile counts that must turn up: a count outside it fails the test, and
        // so does one that is never drawn.
        std::set<int> allowed;
    } cases[] = {
        {"NumTiles 2 raises to 3", {{RoomKeys::NumTiles, int32_t(2)}}, {3}},
        {"no NumTiles deals 6", {}, {6}},
        {"NumTiles 8", {{RoomKeys::NumTiles, int32_t(8)}}, {8}},
        {"random 4 to 7, 7 excluded",
         {{RoomKeys::RandomTileLengths, true},
          {RoomKeys::RandomTileLengthsMin, int32_t(4)},
          {RoomKeys::RandomTileLengthsMax, int32_t(7)}},
         {4, 5, 6}},
        {"random 1 to 12 clamps into 3..9",
         {{RoomKeys::RandomTileLengths, true},
          {RoomKeys::RandomTileLengthsMin, int32_t(1)},
          {RoomKeys::RandomTileLengthsMax, int32_t(12)}},
         {3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases)
    {
        MatchScene s;
        // No level is set up here, so the solver's lists are filled and the room's settings read
        // into the controller by hand before letters are drawn.
        s.solver->CreateListOfNLetterWords(false);
        s.room->Set(c.room);
        MatchSettings::ReadIntoController(*s.room, *s.gc);
        std::set<int> seen;
        // Enough draws to see the whole range. If seven counts are equally likely, the chance that
        // a given one never comes up is (6/7)^300, about 1 in 10^20.
        for (int i = 0; i < 300; ++i)
        {
            const auto tiles = s.gc->GetRandomLetters();
            // Read after the draw, because with random lengths GetRandomLetters sets a new count
            // on each call.
            seen.insert(s.gc->m_totalNumTiles);
            EXPECT_EQ(int(tiles.size()), s.gc->m_totalNumTiles) << c.name;
        }
        EXPECT_EQ(seen, c.allowed) << c.name;
    }
}

TEST(GameController, BananaDealSpellsTheWordAndNamesThreeLanes)
{
    // The only word has six letters and the level asks for six tiles, so the random deal has a
    // single outcome.
    MatchScene s(word_tests::SmallDictionary("banana\n", "banana\n"));
    PlayLevel(s, R"({"id": "b", "NumTiles": 6, "TileRefreshTime": 20})");
    EXPECT_EQ(s.DealtLetters(), "b,a,n,a,n,a");
    // Repeated letters share a lane, so six tiles give three lanes, in the order in which b, a and
    // n first appear.
    EXPECT_EQ(s.LaneLetters(), "ban");
    EXPECT_EQ(s.gc->boardLaneCount(), 3);
    EXPECT_EQ(s.gc->m_totalNumTiles, 6);
    // The room holds the same deal as alphabet indices: b is 1, a is 0 and n is 13.
    EXPECT_EQ(s.room->GetString(RoomKeys::Letters), "1,0,13,0,13,0");
    EXPECT_TRUE(s.room->Has(RoomKeys::StartOfLetterSet));
}

TEST(GameController, SingleLaneIsAlwaysTheFirstAlphabetLetter)
{
    MatchScene s;
    std::vector<std::string> markers;
    // Set before PlayLevel so that the lanes of the first deal are caught as well.
    s.gc->hooks.laneMarkersChanged = [&](const std::vector<std::string>& lanes) { markers = lanes; };
    PlayLevel(
        s, R"({"id": "one", "SingleLaneOnly": true, "words": [{"word": "d,o,g"}, {"word": "z,e,b,r,a"}]})");
    // The check comes before the new deal in each pass, so it covers the first deal and the two
    // after it. The tiles d, o, g contain no a, so there the lane letter cannot come from the
    // tiles.
    for (int deal = 0; deal < 3; ++deal)
    {
        EXPECT_EQ(s.LaneLetters(), "a");
        EXPECT_EQ(markers, std::vector<std::string>{"A"});
        s.gc->SetNewLettersOnServer();
        s.gc->UpdateLetters();
    }
}

TEST(GameController, LevelTileSetsComeInTurn)
{
    MatchScene s;
    PlayLevel(s, R"({"id": "pets", "words": [{"word": "c,a,t"}, {"word": "d,o,g"}]})");
    std::vector<std::string> deals{s.DealtLetters()};
    for (int i = 0; i < 3; ++i)
    {
        s.gc->SetNewLettersOnServer();
        deals.push_back(s.DealtLetters());
    }
    // Either set may come first, so the test fixes only the alternation. If the first deal is
    // c,a,t, the four are cat, dog, cat, dog.
    EXPECT_TRUE(deals[0] == "c,a,t" || deals[0] == "d,o,g") << deals[0];
    EXPECT_NE(deals[0], deals[1]);
    EXPECT_EQ(deals[0], deals[2]);
    EXPECT_EQ(deals[1], deals[3]);
}

TEST(GameController, ReceivedPiecesThatAreNotNumbersAddNoTile)
{
    MatchScene s;
    s.room->Set({{RoomKeys::Letters, std::string("1,x,,2,99,-1")}});
    const auto tiles = s.gc->GetLettersFromServer();
    // Of the six pieces only 1 and 2 give tiles, b and c. The x and the empty piece are not
    // numbers, and 99 and -1 fall outside 0 to 25. The tile count follows the tiles kept, not the
    // pieces received.
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].letter + tiles[1].letter, "bc");
    EXPECT_EQ(s.gc->m_totalNumTiles, 2);
}

TEST(GameController, MissedWordMessageNamesTheOutgoingTiles)
{
    MatchScene s;
    std::vector<std::string> messages;
    s.gc->hooks.showMessage = [&](const std::string& m) { messages.push_back(m); };
    PlayLevel(s, R"({"id": "pets", "words": [{"word": "c,a,t"}, {"word": "d,o,g"}]})");
    EXPECT_TRUE(messages.empty()); // never for the first deal
    // Read before the next deal, because the message names the tiles that are leaving: if c,a,t is
    // replaced by d,o,g, it says CAT.
    const std::string first = s.DealtLetters();
    s.gc->SetNewLettersOnServer();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string("You could have played\n") + (first == "c,a,t" ? "CAT" : "DOG") + "!");
    s.gc->bUsedAllTilesForWord = true;
    s.gc->SetNewLettersOnServer();
    EXPECT_EQ(messages.size(), 1u); // the player found an all-tiles word

    MatchScene p;
    // Adds to the same list, which already holds one message, so a size of 1 at the end means that
    // the palindrome level sent none.
    p.gc->hooks.showMessage = [&](const std::string& m) { messages.push_back(m); };
    PlayLevel(
        p,
        R"({"id": "sipapislevel_1034301", "RequiresPalindrome": true, "words": [{"word": "e,y,e"}, {"word": "p,o,p"}]})");
    p.gc->SetNewLettersOnServer();
    EXPECT_EQ(messages.size(), 1u);
}

TEST(GameController, StoryLevelWritesItsSettingsAndReadsThemBack)
{
    MatchScene s;
    PlayLevel(s,
              R"({"id": "l", "NumTiles": 7, "MaxLettersUsed": 0, "MinLettersUsed": 3, "PlayerMaxHealth": 80,
                     "TileRefreshTime": 15, "TroopSpeed": 0.9, "EasyMode": true, "AIDifficulty": 4, "ModeKillXTroops": 6,
                     "GameTimer": 90, "SuddenDeath": true})");
    const GameController& gc = *s.gc;
    EXPECT_EQ(gc.m_maxLettersUsed, 20); // 0 in the file lets words up to 20 letters through
    EXPECT_EQ(gc.m_minLettersUsed, 3);
    EXPECT_EQ(gc.playerMaxHealth, 80);
    EXPECT_FLOAT_EQ(gc.m_timeBeforeTileReshuffle, 15.f);
    EXPECT_FLOAT_EQ(gc.m_gameTimer, 90.f);
    EXPECT_TRUE(gc.m_easyWordListRules && gc.m_suddenDeath);
    EXPECT_EQ(gc.m_aiDifficulty, 4);
    EXPECT_EQ(gc.nTroopsLeftToKill, 6);
    EXPECT_FLOAT_EQ(s.room->GetFloat(RoomKeys::TroopSpeed), 0.9f);
    EXPECT_FALSE(s.room->Has(RoomKeys::RandomTileLengthsMin)); // only written with random lengths
    EXPECT_FALSE(s.room->Has(RoomKeys::ItemsEnabledList));
    EXPECT_FALSE(s.room->Has(RoomKeys::MatchMakingMode));
    EXPECT_FALSE(gc.isPlayerMatchMakingMode);
}

TEST(GameController, OnlineRoomsNeverCarryWordModeAndFallbackDifficultyFollowsRating)
{
    // EasyMode and AIDifficulty are set here to show that they do not carry over: the difficulty
    // may not reach the online room, and neither may decide the fallback match.
    auto mp = LevelFromJson(
        R"({"id": "mp", "NumTiles": 7, "EasyMode": true, "AIDifficulty": 9, "DisabledPowerups": ["Bomb"]})");
    const RoomUpdate rated = MatchSettings::OnlineRoomProperties(*mp, {"Bomb", "Freeze"}, true);
    std::map<std::string, RoomValue> keys(rated.begin(), rated.end());
    EXPECT_FALSE(keys.count(RoomKeys::WordMode) || keys.count(RoomKeys::AIDifficulty) ||
                 keys.count(RoomKeys::ModeKillXTroops));
    // One flag for each powerup in the order of the list passed in. The level disables Bomb and
    // not Freeze, which gives false, true.
    EXPECT_EQ(std::get<std::vector<bool>>(keys[RoomKeys::ItemsEnabledList]),
              (std::vector<bool>{false, true}));
    EXPECT_TRUE(keys.count(RoomKeys::MatchMakingMode));

    // The pairs sit at the borders of the rating bands: 950 and 951 separate difficulty 2 from 3,
    // 1150 and 1151 separate 3 from 4, and 2100 and 2101 separate 5 from 6.
    const std::pair<int, int> ratings[] = {{950, 2},  {951, 3},  {1150, 3}, {1151, 4},
                                           {1500, 4}, {2100, 5}, {2101, 6}};
    for (const auto& [r, difficulty] : ratings)
    {
        const int rating = r; // a lambda cannot capture a structured binding in clang 14
        MatchScene s;
        s.room->Set(MatchSettings::FallbackRoomProperties(*mp, {"Bomb"}, 1000));
        // Both hooks must be in place before SetupLevel, which works out the difficulty from the
        // rating they supply.
        s.gc->hooks.isMatchmakingFallback = [] { return true; };
        s.gc->hooks.playerRating = [rating] { return rating; };
        s.gc->SetupLevel(nullptr, nullptr, mp, false);
        EXPECT_EQ(s.gc->m_aiDifficulty, difficulty) << "rating " << rating;
        EXPECT_FALSE(s.gc->m_easyWordListRules);
        EXPECT_FALSE(s.gc->isPlayerMatchMakingMode);
    }
}

TEST(GameController, RefreshBaseTimeOnlineAndInAStoryMatch)
{
    struct Case
    {
        bool singlePlayer;
        bool fallback;
        // The time from which the next refresh is counted. With a deal at 5 and last plays at 25
        // and 10, online and fallback matches take the earlier play, 10, while a plain story match
        // takes 25, the value under LastWordPlayAt0.
        double base;
    } cases[] = {{false, false, 10.0}, {true, false, 25.0}, {true, true, 10.0}};
    for (const auto& c : cases)
    {
        MatchScene s;
        s.gc->isPlayingSinglePlayer = c.singlePlayer;
        s.gc->hooks.isMatchmakingFallback = [&] { return c.fallback; };
        s.room->Set({{RoomKeys::StartOfLetterSet, 5.f},
                     {RoomKeys::LastWordPlayAt0, 25.f},
                     {RoomKeys::LastWordPlayAt1, 10.f}});
        EXPECT_DOUBLE_EQ(s.gc->RefreshBaseTime(), c.base) << c.singlePlayer << c.fallback;
    }
}

TEST(GameController, OnlineMasterDealsAnewJustAfterEitherPlayerGoesIdle)
{
    auto level = LevelFromJson(R"({"id": "mp", "NumTiles": 6, "TileRefreshTime": 20})");
    MatchScene s;
    s.room->offline = false;
    s.room->serverTime = 1.0;
    s.room->Set(MatchSettings::OnlineRoomProperties(*level, {}, true)); // written by the room's creator
    // Online, the settings come from the room, so its properties must be written before this call.
    s.gc->SetupLevel(nullptr, nullptr, level, false);
    s.gc->bGameInProgress = true;
    s.gc->StartLevel();
    EXPECT_TRUE(s.gc->isPlayerMatchMakingMode);
    // These values put the base time at 10, the play of the player who has been idle longer. With
    // a refresh time of 20 the next deal is due at 30, hence the checks at 29.9 and 30.1.
    s.room->Set({{RoomKeys::StartOfLetterSet, 5.f},
                 {RoomKeys::LastWordPlayAt0, 25.f},
                 {RoomKeys::LastWordPlayAt1, 10.f}});
    // Moves the server clock and the world together, one frame at a time. It can pass t by up to
    // 1/60 s, which the tolerance of 0.05 below allows for.
    auto stepTo = [&](double t)
    {
        while (s.room->serverTime < t)
        {
            s.room->serverTime += 1.0 / 60;
            s.world.Step();
        }
    };
    stepTo(29.9);
    EXPECT_FLOAT_EQ(s.room->GetFloat(RoomKeys::StartOfLetterSet), 5.f);
    stepTo(30.1);
    EXPECT_NEAR(s.room->GetFloat(RoomKeys::StartOfLetterSet), 30.0, 0.05);
    EXPECT_EQ(s.gc->numRoundsOfTiles, 1); // one deal since the start, exactly
    // The display clock follows server time from the match start.
    EXPECT_NEAR(s.gc->smoothTick, 30.1 - 1.0, 0.05);

    MatchScene other; // not the master: never deals
    other.room->offline = false;
    other.room->master = false;
    other.room->Set(
        MatchSettings::OnlineRoomProperties(*LevelFromJson(R"({"TileRefreshTime": 1})"), {}, false));
    PlayLevel(other, R"({"id": "mp"})", false);
    // Written after the start, so a deal made by this client would overwrite it.
    other.room->Set({{RoomKeys::Letters, std::string("0,1")}});
    // 200 frames are about 3.3 s. With a refresh time of 1 s a master would have dealt within that
    // time.
    for (int i = 0; i < 200; ++i)
    {
        other.room->serverTime += 1.0 / 60;
        other.world.Step();
    }
    EXPECT_EQ(other.room->GetString(RoomKeys::Letters), "0,1");
}

TEST(GameController, RefreshIndicatorShowsInTheLastFiveSeconds)
{
    MatchScene s;
    PlayLevel(s, R"({"id": "s", "TileRefreshTime": 12, "words": [{"word": "c,a,t"}]})");
    const double dealtAt = s.room->GetFloat(RoomKeys::StartOfLetterSet);
    auto stepUntilRemaining = [&](double remaining)
    {
        // 12.0 repeats the level's TileRefreshTime. The loop ends on the first frame with no more
        // than the asked time left, so it can be a frame late; the checks below allow for that.
        while (12.0 + dealtAt - s.gc->SmoothGameTime() > remaining)
            s.world.Step();
    };
    stepUntilRemaining(7.0);
    EXPECT_FALSE(s.gc->refreshIndicator.shown);
    stepUntilRemaining(5.0);
    EXPECT_TRUE(s.gc->refreshIndicator.shown);
    EXPECT_NEAR(s.gc->refreshIndicator.fill, 0.0, 0.01);
    EXPECT_NEAR(s.gc->refreshIndicator.scale, 0.0, 0.02);
    stepUntilRemaining(2.5);
    // The fill grows evenly over the last five seconds: with 2.5 s left it is (5 - 2.5) / 5 = 0.5.
    EXPECT_NEAR(s.gc->refreshIndicator.fill, 0.5, 0.01);
    // 300 after 2.5 s is 120 a second on average, or 2 a frame, so a late frame stays within the
    // tolerance of 6.
    EXPECT_NEAR(s.gc->refreshIndicator.vortexRotation, 300.0, 6.0);
    EXPECT_FLOAT_EQ(s.gc->refreshIndicator.scale, 1.f);
    // dealtAt still names the old deal, so a negative remainder means 0.1 s past the moment of
    // refresh.
    stepUntilRemaining(-0.1); // dealt anew: hidden again
    s.world.Step();
    EXPECT_FALSE(s.gc->refreshIndicator.shown);
    EXPECT_FLOAT_EQ(s.gc->refreshIndicator.vortexRotation, 0.f);
}
