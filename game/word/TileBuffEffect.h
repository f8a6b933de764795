#pragma once
// The look of one tile-buff kind on a tile (frost over a frozen tile, a glow under a
// raised score). Its tile's TileBuffs shows the effect's object exactly while the
// tile holds a buff of `type`.
#include "engine/core/Component.h"
#include "game/word/TileBuff.h"

namespace lexiclaw
{

class TileBuffEffect : public engine::Component
{
  public:
    TileBuffEffect() = default;
    explicit TileBuffEffect(TileBuffType t) : type(t) {}

    TileBuffType type = TileBuffType::ScoreUp;
};

} // namespace lexiclaw
