#pragma once
// FollowPath: moves its object round a closed loop of waypoints at `speed`,
// looking at `lookAt` when set, else turning toward the next waypoint.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <vector>

namespace lexiclaw
{

class FollowPath : public engine::Component
{
  public:
    std::vector<engine::Ref<engine::GameObject>> path;
    float speed = 1.f;
    engine::Ref<engine::GameObject> lookAt;
    engine::Ref<engine::GameObject> currentPath;
    int pathindex = 0;

    void Start() override;
    void OnEnable() override;
    engine::Routine Follow();

  private:
    bool m_started = false;
};

} // namespace lexiclaw
