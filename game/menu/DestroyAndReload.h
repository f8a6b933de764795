#pragma once
// Restarts the app's scene flow from scratch: at start it destroys every object
// that carries a PersistentObjectMarker and loads scene number 0 alone.
#include "engine/core/Component.h"

namespace lexiclaw
{

class DestroyAndReload : public engine::Component
{
  public:
    void Start() override;
};

} // namespace lexiclaw
