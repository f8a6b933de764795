/*
 * Plays whole computer-driven matches without a screen and checks them by the result and by the
 * text lines the match reports. PlayOnce gives each call a world of its own, so two calls share no
 * world, only equal arguments. The tests pick seats, words and item names out of the lines, so
 * they depend on the exact wording of those lines. The last test sets up its own world instead,
 * because it needs a callback in each frame.
 */
#include "game/match/HeadlessMatch.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "game/match/AIPlayer.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace match_test
{

using namespace lexiclaw;

namespace
{

// Seeds a new world and plays one match in it. The world goes away on return, so only the returned
// result and `lines` outlive the call; a null `lines` leaves the output callback unset.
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
            // The label is 13 characters long, so 15 also skips the seat digit and the space:
            // "word: player 0 LEVEL ..." leaves "LEVEL ...", and the next line cuts that at its
            // first space.
            std::string word = l.substr(at + 15);
            word = word.substr(0, word.find(' '));
            EXPECT_EQ(word, std::string(word.rbegin(), word.rend())) << l;
        }
        // This label is 14 characters long, so the character after it is the seat digit, and '1' -
        // '0' gives index 1.
        if (l.find("group: player ") != std::string::npos && l.find("(palindrome)") != std::string::npos)
            ++flaggedGroups[l[l.find("group: player ") + 14] - '0'];
    }
    // The human's palindromes are palindrome groups; the opponent's never are on this level.
    EXPECT_GT(flaggedGroups[0], 0);
    EXPECT_EQ(flaggedGroups[1], 0);
    EXPECT_TRUE(r.finished);
    EXPECT_GE(r.winnerPlayer, 0);
}

TEST(HeadlessMatch, EachSideUsesItsOwnItemsAndTheSummaryCreditsThatSide)
{
    // The computer on the player's seat uses the player's grid as the opponent uses
    // its own, and the summary names every use under the side that made it.
    std::vector<std::string> lines;
    const HeadlessMatchResult r = PlayOnce(5, OfflineMode::Story, &lines, 1);
    ASSERT_TRUE(r.finished);
    std::vector<std::string> used[2];
    const std::regex use(R"(powerup used: player ([01]) '([^']+)')");
    std::string items, troops;
    for (const std::string& l : lines)
    {
        // The pattern lets only 0 or 1 through as the seat, so the index stays inside `used`; the
        // item's name is what stands between the quotes.
        if (std::smatch m; std::regex_search(l, m, use)) used[std::stoi(m[1].str())].push_back(m[2].str());
        // rfind from position 0 matches only at the start of a line; if several lines start this
        // way, the last one is kept.
        if (l.rfind("items: ", 0) == 0) items = l;
        if (l.rfind("troops: ", 0) == 0) troops = l;
    }
    ASSERT_FALSE(used[0].empty()) << "the player's seat used no item";
    ASSERT_FALSE(used[1].empty()) << "the opponent used no item";
    // Joins in order of use and keeps repeats, so the summary has to list an item used twice two
    // times.
    auto names = [](const std::vector<std::string>& list)
    {
        std::string out;
        for (const std::string& n : list)
            out += (out.empty() ? "" : ", ") + n;
        return out;
    };
    EXPECT_EQ(items, "items: player 0 " + names(used[0]) + "; player 1 " + names(used[1]));
    // The text after the number ties it to player 0's part and to its full length: a count of 1
    // does not match "items-used 12; player 1".
    EXPECT_NE(troops.find("items-used " + std::to_string(used[0].size()) + "; player 1"), std::string::npos)
        << troops;
    EXPECT_TRUE(troops.ends_with("items-used " + std::to_string(used[1].size()))) << troops;
    EXPECT_EQ(lines.back(), "winner: player " + std::to_string(r.winnerPlayer));
}

TEST(HeadlessMatch, TheComputersQuickItemCheckAgreesWithItsSlotsEveryFrame)
{
    // Each computer asks every frame whether it holds an item without listing its
    // slots; the answer must be the list's, on both seats, holding or not.
    testing_support::HeadlessWorld world(5);
    engine::SoundManager::Install(world.engine(), false);
    HeadlessMatchOptions o;
    o.mode = OfflineMode::Story;
    o.storyLevel = 1;
    int checked = 0, holding[2] = {0, 0}, disagreed = 0;
    o.onFrame = [&](double)
    {
        for (AIPlayer* ai : world.engine().scenes().FindObjectsOfType<AIPlayer>())
        {
            if (!ai->holdsItem || !ai->itemSlots) continue;
            const auto slots = ai->itemSlots();
            const bool listed =
                std::any_of(slots.begin(), slots.end(), [](const auto& s) { return s.has_value(); });
            if (ai->holdsItem() != listed) ++disagreed;
            ++checked;
            if (listed) ++holding[ai->drivesHumanSeat ? 0 : 1];
        }
    };
    ASSERT_TRUE(RunHeadlessMatch(world.engine(), o).finished);
    EXPECT_EQ(disagreed, 0);
    // Without these counts the test could pass with nothing compared, or with only empty slots
    // compared.
    EXPECT_GT(checked, 1000);
    EXPECT_GT(holding[0], 0) << "the player's seat never held an item";
    EXPECT_GT(holding[1], 0) << "the opponent never held an item";
}

} // namespace match_test
