/*
 * Signs the installation in to the web backend, keeps a cloud copy of the save there, and fills
 * the hooks through which analytics and account actions reach it. InitBackend subscribes to the
 * save store and logs in; a good login keeps the ticket and fetches the cloud copy, which is
 * merged, or the local save is offered if there is none. Uploads go out at once or wait in a
 * single slot, saveObject with requireSave, until Update finds them due. Answers come back in
 * callbacks, where an engine::Ref tells whether the object still lives.
 */
#include "game/analytics/BackendInterface.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/web/WebRequest.h"
#include "game/analytics/QVAnalyticsConsent.h"
#include "game/profile/SaveStore.h"

#include <fstream>
#include <random>

namespace lexiclaw
{

using nlohmann::json;

namespace
{

// Turns a failed response into one error form. With a transport error there is no usable answer,
// so its text serves as message and report. Otherwise the body is the report, and code and message
// are taken from it if they have the right type: {"code":5,"error":"busy"} gives 5 and "busy",
// while an HTML page with status 502 gives "HTTP 502".
BackendError ErrorOf(const engine::WebResponse& r)
{
    BackendError e;
    e.httpStatus = r.status;
    if (!r.error.empty())
    {
        e.message = r.error;
        e.report = r.error;
        return e;
    }
    e.report = r.body;
    // With exceptions off, text that is not JSON parses to a discarded value, which is not an
    // object and so skips the lookups.
    json j = json::parse(r.body, nullptr, false);
    if (j.is_object())
    {
        if (auto c = j.find("code"); c != j.end() && c->is_number_integer()) e.code = c->get<int>();
        if (auto m = j.find("error"); m != j.end() && m->is_string()) e.message = m->get<std::string>();
    }
    if (e.message.empty()) e.message = "HTTP " + std::to_string(r.status);
    return e;
}

} // namespace

// ---- set-up ------------------------------------------------------------------------

void BackendInterface::AwakeSingleton()
{
    // A new run (or a new engine in one process) starts signed out.
    entityId.clear();
    entityType.clear();
    // The hooks are kept outside this object and can be called after it has gone, so they capture
    // a Ref and test it instead of a bare pointer.
    engine::Ref<BackendInterface> self(this);
    QV::BackendHooks& hooks = QV::BackendHooks::Current();
    hooks.InitBackend = [self]
    {
        if (self) self->InitBackend();
    };
    hooks.IsSignedIn = [self] { return self && self->IsSignedIn(); };
    hooks.RestoreAccount = [self](std::function<void(bool)> cb)
    {
        if (self)
            self->RestoreAccount(
                [cb](const json&)
                {
                    if (cb) cb(true);
                });
    };
    hooks.DeleteAccount = [self](std::function<void(bool)> cb)
    {
        if (self) self->DeleteAccount(std::move(cb));
    };
    hooks.SignOut = [self]
    {
        if (self) self->SignOut();
    };
    // Sent without Call, since the body is already text and done has to hear the outcome even if
    // this object has gone meanwhile. The first argument of done says whether the events were
    // stored, the second whether to try them again later.
    hooks.SendAnalytics = [self](std::string body, std::function<void(bool, bool)> done)
    {
        if (!self || !self->IsSignedIn())
        {
            if (done) done(false, true);
            return;
        }
        engine::WebRequest r;
        r.method = "POST";
        r.url = Host() + "/v1/analytics/events";
        r.body = std::move(body);
        r.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + self->m_ticket}};
        r.timeoutSeconds = kTimeoutSeconds;
        engine::Web::Send(std::move(r),
                          [self, done](engine::WebResponse resp)
                          {
                              if (!done) return;
                              if (resp.ok())
                                  done(true, false);
                              else
                              {
                                  BackendError e = ErrorOf(resp);
                                  // A 401 means the ticket is no longer accepted. Signing out
                                  // drops it, and the events still count as worth another try
                                  // after the next sign-in.
                                  if (self && e.httpStatus == 401) self->SignOut();
                                  done(false, e.Retryable() || e.httpStatus == 401);
                              }
                          });
    };
}

void BackendInterface::OnDestroy()
{
    // A duplicate must leave the hooks alone, because they belong to the instance that stays.
    if (isDuplicate()) return;
    if (SaveStore* store = m_store.Get()) store->cloudUploadRequested.Remove(m_cloudUploadId);
    QV::BackendHooks::Current() = {};
}

// The one time source for the upload limit and both retry timers. A clock set from outside
// replaces it; otherwise it is unscaled time, so slowing or pausing the game does not stretch the
// waits.
double BackendInterface::Now() const
{
    return clock ? clock() : engine::Time::unscaledTimeAsDouble();
}

std::string BackendInterface::Host()
{
    std::string host = kDefaultWebHost;
    if (engine::Engine* e = engine::Engine::Current())
        host = e->prefs().GetString(kWebHostPref, kDefaultWebHost);
    // The paths added to the host begin with a slash, so "host//" has to become "host". If nothing
    // is left, InitBackend does not start.
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

// Returns the stored id if it is at least 32 lower-case hex digits. A missing, short or damaged
// file leads to a new id of 64 digits, which is written back. The result is empty without an
// engine or data directory, and Login then gives up.
std::string BackendInterface::InstallationId()
{
    engine::Engine* e = engine::Engine::Current();
    if (!e || e->dataDir().empty()) return {};
    const auto path = e->dataDir() / kInstallationIdFile;
    std::string id;
    std::ifstream(path) >> id;
    if (id.size() >= 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) return id;
    std::random_device random;
    static const char* digits = "0123456789abcdef";
    id.clear();
    for (int i = 0; i < 64; ++i)
        id += digits[random() & 15];
    std::ofstream out(path, std::ios::trunc);
    out << id << '\n';
    if (!out) engine::Log::Warn("[BackendInterface.InstallationId] could not store the installation id");
    return id;
}

// ---- calls -------------------------------------------------------------------------

void BackendInterface::Call(const std::string& method, const std::string& path, const json& body, Done ok,
                            std::function<void(const BackendError&)> failed, bool authorised)
{
    // Exactly one of ok and failed runs once the answer is in, or neither if this object has gone
    // by then.
    engine::WebRequest r;
    r.method = method;
    r.url = Host() + path;
    r.body = body.dump();
    r.headers["Content-Type"] = "application/json";
    // The ticket is copied in at the time of sending. The login passes false because it has none
    // yet.
    if (authorised) r.headers["Authorization"] = "Bearer " + m_ticket;
    r.timeoutSeconds = kTimeoutSeconds;
    engine::Ref<BackendInterface> self(this);
    engine::Web::Send(std::move(r),
                      [self, ok = std::move(ok), failed = std::move(failed)](engine::WebResponse resp)
                      {
                          if (!self) return;
                          json j = resp.ok() ? json::parse(resp.body, nullptr, false) : json();
                          // Success needs a JSON object as well as a good status. A 200 with plain
                          // text or a list goes down the failure path, so ok callbacks can look up
                          // keys without checking the type.
                          if (resp.ok() && j.is_object())
                          {
                              if (ok) ok(j);
                              return;
                          }
                          BackendError e =
                              resp.ok() ? BackendError{resp.status, 0, "the answer is not JSON", resp.body}
                                        : ErrorOf(resp);
                          // Logged before failed runs, so callers that have nothing to undo can
                          // leave failed out.
                          self->OnBackendError(e);
                          if (failed) failed(e);
                      });
}

// Only logs. Retrying and signing out are left to the callers' failed callbacks.
void BackendInterface::OnBackendError(const BackendError& error)
{
    if (error.code == kDeletionInProgressCode)
    {
        engine::Log::Info("[BackendInterface.OnBackendError] the account deletion is still being processed; "
                          "this takes a while");
        return;
    }
    engine::Log::Error("[BackendInterface.OnBackendError] {} (HTTP {}, code {}): {}", error.message,
                       error.httpStatus, error.code, error.report);
}

void BackendInterface::InitBackend()
{
    // Nothing is subscribed or sent before this flag is set. Calling again later is fine: a known
    // store is not subscribed twice, and a running login is not doubled.
    if (!QV::QVAnalyticsConsent::BackendInitialized) return;
    if (Host().empty()) return;
    // A profile wipe makes a new save store; the new one is listened to.
    if (SaveStore* store = SaveStore::Instance(); store && store != m_store.Get())
    {
        engine::Ref<BackendInterface> self(this);
        m_cloudUploadId = store->cloudUploadRequested.Add(
            [self](const SaveJson& data)
            {
                if (self) self->UploadPlayerSave(data);
            });
        m_store = engine::Ref<SaveStore>(store);
    }
    Login();
}

void BackendInterface::Login()
{
    if (m_loginInFlight) return;
    const std::string device = InstallationId();
    if (device.empty())
    {
        engine::Log::Warn(
            "[BackendInterface.Login] no data directory for an installation id; not signing in");
        return;
    }
    // Set before the request goes out and cleared in both callbacks. While it is set,
    // UploadPlayerSave keeps new content for the coming sign-in.
    m_loginInFlight = true;
    engine::Ref<BackendInterface> self(this);
    Call(
        "POST", "/v1/auth/device", json{{"deviceId", device}, {"createAccount", true}},
        [self](const json& result)
        {
            if (!self) return;
            self->m_loginInFlight = false;
            self->m_loginDelay = 0;
            self->m_loginRetryAt.reset();
            self->OnLoginSuccess(result);
        },
        [self](const BackendError& e)
        {
            if (!self) return;
            self->m_loginInFlight = false;
            // Unreachable or busy: try again later, so a player who consented offline
            // still gets the cloud copy (and the waiting analytics) once the
            // connection returns.
            if (e.Retryable())
            {
                // Waits 5, 10, 20 seconds and so on up to kMaxRetryDelay; a successful login sets
                // it back to zero. Update starts the next attempt. An error that is not retryable
                // sets no new time.
                self->m_loginDelay =
                    self->m_loginDelay <= 0 ? 5.0 : std::min(kMaxRetryDelay, self->m_loginDelay * 2);
                self->m_loginRetryAt = self->Now() + self->m_loginDelay;
            }
        },
        false);
}

// Also empties the upload slot and stops both timers, so a save waiting for this player is not
// sent under a later sign-in.
void BackendInterface::SignOut()
{
    entityId.clear();
    entityType.clear();
    m_ticket.clear();
    requireSave = false;
    saveObject = SaveJson();
    m_intervalDue.reset();
    m_loginRetryAt.reset();
}

void BackendInterface::OnLoginSuccess(const json& result)
{
    entityId = result.value("entityId", "");
    entityType = result.value("entityType", "");
    m_ticket = result.value("ticket", "");
    // Missing keys were read as empty strings. Such an answer is reported as an error, and SignOut
    // clears the fields that did arrive.
    if (!IsSignedIn())
    {
        OnBackendError({200, 0, "the sign-in answer has no entity or ticket", ""});
        SignOut();
        return;
    }
    engine::Log::Info("[BackendInterface.OnLoginSuccess] signed in as {}", entityId);
    GetTitlePlayerObjects();
    // The flag is cleared only when the restore is answered, so a failed one is tried again at the
    // next login.
    if (restoreAccountOnLogin)
        RestoreAccount(
            [this](const json&)
            {
                engine::Log::Info("[BackendInterface.OnLoginSuccess] Login Account Restored");
                restoreAccountOnLogin = false;
            });
    // Content that waited for the sign-in goes now.
    if (requireSave) ScheduleInterval(Now());
}

void BackendInterface::GetTitlePlayerObjects()
{
    engine::Ref<BackendInterface> self(this);
    Call("GET", "/v1/objects", json::object(),
         [self](const json& response)
         {
             if (self) self->OnGetObjects(response);
         });
}

void BackendInterface::OnGetObjects(const json& response)
{
    SaveStore* store = SaveStore::Instance();
    if (!store) return;
    // Points into response, so it is valid only during this call. If several entries carry the
    // save's name, the last one counts.
    const json* cloud = nullptr;
    if (auto list = response.find("objects"); list != response.end() && list->is_array())
        for (const json& o : *list)
            if (o.is_object() && o.value("name", "") == PlayerSaveObjectName && o.contains("data"))
                cloud = &o["data"];
    if (!cloud || !cloud->is_object())
    {
        // No cloud copy yet: this device's save becomes the first one.
        store->OfferToCloud();
        return;
    }
    store->MergeCloudSave(cloud->dump());
}

void BackendInterface::SetTitlePlayerObject(const std::string& objectName, const SaveJson& data)
{
    engine::Ref<BackendInterface> self(this);
    // The failure callback holds its own copy of the data, so the content can go back into the
    // slot. Only the player save is sent again; other objects are just logged.
    Call(
        "PUT", "/v1/objects/" + objectName, json{{"data", data}},
        [self, objectName](const json& result)
        {
            if (!self) return;
            self->m_retryDelay = 0;
            engine::Log::Info("[BackendInterface.SetTitlePlayerObject] {} stored, version {}", objectName,
                              result.value("version", 0));
        },
        [self, data, objectName](const BackendError& e)
        {
            if (!self || objectName != PlayerSaveObjectName) return;
            self->UploadFailed(data, e);
        });
}

void BackendInterface::UploadFailed(const SaveJson& data, const BackendError& error)
{
    if (error.httpStatus == 401)
    {
        // The ticket ran out: sign in again, then the content goes.
        m_ticket.clear();
        entityId.clear();
        // Content already waiting is newer than the upload that failed, so it stays. The slot is
        // filled before Login because OnLoginSuccess looks at requireSave to schedule the upload.
        if (!requireSave) saveObject = data;
        requireSave = true;
        Login();
        return;
    }
    // Sending the same content again would not help with other errors, so it is let go.
    if (!error.Retryable()) return;
    // Newer content handed over meanwhile wins; otherwise this content tries again.
    if (!requireSave) saveObject = data;
    requireSave = true;
    m_retryDelay = m_retryDelay <= 0 ? 5.0 : std::min(kMaxRetryDelay, m_retryDelay * 2);
    ScheduleInterval(Now() + m_retryDelay);
    engine::Log::Info("[BackendInterface.UploadFailed] the cloud copy will be sent again in {} s",
                      m_retryDelay);
}

// The earliest time wins: with 100 due, a request for 130 changes nothing and one for 90 moves it
// forward. Frequent saves therefore cannot keep pushing the upload back.
void BackendInterface::ScheduleInterval(double at)
{
    if (!m_intervalDue || at < *m_intervalDue) m_intervalDue = at;
}

// Sends at most one copy per saveLimitInterval from here and keeps only the latest content in
// between. If the limit were 30 s, a save at 100 would go out, one at 110 would wait until 140,
// and one at 120 would replace its content but not the time.
void BackendInterface::UploadPlayerSave(const SaveJson& content)
{
    SaveStore* store = SaveStore::Instance();
    const SaveJson saveData = store ? store->CloudCopy(content) : content;
    if (!IsSignedIn())
    {
        if (m_loginInFlight)
        {
            // Signing in right now: keep it for the moment the sign-in completes.
            saveObject = saveData;
            requireSave = true;
            return;
        }
        // With no login running the content is not kept. A later sign-in fetches the cloud copy
        // and then merges it or offers the store's save.
        entityId.clear();
        entityType.clear();
        return;
    }
    const double now = Now();
    // The absolute difference also lets a save through after the clock has jumped far back, say
    // from 500 to 0, instead of holding it until 500 has passed.
    if (std::abs(now - lastSaveTime) > saveLimitInterval)
    {
        SetTitlePlayerObject(PlayerSaveObjectName, saveData);
        lastSaveTime = now;
        // This content replaces whatever was waiting. A timer still running then finds requireSave
        // unset and sends nothing.
        requireSave = false;
        return;
    }
    saveObject = saveData;
    requireSave = true;
    ScheduleInterval(now + saveLimitInterval);
}

void BackendInterface::IntervalSave()
{
    // If signed out, the slot stays filled and OnLoginSuccess schedules it again.
    if (!requireSave || !IsSignedIn()) return;
    SetTitlePlayerObject(PlayerSaveObjectName, saveObject);
    lastSaveTime = Now();
    requireSave = false;
}

void BackendInterface::Update()
{
    if (isDuplicate()) return;
    if (m_loginRetryAt && Now() >= *m_loginRetryAt && !IsSignedIn())
    {
        // Cleared before Login so that the attempt is made once and not on each update, and so
        // that a time set by its failure is kept.
        m_loginRetryAt.reset();
        Login();
    }
    if (m_intervalDue && Now() >= *m_intervalDue)
    {
        // Cleared first for the same reason: a failed upload may schedule a new time.
        m_intervalDue.reset();
        IntervalSave();
    }
}

// ---- server functions --------------------------------------------------------------

void BackendInterface::DeleteAccount(std::function<void(bool)> resultCallback)
{
    if (!IsSignedIn()) return;
    // The callback gets true once the server has answered with a JSON object, and false when Call
    // takes its failure path.
    Call(
        "POST", "/v1/functions/DeleteAccount", json::object(),
        [resultCallback](const json&)
        {
            if (resultCallback) resultCallback(true);
        },
        [resultCallback](const BackendError&)
        {
            if (resultCallback) resultCallback(false);
        });
}

void BackendInterface::RestoreAccount(std::function<void(const json&)> resultCallback)
{
    if (!IsSignedIn())
    {
        // Without a ticket the wish is only noted; OnLoginSuccess calls this method again once
        // signed in.
        restoreAccountOnLogin = true;
        return;
    }
    Call("POST", "/v1/functions/RestoreAccount", json::object(),
         [resultCallback](const json& answer)
         {
             if (resultCallback) resultCallback(answer.value("result", json()));
         });
}

void BackendInterface::RequestAccountPendingDeleteState(std::function<void(bool)> resultCallback)
{
    if (!IsSignedIn()) return;
    Call("POST", "/v1/functions/IsAccountPendingDelete", json::object(),
         [resultCallback](const json& answer)
         { OnPendingDeleteResult(answer.value("result", json()), resultCallback); });
}

void BackendInterface::OnPendingDeleteResult(const json& result, const std::function<void(bool)>& callback)
{
    // An answer without a result arrives here as null. It is logged and not passed on as false,
    // which would tell the caller that no deletion is pending.
    if (!result.is_boolean())
    {
        engine::Log::Error("Unexpected FunctionResult type from IsAccountPendingDelete()");
        return;
    }
    if (callback) callback(result.get<bool>());
}

} // namespace lexiclaw
