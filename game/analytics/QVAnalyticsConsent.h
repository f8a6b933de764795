#pragma once
// Whether the app may collect data. The answer lives in the stored preferences with
// the version of the consent text it answered; until the player says yes nothing
// is sent, the analytics client is not started and the backend does not sign in.
// Also runs the player's request to delete their profile.
//
// Process-wide flags, main thread only.
#include <functional>
#include <string>

namespace lexiclaw::QV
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
    /// Forgets the signed-in account (after it was deleted).
    std::function<void()> SignOut;
    /// Posts one batch of analytics events (a JSON body); `done(sent, retry)`.
    std::function<void(std::string, std::function<void(bool, bool)>)> SendAnalytics;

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
    /// preferences, the save file and the analytics outbox wiped and the menu started
    /// afresh (with the consent question). Never signed in: there is no cloud copy,
    /// so this device's data is wiped at once. Signing in failed: nothing is wiped
    /// and the player is told to try again.
    static void DeleteUserProfile();
    /// Wipes this device's profile (preferences, save, outbox, the profile held in
    /// memory), forgets the account and reloads the menu, which then shows `notice`.
    static void WipeLocalProfile(const std::string& notice);

    static constexpr const char* kDeletedText =
        "Your data has been deleted from this device and from our server.";
    static constexpr const char* kDeletedLocalOnlyText =
        "There was no cloud copy of your progress to delete. The data on this device has been deleted.";
    static constexpr const char* kDeleteUnreachableText =
        "The server could not be reached, so nothing was deleted. Please try again later.";
    /// What to tell the player about the last deletion (shown by the menu at its next
    /// start); TakePendingNotice() hands it over once.
    static inline std::string pendingNotice;
    static std::string TakePendingNotice();
    /// Shows a notice at once while the menu stays (set by the menu).
    static inline std::function<void(const std::string&)> onNotice;

    /// What the menu does at start: true when the consent panel should be shown.
    static bool RunStartCheck();

    /// The scene the game restarts in after a deletion.
    static inline std::string restartScene = "MenuScene";
};

} // namespace lexiclaw::QV
