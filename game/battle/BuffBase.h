#pragma once
// Character buffs: counted effects on a player or a troop (shield, burn, ...), with
// the turn rules of a turn-based game. The match is played in real time: no rule of
// the match adds a character buff or calls a turn hook; the model is kept so that
// items and modes can use it.
//
// Templates come from the resource files "BuffPrefabs/<Shield|Burn|...|Asleep>"
// (CharacterBuffLibrary). Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/word/TileBuff.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace engine
{
class Engine;
class GameObject;
class Resources;
class Transform;
} // namespace engine

namespace lexiclaw
{

enum class BuffType
{
    Shield = 0,
    Burn = 1,
    Invulnerable = 2,
    Thorns = 3,
    Poisoned = 4,
    Venomous = 5,
    Asleep = 6,
    CHAR_BUFF_LAST = 7,
};

/// "Shield", "Burn", ... (the template names); "" for CHAR_BUFF_LAST.
std::string_view BuffTypeName(BuffType type);

class BuffBase : public engine::Component
{
  public:
    int BaseValue = 0;
    /// -1 is no cap.
    int MaxValue = -1;
    BuffType buffType = BuffType::Shield;
    BuffOrDebuff buffOrDebuff = BuffOrDebuff::Buff;
    bool removeOnZero = false;
    bool removeOnTurnEnd = false;
    bool countDownEveryRound = false;
    bool countDownOnOwnerTurnEnd = false;
    BuffOwnerType ownerType = BuffOwnerType::Player;
    /// The player object (or troop) holding the buff.
    engine::Ref<engine::GameObject> buffOwner;
    engine::Ref<engine::GameObject> buffContainer;
    bool isDirty = true;
    int lastBaseValue = 0;
    std::string buffIcon;
    /// What the opponent added this turn; a buff made only of that does not count down.
    int addedByOpponentThisTurn = 0;

    virtual int Value();
    /// Records the owner; a troop owner (one with TroopBuffs) makes the owner type Troop.
    virtual void ApplyBuff(engine::GameObject* owner);
    /// As the tile buff's; an uncapped addition of 1 or more also counts as the opponent's.
    virtual void AddValue(int newValue);
    virtual void RemoveBuffFromOwner() {}
    virtual void MultiplyValue(float newValue);
    virtual void PlayerTurn_End();
    virtual void PlayerTurn_Start();
    virtual void TriggerAction() {}
    virtual void EnemyTurn_End();
    virtual void EnemyTurn_Start();

    int PeekValue() const { return _value; }
    void Update() override;

  protected:
    /// Turn hooks act for player and troop owners only.
    bool ActsOnTurns() const
    {
        return ownerType == BuffOwnerType::Player || ownerType == BuffOwnerType::Troop;
    }
    void TurnEnd();
    /// Loses 1, down to 0, unless all it holds was added by the opponent this turn.
    void CountDown();

    int _value = 0;
};

struct CharacterBuffTemplate
{
    BuffType buffType = BuffType::Shield;
    int BaseValue = 0;
    int MaxValue = -1;
    BuffOrDebuff buffOrDebuff = BuffOrDebuff::Buff;
    bool removeOnZero = false;
    bool removeOnTurnEnd = false;
    bool countDownEveryRound = false;
    bool countDownOnOwnerTurnEnd = false;
    std::string buffIcon;
    int dmgPerBurn = 2;
};

/// The character-buff templates, one per BuffType. One per engine (a service).
class CharacterBuffLibrary
{
  public:
    static constexpr const char* kFolder = "BuffPrefabs/";

    explicit CharacterBuffLibrary(const engine::Resources& resources);
    static CharacterBuffLibrary& Of(engine::Engine& engine);

    const std::optional<CharacterBuffTemplate>& Template(BuffType type) const;
    /// A new buff object (a BuffBurn for Burn) under `parent`; null (logged) without a template.
    BuffBase* Instantiate(BuffType type, engine::Transform& parent) const;

  private:
    std::array<std::optional<CharacterBuffTemplate>, size_t(BuffType::CHAR_BUFF_LAST)> m_templates;
};

} // namespace lexiclaw
