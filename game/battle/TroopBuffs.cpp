/*
 * Merges buffs of the same kind into one entry and mirrors the list in the icon slots. AddBuff,
 * ChangeBuff and RemoveBuff all look up the held buff through FindBuff, so the kind is the key of
 * the list. The entries are Refs whose object may have gone, which is why each walk over the list
 * checks them. Update rebuilds the icons from the list each frame, so changing a buff needs no
 * call to refresh them.
 */
#include "game/battle/TroopBuffs.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/SpriteRenderer.h"

#include <algorithm>

namespace lexiclaw
{

BuffBase* TroopBuffs::FindBuff(BuffType buffType) const
{
    // An entry whose object has gone counts as not held, even while it is still in the list.
    for (const auto& ref : buffList)
        if (BuffBase* b = ref.Get(); b && b->buffType == buffType) return b;
    return nullptr;
}

int TroopBuffs::GetBuffValue(BuffType buffType) const
{
    const BuffBase* b = FindBuff(buffType);
    // A result of 0 means either no such buff or one held at 0.
    return b ? b->PeekValue() : 0;
}

void TroopBuffs::AddBuff(BuffBase* buff)
{
    if (!buff) return;
    // Adding the held buff again must not merge it with itself and destroy it. After a merge
    // `buff` is destroyed, so callers should look up the held one with FindBuff.
    if (BuffBase* existing = FindBuff(buff->buffType); existing && existing != buff)
    {
        existing->AddValue(buff->Value());
        engine::Destroy(&buff->gameObject());
        return;
    }
    if (!FindBuff(buff->buffType)) buffList.emplace_back(buff);
}

void TroopBuffs::ChangeBuff(BuffType buffType, float flChange, bool bMultiply)
{
    engine::Engine* engine = engine::Engine::Current();
    if (buffType == BuffType::Shield)
    {
        // A shield is one object, whatever its value; a second request adds nothing.
        if (FindBuff(buffType) || !engine) return;
        CharacterBuffLibrary::Of(*engine).Instantiate(buffType, transform());
        return;
    }
    if (BuffBase* existing = FindBuff(buffType))
    {
        int v = existing->PeekValue();
        float change = flChange;
        if (bMultiply)
        {
            if (change < 0.f) change = 0.f;
            // Caps the factor, not the result: with a cap of 1000, 600 x 3 would be 1800, so the
            // factor becomes 1000 / 600. The product is taken in double to avoid int overflow, and
            // v > 0 keeps the division valid.
            if (v > 0 && double(v) * change > kMaxBuffValue) change = float(double(kMaxBuffValue) / v);
            existing->MultiplyValue(change);
        }
        else
        {
            if (double(v) + change > kMaxBuffValue) change = float(kMaxBuffValue - v);
            // The value stops at 0: 5 with a change of -8 becomes a change of -5. The cast below
            // drops fractions, so 2.7 adds 2.
            if (double(v) + change < 0.0) change = float(-v);
            existing->AddValue(int(change));
        }
        return;
    }
    // With nothing held there is nothing to multiply or reduce, so only a positive addition
    // creates a buff.
    if (flChange <= 0.f || bMultiply || !engine) return;
    BuffBase* buff = CharacterBuffLibrary::Of(*engine).Instantiate(buffType, transform());
    if (!buff) return;
    buff->AddValue(int(std::min(flChange, float(kMaxBuffValue))));
    buff->ApplyBuff(parentTroop ? parentTroop.Get() : &gameObject());
    AddBuff(buff);
}

void TroopBuffs::RemoveBuff(BuffBase* buff)
{
    if (!buff || !FindBuff(buff->buffType)) return;
    // Also sweeps out entries whose object has already gone.
    std::erase_if(buffList, [buff](const engine::Ref<BuffBase>& r) { return !r || r.Get() == buff; });
    engine::Destroy(&buff->gameObject());
}

void TroopBuffs::RemoveAllBuffs(bool bExceptShield)
{
    std::vector<engine::Ref<BuffBase>> kept;
    for (const auto& ref : buffList)
        if (BuffBase* b = ref.Get())
        {
            if (bExceptShield && b->buffType == BuffType::Shield)
                kept.push_back(ref);
            else
                engine::Destroy(&b->gameObject());
        }
    buffList = std::move(kept);
}

void TroopBuffs::Awake()
{
    for (const auto& slot : buffSprites)
        if (engine::SpriteRenderer* s = slot.Get()) s->gameObject().SetActive(false);
}

void TroopBuffs::Update()
{
    // Advances only for buffs that are shown, so icons leave no gaps: values 3, 0, 2 use slots 0
    // and 1. Buffs beyond the last slot get no icon.
    size_t next = 0;
    for (const auto& ref : buffList)
    {
        BuffBase* b = ref.Get();
        if (!b || b->PeekValue() <= 0 || next >= buffSprites.size()) continue;
        if (engine::SpriteRenderer* s = buffSprites[next++].Get())
        {
            s->sprite = b->buffIcon;
            if (!s->gameObject().activeSelf()) s->gameObject().SetActive(true);
        }
    }
    // Carries on from the first unused slot, hiding icons left from earlier frames.
    for (; next < buffSprites.size(); ++next)
        if (engine::SpriteRenderer* s = buffSprites[next].Get())
            if (s->gameObject().activeSelf()) s->gameObject().SetActive(false);
}

} // namespace lexiclaw
