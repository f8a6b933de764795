#pragma once
// A screenshot scene's little script: runs each step in the frame it names, so a
// still can show a moment partway through play.
#include "engine/core/Component.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace app
{

class FrameScript : public engine::Component
{
  public:
    std::vector<std::pair<uint64_t, std::function<void()>>> steps;

    void Update() override
    {
        ++m_frame;
        for (auto& [frame, fn] : steps)
            if (frame == m_frame && fn) fn();
    }

  private:
    uint64_t m_frame = 0;
};

} // namespace app
