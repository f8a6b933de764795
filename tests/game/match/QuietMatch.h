#pragma once
// An offline match with the match screen on a headless engine, started and past its
// countdown, with the computer players switched off so nothing moves on its own.
#include "engine/audio/SoundManager.h"
#include "game/match/AIPlayer.h"
#include "game/match/GameManager.h"
#include "game/match/GameUIManager.h"
#include "game/match/MatchScene.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "tests/support/HeadlessWorld.h"

namespace matchscreen_test
{

/// True once play has started.
inline bool StartQuietMatch(testing_support::HeadlessWorld& world, lexiclaw::OfflineMode mode)
{
    using namespace lexiclaw;
    engine::SoundManager::Install(world.engine(), false);
    MatchLaunch& launch = MatchLaunch::Of(world.engine());
    launch.dictionary = SharedShippedDictionary(world.engine());
    launch.decorate = [](engine::Scene& s) { BuildMatchScreen(s); };
    StartOfflineMatch(world.engine(), mode, 1);
    const bool started =
        world.StepUntil([] { return GameManager::Instance() && GameManager::Instance()->isGameActive; });
    for (AIPlayer* ai : world.scene().FindObjectsOfType<AIPlayer>())
        ai->SetEnabled(false);
    return started;
}

} // namespace matchscreen_test
