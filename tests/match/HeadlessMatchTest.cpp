/*
 * Plays a full headless arcade match twice from one seed, each time in a newly built world, and
 * requires both runs to agree on the state hash and on their complete line output.
 */
#include "game/match/HeadlessMatch.h"

#include "engine/audio/SoundManager.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

namespace match_test {

using namespace lexiclaw;

namespace {

HeadlessMatchResult PlayOnce(uint64_t seed, OfflineMode mode, std::vector<std::string>* lines = nullptr)
{
    testing_support::HeadlessWorld world(seed);
    engine::SoundManager::Install(world.engine(), false);
    HeadlessMatchOptions o;
    o.mode = mode;
    // The callback holds just the pointer, so the caller's vector has to outlive the match. With
    // no vector given, `out` keeps its default.
    if (lines) o.out = [lines](const std::string& l) { lines->push_back(l); };
    return RunHeadlessMatch(world.engine(), o);
}

} // namespace

TEST(HeadlessMatch, SameSeedReplaysExactly)
{
    std::vector<std::string> first, second;
    const HeadlessMatchResult a = PlayOnce(7, OfflineMode::Arcade, &first);
    const HeadlessMatchResult b = PlayOnce(7, OfflineMode::Arcade, &second);
    // Prints at most the first 12 lines, fewer if the match wrote fewer.
    for (size_t i = 0; i < std::min<size_t>(first.size(), 12); ++i) std::printf("%s\n", first[i].c_str());
    ASSERT_TRUE(a.finished);
    EXPECT_EQ(a.stateHash, b.stateHash);
    EXPECT_EQ(first, second);
    EXPECT_GT(a.wordsPlayed[0], 0);
    EXPECT_GT(a.wordsPlayed[1], 0);
    EXPECT_EQ(first.back(), "winner: player " + std::to_string(a.winnerPlayer));
}

} // namespace match_test
