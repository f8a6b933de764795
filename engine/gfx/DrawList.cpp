/*
 * Keeps one list of drawables for each engine and hands it out in drawing order. A Drawable and
 * its DrawList point at each other and neither owns the other, so whichever is destroyed first
 * clears the link on the other side.
 */
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/gfx/Renderer.h"

#include <algorithm>

namespace engine
{

Drawable::~Drawable()
{
    UnregisterDrawable();
}

void Drawable::RegisterDrawable(Engine* engine)
{
    if (!engine) engine = Engine::Current();
    if (!engine)
    {
        Log::Warn("[Drawable.Register] no engine; nothing will be drawn");
        return;
    }
    DrawList& list = DrawList::Of(*engine);
    // Registering again with the same list keeps the old sequence number, and with it the place
    // among equals.
    if (m_list == &list) return;
    UnregisterDrawable();
    list.Add(*this);
}

void Drawable::UnregisterDrawable()
{
    if (m_list) m_list->Remove(*this);
}

DrawList::~DrawList()
{
    for (Drawable* d : m_items)
        d->m_list = nullptr;
}

DrawList& DrawList::Of(Engine& engine)
{
    if (auto* l = engine.GetService<DrawList>()) return *l;
    return engine.SetService(std::make_shared<DrawList>());
}

void DrawList::Add(Drawable& d)
{
    d.m_list = this;
    d.m_sequence = m_nextSequence++;
    m_items.push_back(&d);
    m_dirty = true;
}

void DrawList::Remove(Drawable& d)
{
    std::erase(m_items, &d);
    d.m_list = nullptr;
}

const std::vector<Drawable*>& DrawList::Sorted()
{
    // Layers and orders may change at any time (a tween, a sorting change), so the
    // order is checked every frame; an already sorted list costs one pass.
    auto less = [](const Drawable* a, const Drawable* b)
    {
        if (a->sortingLayer != b->sortingLayer) return a->sortingLayer < b->sortingLayer;
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        // Sequence numbers follow registration, so ties in layer and order keep a fixed order even
        // though std::sort is not stable.
        return a->m_sequence < b->m_sequence;
    };
    if (m_dirty || !std::is_sorted(m_items.begin(), m_items.end(), less))
        std::sort(m_items.begin(), m_items.end(), less);
    m_dirty = false;
    return m_items;
}

} // namespace engine
