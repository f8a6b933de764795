#pragma once
// How a level dresses the match screen: what a story level hides or tints, and who
// the computer is in an offline match.
#include "engine/core/Math.h"

#include <optional>
#include <string>

namespace lexiclaw
{

/// What a story level hides or tints on the match screen.
struct LevelPresentation
{
    bool hideEnemyAvatar = false;
    bool hideEnemyHouse = false;
    bool hideEnemyName = false;
    bool hideEnemyHealthBar = false;
    bool hidePlayerHealthBar = false;
    std::optional<engine::Color> topBackground;
    /// The ground behind the opponent's fence.
    std::optional<engine::Color> enemyFenceBackground;
};

LevelPresentation PresentationForLevel(const std::string& levelId);

/// Who the computer is in an offline match that is not the matchmaking fallback:
/// the story's opponent as the level's comic sets them up, or the arcade castle's
/// keeper. `face` is a sprite name.
struct OfflineOpponent
{
    std::string name;
    std::string face;
};
OfflineOpponent OfflineOpponentFor(const std::string& levelId, bool arcade);

} // namespace lexiclaw
