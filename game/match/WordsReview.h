#pragma once
// The Words page's content: every deal of the match with the words played in it,
// each with its short definition, and the best words nobody found in it (longest
// first, then by letter points), found in the dictionary from the deal's tiles under
// the match's word rule. The end screen shows it; the terminal match prints it with
// `--explain`. Each device reviews what it saw (UsedWordManager::deals).
#include "game/match/UsedWordManager.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lexiclaw
{

class GameController;
class WordDefinitions;
class WordDictionary;

/// Which words the match accepted, so a missed word is one that would have counted.
struct ReviewRules
{
    int minLetters = 0;
    int maxLetters = 20;
    bool allTiles = false;
    bool palindromes = false;

    static ReviewRules Of(const GameController& gc);
};

struct ReviewWord
{
    std::string word; ///< upper case
    int player = -1;  ///< 0 or 1 for a played word, -1 for a missed one
    int baseScore = 0;
    std::string definition; ///< empty when the word has none
};

struct ReviewDeal
{
    std::string letters; ///< upper case, in dealing order
    std::vector<ReviewWord> played;
    std::vector<ReviewWord> missed;
};

/// At most this many missed words are shown for one deal.
inline constexpr int kMissedWordsPerDeal = 5;

/// Builds the review. `letterScore` gives a lower-case letter's points (the
/// alphabet's); `dict` may be null (no missed words then).
std::vector<ReviewDeal> BuildWordsReview(const std::vector<DealRecord>& deals, const WordDictionary* dict,
                                         const WordDefinitions& definitions, const ReviewRules& rules,
                                         const std::function<int(char)>& letterScore);

/// The review of the current match scene: its deals, dictionary, rules and alphabet.
std::vector<ReviewDeal> BuildCurrentWordsReview();

/// The review as text lines, the local player's words marked "you" (the terminal's form).
std::vector<std::string> WordsReviewLines(const std::vector<ReviewDeal>& review, int localPlayer);

} // namespace lexiclaw
