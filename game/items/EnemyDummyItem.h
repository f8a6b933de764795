#pragma once
// EnemyDummyItem: one slot of the opponent's item display. It shows the icon of
// the powerup the opponent holds there and clears itself when the slot empties.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <string>

namespace engine::ui
{
class Image;
}

namespace lexiclaw
{

class EnemyDummyItem : public engine::Component
{
  public:
    /// The slot's picture; empty: the image on the same object, if any.
    engine::Ref<engine::ui::Image> image;
    /// The powerup object shown here, or none.
    engine::Ref<engine::GameObject> item;

    void Update() override;
    /// The sprite the slot shows ("" when cleared) and whether its image is on.
    const std::string& shownSprite() const { return m_sprite; }
    bool imageEnabled() const { return m_enabled; }

  private:
    std::string m_sprite;
    bool m_enabled = false;
};

} // namespace lexiclaw
