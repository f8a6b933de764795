#pragma once
// `--play story N|arcade|fallback`: prepares the offline match (offline room, the
// persistent PlayerNetwork with the mode's flags) so that loading "GameScene2"
// starts it.
#include "app/Options.h"

#include "engine/core/Engine.h"

#include <optional>
#include <string>

namespace app
{

/// For `--play`, prepares the match and returns the scene to start ("GameScene2");
/// nullopt when the options ask for the menu. main() starts the window with
/// options.scene set to the returned name.
std::optional<std::string> PreparePlay(engine::Engine& engine, const Options& options);

/// Why the match `--play` asks for cannot be played (a story level the catalogue
/// does not hold, with the valid range), or nullopt when it can.
std::optional<std::string> CheckPlayChoice(engine::Engine& engine, const Options& options);

} // namespace app
