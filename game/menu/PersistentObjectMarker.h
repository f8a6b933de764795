#pragma once
// Marks the app's persistent objects: at start its object (with its whole root)
// is kept across scene loads. DestroyAndReload removes every object carrying it.
#include "engine/core/Component.h"

namespace lexiclaw
{

class PersistentObjectMarker : public engine::Component
{
  public:
    void Start() override;
};

} // namespace lexiclaw
