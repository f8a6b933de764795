#pragma once
// TileBuffs: the buffs held by one letter tile, at most one per kind. The letter
// wheel asks for buffs through ChangeBuff and reads them with GetBuffValue; each
// frame the holder shows the effects of the kinds it holds and drops expired buffs.
//
// Removing a Frozen buff tells the other client that this player's wheel has thawed
// ("RPC_UnFreezeRandomEnemyTile"); the match's network layer fills in the hooks
// (TileBuffNotices) that carry this out. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/word/TileBuff.h"

#include <functional>
#include <vector>

namespace engine
{
class Engine;
class GameObject;
} // namespace engine

namespace lexiclaw
{

class LetterUI;
class TileBuffEffect;

/// The freeze notices that leave the wheel. One per engine (an engine service);
/// empty hooks do nothing.
struct TileBuffNotices
{
    /// Sends "RPC_UnFreezeRandomEnemyTile" with the thawed player's number to all clients.
    std::function<void(int playerNumber)> sendThaw;
    /// Hides this client's marker that shows the opponent frozen.
    std::function<void()> hideFrozenOpponentMarker;

    static TileBuffNotices& Of(engine::Engine& engine);
};

class TileBuffs : public engine::Component
{
  public:
    engine::Ref<LetterUI> letterOwner;
    std::vector<engine::Ref<TileBuffEffect>> buffEffects;
    /// Where buff objects hang; the tile itself when empty.
    engine::Ref<engine::GameObject> buffsContainer;
    std::vector<engine::Ref<TileBuff>> buffList;

    /// The one entry point of the game. With a buff of `buffType` present, changes its
    /// value by `flChange` (multiplied when `bMultiply`), keeping it within
    /// 0 ... kMaxBuffValue, and pushes its expiry `addTimeTilExpire` seconds later.
    /// Without one, a positive additive change makes a new buff from the template
    /// that expires `addTimeTilExpire` seconds from now; anything else is ignored.
    void ChangeBuff(TileBuffType buffType, float flChange, bool bMultiply, float addTimeTilExpire);
    /// Registers `buff`, or adds its value to the buff of its kind already held and
    /// destroys it.
    void AddBuff(TileBuff* buff);
    /// When a buff of `buff`'s kind is held: takes `buff` out of the list, destroys it,
    /// has the wheel rescore its tiles and, for a Frozen buff, sends the thaw notice.
    void RemoveBuff(TileBuff* buff);
    /// Destroys every buff (a new deal) and hides the frozen-opponent marker.
    void RemoveAllBuffs();
    /// The value of the held buff of `buffType`, 0 without one.
    int GetBuffValue(TileBuffType buffType) const;
    /// The held buff of `buffType`, or null.
    TileBuff* FindBuff(TileBuffType buffType) const;

    void Update() override;

  private:
    void RefreshEffects();
};

} // namespace lexiclaw
