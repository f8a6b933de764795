#include "game/word/LevelData.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"

#include <algorithm>
#include <cstdint>

namespace lexiclaw
{

namespace
{

using nlohmann::json;

// Readers that turn a missing or mistyped value into the default, so a hand-edited
// file with "NumTiles": "6" plays with the fall-back rather than stopping.
std::string ReadString(const json& o, const char* key)
{
    auto it = o.find(key);
    return (it != o.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

int ReadInt(const json& o, const char* key)
{
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return 0;
    if (it->is_number_integer()) return int(std::clamp<int64_t>(it->get<int64_t>(), INT32_MIN, INT32_MAX));
    const double d = it->get<double>();
    return d != d ? 0 : int(std::clamp(d, double(INT32_MIN), double(INT32_MAX)));
}

float ReadFloat(const json& o, const char* key)
{
    auto it = o.find(key);
    return (it != o.end() && it->is_number()) ? it->get<float>() : 0.f;
}

bool ReadBool(const json& o, const char* key)
{
    auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

LevelData::LevelData(std::string contents, std::string sourceName)
    : levelFileContentsText(std::move(contents)), m_sourceName(std::move(sourceName))
{
}

void LevelData::Load()
{
    if (!m_isLoaded) ParseLevelFile();
}

void LevelData::ParseLevelFile()
{
    m_isLoaded = true;
    std::string error;
    const json o = engine::ParseJson(levelFileContentsText, &error);
    if (o.is_discarded() || !o.is_object())
    {
        m_parseError = error.empty() ? "not a JSON object" : error;
        engine::Log::Error("[LevelData.ParseLevelFile] level file '{}' is not valid JSON: {}", m_sourceName,
                           m_parseError);
        return;
    }

    m_id = ReadString(o, "id");
    const int type = ReadInt(o, "type");
    m_levelType = (type == 1) ? Type::List : (type == 2) ? Type::ExpVoc : Type::Grid;
    m_letters = ReadString(o, "letters");
    m_gameLevelName = ReadString(o, "LevelName");
    m_storyPrefab = ReadString(o, "StoryPrefab");
    m_playerMaxHealth = ReadInt(o, "PlayerMaxHealth");
    m_numTiles = ReadInt(o, "NumTiles");
    m_minLettersUsed = ReadInt(o, "MinLettersUsed");
    m_maxLettersUsed = ReadInt(o, "MaxLettersUsed");
    m_tileRefreshTime = ReadInt(o, "TileRefreshTime");
    m_troopSpeed = ReadFloat(o, "TroopSpeed");
    m_hurtOnFailed = ReadBool(o, "HurtOnFailed");
    m_suddenDeath = ReadBool(o, "SuddenDeath");
    m_uniqueWordsOnly = ReadBool(o, "UniqueWordsOnly");
    m_singleLaneOnly = ReadBool(o, "SingleLaneOnly");
    m_randomTileLengths = ReadBool(o, "RandomTileLengths");
    m_randomTileLengthsMin = ReadInt(o, "RandomTileLengthsMin");
    m_randomTileLengthsMax = ReadInt(o, "RandomTileLengthsMax");
    m_requiresPalindrome = ReadBool(o, "RequiresPalindrome");
    m_aiDifficulty = ReadInt(o, "AIDifficulty");
    m_gameTimer = ReadInt(o, "GameTimer");
    m_easyWordList = ReadBool(o, "EasyMode");
    m_modeKillXTroops = ReadInt(o, "ModeKillXTroops");
    m_enemyHouseImage = ReadString(o, "Enemy_House");
    m_enemyFenceImage = ReadString(o, "Enemy_Fence");
    m_playerHouseImage = ReadString(o, "Player_House");
    m_playerFenceImage = ReadString(o, "Player_Fence");
    m_customBoardImage = ReadString(o, "CustomBoard");
    m_chapterIconImage = ReadString(o, "ChapterIcon");

    m_disabledPowerups.clear();
    if (auto it = o.find("DisabledPowerups"); it != o.end() && it->is_array())
        for (const json& p : *it)
            if (p.is_string()) m_disabledPowerups.push_back(p.get<std::string>());

    m_words.clear();
    if (auto it = o.find("words"); it != o.end() && it->is_array())
    {
        for (const json& w : *it)
        {
            if (!w.is_object()) continue;
            WordData d;
            d.Word = ReadString(w, "word");
            if (m_levelType == Type::Grid || m_levelType == Type::List)
                d.AwardCoins = ReadBool(w, "awardCoins");
            if (m_levelType == Type::Grid)
            {
                d.IsVerticalOnBoard = ReadBool(w, "vertical");
                d.BoardRowStartIndex = ReadInt(w, "rowIndex");
                d.BoardColStartIndex = ReadInt(w, "colIndex");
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
    std::sort(keys.begin(), keys.end());
    std::vector<WordData> shuffled;
    shuffled.reserve(m_words.size());
    for (auto& k : keys)
        shuffled.push_back(std::move(m_words[k.second]));
    m_words = std::move(shuffled);

    if (m_levelType == Type::Grid)
    {
        m_boardRows = ReadInt(o, "rowCount");
        m_boardCols = ReadInt(o, "colCount");
    }
}

} // namespace lexiclaw
