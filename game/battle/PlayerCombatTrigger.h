#pragma once
// Raises OnHit whenever a trigger collider enters its own.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace lexiclaw
{

class PlayerCombatTrigger : public engine::Component
{
  public:
    engine::Event<engine::Collider2D&> OnHit;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
};

} // namespace lexiclaw
