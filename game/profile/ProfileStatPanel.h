#pragma once
// The profile's statistics card: best word, arcade high score, matchmaking wins and
// losses. Filled from the profile each time it is shown.
#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "game/profile/PlayerStats.h"

#include <string>

namespace lexiclaw
{

class ProfileStatPanel : public engine::Component
{
  public:
    engine::Ref<engine::ui::Text> bestWordText;
    engine::Ref<engine::ui::Text> arcadeScoreText;
    engine::Ref<engine::ui::Text> winsLossesText;

    void OnEnable() override;
    /// Fills the texts from the profile's statistics (nothing without a profile).
    void Refresh();

    /// "---" for no best word, else "WORD (N points)".
    static std::string BestWordLine(const PlayerStats& stats);
    static std::string WinsLossesLine(const PlayerStats& stats);
};

} // namespace lexiclaw
