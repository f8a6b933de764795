#pragma once
// Integer statistics by category, some with a text beside them (the best word next to
// its score). Owned by PlayerLocalData and saved as the section "player_stats".
#include "game/profile/SaveSection.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lexiclaw
{

class PlayerStats : public SaveSection
{
  public:
    enum class Category : int32_t
    {
        Undefined = 0,
        StoryProgression = 1,
        ArcadeScore = 2,
        ArcadeMatches = 3,
        StoryReadProgression = 4,
        MP_MatchStarted = 5,
        MP_MatchmakingMatches = 6,
        MP_MM_Wins = 7,
        MP_MM_Losts = 8,
        MP_FriendMatches = 9,
        MP_Progression_Level = 10,
        MP_Progression_Points = 11,
        UsedAllLetters = 12,
        WordScore = 13,
    };
    static constexpr int kCategoryCount = 14;
    static constexpr const char* kSaveId = "player_stats";
    /// Prefix of the member that holds a category's text.
    static constexpr const char* kSecondaryPrefix = "s2_";

    /// The category's name as stored ("WordScore"); empty for a value outside the enum.
    static std::string_view CategoryName(Category c);
    /// Accepts a category's exact name (case-sensitive) or its number.
    static std::optional<Category> ParseCategory(std::string_view text);

    /// The value, or 0 when the category was never written.
    int32_t GetStat(Category c) const;
    /// The text, or empty text.
    std::string GetSecondaryState(Category c) const;
    /// Stores `v`; the text only when one is given.
    void Set(Category c, int32_t v, std::optional<std::string> secondary = std::nullopt);
    /// Adds one (stops at the largest 32-bit value).
    void Increment(Category c);
    /// Stores `v` (and the text when given) only if it beats the stored value (0 if absent).
    void TrackHighest(Category c, int32_t v, std::optional<std::string> secondary = std::nullopt);

    std::string SaveId() const override { return kSaveId; }
    SaveJson Save() override;
    bool LoadSave() override;

    std::map<Category, int32_t> StatValues;
    std::map<Category, std::string> SecondaryValue;
};

} // namespace lexiclaw
