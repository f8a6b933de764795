/*
 * Turns the JSON text of one level file into typed level settings and a list of words in random
 * order. The constructor only stores the text; Load starts the parse on its first call, and
 * ParseLevelFile reads the plain fields first, because the level type decides which word and board
 * fields are read after them. Faulty text is logged and kept as an error message, with the level
 * fields left as they were.
 */
#include "game/word/LevelData.h"

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"

#include <algorithm>
#include <cstdint>

namespace lexiclaw
{

namespace
{

// A missing or mistyped value reads as the default, so a hand-edited file with
// "NumTiles": "6" plays with the fall-back rather than stopping.
using engine::JsonFlag;
using engine::JsonInt;
using engine::JsonNumber;
using engine::JsonText;

using nlohmann::json;

} // namespace

LevelData::LevelData(std::string contents, std::string sourceName)
    : levelFileContentsText(std::move(contents)), m_sourceName(std::move(sourceName))
{
}

void LevelData::Load()
{
    // Later calls do nothing, so the word order stays the same for as long as Load is the only way
    // in.
    if (!m_isLoaded) ParseLevelFile();
}

void LevelData::ParseLevelFile()
{
    // Set before the parse, so text that fails is not parsed and reported again on each Load.
    m_isLoaded = true;
    std::string error;
    const json o = engine::ParseJson(levelFileContentsText, &error);
    if (o.is_discarded() || !o.is_object())
    {
        // The parser may have no message when the text is valid JSON of another kind, such as a
        // list, and the fixed wording stands in.
        m_parseError = error.empty() ? "not a JSON object" : error;
        engine::Log::Error("[LevelData.ParseLevelFile] level file '{}' is not valid JSON: {}", m_sourceName,
                           m_parseError);
        return;
    }

    m_id = JsonText(o, "id");
    const int type = JsonInt(o, "type");
    // Any number but 1 and 2 makes a Grid level.
    m_levelType = (type == 1) ? Type::List : (type == 2) ? Type::ExpVoc : Type::Grid;
    m_letters = JsonText(o, "letters");
    m_gameLevelName = JsonText(o, "LevelName");
    m_storyPrefab = JsonText(o, "StoryPrefab");
    m_playerMaxHealth = JsonInt(o, "PlayerMaxHealth");
    m_numTiles = JsonInt(o, "NumTiles");
    m_minLettersUsed = JsonInt(o, "MinLettersUsed");
    m_maxLettersUsed = JsonInt(o, "MaxLettersUsed");
    m_tileRefreshTime = JsonInt(o, "TileRefreshTime");
    m_troopSpeed = JsonNumber(o, "TroopSpeed");
    m_hurtOnFailed = JsonFlag(o, "HurtOnFailed");
    m_suddenDeath = JsonFlag(o, "SuddenDeath");
    m_uniqueWordsOnly = JsonFlag(o, "UniqueWordsOnly");
    m_singleLaneOnly = JsonFlag(o, "SingleLaneOnly");
    m_randomTileLengths = JsonFlag(o, "RandomTileLengths");
    m_randomTileLengthsMin = JsonInt(o, "RandomTileLengthsMin");
    m_randomTileLengthsMax = JsonInt(o, "RandomTileLengthsMax");
    m_requiresPalindrome = JsonFlag(o, "RequiresPalindrome");
    m_aiDifficulty = JsonInt(o, "AIDifficulty");
    m_gameTimer = JsonInt(o, "GameTimer");
    m_easyWordList = JsonFlag(o, "EasyMode");
    m_modeKillXTroops = JsonInt(o, "ModeKillXTroops");
    m_enemyHouseImage = JsonText(o, "Enemy_House");
    m_enemyFenceImage = JsonText(o, "Enemy_Fence");
    m_playerHouseImage = JsonText(o, "Player_House");
    m_playerFenceImage = JsonText(o, "Player_Fence");
    m_customBoardImage = JsonText(o, "CustomBoard");
    m_chapterIconImage = JsonText(o, "ChapterIcon");

    // Emptied first so that a second parse does not add to the earlier list.
    m_disabledPowerups.clear();
    if (auto it = o.find("DisabledPowerups"); it != o.end() && it->is_array())
        for (const json& p : *it)
            if (p.is_string()) m_disabledPowerups.push_back(p.get<std::string>());

    m_words.clear();
    if (auto it = o.find("words"); it != o.end() && it->is_array())
    {
        for (const json& w : *it)
        {
            // An entry that is not an object is dropped, and the rest still load.
            if (!w.is_object()) continue;
            WordData d;
            d.Word = JsonText(w, "word");
            if (m_levelType == Type::Grid || m_levelType == Type::List)
                d.AwardCoins = JsonFlag(w, "awardCoins");
            if (m_levelType == Type::Grid)
            {
                d.IsVerticalOnBoard = JsonFlag(w, "vertical");
                d.BoardRowStartIndex = JsonInt(w, "rowIndex");
                d.BoardColStartIndex = JsonInt(w, "colIndex");
                if (auto c = w.find("coinIndices"); c != w.end() && c->is_array())
                    for (const json& i : *c)
                        if (i.is_number_integer()) d.CoinIndices.push_back(i.get<int>());
            }
            m_words.push_back(std::move(d));
        }
    }

    // Every reading gives the tile sets a new order: sort by a fresh random key each.
    std::vector<std::pair<uint64_t, size_t>> keys;
    keys.reserve(m_words.size());
    auto& random = engine::Random::Default();
    for (size_t i = 0; i < m_words.size(); ++i)
        keys.emplace_back(random.NextU64(), i);
    // Pairs sort by key, then by index. Keys 90, 10 and 50 for words 0, 1 and 2 give the order 1,
    // 2, 0.
    std::sort(keys.begin(), keys.end());
    std::vector<WordData> shuffled;
    shuffled.reserve(m_words.size());
    // Each index occurs once in the keys, so no word is moved from twice.
    for (auto& k : keys)
        shuffled.push_back(std::move(m_words[k.second]));
    m_words = std::move(shuffled);

    // Other level types keep the board size they had.
    if (m_levelType == Type::Grid)
    {
        m_boardRows = JsonInt(o, "rowCount");
        m_boardCols = JsonInt(o, "colCount");
    }
}

} // namespace lexiclaw
