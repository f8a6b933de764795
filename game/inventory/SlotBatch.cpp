/*
 * Moves slot graphics under one shared object and makes them follow their slots from there. Add
 * records a graphic's place relative to its slot before reparenting it. LateUpdate then drops
 * entries whose slot is gone and has Restore place the rest.
 */
#include "game/inventory/SlotBatch.h"

#include "engine/core/GameObject.h"
#include "engine/gfx/SpriteRenderer.h"
#include "game/inventory/TslSlot.h"

#include <algorithm>

namespace Tessel
{

namespace
{

/// `value` as anchor and offset of `size`: a fraction when the size is usable.
void Split(float value, float size, float& anchor, float& offset)
{
    // At size 64 a value of 16 becomes anchor 0.25, which gives 32 once the slot is 128 wide. A
    // size of zero cannot be divided by, so the value stays a fixed offset.
    if (size > 0.f)
    {
        anchor = value / size;
        offset = 0.f;
    }
    else
    {
        anchor = 0.f;
        offset = value;
    }
}

} // namespace

bool SlotBatch::Add(TslSlot& slot, engine::GameObject& child)
{
    // Only a direct child qualifies, because its local position is read as a position within the
    // slot.
    if (child.transform().parent() != &slot.transform()) return false;
    Child c;
    c.object = engine::Ref<engine::GameObject>(&child);
    c.slot = engine::Ref<TslSlot>(&slot);
    const engine::Vec2 pos = child.transform().localPosition();
    Split(pos.x, slot.size.x, c.anchor.x, c.offset.x);
    Split(pos.y, slot.size.y, c.anchor.y, c.offset.y);
    if (auto* sr = child.GetComponent<engine::SpriteRenderer>())
    {
        Split(sr->size.x, slot.size.x, c.sizeAnchor.x, c.sizeOffset.x);
        Split(sr->size.y, slot.size.y, c.sizeAnchor.y, c.sizeOffset.y);
    }
    c.scale = child.transform().localScale();
    c.slotSize = slot.size;
    child.transform().SetParent(&transform(), true);
    children.push_back(c);
    return true;
}

engine::GameObject* SlotBatch::Find(const TslSlot& slot, std::string_view name) const
{
    for (const Child& c : children)
        if (c.slot.Get() == &slot && c.object.Get() && c.object->name() == name) return c.object.Get();
    return nullptr;
}

// Position is set on every call, but sprite size and scale only when the slot's size differs from
// the recorded one.
void SlotBatch::Restore(Child& c)
{
    engine::GameObject* go = c.object.Get();
    TslSlot* slot = c.slot.Get();
    if (!go || !slot) return;
    const engine::Vec2 size = slot->size;
    go->transform().SetPosition(
        slot->transform().position() +
        engine::Vec2{c.anchor.x * size.x + c.offset.x, c.anchor.y * size.y + c.offset.y});
    if (!(size == c.slotSize))
    {
        if (auto* sr = go->GetComponent<engine::SpriteRenderer>())
            sr->size = {c.sizeAnchor.x * size.x + c.sizeOffset.x, c.sizeAnchor.y * size.y + c.sizeOffset.y};
        go->transform().SetLocalScale(c.scale);
        c.slotSize = size;
    }
}

void SlotBatch::LateUpdate()
{
    // A slot that went away takes its graphic with it.
    std::erase_if(children,
                  [](const Child& c)
                  {
                      if (c.slot.Get()) return false;
                      if (engine::GameObject* go = c.object.Get()) engine::Destroy(go);
                      return true;
                  });
    for (Child& c : children)
        Restore(c);
}

} // namespace Tessel
