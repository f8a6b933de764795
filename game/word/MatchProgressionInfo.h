#pragma once
// The arcade difficulty asset: six stepped curves of the arcade match clock. Five of
// them can be retuned from remote configuration values ("ntiles", "tileTimer",
// "tspeed", "ptdmul", "aidiff"), each a text "min,max,increment,time".
#include "game/word/ProgressionCurveDef.h"

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace lexiclaw
{

/// Remote configuration values as the match progression reads them. The remote
/// settings service implements it; until then nothing is retuned.
class RemoteConfigValues
{
  public:
    virtual ~RemoteConfigValues() = default;
    /// Whether the values have arrived.
    virtual bool IsReady() const = 0;
    /// The value of `key`, or nullopt when there is none.
    virtual std::optional<std::string> GetString(const std::string& key) const = 0;
    /// Calls `fn` (once per update) when the values change, under `owner`, until
    /// Unsubscribe(owner). Subscribing the same owner again replaces the call.
    virtual void Subscribe(const void* owner, std::function<void()> fn) = 0;
    virtual void Unsubscribe(const void* owner) = 0;
};

/// The values of the asset, copyable on their own.
struct MatchProgressionCurves
{
    ProgressionCurveDef NumberofTiles{5, 9, 1, 60};
    ProgressionCurveDef TileRefreshTimer{12, 24, 2, 60};
    ProgressionCurveDef TroopSpeed{0.5f, 1.1f, 0.1f, 50};
    ProgressionCurveDef EnemyTroopDamageMultipler{1, 2, 0.2f, 60};
    ProgressionCurveDef PlayerTakeDamageMultipler{1, 2, 0.25f, 75};
    ProgressionCurveDef AIDifficulty{1, 7, 1, 45};
    float PlayerStartingHealth = 100.f;
    int minimumLettersPerWord = 2;
};

struct MatchProgressionInfo : MatchProgressionCurves
{
    MatchProgressionInfo() = default;
    // A copy takes the values, not a pending wait for remote values.
    MatchProgressionInfo(const MatchProgressionInfo& o) : MatchProgressionCurves(o) {}
    MatchProgressionInfo& operator=(const MatchProgressionInfo& o)
    {
        MatchProgressionCurves::operator=(o);
        return *this;
    }
    ~MatchProgressionInfo();

    /// Retunes the five remote curves from `config`; if the values are not there yet,
    /// waits for them (subscribed) and retunes when they arrive. Missing or malformed
    /// values keep the asset's own, field by field.
    void LoadFromRemoteConfig(RemoteConfigValues& config);

    /// Reads the curves from a JSON object {"NumberofTiles": [min,max,inc,time], ...};
    /// missing or malformed entries keep the values already held. Returns false when
    /// `j` is not an object.
    bool ReadJson(const nlohmann::json& j);
    /// One curve from a JSON array of four numbers, or `fallback`.
    static ProgressionCurveDef CurveFromJson(const nlohmann::json& j, const ProgressionCurveDef& fallback);

  private:
    RemoteConfigValues* m_waitingOn = nullptr;
};

} // namespace lexiclaw
