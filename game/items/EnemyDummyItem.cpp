/*
 * Polls the referenced powerup every frame and copies its icon and on/off state to an image,
 * caching both so the image is written only when something changed.
 */
#include "game/items/EnemyDummyItem.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "game/items/BaseItem.h"

namespace lexiclaw
{

void EnemyDummyItem::Update()
{
    engine::ui::Image* img = image.Get() ? image.Get() : gameObject().GetComponent<engine::ui::Image>();
    engine::GameObject* held = item.Get();
    const BaseItem* base = held ? held->GetComponent<BaseItem>() : nullptr;
    if (base && base->item)
    {
        // The m_enabled test matters when the same icon returns after a clear, or when an icon is
        // an empty string.
        if (base->item->icon != m_sprite || !m_enabled)
        {
            m_sprite = base->item->icon;
            m_enabled = true;
            if (img)
            {
                img->sprite = m_sprite;
                img->SetEnabled(true);
            }
        }
    }
    else if (m_enabled)
    {
        m_sprite.clear();
        m_enabled = false;
        if (img)
        {
            img->sprite.clear();
            img->SetEnabled(false);
        }
    }
}

} // namespace lexiclaw
