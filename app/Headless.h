#pragma once
// The terminal match: the computer plays both sides, a play-by-play goes to stdout
// and the last line names the winner.
#include "app/Options.h"

#include "engine/core/Engine.h"

namespace app
{

int RunHeadless(engine::Engine& engine, const Options& options);

} // namespace app
