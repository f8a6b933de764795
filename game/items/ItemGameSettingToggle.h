#pragma once
// ItemGameSettingToggle: one row of the powerup settings - an item's picture and
// whether the match may use it.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/items/BaseEquippableItem.h"

namespace engine::ui
{
class Image;
}

namespace lexiclaw
{

class ItemGameSettingToggle : public engine::Component
{
  public:
    engine::Ref<engine::ui::Image> itemImage;
    BaseEquippableItem baseItem;
    bool enableUse = true;

    void SetDisabled(bool disabled) { enableUse = !disabled; }
};

} // namespace lexiclaw
