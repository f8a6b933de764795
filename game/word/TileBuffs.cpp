/*
 * Manages the buffs on one tile from creation to removal. For a new buff, ChangeBuff gets an
 * object from TileBuffLibrary, gives it a value and calls ApplyBuff, which comes back through
 * AddBuff to register it. Update removes expired buffs through RemoveBuff, which also triggers
 * rescoring and the thaw notice, while RemoveAllBuffs clears the list without either.
 * RefreshEffects derives the visible effects from the list, so they follow it whichever path
 * changed it.
 */
#include "game/word/TileBuffs.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/word/GameController.h"
#include "game/word/LetterUI.h"
#include "game/word/LetterWheel.h"
#include "game/word/TileBuffEffect.h"
#include "game/word/TileBuffLibrary.h"

#include <algorithm>
#include <memory>

namespace lexiclaw
{

TileBuffNotices& TileBuffNotices::Of(engine::Engine& engine)
{
    if (auto* n = engine.GetService<TileBuffNotices>()) return *n;
    return engine.SetService(std::make_shared<TileBuffNotices>());
}

TileBuff* TileBuffs::FindBuff(TileBuffType buffType) const
{
    // References whose buff is gone are skipped, so a stale entry does not count as holding its
    // kind.
    for (const auto& ref : buffList)
        if (TileBuff* b = ref.Get(); b && b->buffType == buffType) return b;
    return nullptr;
}

int TileBuffs::GetBuffValue(TileBuffType buffType) const
{
    const TileBuff* b = FindBuff(buffType);
    return b ? b->PeekValue() : 0;
}

void TileBuffs::ChangeBuff(TileBuffType buffType, float flChange, bool bMultiply, float addTimeTilExpire)
{
    if (TileBuff* existing = FindBuff(buffType))
    {
        int v = existing->PeekValue();
        float change = flChange;
        if (bMultiply)
        {
            // A factor is limited so that the product stays within 0 ... kMaxBuffValue.
            if (change < 0.f) change = 0.f;
            // With v at 4000 and a factor of 3, the product 12000 is too high, so the factor
            // becomes 9999 / 4000. The v > 0 test also keeps the division away from zero.
            if (v > 0 && double(v) * change > kMaxBuffValue) change = float(double(kMaxBuffValue) / v);
            existing->MultiplyValue(change);
            // MultiplyValue rounds up, so a factor that float rounding left slightly too large can
            // give 10000; this takes the excess off.
            if (existing->PeekValue() > kMaxBuffValue)
                existing->AddValue(kMaxBuffValue - existing->PeekValue());
        }
        else
        {
            // Shortens the change to the room left: 9990 plus 20 adds 9, and 5 minus 8 takes off
            // 5. The int conversion below drops any fraction.
            if (double(v) + change > kMaxBuffValue) change = float(kMaxBuffValue - v);
            if (double(v) + change < 0.0) change = float(-v);
            existing->AddValue(int(change));
        }
        // A buff that never expires keeps never expiring.
        if (existing->removeBuffAt != -1.0) existing->removeBuffAt += addTimeTilExpire;
        return;
    }
    // Multiplying an absent buff has nothing to act on, and a reduction does not create one.
    if (flChange <= 0.f || bMultiply) return;

    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return;
    TileBuff* buff = TileBuffLibrary::Of(*engine).Instantiate(buffType, transform());
    if (!buff) return;
    // The value has to be in place before ApplyBuff, because AddBuff reads it if it merges the
    // buff into an existing one.
    buff->AddValue(int(std::min(flChange, float(kMaxBuffValue))));
    buff->ApplyBuff(letterOwner.Get() ? letterOwner.Get() : gameObject().GetComponent<LetterUI>(),
                    addTimeTilExpire);
    RefreshEffects();
}

void TileBuffs::AddBuff(TileBuff* buff)
{
    if (!buff) return;
    if (TileBuff* existing = FindBuff(buff->buffType); existing && existing != buff)
    {
        // Just the value carries over; the existing buff keeps its own expiry.
        existing->AddValue(buff->Value());
        engine::Destroy(&buff->gameObject());
        return;
    }
    // The check keeps a buff that is already listed from being entered twice.
    if (!FindBuff(buff->buffType)) buffList.emplace_back(buff);
}

void TileBuffs::RemoveBuff(TileBuff* buff)
{
    if (!buff || !FindBuff(buff->buffType)) return;
    // Copied first so that the Frozen test below does not read a buff already handed to Destroy.
    TileBuffType type = buff->buffType;
    // Dead references are swept out too, so the list can shrink by more than one entry.
    std::erase_if(buffList, [buff](const engine::Ref<TileBuff>& r) { return !r || r.Get() == buff; });
    engine::Destroy(&buff->gameObject());
    RefreshEffects();
    if (LetterUI* tile = letterOwner.Get())
        if (LetterWheel* wheel = tile->wheel.Get()) wheel->UpdateLetterScore();
    if (type == TileBuffType::Frozen)
    {
        // Without a match controller the notice carries player number 0.
        int me = 0;
        if (const GameController* gc = GameController::Instance()) me = gc->GetMyPlayerNumber();
        if (engine::Engine* engine = engine::Engine::Current())
            if (auto& send = TileBuffNotices::Of(*engine).sendThaw) send(me);
    }
}

void TileBuffs::RemoveAllBuffs()
{
    for (const auto& ref : buffList)
        if (TileBuff* b = ref.Get()) engine::Destroy(&b->gameObject());
    buffList.clear();
    RefreshEffects();
    if (engine::Engine* engine = engine::Engine::Current())
        if (auto& hide = TileBuffNotices::Of(*engine).hideFrozenOpponentMarker) hide();
}

void TileBuffs::RefreshEffects()
{
    for (const auto& ref : buffEffects)
        if (TileBuffEffect* effect = ref.Get())
        {
            bool show = FindBuff(effect->type) != nullptr;
            // SetActive is called just on a real change, as this runs each frame.
            if (effect->gameObject().activeSelf() != show) effect->gameObject().SetActive(show);
        }
}

void TileBuffs::Update()
{
    RefreshEffects();
    if (buffList.empty()) return;
    double now = BuffClock::Now();
    // Walking backwards keeps the remaining indices valid after an erase. Entries that RemoveBuff
    // shifts move to lower indices, which are still to be visited.
    for (int i = int(buffList.size()) - 1; i >= 0; --i)
    {
        // RemoveBuff may have dropped several entries at once, leaving i past the end.
        if (i >= int(buffList.size())) continue;
        TileBuff* b = buffList[size_t(i)].Get();
        if (!b)
        {
            buffList.erase(buffList.begin() + i);
            continue;
        }
        if (b->removeBuffAt != -1.0 && now >= b->removeBuffAt) RemoveBuff(b);
    }
}

} // namespace lexiclaw
