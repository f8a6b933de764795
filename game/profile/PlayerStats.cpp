/*
 * Holds a number per category, and optionally a text beside it, in two maps that start out sparse:
 * a category never set reads as 0 or empty text. Saving flattens both maps into one JSON object
 * keyed by category name, with a prefix marking the texts; loading reverses this and replaces
 * everything held before.
 */
#include "game/profile/PlayerStats.h"

#include "engine/core/Log.h"
#include "game/profile/SaveFile.h"
#include "game/profile/SaveStore.h"

#include <array>
#include <charconv>
#include <climits>

namespace lexiclaw
{

namespace
{
// Indexed by the category's numeric value, so the order must match the enum. The strings are also
// the saved keys: renaming one makes existing entries under the old name unreadable.
constexpr std::array<std::string_view, PlayerStats::kCategoryCount> kNames = {
    "Undefined",
    "StoryProgression",
    "ArcadeScore",
    "ArcadeMatches",
    "StoryReadProgression",
    "MP_MatchStarted",
    "MP_MatchmakingMatches",
    "MP_MM_Wins",
    "MP_MM_Losts",
    "MP_FriendMatches",
    "MP_Progression_Level",
    "MP_Progression_Points",
    "UsedAllLetters",
    "WordScore",
};
} // namespace

std::string_view PlayerStats::CategoryName(Category c)
{
    const int i = int(c);
    return i >= 0 && i < kCategoryCount ? kNames[size_t(i)] : std::string_view();
}

std::optional<PlayerStats::Category> PlayerStats::ParseCategory(std::string_view text)
{
    // Names are tried first, then a plain index: "4" gives the category at index 4, while "4x"
    // fails because the whole text must be a number.
    for (int i = 0; i < kCategoryCount; ++i)
        if (kNames[size_t(i)] == text) return Category(i);
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size() && n >= 0 &&
        n < kCategoryCount)
        return Category(n);
    return std::nullopt;
}

int32_t PlayerStats::GetStat(Category c) const
{
    auto it = StatValues.find(c);
    return it == StatValues.end() ? 0 : it->second;
}

std::string PlayerStats::GetSecondaryState(Category c) const
{
    auto it = SecondaryValue.find(c);
    return it == SecondaryValue.end() ? std::string() : it->second;
}

void PlayerStats::Set(Category c, int32_t v, std::optional<std::string> secondary)
{
    StatValues[c] = v;
    // Without a new text the earlier one stays, even though the number has changed.
    if (secondary) SecondaryValue[c] = std::move(*secondary);
}

void PlayerStats::Increment(Category c)
{
    const int32_t old = GetStat(c);
    // Stops at INT32_MAX, as signed overflow is undefined.
    StatValues[c] = old == INT32_MAX ? old : old + 1;
}

void PlayerStats::TrackHighest(Category c, int32_t v, std::optional<std::string> secondary)
{
    // A tie keeps the earlier value and its text. An unset category reads as 0, so zero or
    // negative values are not recorded for it.
    if (v > GetStat(c)) Set(c, v, std::move(secondary));
}

SaveJson PlayerStats::Save()
{
    SaveJson out = SaveJson::object();
    for (const auto& [c, v] : StatValues)
        out[std::string(CategoryName(c))] = v;
    for (const auto& [c, s] : SecondaryValue)
        out[kSecondaryPrefix + std::string(CategoryName(c))] = s;
    return out;
}

bool PlayerStats::LoadSave()
{
    SaveStore* store = SaveStore::Instance();
    if (!store) return false;
    std::optional<SaveJson> node = store->LoadSection(*this);
    // Returns before anything is cleared, so a missing or malformed section leaves the current
    // statistics intact.
    if (!node || !node->is_object()) return false;

    StatValues.clear();
    SecondaryValue.clear();
    const std::string_view prefix = kSecondaryPrefix;
    for (auto it = node->begin(); it != node->end(); ++it)
    {
        const std::string& name = it.key();
        const bool secondary = name.starts_with(prefix);
        // The prefix is cut off first, so a number and its text resolve to the same category.
        const std::optional<Category> c =
            ParseCategory(secondary ? std::string_view(name).substr(prefix.size()) : name);
        if (!c)
        {
            engine::Log::Warn("Unable to parse PlayerStats category {}", name);
            continue;
        }
        // A text entry of the wrong type is stored as empty but still counts as present for the
        // word score check below.
        if (secondary)
            SecondaryValue[*c] = it->is_string() ? it->get<std::string>() : std::string();
        else
            StatValues[*c] = savefile::AsInt(*it);
    }
    // A best word score means nothing without its word.
    if (!SecondaryValue.contains(Category::WordScore)) StatValues.erase(Category::WordScore);
    return true;
}

} // namespace lexiclaw
