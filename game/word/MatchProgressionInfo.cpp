/*
 * Fills the arcade curves from two sources: ReadJson takes them from a JSON object, and
 * LoadFromRemoteConfig retunes some of them, either at once or through a subscription that calls
 * it again when the remote values change.
 */
#include "game/word/MatchProgressionInfo.h"

#include <nlohmann/json.hpp>

namespace lexiclaw
{

MatchProgressionInfo::~MatchProgressionInfo()
{
    // The subscribed call captures this object, so a wait still pending must be cancelled before
    // the object goes.
    if (m_waitingOn) m_waitingOn->Unsubscribe(this);
}

void MatchProgressionInfo::LoadFromRemoteConfig(RemoteConfigValues& config)
{
    if (!config.IsReady())
    {
        m_waitingOn = &config;
        config.Subscribe(this, [this, &config] { LoadFromRemoteConfig(config); });
        return;
    }
    // Ending the subscription here means later remote changes do not alter the curves by
    // themselves.
    config.Unsubscribe(this);
    m_waitingOn = nullptr;
    auto retune = [&config](ProgressionCurveDef& curve, const char* key)
    { curve = ProgressionCurveDef(curve, config.GetString(key).value_or("")); };
    retune(NumberofTiles, "ntiles");
    retune(TileRefreshTimer, "tileTimer");
    retune(TroopSpeed, "tspeed");
    retune(PlayerTakeDamageMultipler, "ptdmul");
    retune(AIDifficulty, "aidiff");
}

ProgressionCurveDef MatchProgressionInfo::CurveFromJson(const nlohmann::json& j,
                                                        const ProgressionCurveDef& fallback)
{
    // A curve is taken whole or not at all: [5, 9, 1] or [5, 9, "1", 60] gives the fallback.
    if (!j.is_array() || j.size() != 4) return fallback;
    for (const auto& v : j)
        if (!v.is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

bool MatchProgressionInfo::ReadJson(const nlohmann::json& j)
{
    if (!j.is_object()) return false;
    auto read = [&j](ProgressionCurveDef& curve, const char* key)
    {
        if (auto it = j.find(key); it != j.end()) curve = CurveFromJson(*it, curve);
    };
    read(NumberofTiles, "NumberofTiles");
    read(TileRefreshTimer, "TileRefreshTimer");
    read(TroopSpeed, "TroopSpeed");
    read(EnemyTroopDamageMultipler, "EnemyTroopDamageMultipler");
    read(PlayerTakeDamageMultipler, "PlayerTakeDamageMultipler");
    read(AIDifficulty, "AIDifficulty");
    if (auto it = j.find("PlayerStartingHealth"); it != j.end() && it->is_number())
        PlayerStartingHealth = it->get<float>();
    // Only whole numbers count here: 2.5 is ignored and the held value stays.
    if (auto it = j.find("minimumLettersPerWord"); it != j.end() && it->is_number_integer())
        minimumLettersPerWord = it->get<int>();
    return true;
}

} // namespace lexiclaw
