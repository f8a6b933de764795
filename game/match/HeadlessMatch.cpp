/*
 * Plays one offline match to its end by stepping the engine in fixed frames, with no screen
 * needed. After each step it polls the match's singletons and the board, compares them with what
 * it saw before, and turns each difference into a report line and a piece of hash input. The loop
 * ends when the game manager reports the match over or the frame budget runs out; the totals, the
 * winner and the state hash are then worked out from what was gathered.
 */
#include "game/match/HeadlessMatch.h"
#include "game/match/WordsReview.h"

#include <fmt/format.h>

#include "game/items/PowerupSpawner.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/TroopMaster.h"
#include "game/match/GameManager.h"
#include "game/match/GameUIManagerBase.h"
#include "game/match/UsedWordManager.h"
#include "game/word/GameController.h"
#include "game/word/StringTools.h"

#include <xxhash.h>

#include <set>

namespace lexiclaw
{

namespace
{

// A fixed step keeps simulated time independent of how fast the loop really runs.
constexpr float kFrame = 1.f / 60.f;

// Keeps the list's order, so the same letters dealt in another order give a different state hash.
std::string Letters(const GameController& gc)
{
    std::string s;
    for (const auto& t : gc.currentLetterList)
        s += StringTools::ToUpper(t.letter);
    return s;
}

} // namespace

HeadlessMatchResult RunHeadlessMatch(engine::Engine& engine, const HeadlessMatchOptions& options)
{
    HeadlessMatchResult result;
    // The hash input is built separately from these lines, so a run without an output callback
    // still gets its hash.
    const auto say = [&](const std::string& line)
    {
        if (options.out) options.out(line);
    };

    // The launch settings are filled in before StartOfflineMatch, and no frame is stepped until
    // both are done.
    MatchLaunch& launch = MatchLaunch::Of(engine);
    launch.dictionary = SharedShippedDictionary(engine);
    launch.botOnHumanSeat = true;
    launch.seatDifficulty[0] = options.difficulty[0];
    launch.seatDifficulty[1] = options.difficulty[1];
    StartOfflineMatch(engine, options.mode, options.storyLevel);

    const char* modeName = options.mode == OfflineMode::Arcade     ? "arcade"
                           : options.mode == OfflineMode::Fallback ? "fallback"
                                                                   : "story";
    say(fmt::format("match: {}{}", modeName,
                    options.mode == OfflineMode::Story ? fmt::format(" level {}", options.storyLevel) : ""));

    std::set<uint64_t> seenGroups;
    size_t seenWords[2] = {0, 0};
    int lastDeal = -1;
    int lastHealth[2] = {-1, -1};
    bool started = false;
    bool timeRuled = false;
    double playStart = 0;
    std::string hashInput;

    // Counts frames from the first step, not from the start of play, so it is generous: 300
    // seconds gives about (300 + 60) * 60 * 2 = 43200 frames. It bounds the loop even if play
    // never starts.
    const uint64_t maxFrames = uint64_t((options.maxMatchSeconds + 60.f) / kFrame) * 2;
    for (uint64_t frame = 0; frame < maxFrames; ++frame)
    {
        engine.Step(kFrame);
        ++result.frames;
        result.simulatedSeconds += kFrame;
        if (options.onFrame) options.onFrame(result.simulatedSeconds);

        GameManager* gm = GameManager::Instance();
        GameController* gc = GameController::Instance();
        // Frames without both managers still count towards the budget and the simulated time.
        if (!gm || !gc) continue;
        const double t = engine.time().time;
        // Most frames say nothing: the time stamp is written only for a frame that does.
        char stampText[32] = "";
        const auto stamp = [&]() -> const char*
        {
            if (!stampText[0])
                std::snprintf(stampText, sizeof stampText, "[%7.2f] ", started ? t - playStart : 0.0);
            return stampText;
        };

        // Runs once: `started` stays set, and `playStart` becomes the zero point for the time
        // stamps and the time limit.
        if (gm->isGameActive && !started)
        {
            started = true;
            playStart = t;
            say(fmt::format("play starts: health {}, round clock {}", gc->playerMaxHealth,
                            gc->m_gameTimer > 0 ? fmt::format("{} s", int(gc->m_gameTimer))
                                                : std::string("off")));
        }
        // `lastDeal` moves on only once letters are present, so a round whose list is still empty
        // is picked up on a later frame.
        if (gc->numRoundsOfTiles != lastDeal && started && !gc->currentLetterList.empty())
        {
            lastDeal = gc->numRoundsOfTiles;
            ++result.deals;
            say(fmt::format("{}deal {}: {}", stamp(), result.deals, Letters(*gc)));
            hashInput += fmt::format("D{}", Letters(*gc));
        }
        if (UsedWordManager* used = UsedWordManager::Instance())
        {
            // The indices persist between frames, so each pass reports only the words appended
            // since the last one.
            const std::vector<WordScore>* lists[2] = {&used->player1PlayedWords, &used->player2PlayedWords};
            for (int p = 0; p < 2; ++p)
                for (; seenWords[p] < lists[p]->size(); ++seenWords[p])
                {
                    const WordScore& w = (*lists[p])[seenWords[p]];
                    ++result.wordsPlayed[p];
                    say(fmt::format("{}word: player {} {} ({})", stamp(), p, w.word, w.score));
                    hashInput += fmt::format("W{}{}{}", p, w.word, w.score);
                }
        }
        BattleBoard& board = Board();
        for (TroopMaster* tm : board.AllTroops())
        {
            // The insert must come last: a group not yet initialised is then not marked as seen,
            // and is reported once it is ready.
            if (!tm || !tm->isInitialised() || !seenGroups.insert(tm->InstanceId()).second) continue;
            say(fmt::format("{}group: player {} lane {} health {}{}", stamp(), tm->ownerID,
                            board.LaneLetter(tm->myLane), tm->Health(),
                            tm->m_isPalindrome ? " (palindrome)" : ""));
            // The time stamp is left out here; timing enters the hash through the final frame
            // count.
            hashInput += fmt::format("G{}{}{}", tm->ownerID, tm->myLane, tm->Health());
        }
        if (PowerupSpawner* spawner = PowerupSpawner::Instance())
            for (const std::string& line : spawner->TakeReports())
            {
                say(fmt::format("{}{}", stamp(), line));
                hashInput += fmt::format("P{}", line);
            }
        for (int p = 0; p < 2; ++p)
            if (PlayerData* pd = board.GetPlayer(p))
            {
                const int h = pd->GetPlayerHealth();
                // The first reading, with -1 stored, only sets the baseline. A drop from 100 to 85
                // reports 15 taken and 85 left; a rise moves the baseline silently.
                if (lastHealth[p] >= 0 && h < lastHealth[p])
                {
                    say(fmt::format("{}hit: player {}'s house takes {}, {} left", stamp(), p,
                                    lastHealth[p] - h, h));
                    hashInput += fmt::format("H{}{}", p, h);
                }
                lastHealth[p] = h;
                result.houseHealth[p] = h;
            }
        // With an arcade score on the board, the second house's result is not allowed below zero.
        if (started && board.arcadeScore > 0) result.houseHealth[1] = std::max(result.houseHealth[1], 0);

        if (gm->matchEnded)
        {
            result.finished = true;
            result.winner =
                gm->components.uIManager ? gm->components.uIManager->endWinner : Winner::FirstPlayer;
            // The score decides first; the two leave results then override it, because a player
            // can leave before either score reaches the target.
            result.winnerPlayer = gm->components.firstPlayerScore >= gm->components.scoreToWin ? 0 : 1;
            if (result.winner == Winner::EnemyLeave) result.winnerPlayer = 0;
            if (result.winner == Winner::SelfLeave) result.winnerPlayer = 1;
            break;
        }
        // Checked after the health readings above, so the ruling uses this frame's values.
        // `timeRuled` keeps it to one ruling, and the loop carries on until `matchEnded` is seen.
        if (started && !timeRuled && gm->isGameActive && t - playStart > options.maxMatchSeconds)
        {
            timeRuled = true;
            say(fmt::format("{}time limit: the round clock's rule decides", stamp()));
            gm->OnRound_End(GameManager::RoundTimerLoser(lastHealth[0], lastHealth[1]));
        }
    }

    const int arcade = Board().arcadeScore;
    if (GameController* gc = GameController::Instance(); gc && gc->isPlayingArcadeMode)
        say(fmt::format("arcade score: {}", arcade));
    // A house never read still holds -1, which is printed as 0.
    say(fmt::format("result: {} words against {}, houses {} and {}, {} deals", result.wordsPlayed[0],
                    result.wordsPlayed[1], std::max(0, lastHealth[0]), std::max(0, lastHealth[1]),
                    result.deals));
    say(TroopSummaryLine(Board().tally));
    say(ItemSummaryLine(Board().tally));
    // Including the frame count means that the same events ending on a different frame give a
    // different hash.
    hashInput += fmt::format("E{}A{}F{}", result.winnerPlayer, arcade, result.frames);
    result.stateHash = XXH64(hashInput.data(), hashInput.size(), 0);
    say(result.winnerPlayer >= 0 ? fmt::format("winner: player {}", result.winnerPlayer)
                                 : std::string("winner: none"));
    // Comes after the hash is taken, so asking for the review does not change it.
    if (options.explain)
        for (const std::string& line : WordsReviewLines(BuildCurrentWordsReview(), 0))
            say(line);
    return result;
}

} // namespace lexiclaw
