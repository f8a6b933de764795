/*
 * Hands out items from a free list and calls the factory when that list is empty. Get puts an item
 * in the active list; Release and ReleaseAll move it to the free list. Items can be destroyed
 * elsewhere, so Get, ReleaseAll and Prewarm prune both lists first.
 */
#include "engine/ui/TemplatePool.h"

#include <algorithm>

namespace engine::ui
{

void TemplatePool::Prune()
{
    auto dead = [](const Ref<GameObject>& r) { return !r || r->isDestroyPending(); };
    std::erase_if(m_active, dead);
    std::erase_if(m_free, dead);
}

GameObject* TemplatePool::Get()
{
    Prune();
    GameObject* item = nullptr;
    if (!m_free.empty())
    {
        item = m_free.back().Get();
        m_free.pop_back();
    }
    else if (m_factory)
    {
        GameObject* parent = m_parent.Get();
        item = m_factory(parent ? &parent->transform() : nullptr);
    }
    if (!item) return nullptr;
    item->SetActive(true);
    // A reused item still has its old place among its siblings; moving it last keeps the display
    // order in step with m_active.
    item->transform().SetAsLastSibling();
    m_active.emplace_back(item);
    return item;
}

void TemplatePool::Release(GameObject* item)
{
    auto it = std::find_if(m_active.begin(), m_active.end(),
                           [item](const Ref<GameObject>& r) { return r.Get() == item; });
    // An item released twice is no longer in m_active, so it cannot enter the free list twice.
    if (!item || it == m_active.end()) return;
    m_active.erase(it);
    item->SetActive(false);
    m_free.emplace_back(item);
}

void TemplatePool::ReleaseAll()
{
    Prune();
    for (auto& r : m_active)
    {
        r->SetActive(false);
        m_free.push_back(r);
    }
    m_active.clear();
}

void TemplatePool::Prewarm(int count)
{
    Prune();
    GameObject* parent = m_parent.Get();
    // Active items count too: with 3 active and 2 free, Prewarm(8) makes 3.
    while (m_factory && int(m_active.size() + m_free.size()) < count)
    {
        GameObject* item = m_factory(parent ? &parent->transform() : nullptr);
        if (!item) return;
        item->SetActive(false);
        m_free.emplace_back(item);
    }
}

std::vector<GameObject*> TemplatePool::Active() const
{
    std::vector<GameObject*> out;
    for (auto& r : m_active)
        if (r && !r->isDestroyPending()) out.push_back(r.Get());
    return out;
}

size_t TemplatePool::size() const
{
    size_t n = 0;
    for (auto& r : m_active)
        n += r && !r->isDestroyPending();
    for (auto& r : m_free)
        n += r && !r->isDestroyPending();
    return n;
}

} // namespace engine::ui
