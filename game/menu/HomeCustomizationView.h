#pragma once
// The home screen's title picture shows the player's own cat: the chosen avatar, the
// chosen house and a cat of the chosen troop skin. Follows the choice as it changes,
// so a pick made in "My Cat" is there on the way back.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace lexiclaw
{

class HomeCustomizationView : public engine::Component
{
  public:
    engine::Ref<engine::ui::Image> avatarImage;
    engine::Ref<engine::ui::Image> houseImage;
    engine::Ref<engine::ui::Image> troopImage;

    void Update() override { Refresh(); }
    /// Applies the profile's current choices; an empty or unknown one keeps the picture.
    void Refresh();

  private:
    std::string m_avatar, m_troops, m_house;
    bool m_applied = false;
};

} // namespace lexiclaw
