#pragma once
// Sits on the child object that holds a crowd's trigger collider and hands every
// contact of that collider to its crowd.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace lexiclaw
{

class Troop;

class ColliderDetectorTroop : public engine::Component
{
  public:
    engine::Ref<Troop> myTroop;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
};

} // namespace lexiclaw
