#pragma once
// One level file (JSON), read the first time any of its values is asked for. A
// missing key reads as "", 0, false or an empty list; a file that is not JSON
// reads as all defaults and says so through parseError().
#include <map>
#include <string>
#include <vector>

namespace lexiclaw
{

/// One entry of a level's "words". In battle play `Word` is a tile set: its tiles
/// separated by ",".
struct WordData
{
    std::string Word;
    bool AwardCoins = false;
    bool IsVerticalOnBoard = false;
    int BoardRowStartIndex = 0;
    int BoardColStartIndex = 0;
    std::vector<int> CoinIndices;

    /// Last cell of a Grid word: (row, column).
    int EndRow() const
    {
        return IsVerticalOnBoard ? BoardRowStartIndex + int(Word.size()) - 1 : BoardRowStartIndex;
    }
    int EndCol() const
    {
        return IsVerticalOnBoard ? BoardColStartIndex : BoardColStartIndex + int(Word.size()) - 1;
    }
};

class LevelData
{
  public:
    enum class Type
    {
        Grid = 0,
        List = 1,
        ExpVoc = 2,
    };

    LevelData() = default;
    /// Wraps a file's text without reading it. `sourceName` names the file in messages.
    explicit LevelData(std::string contents, std::string sourceName = {});

    /// Reads the file unless already read. Every accessor below calls it.
    void Load();
    bool isLoaded() const { return m_isLoaded; }
    /// Non-empty when the text is not a JSON object; the level then has default values.
    const std::string& parseError()
    {
        Load();
        return m_parseError;
    }
    const std::string& levelFileContents() const { return levelFileContentsText; }
    const std::string& sourceName() const { return m_sourceName; }

    const std::string& id()
    {
        Load();
        return m_id;
    }
    Type levelType()
    {
        Load();
        return m_levelType;
    }
    const std::string& letters()
    {
        Load();
        return m_letters;
    }
    const std::string& gameLevelName()
    {
        Load();
        return m_gameLevelName;
    }
    const std::string& storyPrefab()
    {
        Load();
        return m_storyPrefab;
    }
    int playerMaxHealth()
    {
        Load();
        return m_playerMaxHealth;
    }
    int numTiles()
    {
        Load();
        return m_numTiles;
    }
    int minLettersUsed()
    {
        Load();
        return m_minLettersUsed;
    }
    int maxLettersUsed()
    {
        Load();
        return m_maxLettersUsed;
    }
    int tileRefreshTime()
    {
        Load();
        return m_tileRefreshTime;
    }
    float troopSpeed()
    {
        Load();
        return m_troopSpeed;
    }
    bool hurtOnFailed()
    {
        Load();
        return m_hurtOnFailed;
    }
    bool suddenDeath()
    {
        Load();
        return m_suddenDeath;
    }
    bool uniqueWordsOnly()
    {
        Load();
        return m_uniqueWordsOnly;
    }
    bool singleLaneOnly()
    {
        Load();
        return m_singleLaneOnly;
    }
    bool randomTileLengths()
    {
        Load();
        return m_randomTileLengths;
    }
    int randomTileLengthsMin()
    {
        Load();
        return m_randomTileLengthsMin;
    }
    int randomTileLengthsMax()
    {
        Load();
        return m_randomTileLengthsMax;
    }
    bool requiresPalindrome()
    {
        Load();
        return m_requiresPalindrome;
    }
    int aiDifficulty()
    {
        Load();
        return m_aiDifficulty;
    }
    int gameTimer()
    {
        Load();
        return m_gameTimer;
    }
    bool easyWordList()
    {
        Load();
        return m_easyWordList;
    }
    int modeKillXTroops()
    {
        Load();
        return m_modeKillXTroops;
    }
    const std::string& enemyHouseImage()
    {
        Load();
        return m_enemyHouseImage;
    }
    const std::string& enemyFenceImage()
    {
        Load();
        return m_enemyFenceImage;
    }
    const std::string& playerHouseImage()
    {
        Load();
        return m_playerHouseImage;
    }
    const std::string& playerFenceImage()
    {
        Load();
        return m_playerFenceImage;
    }
    const std::string& customBoardImage()
    {
        Load();
        return m_customBoardImage;
    }
    const std::string& chapterIconImage()
    {
        Load();
        return m_chapterIconImage;
    }
    const std::vector<std::string>& disabledPowerups()
    {
        Load();
        return m_disabledPowerups;
    }
    /// The level words, in the order shuffled when the file was read. Dealing turns
    /// this list, and the turn is kept for as long as the catalogue lives.
    std::vector<WordData>& words()
    {
        Load();
        return m_words;
    }
    int boardRows()
    {
        Load();
        return m_boardRows;
    }
    int boardCols()
    {
        Load();
        return m_boardCols;
    }

    // Numbers given by the catalogue: 0-based positions and 1-based numbers.
    int PackIndex = 0;
    int CategoryIndex = 0;
    int LevelIndex = 0;
    int GameLevelNumber = 0;
    int PackLevelNumber = 0;
    int CategoryLevelNumber = 0;

    std::string levelFileContentsText;

  private:
    void ParseLevelFile();

    std::string m_sourceName;
    bool m_isLoaded = false;
    std::string m_parseError;

    std::string m_id;
    Type m_levelType = Type::Grid;
    std::string m_letters;
    std::string m_gameLevelName;
    std::string m_storyPrefab;
    int m_playerMaxHealth = 0;
    int m_numTiles = 0;
    int m_minLettersUsed = 0;
    int m_maxLettersUsed = 0;
    int m_tileRefreshTime = 0;
    float m_troopSpeed = 0.f;
    bool m_hurtOnFailed = false;
    bool m_suddenDeath = false;
    bool m_uniqueWordsOnly = false;
    bool m_singleLaneOnly = false;
    bool m_randomTileLengths = false;
    int m_randomTileLengthsMin = 0;
    int m_randomTileLengthsMax = 0;
    bool m_requiresPalindrome = false;
    int m_aiDifficulty = 0;
    int m_gameTimer = 0;
    bool m_easyWordList = false;
    int m_modeKillXTroops = 0;
    std::string m_enemyHouseImage;
    std::string m_enemyFenceImage;
    std::string m_playerHouseImage;
    std::string m_playerFenceImage;
    std::string m_customBoardImage;
    std::string m_chapterIconImage;
    std::vector<std::string> m_disabledPowerups;
    std::vector<WordData> m_words;
    int m_boardRows = 0;
    int m_boardCols = 0;
};

/// The record of one level played, fresh at every match setup, never stored.
struct LevelSaveData
{
    std::vector<std::string> foundWords;
    std::map<std::string, std::vector<bool>> hintIndicesUsed;
    std::vector<std::vector<char>> characterGrid;
    int extraWords = 0;
};

} // namespace lexiclaw
