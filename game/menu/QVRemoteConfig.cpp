/*
 * Fetches a JSON object of settings from a web host and applies two of its values to the menu. The
 * component's Start and Update lead to its Fetch, which notes the time and asks the installed
 * settings source. The web source parses the answer, stores it and tells its subscribers before it
 * runs the callback. That callback leads back to the component, which passes on the version text
 * and the parsed message. A failed request calls back too, but with the default origin, so the
 * component applies nothing.
 */
#include "game/menu/QVRemoteConfig.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/gfx/Input.h"
#include "engine/web/WebRequest.h"
#include "game/menu/InputSanitizer.h"
#include "game/menu/MOTDPanel.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/UIController.h"

#include <nlohmann/json.hpp>

namespace lexiclaw
{

using nlohmann::json;

// ---- the web source ----------------------------------------------------------------

RemoteSettingsSource& WebRemoteSettings::Of(engine::Engine& engine)
{
    if (auto* s = engine.GetService<RemoteSettingsSource>()) return *s;
    auto web = std::make_shared<WebRemoteSettings>();
    // Both services share ownership of one object, so readers of RemoteConfigValues see what a
    // fetch stores. Values already offered by another object stay in place.
    if (!engine.GetService<RemoteConfigValues>())
        engine.SetService<RemoteConfigValues>(std::shared_ptr<RemoteConfigValues>(web, web.get()));
    return engine.SetService<RemoteSettingsSource>(std::shared_ptr<RemoteSettingsSource>(web, web.get()));
}

std::string WebRemoteSettings::Url()
{
    // One web host for all our small services, as the blocked-name list uses.
    std::string host = InputSanitizer::kDefaultWebHost;
    if (engine::Engine* e = engine::Engine::Current())
        host = e->prefs().GetString(InputSanitizer::kWebHostPref, InputSanitizer::kDefaultWebHost);
    // The path starts with its own slash, so a stored "host//" is cut to "host" and gives
    // "host/remoteconfig".
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host + kPath;
}

std::optional<std::map<std::string, std::string>> WebRemoteSettings::ParseValues(const std::string& body)
{
    // The last argument turns exceptions off: malformed text comes back as a discarded value.
    const json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    std::map<std::string, std::string> values;
    // Strings are taken bare, as dump would keep their quotes: {"a":"x","b":3} gives x and 3.
    for (auto it = j.begin(); it != j.end(); ++it)
        values[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
    return values;
}

void WebRemoteSettings::Fetch(std::function<void(RemoteSettingsResult)> done)
{
    // The request holds this weakly. Once the source is destroyed the pointer has expired, and the
    // callback returns before it touches the captured `this` or runs `done`.
    std::weak_ptr<bool> alive = m_alive;
    engine::Web::Get(Url(), kTimeoutSeconds,
                     [this, alive, done = std::move(done)](engine::WebResponse r)
                     {
                         if (alive.expired()) return;
                         RemoteSettingsResult result;
                         std::optional<std::map<std::string, std::string>> values;
                         if (!r.ok())
                         {
                             // A failure without error text is told by its status, such as "HTTP
                             // 404".
                             const std::string why =
                                 r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error;
                             if (m_unreachableLogged)
                                 engine::Log::Debug("[QVRemoteConfig.Fetch] no remote settings: {}", why);
                             else
                                 engine::Log::Warn("[QVRemoteConfig.Fetch] no remote settings: {}", why);
                             m_unreachableLogged = true;
                         }
                         else if (values = ParseValues(r.body); !values)
                             engine::Log::Warn(
                                 "[QVRemoteConfig.Fetch] the remote settings are not a JSON object; ignored");
                         if (values)
                         {
                             result.origin = RemoteSettingsResult::Origin::Remote;
                             // Copied first, because the next line moves the map away.
                             result.values = *values;
                             Arrived(std::move(*values));
                         }
                         else
                             result.values = {{QVRemoteConfig::kMotdKey, QVRemoteConfig::kMotdDefault}};
                         if (done) done(std::move(result));
                     });
}

std::optional<std::string> WebRemoteSettings::GetString(const std::string& key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void WebRemoteSettings::Arrived(std::map<std::string, std::string> values)
{
    // The new answer replaces the whole map, so a key it lacks is gone. Values and flag are set
    // before the calls, so a subscriber can read them at once.
    m_values = std::move(values);
    m_ready = true;
    auto copy = m_subscribers; // a subscriber may unsubscribe itself
    for (auto& [owner, fn] : copy)
        if (fn) fn();
}

// ---- the menu's component -------------------------------------------------------------

void QVRemoteConfig::Start()
{
    Fetch();
}

double QVRemoteConfig::Now() const
{
    return clock ? clock() : engine::Time::unscaledTimeAsDouble();
}

void QVRemoteConfig::Update()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e || !engine::Input::Of(*e).focusGained()) return;
    // With the last fetch at 100 s, focus at 120 s is refused (20 < 30) and focus at 130 s
    // fetches. Before the first fetch there is no time to compare.
    if (m_lastFetch && Now() - *m_lastFetch < kRefetchSpacing)
    {
        engine::Log::Info(
            "[QVRemoteConfig.Update] back in front {:.0f} s after the last fetch; not fetching again",
            Now() - *m_lastFetch);
        return;
    }
    Fetch();
}

void QVRemoteConfig::Fetch()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    // Stamped when the request starts, so a fetch that fails counts for the spacing too.
    m_lastFetch = Now();
    engine::Ref<QVRemoteConfig> self(this);
    WebRemoteSettings::Of(*e).Fetch(
        [self](RemoteSettingsResult result)
        {
            if (self) self->OnFetchCompleted(result);
        });
}

void QVRemoteConfig::OnFetchCompleted(const RemoteSettingsResult& result)
{
    // Otherwise the default "{}" of a failed request would be pushed to the menu as an empty
    // message.
    if (result.origin != RemoteSettingsResult::Origin::Remote) return;
    if (auto it = result.values.find(kAppVersionKey); it != result.values.end())
        if (UIController* ui = UIController::Instance()) ui->RemoteConfigVersion = it->second;
    if (auto it = result.values.find(kMotdKey); it != result.values.end())
    {
        // The value is JSON text inside the outer JSON. A nested object was turned back into text
        // by ParseValues, so it parses here just as a string holding JSON does.
        MOTDJsonObject motd = ParseMOTD(it->second);
        if (MainMenuManager* menu = MainMenuManager::Instance()) menu->PushMOTDInfo(motd);
    }
}

MOTDJsonObject QVRemoteConfig::ParseMOTD(const std::string& text)
{
    MOTDJsonObject motd;
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
    {
        engine::Log::Warn(
            "[QVRemoteConfig.ParseMOTD] the message of the day is not a JSON object; none is shown");
        return motd;
    }
    auto str = [&j](const char* key)
    {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // Only a whole number counts: "2" in quotes or 2.5 leaves the version at its initial value.
    if (auto it = j.find("ver"); it != j.end() && it->is_number_integer()) motd.ver = it->get<int>();
    motd.title = str("title");
    motd.body = str("body");
    motd.linktext = str("linktext");
    motd.link = str("link");
    return motd;
}

} // namespace lexiclaw
