#pragma once
// The player's account on our backend service (lexiclaw-backend): device sign-in,
// the cloud copy of the save ("PlayerSave"), the account's server functions, and
// the delivery of the analytics outbox. Nothing here starts before the player has
// consented (QVAnalyticsConsent starts InitBackend).
//
// Persistent singleton, made with the profile services; main thread only. Every
// answer arrives through engine::Web on the main thread. The session ticket lives
// in memory only and never reaches a log line.
#include "engine/core/Singleton.h"
#include "game/profile/SaveFile.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace lexiclaw
{

/// A failed backend call as OnBackendError receives it.
struct BackendError
{
    int httpStatus = 0; ///< 0 when no answer came
    int code = 0;       ///< the service's error code (1322: deletion being processed)
    std::string message;
    std::string report; ///< what the service answered, or the transport's error
    bool Retryable() const { return httpStatus == 0 || httpStatus == 429 || httpStatus >= 500; }
};

class BackendInterface : public engine::PersistentSingleton<BackendInterface>
{
  public:
    static constexpr const char* PlayerSaveObjectName = "PlayerSave";
    /// The stored preference naming our web host (shared with the remote settings
    /// and the blocked-name list), and its default: the service on this machine.
    static constexpr const char* kWebHostPref = "WebHost";
    static constexpr const char* kDefaultWebHost = "http://127.0.0.1:8080";
    static constexpr double saveLimitInterval = 30.0;
    static constexpr int kDeletionInProgressCode = 1322;
    /// Per-installation id, beside the save; it survives "Delete My Data" so that a
    /// later consent can still restore the account during its grace period.
    static constexpr const char* kInstallationIdFile = "installation_id";
    static constexpr float kTimeoutSeconds = 10.f;
    /// Events sent per analytics request.
    static constexpr size_t kEventBatch = 50;
    /// Longest wait between retries of a failed upload.
    static constexpr double kMaxRetryDelay = 300.0;

    static inline std::string entityId;
    static inline std::string entityType;

    double lastSaveTime = 0;
    bool requireSave = false;
    SaveJson saveObject;
    bool restoreAccountOnLogin = false;

    /// Seconds of unscaled app time; tests put their own clock here.
    std::function<double()> clock;

    void AwakeSingleton() override;
    void Update() override;
    void OnDestroy() override;

    void InitBackend();
    void Login();
    bool IsSignedIn() const { return !entityId.empty() && !m_ticket.empty(); }
    /// Forgets the entity and the ticket (after the account was deleted).
    void SignOut();

    void GetTitlePlayerObjects();
    void SetTitlePlayerObject(const std::string& objectName, const SaveJson& data);
    void UploadPlayerSave(const SaveJson& saveData);
    void IntervalSave();

    void DeleteAccount(std::function<void(bool)> resultCallback);
    void RestoreAccount(std::function<void(const nlohmann::json&)> resultCallback);
    void RequestAccountPendingDeleteState(std::function<void(bool)> resultCallback);
    /// Passes a boolean function result on; anything else is logged as an error.
    static void OnPendingDeleteResult(const nlohmann::json& result,
                                      const std::function<void(bool)>& callback);

    void OnBackendError(const BackendError& error);

    /// "<WebHost>" from the stored preference (or the game's default), no trailing slash.
    static std::string Host();
    /// This installation's id, made (and stored) on first use.
    static std::string InstallationId();

    /// When the next deferred upload runs (nullopt: none waiting).
    std::optional<double> nextUploadTime() const { return m_intervalDue; }
    bool loginInFlight() const { return m_loginInFlight; }
    /// When a failed sign-in is tried again (nullopt: none planned).
    std::optional<double> nextLoginTime() const { return m_loginRetryAt; }

  private:
    double Now() const;
    using Done = std::function<void(const nlohmann::json&)>;
    /// Sends one JSON request; `ok` gets the answer's JSON, failures go to
    /// OnBackendError and then to `failed` (when given).
    void Call(const std::string& method, const std::string& path, const nlohmann::json& body, Done ok,
              std::function<void(const BackendError&)> failed = {}, bool authorised = true);
    void OnLoginSuccess(const nlohmann::json& result);
    void OnGetObjects(const nlohmann::json& response);
    void ScheduleInterval(double at);
    void UploadFailed(const SaveJson& data, const BackendError& error);

    std::string m_ticket;
    bool m_loginInFlight = false;
    std::optional<double> m_intervalDue;
    std::optional<double> m_loginRetryAt;
    double m_loginDelay = 0;
    double m_retryDelay = 0;
    uint32_t m_cloudUploadId = 0;
    engine::Ref<class SaveStore> m_store;
};

} // namespace lexiclaw
