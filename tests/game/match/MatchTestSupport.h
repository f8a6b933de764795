/*
 * Gives match tests a running offline match and ways to look at the sounds it played. OfflineMatch
 * prepares sound and the dictionary, starts the scene and steps the world until the game is
 * active; only then does it fetch the singletons and quiet the opponent. Tests should assert
 * started before using the pointers. A CueCount taken before an action and passed to CuesSince
 * afterwards picks out the cues of that action.
 */
#pragma once
// A headless device running one offline match scene, with the shipped word lists
// built once per test program.
#include "engine/audio/SoundManager.h"
#include "engine/core/Engine.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/match/AIPlayer.h"
#include "game/match/ActionLogManager.h"
#include "game/match/GameManager.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/GameUIManagerBase.h"
#include "game/match/MatchScene.h"
#include "game/match/UsedWordManager.h"
#include "game/match/WordSubmission.h"
#include "game/word/GameController.h"
#include "tests/support/HeadlessWorld.h"

#include <algorithm>
#include <string>

namespace match_test
{

using namespace lexiclaw;

/// Sound cues played since the last Clear, in order.
inline std::vector<std::string> Cues(engine::Engine& e)
{
    std::vector<std::string> out;
    for (const auto& p : engine::SoundManager::Of(e).history())
        out.push_back(p.cue);
    return out;
}

inline bool Played(engine::Engine& e, const std::string& cue)
{
    const auto c = Cues(e);
    return std::find(c.begin(), c.end(), cue) != c.end();
}

/// One device with an offline match running past its countdown.
struct OfflineMatch
{
    explicit OfflineMatch(OfflineMode mode = OfflineMode::Fallback, uint64_t seed = 99,
                          bool quietOpponent = true, int storyLevel = 1)
        : world(seed)
    {
        engine::SoundManager::Install(world.engine(), false);
        // Set before the match starts, so the match is launched with the shared word lists.
        MatchLaunch::Of(world.engine()).dictionary = SharedShippedDictionary(world.engine());
        StartOfflineMatch(world.engine(), mode, storyLevel);
        // The manager may not exist during the first steps, hence the null test. If the wait gives
        // up, started stays false.
        started = world.StepUntil(
            [&]
            {
                GameManager* gm = GameManager::Instance();
                return gm && gm->isGameActive;
            });
        gc = GameController::Instance();
        gm = GameManager::Instance();
        nm = GameNetworkManager::Instance();
        used = UsedWordManager::Instance();
        submit = WordSubmission::Instance();
        // A disabled opponent plays no words of its own, so changes come from what the test does.
        if (quietOpponent)
            for (AIPlayer* ai : world.scene().FindObjectsOfType<AIPlayer>())
                ai->SetEnabled(false);
        world.Step(2);
    }

    PlayerData* House(int p) { return Board().GetPlayer(p); }
    // Reads gm unchecked, so call it only after a successful start.
    GameUIManagerBase* Screen() { return gm->components.uIManager.Get(); }
    size_t CueCount() { return engine::SoundManager::Of(world.engine()).history().size(); }
    /// Cues played after the first `from`.
    std::vector<std::string> CuesSince(size_t from)
    {
        // The start is clamped to the history's size: a count of 8 taken before the history was
        // cleared and refilled with 5 cues gives an empty list, not an iterator past the end.
        auto all = Cues(world.engine());
        return {all.begin() + long(std::min(from, all.size())), all.end()};
    }

    testing_support::HeadlessWorld world;
    bool started = false;
    GameController* gc = nullptr;
    GameManager* gm = nullptr;
    GameNetworkManager* nm = nullptr;
    UsedWordManager* used = nullptr;
    WordSubmission* submit = nullptr;
};

} // namespace match_test
