/*
 * Holds a counted effect's number, changes it through additions, multiplications and turn hooks,
 * and builds such effects from JSON templates. The library reads one template per buff type when
 * constructed, and Instantiate copies its settings onto a component of a new object. A new buff
 * holds 0 until AddValue raises it. Changes set isDirty and Value clears it, so a reader can tell
 * that something moved since the last read.
 */
#include "game/battle/BuffBase.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "game/battle/BuffBurn.h"
#include "game/battle/TroopBuffs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace lexiclaw
{

namespace
{
// Indexed by the BuffType number, so the order must match the enum. The names also complete the
// template paths and the buff objects' names.
constexpr std::string_view kBuffNames[] = {"Shield",   "Burn",     "Invulnerable", "Thorns",
                                           "Poisoned", "Venomous", "Asleep"};
}

std::string_view BuffTypeName(BuffType type)
{
    int i = int(type);
    return i >= 0 && i < int(BuffType::CHAR_BUFF_LAST) ? kBuffNames[i] : std::string_view{};
}

// Reading has a side effect: it clears the dirty flag and accepts the present BaseValue as seen.
// PeekValue reads the number without either.
int BuffBase::Value()
{
    isDirty = false;
    lastBaseValue = BaseValue;
    return _value;
}

void BuffBase::Update()
{
    if (BaseValue != lastBaseValue) isDirty = true;
}

// A null owner leaves ownerType as it was, and nothing here turns Troop back into Player.
void BuffBase::ApplyBuff(engine::GameObject* owner)
{
    buffOwner = engine::Ref<engine::GameObject>(owner);
    if (owner && owner->GetComponent<TroopBuffs>()) ownerType = BuffOwnerType::Troop;
}

void BuffBase::AddValue(int newValue)
{
    isDirty = true;
    // Summed in 64 bits so that two large ints cannot overflow before the cap and clamp are
    // applied.
    long long sum = (long long)_value + newValue;
    // With a cap of 5, 3 plus 4 stores 5 and returns early, so a capped addition is not counted in
    // addedByOpponentThisTurn. There is no floor at 0: a negative addition can take the value
    // below it.
    if (MaxValue != -1 && sum > MaxValue)
    {
        _value = MaxValue;
        return;
    }
    _value = int(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
    if (newValue >= 1) addedByOpponentThisTurn += newValue;
}

void BuffBase::MultiplyValue(float newValue)
{
    isDirty = true;
    double product = double(_value) * double(newValue);
    // Rounds up, so 3 times 0.5 gives 2, and 1 times 0.5 stays 1: a positive fraction cannot bring
    // a positive value to 0.
    if (MaxValue != -1 && product > MaxValue)
        _value = MaxValue;
    else
        _value = int(std::clamp(std::ceil(product), double(INT32_MIN), double(INT32_MAX)));
}

void BuffBase::CountDown()
{
    // A value of 3 that was all added this turn stays 3. With 2 held before and 3 added, 5 differs
    // from 3, so it drops to 4.
    if (addedByOpponentThisTurn == _value && addedByOpponentThisTurn != 0) return;
    if (_value > 0) AddValue(-1);
}

void BuffBase::TurnEnd()
{
    if (!ActsOnTurns()) return;
    // Removal wins over counting down when both flags are set. Only the number goes to 0; the
    // object stays.
    if (removeOnTurnEnd)
    {
        isDirty = true;
        _value = 0;
    }
    else if (countDownOnOwnerTurnEnd)
        CountDown();
}

void BuffBase::PlayerTurn_End()
{
    TurnEnd();
}
void BuffBase::EnemyTurn_End()
{
    TurnEnd();
}

void BuffBase::PlayerTurn_Start()
{
    if (!ActsOnTurns()) return;
    // Counts down before the reset below, because CountDown needs the turn's additions to know
    // whether to spare the buff.
    if (countDownEveryRound) CountDown();
    addedByOpponentThisTurn = 0;
}

void BuffBase::EnemyTurn_Start()
{
    if (!ActsOnTurns()) return;
    CountDown();
    addedByOpponentThisTurn = 0;
}

// ---------------------------------------------------------------- templates

namespace
{
// Gives nullopt, with a warning, when the resource is absent or is not a JSON object. Single keys
// that are absent or of the wrong type fall back to defaults instead of rejecting the template.
std::optional<CharacterBuffTemplate> ReadTemplate(const engine::Resources& resources, BuffType type)
{
    std::string path = std::string(CharacterBuffLibrary::kFolder) + std::string(BuffTypeName(type));
    if (!resources.Exists(path))
    {
        engine::Log::Warn("[CharacterBuffLibrary.Load] no template {}", path);
        return std::nullopt;
    }
    nlohmann::json j = resources.LoadJson(path);
    if (j.is_discarded() || !j.is_object())
    {
        engine::Log::Warn("[CharacterBuffLibrary.Load] template {} is not a JSON object", path);
        return std::nullopt;
    }
    CharacterBuffTemplate t;
    t.buffType = type;
    auto readInt = [&](const char* key, int fallback)
    {
        auto it = j.find(key);
        return it != j.end() && it->is_number_integer() ? it->get<int>() : fallback;
    };
    auto readBool = [&](const char* key)
    {
        auto it = j.find(key);
        return it != j.end() && it->is_boolean() && it->get<bool>();
    };
    t.BaseValue = readInt("BaseValue", 0);
    // Any negative cap becomes -1, the one value the arithmetic treats as no cap.
    t.MaxValue = std::max(-1, readInt("MaxValue", -1));
    t.dmgPerBurn = readInt("dmgPerBurn", 2);
    t.removeOnZero = readBool("removeOnZero");
    t.removeOnTurnEnd = readBool("removeOnTurnEnd");
    t.countDownEveryRound = readBool("countDownEveryRound");
    t.countDownOnOwnerTurnEnd = readBool("countDownOnOwnerTurnEnd");
    if (auto it = j.find("buffOrDebuff"); it != j.end() && it->is_string())
        t.buffOrDebuff = it->get<std::string>() == "Debuff" ? BuffOrDebuff::Debuff : BuffOrDebuff::Buff;
    if (auto it = j.find("buffIcon"); it != j.end() && it->is_string()) t.buffIcon = it->get<std::string>();
    return t;
}
} // namespace

CharacterBuffLibrary::CharacterBuffLibrary(const engine::Resources& resources)
{
    for (int i = 0; i < int(BuffType::CHAR_BUFF_LAST); ++i)
        m_templates[size_t(i)] = ReadTemplate(resources, BuffType(i));
}

// The first call for an engine builds the library, reading all templates, and registers it; later
// calls return that same one.
CharacterBuffLibrary& CharacterBuffLibrary::Of(engine::Engine& engine)
{
    if (auto* lib = engine.GetService<CharacterBuffLibrary>()) return *lib;
    return engine.SetService(std::make_shared<CharacterBuffLibrary>(engine.resources()));
}

const std::optional<CharacterBuffTemplate>& CharacterBuffLibrary::Template(BuffType type) const
{
    // Static because the function returns a reference, which must outlive the call for an
    // out-of-range type.
    static const std::optional<CharacterBuffTemplate> none;
    int i = int(type);
    return i >= 0 && i < int(BuffType::CHAR_BUFF_LAST) ? m_templates[size_t(i)] : none;
}

BuffBase* CharacterBuffLibrary::Instantiate(BuffType type, engine::Transform& parent) const
{
    const auto& t = Template(type);
    if (!t)
    {
        engine::Log::Warn("[CharacterBuffLibrary.Instantiate] no template for buff {}", int(type));
        return nullptr;
    }
    engine::GameObject* go =
        parent.gameObject().scene().CreateObject("Buff_" + std::string(BuffTypeName(type)), &parent);
    BuffBase* buff = nullptr;
    if (type == BuffType::Burn)
    {
        // Burn needs its own class, since dmgPerBurn exists only there. The shared fields are
        // filled below through the base pointer.
        auto* burn = go->AddComponent<BuffBurn>();
        burn->dmgPerBurn = t->dmgPerBurn;
        buff = burn;
    }
    else
        buff = go->AddComponent<BuffBase>();
    buff->buffType = type;
    buff->BaseValue = t->BaseValue;
    // Matches BaseValue so that Update does not take the template's own value for a change.
    buff->lastBaseValue = t->BaseValue;
    buff->MaxValue = t->MaxValue;
    buff->buffOrDebuff = t->buffOrDebuff;
    buff->removeOnZero = t->removeOnZero;
    buff->removeOnTurnEnd = t->removeOnTurnEnd;
    buff->countDownEveryRound = t->countDownEveryRound;
    buff->countDownOnOwnerTurnEnd = t->countDownOnOwnerTurnEnd;
    buff->buffIcon = t->buffIcon;
    return buff;
}

} // namespace lexiclaw
