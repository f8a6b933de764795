#pragma once
// UsedWordManager: the words of the current deal (the on-screen list the "already
// used" rule checks) and every word each player played in the match (the end
// screen's best words). One per match scene.
//
// The rows are scene objects made under `chatPanel` when the match screen gives
// one (through `rowFactory`); without a panel the list is kept all the same, so
// the rules run headless. Main thread only.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Singleton.h"

#include <functional>
#include <string>
#include <vector>

namespace engine
{
class GameObject;
}

namespace lexiclaw
{

enum class UsedWordType
{
    Default = 0,
    Special = 1,
};

/// A played word as kept for the end screen.
struct WordScore
{
    std::string word;
    int score = 0;
    int baseScore = 0;
};

/// A word as the end screen's Words page lists it under its deal.
struct DealWord
{
    int player = 0; ///< 0 or 1, as in RegisterUsedWord
    std::string word;
    int baseScore = 0;
};

/// One deal of the match: its tiles (lower case, in dealing order) and the words
/// this device saw played while it was up.
struct DealRecord
{
    std::string letters;
    std::vector<DealWord> words;
};

struct UsedWordMessage
{
    std::string text; ///< the word in upper case
    int score = 0;
    UsedWordType type = UsedWordType::Default;
    engine::Color color;
    /// Played by this device's player (the row's side, told by more than its colour
    /// where the screen asks for it).
    bool mine = false;
    /// The row's scene object, when the list is shown.
    engine::Ref<engine::GameObject> panelGo;
};

class UsedWordManager : public engine::Singleton<UsedWordManager>
{
  public:
    /// The row container; empty when nothing is shown.
    engine::Ref<engine::GameObject> chatPanel;
    /// Builds one row (word, score, colour) under the container; set by the match screen.
    std::function<engine::GameObject*(engine::GameObject& panel, const UsedWordMessage& row)> rowFactory;
    engine::Color localPlayerColor = engine::Color::FromHex("#2E6FD8");
    engine::Color enemyPlayerColor = engine::Color::FromHex("#D83B2E");

    std::vector<UsedWordMessage> usedWordList;
    std::vector<WordScore> player1PlayedWords;
    std::vector<WordScore> player2PlayedWords;
    /// Every deal of the match in order, for the Words page.
    std::vector<DealRecord> deals;

    /// Appends a row for `text` coloured by whether `playerID` is the local player.
    void LogUsedWord(const std::string& text, int score, int baseScore, int playerID, UsedWordType type);
    /// Removes every row, last first (at every new deal).
    void ClearUsedWordList();
    /// Index of the row holding `word` (compared in upper case), or -1.
    int FindUsedWord(const std::string& word) const;
    /// Adds to player 0's list when `ownerId` is 0, else to player 1's.
    void RegisterUsedWord(int ownerId, const std::string& word, int score, int baseScore);
    /// Both lists by base score, highest first.
    void SortUsedWords();
    /// True when w1 ranks after w2 (w2's base score compared with w1's).
    static int CompareScore(const WordScore& w1, const WordScore& w2);
    /// Opens the record of a new deal with its tiles; the same tiles dealt again while
    /// no word was played (a repeated room update) keep the current record.
    void BeginDeal(std::string letters);
    /// Empties both per-player lists and the deals (at the start of every match).
    void ClearUsedWords();

    /// The local player's number: 0 on the master client or offline, else 1.
    static int LocalPlayerNumber();
};

} // namespace lexiclaw
