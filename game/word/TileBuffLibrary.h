#pragma once
// The tile-buff templates, one per TileBuffType, read from the resource files
// "BuffPrefabs/TileBuffs/<ScoreUp|ScoreDown|Frozen>". A template fixes the buff's
// BaseValue, MaxValue, buffOrDebuff and icon; a missing or broken file leaves that
// kind without a template (logged once), and such buffs are simply not made.
//
// One per engine (an engine service, loaded on first use). Main thread only.
#include "game/word/TileBuff.h"

#include <array>
#include <optional>

namespace engine
{
class Engine;
class Resources;
class Transform;
} // namespace engine

namespace lexiclaw
{

struct TileBuffTemplate
{
    TileBuffType buffType = TileBuffType::ScoreUp;
    int BaseValue = 0;
    int MaxValue = -1;
    BuffOrDebuff buffOrDebuff = BuffOrDebuff::Buff;
    std::string buffIcon;
};

class TileBuffLibrary
{
  public:
    static constexpr const char* kFolder = "BuffPrefabs/TileBuffs/";

    /// Reads every template from `resources`.
    explicit TileBuffLibrary(const engine::Resources& resources);
    /// The current engine's library, loaded on first use.
    static TileBuffLibrary& Of(engine::Engine& engine);

    const std::optional<TileBuffTemplate>& Template(TileBuffType type) const;
    /// A new buff object from the template of `type`, a child of `parent` at its
    /// origin, in `parent`'s scene. Null (logged) when the kind has no template.
    TileBuff* Instantiate(TileBuffType type, engine::Transform& parent) const;

  private:
    std::array<std::optional<TileBuffTemplate>, size_t(TileBuffType::TILE_BUFF_LAST)> m_templates;
};

} // namespace lexiclaw
