#pragma once
// The short pop-up on the match screen for word and deal hints: it pops in, stays
// 2.5 s, and shrinks away; a new message while shown replaces the text and starts
// the 2.5 s again. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <string>

namespace engine::ui
{
class Text;
}

namespace lexiclaw
{

class MessageGamePanel : public engine::Component
{
  public:
    static constexpr float kShowSeconds = 2.5f;
    static constexpr float kPopSeconds = 0.5f;

    engine::Ref<engine::ui::Text> msgText;
    /// Engine time at which the panel shrinks away; -1 when nothing is scheduled.
    float hideAtTime = -1.f;

    void ShowMessage(const std::string& txt);
    void Update() override;
};

} // namespace lexiclaw
