#pragma once
// The interface by which a component owns one top-level section of the save file.
// SaveStore keeps only a weak link to each section, so a section that goes away
// without unregistering is simply skipped at the next save.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace lexiclaw
{

/// Save content keeps its members in the order they were added.
using SaveJson = nlohmann::ordered_json;

class SaveSection
{
  public:
    SaveSection() = default;
    virtual ~SaveSection() = default;
    SaveSection(const SaveSection&) = delete;
    SaveSection& operator=(const SaveSection&) = delete;

    /// The section id, fixed per component (a member name of the save body).
    virtual std::string SaveId() const = 0;
    /// The section's content now, as a JSON object.
    virtual SaveJson Save() = 0;
    /// Reads the section back (through SaveStore::LoadSection) and applies it;
    /// true when applied.
    virtual bool LoadSave() = 0;

    /// Expires when this section is destroyed; SaveStore watches it.
    std::weak_ptr<const int> LifeToken() const { return m_life; }

  private:
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
};

} // namespace lexiclaw
