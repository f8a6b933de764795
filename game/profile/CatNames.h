#pragma once
// Random cat names for a new player and for the computer opponent, from the
// shipped rule and word sets.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine
{
class Random;
}

namespace lexiclaw
{

/// Two word sets and a rule such as "%100first%100last": for each "%<chance><set>"
/// piece, with <chance> % one random entry of <set>; pieces are joined without a
/// separator and underscores become spaces.
class CatNames
{
  public:
    static constexpr const char* kResource = "names/catnames.json";

    std::string rule;
    std::vector<std::pair<std::string, std::vector<std::string>>> sets;

    /// The shipped names (built-in copy when the file is missing or broken).
    static const CatNames& Shipped();
    static std::optional<CatNames> Parse(const std::string& json);
    const std::vector<std::string>* Set(const std::string& name) const;
    std::string Generate(engine::Random& random) const;
};

/// A new random cat name with the engine's random numbers.
std::string GenerateCatName();

} // namespace lexiclaw
