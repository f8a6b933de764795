#pragma once
// TileBuff: one counted effect on a letter tile (a score bonus, a score malus or a
// freeze). Buff objects are made from the tile-buff templates (TileBuffLibrary) and
// hang under their tile's buff container; the tile's TileBuffs holds at most one per
// kind and removes them when they expire.
//
// Main thread only. Times are match-clock seconds (BuffClock::Now).
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <string>
#include <string_view>

namespace engine
{
class GameObject;
}

namespace lexiclaw
{

class LetterUI;
class TileBuffs;

enum class TileBuffType
{
    ScoreUp = 0,
    ScoreDown = 1,
    Frozen = 2,
    TILE_BUFF_LAST = 3,
};

enum class BuffOrDebuff
{
    Buff = 0,
    Debuff = 1,
};

enum class BuffOwnerType
{
    Player = 0,
    Troop = 1,
    OWNER_LAST = 2,
};

/// "ScoreUp", "ScoreDown", "Frozen" (the template names); "" for TILE_BUFF_LAST.
std::string_view TileBuffTypeName(TileBuffType type);
/// The kind named `name`, or TILE_BUFF_LAST for an unknown name.
TileBuffType TileBuffTypeFromName(std::string_view name);

/// The clock buffs expire by: the match's GameTime when a match controller is
/// loaded, the engine's scaled time otherwise.
namespace BuffClock
{
double Now();
}

/// Values are kept within 0 ... kMaxBuffValue by TileBuffs::ChangeBuff.
inline constexpr int kMaxBuffValue = 9999;

class TileBuff : public engine::Component
{
  public:
    /// Template value; a change only marks the buff dirty (see Value()).
    int BaseValue = 0;
    /// Cap of the value; -1 is no cap.
    int MaxValue = -1;
    engine::Ref<TileBuffs> buffOwner;
    TileBuffType buffType = TileBuffType::ScoreUp;
    BuffOrDebuff buffOrDebuff = BuffOrDebuff::Buff;
    /// Where the buff object hangs: its tile's buff container.
    engine::Ref<engine::GameObject> buffContainer;
    bool isDirty = true;
    int lastBaseValue = 0;
    /// Art name of the buff's icon.
    std::string buffIcon;
    /// Match-clock time at which the buff expires; -1 never.
    double removeBuffAt = -1.0;

    /// The value. Reading it clears the dirty flag and remembers BaseValue.
    virtual int Value();
    /// Attaches the buff to `owner`'s TileBuffs, expiring `buffLifetime` seconds from
    /// now (never when <= 0). An owner without TileBuffs gets nothing: the buff is
    /// neither registered nor given an expiry.
    virtual void ApplyBuff(LetterUI* owner, float buffLifetime);
    /// Adds `newValue`, stopping at MaxValue when a cap is set.
    virtual void AddValue(int newValue);
    /// Takes the buff off its tile (which destroys it).
    virtual void RemoveBuffFromOwner();
    /// Multiplies by `newValue`, rounding up, stopping at MaxValue when a cap is set.
    virtual void MultiplyValue(float newValue);
    /// Tile buffs act through their values only.
    virtual void TriggerAction() {}

    /// The value without touching the dirty tracking (drawing, tests).
    int PeekValue() const { return _value; }
    void Update() override;

  protected:
    int _value = 0;
};

} // namespace lexiclaw
