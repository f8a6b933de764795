#pragma once
// AIPlayer: the computer opponent. On player 1's object in offline matches it
// gathers the words the current tiles allow at every deal, then plays them on a
// randomised schedule, each word spawning troops exactly as a human word does, and
// uses the items that land in its slots. Five numbers from the difficulty table
// say how well it plays.
//
// With `drivesHumanSeat` it plays the human's side instead (the terminal match,
// the balance tool, the terminal's online matches), and then hands its words to
// the same word submission a finger on the wheel uses and drops the items of the
// player's own grid onto the board as a finger does, so that side always plays by
// the human's rules.
//
// Main thread only; its clock is engine time, which stops while a single-player
// match is paused.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/word/AlphabetScore.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine
{
class GameObject;
}

namespace lexiclaw
{

class AIDifficultyTable;
class PlayerData;

struct AILevelsSettings
{
    int minWordLettersToPlay = 0;
    int maxWordLettersToPlay = 0;
    int numWordsToPlay = 0;
    float minTimeBetweenWords = 0.f;
    float maxTimeBetweenWords = 0.f;
};

/// What the opponent knows of an item in one of its slots.
struct AIItem
{
    enum class Target
    {
        TARGET_LANE,
        TARGET_TROOP,
        TARGET_HOUSE,
        TARGET_BOARD,
    };
    enum class Team
    {
        TEAM_ANY,
        TEAM_PLAYER,
        TEAM_ENEMY,
    };
    Target targetType = Target::TARGET_BOARD;
    Team targetTeam = Team::TEAM_ANY;
    /// Uses the item on `target` (lane -1 unless a lane is meant) for the side this
    /// computer plays.
    std::function<void(engine::GameObject& target, int lane)> use;
};

class AIPlayer : public engine::Component
{
  public:
    std::vector<std::string> wordList;
    int numWordsToPlay = 0;
    float playNextWordAt = -1.f;
    float useNextPowerupAt = -1.f;
    engine::Ref<AIDifficultyTable> XPComponent;
    bool ai_ver2 = true;
    AILevelsSettings currSettings;

    /// Plays player 0's side through the word submission (see the file comment).
    bool drivesHumanSeat = false;
    /// A fixed difficulty (the match setting's value) instead of the match's.
    std::optional<int> difficultyOverride;
    /// The opponent's item slots in order (empty entries are empty slots). Empty
    /// hook: no items.
    std::function<std::vector<std::optional<AIItem>>()> itemSlots;
    /// Whether any of those slots holds an item, asked every frame while the
    /// opponent has none in hand, so it should cost less than listing them. Empty
    /// hook: `itemSlots` is listed instead.
    std::function<bool()> holdsItem;
    /// The game controller's powerup-lane check for a finished word list.
    std::function<void(const std::vector<std::string>&)> submitValidWordList;
    /// Every word played: (player, word, score), for the play-by-play.
    std::function<void(int, const std::string&, int)> onWordPlayed;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void GetNewWordList(const std::vector<AlphabetScore>& letters);
    void UseDifficultySetting(int level);
    void UseCustomSetting(const AILevelsSettings& settings);
    void SelectAndPlayWord();
    void OnWordSelected(const std::string& word, int score);
    bool IsPalindrome(const std::string& word) const;
    void UsePowerup();

    /// The player number this opponent plays for.
    int PlayerNumber() const;
    bool IsGathering() const { return m_gatherRunning; }
    /// The sum of the alphabet scores of `word`'s letters.
    static int ScoreOf(const std::string& word);

  private:
    static engine::Routine Gather(AIPlayer* self, std::string letters, int maxLetters);
    PlayerData* OwnPlayer() const;
    bool IsOffline() const;
    std::string LevelId() const;
    /// player 0's candidate list holds only words its rules accept.
    void KeepPlayableWords();

    engine::RoutineId m_gathering{};
    bool m_gatherRunning = false;
};

} // namespace lexiclaw
