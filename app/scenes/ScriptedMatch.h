#pragma once
// A real offline match with the match screen, for stills: started as the game
// starts it, then handed to `onPlayFrame` on every frame once play has begun (its
// argument counts those frames from 1).
#include "engine/core/Scene.h"
#include "game/match/MatchScene.h"

#include <cstdint>
#include <functional>

namespace app
{

void BuildScriptedMatch(engine::Scene& scene, lexiclaw::OfflineMode mode,
                        std::function<void(uint64_t playFrame)> onPlayFrame);

} // namespace app
