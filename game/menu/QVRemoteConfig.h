#pragma once
// The remote settings: the newest released app version ("appversion") and the
// message of the day ("motd"). QVRemoteConfig, on the menu scene, fetches them
// once the menu is built and hands them to the menu; only values that really came
// from the remote service are applied, never cached or default ones.
//
// Until a real remote-settings backend exists, WebRemoteSettings reads one JSON
// object from the configured web host ("WebHost" preference) + "/remoteconfig",
// with a time-out, the same way the blocked-name list is downloaded.
#include "engine/core/Component.h"
#include "game/word/MatchProgressionInfo.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine
{
class Engine;
}

namespace lexiclaw
{

struct MOTDJsonObject;

/// One answer of the remote-settings service.
struct RemoteSettingsResult
{
    enum class Origin
    {
        Default, ///< nothing arrived; the values are the shipped defaults
        Cached,  ///< an earlier remote answer kept on the device
        Remote,  ///< fresh from the service
    };
    Origin origin = Origin::Default;
    /// Key -> value text. Values that are JSON objects or arrays keep their JSON text.
    std::map<std::string, std::string> values;
};

/// Where remote settings come from; an engine service, so a test can put a fake in.
class RemoteSettingsSource
{
  public:
    virtual ~RemoteSettingsSource() = default;
    /// Starts a fetch; `done` runs on the main thread, exactly once, in a later frame
    /// or at once.
    virtual void Fetch(std::function<void(RemoteSettingsResult)> done) = 0;
};

/// The remote settings over plain HTTP from our own web host. Also offers the last
/// remote answer as RemoteConfigValues, so the match progression curves can be
/// retuned from the same answer.
class WebRemoteSettings : public RemoteSettingsSource, public RemoteConfigValues
{
  public:
    static constexpr const char* kPath = "/remoteconfig";
    static constexpr float kTimeoutSeconds = 5.f;

    ~WebRemoteSettings() override { *m_alive = false; }

    /// The source installed in `engine` (an installed fake included), else a new
    /// WebRemoteSettings, installed both as RemoteSettingsSource and, when nothing
    /// else offers them, as RemoteConfigValues.
    static RemoteSettingsSource& Of(engine::Engine& engine);
    /// "<WebHost>/remoteconfig", WebHost from the stored preference "WebHost".
    static std::string Url();
    /// The values of a JSON object text; nullopt when it is not a JSON object.
    static std::optional<std::map<std::string, std::string>> ParseValues(const std::string& body);

    void Fetch(std::function<void(RemoteSettingsResult)> done) override;

    bool IsReady() const override { return m_ready; }
    std::optional<std::string> GetString(const std::string& key) const override;
    void Subscribe(const void* owner, std::function<void()> fn) override
    {
        m_subscribers[owner] = std::move(fn);
    }
    void Unsubscribe(const void* owner) override { m_subscribers.erase(owner); }

  private:
    void Arrived(std::map<std::string, std::string> values);
    bool m_ready = false;
    // Every return to the menu fetches again; an unreachable host is told once a run.
    bool m_unreachableLogged = false;
    std::map<std::string, std::string> m_values;
    std::map<const void*, std::function<void()>> m_subscribers;
    // Answers that come back after the engine (and this) are gone are dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class QVRemoteConfig : public engine::Component
{
  public:
    static constexpr const char* kAppVersionKey = "appversion";
    static constexpr const char* kMotdKey = "motd";
    /// The value of "motd" when the service has none.
    static constexpr const char* kMotdDefault = "{}";

    /// Shortest time between two fetches that the window's focus asks for: switching
    /// windows back and forth should not hammer the service.
    static constexpr double kRefetchSpacing = 30.0;

    /// Seconds of unscaled app time; tests put their own clock here.
    std::function<double()> clock;

    /// Starts the first fetch.
    void Start() override;
    /// Fetches again when the window came back to the front, at most once per spacing.
    void Update() override;
    /// Fetches now.
    void Fetch();
    /// Applies a fetch result: remote results only.
    void OnFetchCompleted(const RemoteSettingsResult& result);

    /// A "motd" value read by member name; text that is not a JSON object gives an
    /// empty message (version 0).
    static MOTDJsonObject ParseMOTD(const std::string& json);

  private:
    double Now() const;
    std::optional<double> m_lastFetch;
};

} // namespace lexiclaw
