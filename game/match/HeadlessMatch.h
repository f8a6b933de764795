#pragma once
// A whole offline match with the computer on both seats and no window: the
// terminal match (`lexiclaw --headless`), the replay test, the benchmark and the
// balance tool all run it. A play-by-play of words, groups, hits and deals goes to
// `out` as the match runs; the result carries a hash of the final state, so a seed
// run twice can be compared.
//
// Runs on the calling thread, stepping `engine` in fixed 1/60 s frames.
#include "game/match/MatchScene.h"
#include "game/match/Winner.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine
{
class Engine;
}

namespace lexiclaw
{

struct HeadlessMatchOptions
{
    OfflineMode mode = OfflineMode::Arcade;
    int storyLevel = 1;
    /// Fixed "AIDifficulty" values for player 0's and player 1's computer.
    std::optional<int> difficulty[2];
    /// Past this much match time the round clock's rule decides (health, then player 1).
    float maxMatchSeconds = 1800.f;
    /// One line of the play-by-play (no newline); empty: none is written.
    std::function<void(const std::string&)> out;
    /// After the result lines, the Words page as text (every deal, its words with their
    /// definitions, and the best words nobody found).
    bool explain = false;
    /// Called after every frame with the simulated seconds so far (pacing).
    std::function<void(double)> onFrame;
};

struct HeadlessMatchResult
{
    bool finished = false;
    /// 0 or 1; -1 when the match never started.
    int winnerPlayer = -1;
    Winner winner = Winner::FirstPlayer;
    double simulatedSeconds = 0;
    uint64_t frames = 0;
    int houseHealth[2] = {0, 0};
    int wordsPlayed[2] = {0, 0};
    int deals = 0;
    uint64_t stateHash = 0;
};

/// Plays one match on `engine` (fresh, with the seed already chosen).
HeadlessMatchResult RunHeadlessMatch(engine::Engine& engine, const HeadlessMatchOptions& options);

} // namespace lexiclaw
