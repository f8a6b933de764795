/*
 * Turns the profile's statistics into the card's three texts, read afresh whenever the panel is
 * enabled or Refresh is called.
 */
#include "game/profile/ProfileStatPanel.h"

#include "game/profile/PlayerLocalData.h"

#include <fmt/format.h>

namespace lexiclaw
{

using Category = PlayerStats::Category;

std::string ProfileStatPanel::BestWordLine(const PlayerStats& stats)
{
    const int score = stats.GetStat(Category::WordScore);
    // A category never written reads as 0, so a new player gets the dashes.
    if (score <= 0) return "---";
    return fmt::format("{0} ({1} points)", stats.GetSecondaryState(Category::WordScore), score);
}

std::string ProfileStatPanel::WinsLossesLine(const PlayerStats& stats)
{
    // The second color tag opens in this piece and closes in the next. With 3 wins and 2 losses
    // the card reads "Wins: 3" above "Losses: 2".
    return fmt::format("Wins: <color=#C5293E>{0}</color>\nLosses: <color=#C5293E>",
                       stats.GetStat(Category::MP_MM_Wins)) +
           fmt::format("{0}</color>", stats.GetStat(Category::MP_MM_Losts));
}

void ProfileStatPanel::OnEnable()
{
    Refresh();
}

void ProfileStatPanel::Refresh()
{
    PlayerLocalData* profile = PlayerLocalData::Instance();
    if (!profile) return;
    const PlayerStats& stats = profile->Stats();
    if (engine::ui::Text* t = bestWordText.Get()) t->SetText(BestWordLine(stats));
    if (engine::ui::Text* t = arcadeScoreText.Get())
        t->SetText(std::to_string(stats.GetStat(Category::ArcadeScore)));
    if (engine::ui::Text* t = winsLossesText.Get()) t->SetText(WinsLossesLine(stats));
}

} // namespace lexiclaw
