#pragma once
// A lane image of the match screen: its x is the lane's x, its label the lane's letter.
#include "engine/core/Component.h"

#include <string>

namespace lexiclaw
{

class BattlefieldLane : public engine::Component
{
  public:
    /// The label's text (the lane's upper-case letter).
    std::string text;
    void SetLetter(const std::string& letter) { text = letter; }
};

} // namespace lexiclaw
