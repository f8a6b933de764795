#pragma once
// A burn: a character buff that does `dmgPerBurn` damage a turn, and that goes away
// with its object once it has no owner left at a turn end.
#include "game/battle/BuffBase.h"

namespace lexiclaw
{

class BuffBurn : public BuffBase
{
  public:
    int dmgPerBurn = 2;

    void PlayerTurn_End() override;
    void EnemyTurn_End() override;
};

} // namespace lexiclaw
