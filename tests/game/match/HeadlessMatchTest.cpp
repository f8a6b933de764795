#include "game/match/HeadlessMatch.h"

#include "engine/audio/SoundManager.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

namespace match_test
{

using namespace lexiclaw;

namespace
{

HeadlessMatchResult PlayOnce(uint64_t seed, OfflineMode mode, std::vector<std::string>* lines = nullptr,
                             int storyLevel = 1, float maxSeconds = 1800.f)
{
    testing_support::HeadlessWorld world(seed);
    engine::SoundManager::Install(world.engine(), false);
    HeadlessMatchOptions o;
    o.mode = mode;
    o.storyLevel = storyLevel;
    o.maxMatchSeconds = maxSeconds;
    if (lines) o.out = [lines](const std::string& l) { lines->push_back(l); };
    return RunHeadlessMatch(world.engine(), o);
}

} // namespace

TEST(HeadlessMatch, SameSeedReplaysExactly)
{
    std::vector<std::string> first, second;
    const HeadlessMatchResult a = PlayOnce(7, OfflineMode::Arcade, &first);
    const HeadlessMatchResult b = PlayOnce(7, OfflineMode::Arcade, &second);
    for (size_t i = 0; i < std::min<size_t>(first.size(), 12); ++i)
        std::printf("%s\n", first[i].c_str());
    ASSERT_TRUE(a.finished);
    EXPECT_EQ(a.stateHash, b.stateHash);
    EXPECT_EQ(first, second);
    EXPECT_GT(a.wordsPlayed[0], 0);
    EXPECT_GT(a.wordsPlayed[1], 0);
    EXPECT_EQ(first.back(), "winner: player " + std::to_string(a.winnerPlayer));
}

TEST(HeadlessMatch, PalindromeLevelBothSeatsPlayPalindromes)
{
    // The level that teaches palindromes, on a first play (nothing completed yet):
    // both seats find palindromes in every deal and the match gets a winner.
    std::vector<std::string> lines;
    const HeadlessMatchResult r = PlayOnce(7, OfflineMode::Story, &lines, 7, 240.f);
    ASSERT_EQ(lines.front(), "match: story level 7");
    EXPECT_GE(r.wordsPlayed[0], 3);
    EXPECT_GE(r.wordsPlayed[1], 3);
    int flaggedGroups[2] = {0, 0};
    for (const std::string& l : lines)
    {
        if (const auto at = l.find("word: player "); at != std::string::npos)
        {
            std::string word = l.substr(at + 15);
            word = word.substr(0, word.find(' '));
            EXPECT_EQ(word, std::string(word.rbegin(), word.rend())) << l;
        }
        if (l.find("group: player ") != std::string::npos && l.find("(palindrome)") != std::string::npos)
            ++flaggedGroups[l[l.find("group: player ") + 14] - '0'];
    }
    // The human's palindromes are palindrome groups; the opponent's never are on this level.
    EXPECT_GT(flaggedGroups[0], 0);
    EXPECT_EQ(flaggedGroups[1], 0);
    EXPECT_TRUE(r.finished);
    EXPECT_GE(r.winnerPlayer, 0);
}

} // namespace match_test
