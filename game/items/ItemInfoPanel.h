#pragma once
// ItemInfoPanel: the card that tells the player what a powerup in the grid is -
// its name and what it does - while it is pressed, rested on or dragged, and for a
// moment after a tap, so a finger that lifts can still read it. One per match
// screen; main thread only.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine::ui
{
class Image;
class Text;
} // namespace engine::ui

namespace Tessel
{
class TslView;
class TslSlotItem;
} // namespace Tessel

namespace lexiclaw
{

class ItemInfoPanel : public engine::Component
{
  public:
    /// The card's object, shown and hidden; `title` and `body` are inside it.
    engine::Ref<engine::GameObject> card;
    engine::Ref<engine::ui::Text> title;
    engine::Ref<engine::ui::Text> body;
    engine::Ref<engine::ui::Image> icon;
    /// The grid whose items are told about; empty: the first in the scene.
    engine::Ref<Tessel::TslView> view;
    /// Seconds the card stays after a press or hover ends (not after a drop).
    float lingerSeconds = 2.f;

    void LateUpdate() override;
    /// Whether the card is up.
    bool Shown() const;
    /// The two lines the card shows for an item: its name, and what it does.
    static void Describe(const Tessel::TslSlotItem& item, std::string& name, std::string& what);

  private:
    engine::Ref<Tessel::TslSlotItem> m_shownItem;
    float m_hideAt = -1.f;
    bool m_wasDragging = false;
};

} // namespace lexiclaw
