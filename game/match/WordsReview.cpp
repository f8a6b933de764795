/*
 * Builds the after-match list of played and missed words for each deal and can render it as text
 * lines. BuildCurrentWordsReview gathers the deals, dictionary, rules and letter points from the
 * running scene and passes them to BuildWordsReview, which itself reads no scene object. For each
 * deal that function copies the played words, spells everything the tiles allow, removes what was
 * played or breaks the rule, and keeps the best few. Definitions are copied into the result, so it
 * does not depend on the WordDefinitions afterwards.
 */
#include "game/match/WordsReview.h"

#include "game/match/WordDefinitions.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/StringTools.h"
#include "game/word/WordDictionary.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace lexiclaw
{

ReviewRules ReviewRules::Of(const GameController& gc)
{
    ReviewRules r;
    r.minLetters = gc.m_minLettersUsed;
    r.maxLetters = gc.m_maxLettersUsed;
    r.allTiles = gc.m_requireUseAllTiles;
    r.palindromes = gc.m_requirePalindromes;
    return r;
}

namespace
{

// Follows the precedence of WordSubmission::OnWordSelected: palindromes, then all tiles, then the
// length limits. One-letter words are left out under the palindrome and length rules, even when
// minLetters is 0.
bool Accepted(std::string_view word, size_t tiles, const ReviewRules& rules)
{
    if (rules.palindromes) return word.size() >= 2 && std::equal(word.begin(), word.end(), word.rbegin());
    if (rules.allTiles) return word.size() == tiles;
    return int(word.size()) >= std::max(2, rules.minLetters) && int(word.size()) <= rules.maxLetters;
}

/// Every dictionary word the sorted tiles can spell: each sub-multiset of the tiles
/// is one anagram key, so a 9-tile deal costs at most 512 key look-ups.
void WordsFromTiles(const WordDictionary& dict, const std::string& sorted, size_t at, std::string& key,
                    std::set<std::string>& out)
{
    if (at == sorted.size())
    {
        // The tiles were sorted and are added in order, so the key is already in alphabetical
        // order.
        if (key.size() >= 2) dict.ForEachWordWithKey(key, [&out](std::string_view w) { out.emplace(w); });
        return;
    }
    // Equal tiles are handled as one run, choosing how many to take rather than which. For "aab"
    // that is 0 to 2 a's times 0 or 1 b, so 6 keys instead of 8 with repeats.
    size_t run = at;
    while (run < sorted.size() && sorted[run] == sorted[at])
        ++run;
    const size_t base = key.size();
    for (size_t take = 0; take <= run - at; ++take)
    {
        // Recursing before the push makes the first round take none of this letter.
        WordsFromTiles(dict, sorted, run, key, out);
        key.push_back(sorted[at]);
    }
    // The loop pushes one letter more than the run holds; this drops them all, so the caller gets
    // its key back unchanged.
    key.resize(base);
}

int Points(std::string_view word, const std::function<int(char)>& letterScore)
{
    int sum = 0;
    // With no letterScore function each letter counts 1, so the sum is the word's length.
    for (char c : word)
        sum += letterScore ? letterScore(c) : 1;
    return sum;
}

} // namespace

std::vector<ReviewDeal> BuildWordsReview(const std::vector<DealRecord>& deals, const WordDictionary* dict,
                                         const WordDefinitions& definitions, const ReviewRules& rules,
                                         const std::function<int(char)>& letterScore)
{
    std::vector<ReviewDeal> review;
    for (const DealRecord& d : deals)
    {
        ReviewDeal r;
        r.letters = StringTools::ToUpper(d.letters);
        std::set<std::string> seen;
        for (const DealWord& w : d.words)
        {
            const std::string lower = StringTools::ToLower(w.word);
            // Kept in lower case because the words found from the lower-case tiles are compared
            // with it.
            seen.insert(lower);
            r.played.push_back(
                {StringTools::ToUpper(w.word), w.player, w.baseScore, std::string(definitions.Find(lower))});
        }
        const std::string tiles = StringTools::ToLower(d.letters);
        if (dict && !tiles.empty())
        {
            std::set<std::string> found;
            std::string key;
            WordsFromTiles(*dict, StringTools::Alphabetize(tiles), 0, key, found);
            std::vector<ReviewWord> missed;
            for (const std::string& w : found)
                if (!seen.count(w) && Accepted(w, tiles.size(), rules))
                    missed.push_back({StringTools::ToUpper(w), -1, Points(w, letterScore), {}});
            // The set hands the words over in alphabetical order, and the stable sort keeps that
            // order between words of equal length and points.
            std::stable_sort(missed.begin(), missed.end(),
                             [](const ReviewWord& a, const ReviewWord& b)
                             {
                                 if (a.word.size() != b.word.size()) return a.word.size() > b.word.size();
                                 return a.baseScore > b.baseScore;
                             });
            // Cutting the list before the definitions are fetched means that only the words kept
            // are looked up.
            if (missed.size() > size_t(kMissedWordsPerDeal)) missed.resize(kMissedWordsPerDeal);
            for (ReviewWord& m : missed)
                m.definition = std::string(definitions.Find(StringTools::ToLower(m.word)));
            r.missed = std::move(missed);
        }
        review.push_back(std::move(r));
    }
    return review;
}

std::vector<ReviewDeal> BuildCurrentWordsReview()
{
    const UsedWordManager* used = UsedWordManager::Instance();
    if (!used) return {};
    const JumbleSolver* solver = JumbleSolver::Instance();
    const GameController* gc = GameController::Instance();
    const ReviewRules rules = gc ? ReviewRules::Of(*gc) : ReviewRules{};
    // A letter is worth the score of the first tile TilesFor returns for it, or 1 when there is no
    // controller or no such tile.
    const auto score = [gc](char c)
    {
        if (!gc) return 1;
        const std::vector<AlphabetScore> tiles = gc->TilesFor(std::string_view(&c, 1));
        return tiles.empty() ? 1 : int(tiles.front().score);
    };
    return BuildWordsReview(used->deals, solver ? solver->dictionary() : nullptr, *WordDefinitions::Shipped(),
                            rules, score);
}

// Deals are numbered from 1. A played word whose player number differs from localPlayer is marked
// "them", so localPlayer must use the same 0 or 1 numbering as the review.
std::vector<std::string> WordsReviewLines(const std::vector<ReviewDeal>& review, int localPlayer)
{
    std::vector<std::string> lines;
    lines.push_back("words:");
    const auto entry = [](const ReviewWord& w, const std::string& who)
    {
        return fmt::format("    {} {} ({}): {}", who, w.word, w.baseScore,
                           w.definition.empty() ? std::string("no definition") : w.definition);
    };
    for (size_t i = 0; i < review.size(); ++i)
    {
        const ReviewDeal& d = review[i];
        lines.push_back(fmt::format("  deal {}: {}", i + 1, d.letters));
        if (d.played.empty()) lines.push_back("    no word played");
        for (const ReviewWord& w : d.played)
            lines.push_back(entry(w, w.player == localPlayer ? "you" : "them"));
        for (const ReviewWord& w : d.missed)
            lines.push_back(entry(w, "missed"));
    }
    return lines;
}

} // namespace lexiclaw
