#pragma once
// Whether the app may collect data. The answer lives in the stored preferences with
// the version of the consent text it answered; until the player says yes nothing
// is sent, the analytics client is not started and the backend does not sign in.
// Also runs the player's request to delete their profile.
//
// Process-wide flags, main thread only.
#include <functional>
#include <string>

namespace QV
{

/// The backend client's entry points the consent flow needs. The backend arrives
/// later; until it sets these, there is no sign-in and deletion does nothing.
struct BackendHooks
{
    std::function<void()> InitBackend;
    std::function<bool()> IsSignedIn;
    /// Runs the server function "RestoreAccount"; the callback gets success.
    std::function<void(std::function<void(bool)>)> RestoreAccount;
    /// Runs the server function "DeleteAccount"; the callback gets success.
    std::function<void(std::function<void(bool)>)> DeleteAccount;

    static BackendHooks& Current();
};

class QVAnalyticsConsent
{
  public:
    static constexpr const char* userConsentedKey = "QVConsent";
    static constexpr const char* userConsentedValue = "YES";
    static constexpr const char* userConsentedDeniedValue = "NO";
    static constexpr const char* userConsentedVersionKey = "QVConsentVersion";
    static constexpr int userConsentedVersionValue = 1000;

    static inline bool AnalyticsServiceInitialized = false;
    static inline bool BackendInitialized = false;
    /// Our stand-in for the engine's own analytics switches (none built in).
    static inline bool EngineAnalyticsEnabled = false;

    /// App start: engine analytics off until consent, both flags cleared.
    static void InitStepOne();

    static bool HasAskUserForConsent(bool requireLatest);
    static bool HasGivenConsent();
    static bool HasGivenConsentToLatest();
    static void StorePlayerConsent(bool userGivesConsent);

    static void UserGivesConsent();
    static void UserDenyConsent();
    static void ContinueInit();
    static void DisableAnalyticsCompletely();

    static void UserHasOptedIntoDataCollection_LetsResumeAnalyticsInitialization();
    static void UserHasOptedOutOfAllDataCollection();
    static void EnableAnonymizingData();
    static void UserHasOptedIntoLimitedDataCollection_LetsResumeAnalyticsInitialization();
    static inline bool LimitedUserTracking = false;

    /// Deletes the backend account; only when the backend confirms are the stored
    /// preferences and the save file wiped and the menu started afresh.
    static void DeleteUserProfile();

    /// What the menu does at start: true when the consent panel should be shown.
    static bool RunStartCheck();

    /// The scene the game restarts in after a deletion.
    static inline std::string restartScene = "MenuScene";
};

} // namespace QV
