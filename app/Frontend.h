#pragma once
// How the program presents itself: a window, an offscreen screenshot, or the
// terminal. main() picks one; each returns the process exit status.
#include "app/Options.h"

#include "engine/core/Engine.h"

namespace app
{

/// True when a window can be opened here (a display is available).
bool DisplayAvailable();
/// Runs the frame loop in a window until the player quits.
int RunWindowed(engine::Engine& engine, const Options& options);
/// Runs `options.frames` frames offscreen and writes `options.screenshot`.
int RunScreenshot(engine::Engine& engine, const Options& options);

} // namespace app
