/*
 * Shows a card with the name, description and icon of the grid item the player is inspecting, and
 * hides it afterwards. LateUpdate asks the grid view for that item each frame, fills the card
 * through Describe when the item changes, and keeps pushing the hide time forward while inspection
 * lasts.
 */
#include "game/items/ItemInfoPanel.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/inventory/TslSlotItem.h"
#include "game/inventory/TslView.h"
#include "game/items/BaseItem.h"

#include <string>

namespace lexiclaw
{

void ItemInfoPanel::Describe(const Tessel::TslSlotItem& item, std::string& name, std::string& what)
{
    // Cleared first so that an item without a definition gives two empty strings and not the text
    // of the item before it.
    name.clear();
    what.clear();
    const BaseItem* base = item.gameObject().GetComponent<BaseItem>();
    if (!base || !base->item) return;
    name = base->item->itemName;
    what = base->item->itemDescription;
}

bool ItemInfoPanel::Shown() const
{
    const engine::GameObject* go = card.Get();
    return go && go->activeSelf();
}

void ItemInfoPanel::LateUpdate()
{
    // Looked up again whenever the reference is empty, so the panel may start before the grid
    // exists.
    if (!view.Get())
        if (engine::Engine* e = engine::Engine::Current())
            view = engine::Ref<Tessel::TslView>(e->scenes().FindObjectOfType<Tessel::TslView>());
    engine::GameObject* go = card.Get();
    Tessel::TslView* v = view.Get();
    if (!go) return;
    bool dragging = false;
    Tessel::TslSlotItem* item = v ? v->InspectedItem(&dragging) : nullptr;
    // Unscaled time lets the card expire even while game time is slowed or stopped.
    const float now = engine::Time::unscaledTime();
    if (item)
    {
        // The texts are rebuilt only for a new item or a hidden card; holding the same item just
        // renews the deadline below. With a linger of 2 s, an item last inspected at 10.0 keeps
        // the card until 12.0.
        if (m_shownItem.Get() != item || !go->activeSelf())
        {
            std::string name, what;
            Describe(*item, name, what);
            if (engine::ui::Text* t = title.Get()) t->SetText("<b>" + name + "</b>");
            if (engine::ui::Text* t = body.Get()) t->SetText(what);
            if (engine::ui::Image* i = icon.Get()) i->sprite = item->Icon;
            m_shownItem = engine::Ref<Tessel::TslSlotItem>(item);
            go->SetActive(true);
        }
        m_wasDragging = dragging;
        m_hideAt = now + lingerSeconds;
        return;
    }
    if (!go->activeSelf()) return;
    // After a drop the board answers (the item is used, or the refusal says why).
    if (m_wasDragging || now >= m_hideAt || !m_shownItem.Get())
    {
        go->SetActive(false);
        m_shownItem = {};
        m_wasDragging = false;
    }
}

} // namespace lexiclaw
