#pragma once
// The computer opponent's difficulty table: named lists of numbers, one entry per
// difficulty level, read from "ai/difficulty" (data/ai/difficulty.json) unless
// given in code. A lookup takes entry level - 1, the last entry past the end, and
// -1 (logged) for a name the table lacks.
//
// One per match scene (the opponent's XPComponent). Main thread only.
#include "engine/core/Singleton.h"

#include <map>
#include <string>
#include <vector>

namespace lexiclaw
{

class AIDifficultyTable : public engine::Singleton<AIDifficultyTable>
{
  public:
    static constexpr const char* kResource = "ai/difficulty";
    static constexpr const char* WordLetterCount_Min = "WordLetterCount_Min";
    static constexpr const char* WordLetterCount_Max = "WordLetterCount_Max";
    static constexpr const char* MaxWordsPerSet = "MaxWordsPerSet";
    static constexpr const char* WordPlayFrequence_Min = "WordPlayFrequence_Min";
    static constexpr const char* WordPlayFrequence_Max = "WordPlayFrequence_Max";

    using Lists = std::map<std::string, std::vector<float>, std::less<>>;

    AIDifficultyTable() = default;
    explicit AIDifficultyTable(Lists lists) : lists(std::move(lists)), m_given(true) {}

    void Awake() override;

    /// The entry of list `name` for `level` (1-based); see the file comment.
    float Lookup(const std::string& name, int level) const;
    /// Reads {"name": [numbers], ...}; entries that are not lists of numbers are
    /// skipped (logged). False when the text is not a JSON object.
    bool ReadJson(const std::string& text);
    /// Levels the table describes (the longest list).
    int LevelCount() const;

    Lists lists;

  private:
    bool m_given = false;
};

} // namespace lexiclaw
