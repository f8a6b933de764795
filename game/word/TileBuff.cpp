/*
 * Holds a tile buff's value and its expiry time, and converts between buff kinds and names.
 * ApplyBuff sets the expiry from BuffClock and registers the buff with the tile's TileBuffs, which
 * either keeps it or folds its value into a buff of the same kind. Value changes go through
 * AddValue and MultiplyValue, which apply the cap and mark the buff dirty until Value is read.
 */
#include "game/word/TileBuff.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/word/GameController.h"
#include "game/word/LetterUI.h"
#include "game/word/TileBuffs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lexiclaw
{

namespace
{
// Indexed by the numeric value of TileBuffType, so the order must match the enum.
constexpr std::string_view kTileBuffNames[] = {"ScoreUp", "ScoreDown", "Frozen"};
}

std::string_view TileBuffTypeName(TileBuffType type)
{
    int i = int(type);
    return i >= 0 && i < int(TileBuffType::TILE_BUFF_LAST) ? kTileBuffNames[i] : std::string_view{};
}

TileBuffType TileBuffTypeFromName(std::string_view name)
{
    for (int i = 0; i < int(TileBuffType::TILE_BUFF_LAST); ++i)
        if (kTileBuffNames[i] == name) return TileBuffType(i);
    return TileBuffType::TILE_BUFF_LAST;
}

double BuffClock::Now()
{
    if (const GameController* gc = GameController::Instance()) return gc->GameTime();
    return engine::Time::timeAsDouble();
}

int TileBuff::Value()
{
    isDirty = false;
    lastBaseValue = BaseValue;
    return _value;
}

void TileBuff::Update()
{
    if (BaseValue != lastBaseValue) isDirty = true;
}

void TileBuff::ApplyBuff(LetterUI* owner, float buffLifetime)
{
    TileBuffs* holder = owner ? owner->gameObject().GetComponent<TileBuffs>() : nullptr;
    if (holder)
    {
        buffOwner = engine::Ref<TileBuffs>(holder);
        buffContainer = holder->buffsContainer;
        // The expiry is set before AddBuff, which may schedule this buff's object for destruction.
        removeBuffAt = buffLifetime > 0.f ? BuffClock::Now() + double(buffLifetime) : -1.0;
        holder->AddBuff(this);
    }
    if (gameObject().isDestroyPending()) return; // merged into a buff the tile already had
    if (engine::GameObject* container = buffContainer.Get())
    {
        transform().SetParent(&container->transform(), false);
        transform().SetLocalPosition({0.f, 0.f});
    }
}

void TileBuff::AddValue(int newValue)
{
    isDirty = true;
    // Summed in 64 bits so that two large ints cannot overflow before the cap or clamp is applied.
    long long sum = (long long)_value + newValue;
    if (MaxValue != -1 && sum > MaxValue)
        _value = MaxValue;
    else
        _value = int(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}

void TileBuff::MultiplyValue(float newValue)
{
    isDirty = true;
    double product = double(_value) * double(newValue);
    // Comparing before rounding up is enough because MaxValue is whole: with a cap of 10, 9.5
    // rounds to 10 and 10.2 is cut to 10. Without a cap, 5 times 1.5 gives 8.
    if (MaxValue != -1 && product > MaxValue)
        _value = MaxValue;
    else
        _value = int(std::clamp(std::ceil(product), double(INT32_MIN), double(INT32_MAX)));
}

void TileBuff::RemoveBuffFromOwner()
{
    if (TileBuffs* owner = buffOwner.Get()) owner->RemoveBuff(this);
}

} // namespace lexiclaw
