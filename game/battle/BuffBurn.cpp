/*
 * Runs the base turn-end rules first, then destroys the buff's object if its owner is gone.
 */
#include "game/battle/BuffBurn.h"

#include "engine/core/GameObject.h"

namespace lexiclaw
{

void BuffBurn::PlayerTurn_End()
{
    BuffBase::PlayerTurn_End();
    if (!buffOwner) engine::Destroy(&gameObject());
}

void BuffBurn::EnemyTurn_End()
{
    BuffBase::EnemyTurn_End();
    if (!buffOwner) engine::Destroy(&gameObject());
}

} // namespace lexiclaw
