#pragma once
// TroopBuffs: the character buffs held by one troop, at most one per kind, and the
// icon slots over the troop that show the buffs whose value is above 0. Character
// buffs have no expiry. No rule of the real-time match adds one (see BuffBase.h).
//
// Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/battle/BuffBase.h"

#include <vector>

namespace engine
{
class GameObject;
class SpriteRenderer;
} // namespace engine

namespace lexiclaw
{

class TroopBuffs : public engine::Component
{
  public:
    /// Icon slots, filled in list order each frame.
    std::vector<engine::Ref<engine::SpriteRenderer>> buffSprites;
    engine::Ref<engine::GameObject> parentTroop;
    std::vector<engine::Ref<BuffBase>> buffList;

    /// Registers `buff`, or adds its value to the held buff of its kind and destroys it.
    void AddBuff(BuffBase* buff);
    /// As TileBuffs::ChangeBuff, without expiry. A Shield already held is left as it is.
    void ChangeBuff(BuffType buffType, float flChange, bool bMultiply);
    void RemoveBuff(BuffBase* buff);
    /// Destroys every buff, or every one but the Shield.
    void RemoveAllBuffs(bool bExceptShield);
    int GetBuffValue(BuffType buffType) const;
    BuffBase* FindBuff(BuffType buffType) const;

    void Awake() override;
    void Update() override;
};

} // namespace lexiclaw
