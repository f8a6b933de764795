#pragma once
// The end screen's star: the picture it sits in and its empty, filled and sparkle
// art. The end screen lays it out; nothing in the match drives it.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <string>

namespace engine::ui
{
class Image;
}

namespace lexiclaw
{

class EndScreenCatStar : public engine::Component
{
  public:
    engine::Ref<engine::ui::Image> imageContainer;
    std::string emptyStarSprite = "match/star-empty";
    std::string filledStarSprite = "match/star-filled";
    std::string starParticle = "match/star-spark";
};

} // namespace lexiclaw
