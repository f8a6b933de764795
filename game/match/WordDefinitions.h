#pragma once
// WordDefinitions: one short gloss per dictionary word, for the end screen's Words
// page and the terminal match's explanation. The file (data/definitions/definitions.txt,
// made by tools/make_definitions.py from WordNet) holds "word<TAB>gloss" lines sorted
// by byte value; it is read once, on first use, and searched in place.
//
// Immutable once built: any thread may read it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lexiclaw
{

class WordDefinitions
{
  public:
    static constexpr const char* kResource = "definitions/definitions.txt";

    /// Indexes `text` (the file's bytes). Lines that are not "word<TAB>gloss" or out
    /// of order are skipped, so a damaged file loses only its damaged lines.
    static std::shared_ptr<const WordDefinitions> FromText(std::string text);
    /// The shipped file, read on the first call and kept for the run; an empty set
    /// (logged) when the file is missing. Main thread.
    static std::shared_ptr<const WordDefinitions> Shipped();

    /// The gloss of `word` (any case): its own, else the first listed base form of a
    /// regular inflection (see InflectionBases); empty when there is none.
    std::string_view Find(std::string_view word) const;
    /// The gloss of exactly `lowerWord`, or empty.
    std::string_view FindExact(std::string_view lowerWord) const;
    size_t size() const { return m_lines.size(); }

  private:
    std::string m_text;
    std::vector<uint32_t> m_lines; // start of each kept line, in sorted order
    std::string_view WordFrom(uint32_t offset) const;
    std::string_view WordAt(size_t i) const;
    std::string_view GlossAt(size_t i) const;
};

/// The base forms a regular inflection of `lowerWord` may come from, most likely
/// first: plural -s/-es/-ies, -ed/-ied, -ing, -er/-est (with a dropped e or a doubled
/// consonant). The definitions tool uses the same rules when it leaves a word out.
std::vector<std::string> InflectionBases(std::string_view lowerWord);

} // namespace lexiclaw
