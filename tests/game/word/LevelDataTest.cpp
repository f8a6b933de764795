/*
 * Checks how the JSON text of one level becomes level data. The level type decides which word
 * fields are read, missing or mistyped values fall back to defaults, and only text that is not
 * JSON sets a parse error. Each level is built from a string written in the test, so the expected
 * values stand beside their source. Words are shuffled at every reading, so tests that look at a
 * word's fields use a single usable entry.
 */
#include "game/word/LevelData.h"
#include "tests/game/word/WordTestSupport.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <set>

using namespace lexiclaw;
using word_tests::LevelFromJson;

TEST(LevelData, ReadsEveryKey)
{
    // The world captures the log and gives the level an engine to run in.
    testing_support::HeadlessWorld world;
    auto level = LevelFromJson(R"({
        "id": "lvl", "type": 1, "letters": "abc", "LevelName": "Name", "StoryPrefab": "Piece",
        "PlayerMaxHealth": 70, "NumTiles": 7, "MinLettersUsed": 3, "MaxLettersUsed": 8, "TileRefreshTime": 15,
        "TroopSpeed": 0.75, "HurtOnFailed": true, "SuddenDeath": true, "UniqueWordsOnly": true, "SingleLaneOnly": true,
        "RandomTileLengths": true, "RandomTileLengthsMin": 4, "RandomTileLengthsMax": 8, "RequiresPalindrome": true,
        "AIDifficulty": 3, "GameTimer": 120, "EasyMode": true, "ModeKillXTroops": 9,
        "Enemy_House": "eh", "Enemy_Fence": "ef", "Player_House": "ph", "Player_Fence": "pf", "CustomBoard": "cb",
        "ChapterIcon": "ci", "DisabledPowerups": ["Bomb", "Freeze"],
        "words": [{"word": "c,a,t", "awardCoins": true, "vertical": true, "rowIndex": 2}],
        "rowCount": 5, "colCount": 6 })");
    EXPECT_TRUE(level->parseError().empty());
    EXPECT_EQ(level->id(), "lvl");
    // Type 1 is a List level. The type matters at the end of the test, where the word's vertical
    // flag and the board size are present in the text but not read.
    EXPECT_EQ(level->levelType(), LevelData::Type::List);
    EXPECT_EQ(level->letters(), "abc");
    EXPECT_EQ(level->gameLevelName(), "Name");
    EXPECT_EQ(level->storyPrefab(), "Piece");
    EXPECT_EQ(level->playerMaxHealth(), 70);
    EXPECT_EQ(level->numTiles(), 7);
    EXPECT_EQ(level->minLettersUsed(), 3);
    EXPECT_EQ(level->maxLettersUsed(), 8);
    EXPECT_EQ(level->tileRefreshTime(), 15);
    EXPECT_FLOAT_EQ(level->troopSpeed(), 0.75f);
    EXPECT_TRUE(level->hurtOnFailed() && level->suddenDeath() && level->uniqueWordsOnly() &&
                level->singleLaneOnly());
    // The key EasyMode is read through easyWordList, so the names differ here.
    EXPECT_TRUE(level->randomTileLengths() && level->requiresPalindrome() && level->easyWordList());
    EXPECT_EQ(level->randomTileLengthsMin(), 4);
    EXPECT_EQ(level->randomTileLengthsMax(), 8);
    EXPECT_EQ(level->aiDifficulty(), 3);
    EXPECT_EQ(level->gameTimer(), 120);
    EXPECT_EQ(level->modeKillXTroops(), 9);
    // The four image names are joined in a fixed order, so two keys swapped with each other would
    // change the string.
    EXPECT_EQ(level->enemyHouseImage() + level->enemyFenceImage() + level->playerHouseImage() +
                  level->playerFenceImage(),
              "ehefphpf");
    EXPECT_EQ(level->customBoardImage(), "cb");
    EXPECT_EQ(level->chapterIconImage(), "ci");
    EXPECT_EQ(level->disabledPowerups(), (std::vector<std::string>{"Bomb", "Freeze"}));
    ASSERT_EQ(level->words().size(), 1u);
    // A List level reads "word" and "awardCoins" only, and no board size.
    EXPECT_EQ(level->words()[0].Word, "c,a,t");
    EXPECT_TRUE(level->words()[0].AwardCoins);
    EXPECT_FALSE(level->words()[0].IsVerticalOnBoard);
    // rowCount is 5 in the text, but the board size belongs to another level type.
    EXPECT_EQ(level->boardRows(), 0);
}

TEST(LevelData, WordFieldsFollowTheLevelType)
{
    testing_support::HeadlessWorld world;
    // The same word text goes into both levels, so any difference in the result comes from the
    // type alone.
    const char* word =
        R"({"word": "cat", "awardCoins": true, "vertical": true, "rowIndex": 2, "colIndex": 3, "coinIndices": [0, 2]})";
    auto grid =
        LevelFromJson(std::string(R"({"type": 0, "rowCount": 5, "colCount": 6, "words": [)") + word + "]}");
    auto exp = LevelFromJson(std::string(R"({"type": 2, "rowCount": 5, "words": [)") + word + "]}");
    const WordData& g = grid->words()[0];
    EXPECT_TRUE(g.AwardCoins && g.IsVerticalOnBoard);
    EXPECT_EQ(g.CoinIndices, (std::vector<int>{0, 2}));
    // The word is vertical and starts in row 2 with three letters: 2 + 3 - 1 = 4. Its column does
    // not change, so EndCol is the starting 3.
    EXPECT_EQ(g.EndRow(), 4); // vertical: rowIndex + length - 1
    EXPECT_EQ(g.EndCol(), 3);
    EXPECT_EQ(grid->boardRows(), 5);
    EXPECT_EQ(grid->boardCols(), 6);
    const WordData& e = exp->words()[0];
    EXPECT_EQ(e.Word, "cat");
    // Type 2 keeps the word and nothing else; the coin and position fields stay at their defaults
    // although the text gives values.
    EXPECT_FALSE(e.AwardCoins || e.IsVerticalOnBoard);
    EXPECT_EQ(e.BoardRowStartIndex, 0);
    EXPECT_EQ(exp->boardRows(), 0);
}

TEST(LevelData, MissingOrBrokenValuesReadAsDefaults)
{
    testing_support::HeadlessWorld world;
    auto sparse = LevelFromJson(
        R"({"id": "x", "NumTiles": "six", "TroopSpeed": null, "HurtOnFailed": 1, "words": [{"word": 5}, 7]})");
    // Values of the wrong type are no parse error, since the text itself is valid JSON.
    EXPECT_TRUE(sparse->parseError().empty());
    EXPECT_EQ(sparse->numTiles(), 0);
    EXPECT_FLOAT_EQ(sparse->troopSpeed(), 0.f);
    // The number 1 is not taken as true; only a JSON boolean counts.
    EXPECT_FALSE(sparse->hurtOnFailed());
    EXPECT_EQ(sparse->maxLettersUsed(), 0);
    EXPECT_EQ(sparse->storyPrefab(), "");
    // The entry with a number for its word stays, with an empty Word, while the bare 7 is not an
    // object and is dropped.
    ASSERT_EQ(sparse->words().size(), 1u);
    EXPECT_EQ(sparse->words()[0].Word, "");

    auto broken = std::make_shared<LevelData>("{ not json", "levels/broken.json");
    // A broken text still gives a usable object with default values. The name passed in only
    // serves to tell which file failed, as the log check shows.
    EXPECT_FALSE(broken->parseError().empty());
    EXPECT_EQ(broken->id(), "");
    EXPECT_TRUE(world.log().Contains("levels/broken.json"));
}

TEST(LevelData, EveryReadingShufflesTheTileSetsAnew)
{
    testing_support::HeadlessWorld world;
    std::string json = R"({"words": [)";
    // Makes eight one-letter words, "a" to "h", so an order can be written down as a string of
    // eight letters.
    for (int i = 0; i < 8; ++i)
        json += std::string(i ? "," : "") + R"({"word": ")" + char('a' + i) + R"("})";
    json += "]}";
    std::set<std::string> orders;
    for (int i = 0; i < 6; ++i)
    {
        auto level = LevelFromJson(json);
        std::string order;
        for (const auto& w : level->words())
            order += w.Word;
        // A shuffle must not lose or repeat a word, and the length would show a change in their
        // number.
        EXPECT_EQ(order.size(), 8u);
        orders.insert(order);
    }
    // One differing order is enough. Eight words have 40320 orders, so with an even shuffle six
    // equal readings are practically impossible.
    EXPECT_GT(orders.size(), 1u);
}
