/*
 * Keeps the player's answer to the data collection question in the stored preferences, and starts
 * or wipes things according to it. RunStartCheck and UserGivesConsent both go through
 * ContinueInit, which reads the stored answer again before it starts the backend, so the answer
 * has to be stored first. DeleteUserProfile chooses between refusing, asking the backend and
 * wiping at once; its successful paths meet in WipeLocalProfile. The static flags are shared by
 * all of these, and clearing them lets a later consent start everything again.
 */
#include "game/analytics/QVAnalyticsConsent.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/SceneManager.h"
#include "game/analytics/BackendInterface.h"
#include "game/analytics/QVAnalytics.h"
#include "game/profile/AccessibilitySection.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"
#include "game/profile/SoundSettingsSection.h"

#include <utility>

namespace lexiclaw::QV
{

namespace
{

// Null while no engine is running; the callers then report that no answer was given, and store
// nothing.
engine::Prefs* PrefsOrNull()
{
    engine::Engine* e = engine::Engine::Current();
    return e ? &e->prefs() : nullptr;
}

} // namespace

BackendHooks& BackendHooks::Current()
{
    // One set for the whole process, built on the first call. Its functions start out empty, so
    // the code here tests each one before calling it.
    static BackendHooks hooks;
    return hooks;
}

void QVAnalyticsConsent::InitStepOne()
{
    EngineAnalyticsEnabled = false;
    LimitedUserTracking = false;
    AnalyticsServiceInitialized = false;
    BackendInitialized = false;
}

bool QVAnalyticsConsent::HasAskUserForConsent(bool requireLatest)
{
    engine::Prefs* p = PrefsOrNull();
    // Both keys are needed, so an answer without its version counts as not asked. A stored "NO"
    // does count as asked. With requireLatest a stored version 999 gives false and 1000 gives
    // true.
    if (!p || !p->HasKey(userConsentedKey) || !p->HasKey(userConsentedVersionKey)) return false;
    return !requireLatest || p->GetInt(userConsentedVersionKey, 0) == userConsentedVersionValue;
}

bool QVAnalyticsConsent::HasGivenConsent()
{
    engine::Prefs* p = PrefsOrNull();
    return p && p->HasKey(userConsentedKey) && p->GetString(userConsentedKey) == userConsentedValue;
}

bool QVAnalyticsConsent::HasGivenConsentToLatest()
{
    engine::Prefs* p = PrefsOrNull();
    if (!p) return false;
    // The defaults stand for a missing answer: "NO" and version 0, neither of which matches.
    return p->GetString(userConsentedKey, userConsentedDeniedValue) == userConsentedValue &&
           p->GetInt(userConsentedVersionKey, 0) == userConsentedVersionValue;
}

void QVAnalyticsConsent::StorePlayerConsent(bool userGivesConsent)
{
    engine::Prefs* p = PrefsOrNull();
    if (!p) return;
    p->SetString(userConsentedKey, userGivesConsent ? userConsentedValue : userConsentedDeniedValue);
    // The version is written for a refusal too, since HasAskUserForConsent needs both keys to see
    // that the question was answered.
    p->SetInt(userConsentedVersionKey, userConsentedVersionValue);
    p->Save();
}

void QVAnalyticsConsent::UserGivesConsent()
{
    // Must come before ContinueInit, which returns early unless the stored answer is already yes.
    StorePlayerConsent(true);
    UserHasOptedIntoDataCollection_LetsResumeAnalyticsInitialization();
    ContinueInit();
    BackendHooks& backend = BackendHooks::Current();
    // The restore follows ContinueInit because InitBackend runs there. Its result is only logged,
    // so a refusal leaves the consent as it is.
    if (backend.RestoreAccount)
        backend.RestoreAccount(
            [](bool ok)
            {
                if (ok)
                    engine::Log::Info("[QVAnalyticsConsent.UserGivesConsent] restored account");
                else
                    engine::Log::Warn("[QVAnalyticsConsent.UserGivesConsent] account restore refused");
            });
}

void QVAnalyticsConsent::UserDenyConsent()
{
    StorePlayerConsent(false);
    DisableAnalyticsCompletely();
}

void QVAnalyticsConsent::ContinueInit()
{
    if (!HasGivenConsent()) return;
    // Once either flag is set, another consent or menu start neither initialises the backend again
    // nor adds a second SESSION_START. The flags are raised before InitBackend is called, so a
    // nested call would also stop here.
    if (AnalyticsServiceInitialized || BackendInitialized) return;
    AnalyticsServiceInitialized = true;
    BackendInitialized = true;
    if (BackendHooks::Current().InitBackend) BackendHooks::Current().InitBackend();
    Analytics::AddEvent(Analytics::EVENT::SESSION_START);
}

void QVAnalyticsConsent::DisableAnalyticsCompletely()
{
    EngineAnalyticsEnabled = false;
}

void QVAnalyticsConsent::UserHasOptedIntoDataCollection_LetsResumeAnalyticsInitialization()
{
    EngineAnalyticsEnabled = true;
}

void QVAnalyticsConsent::UserHasOptedOutOfAllDataCollection()
{
    DisableAnalyticsCompletely();
}

void QVAnalyticsConsent::EnableAnonymizingData()
{
    LimitedUserTracking = true;
}

void QVAnalyticsConsent::UserHasOptedIntoLimitedDataCollection_LetsResumeAnalyticsInitialization()
{
    EnableAnonymizingData();
    UserHasOptedIntoDataCollection_LetsResumeAnalyticsInitialization();
}

void QVAnalyticsConsent::DeleteUserProfile()
{
    BackendHooks& backend = BackendHooks::Current();
    // Signed in here also requires a delete function to call. That leaves three cases: not signed
    // in though the backend was started (refuse), not signed in and never started (wipe locally),
    // and signed in (ask the backend first).
    const bool signedIn = backend.IsSignedIn && backend.IsSignedIn() && backend.DeleteAccount;
    if (!signedIn && BackendInitialized)
    {
        // There may be a cloud copy we cannot reach now; wiping only this device
        // would leave it behind while saying the data is gone.
        engine::Log::Info(
            "[QVAnalyticsConsent.DeleteUserProfile] not signed in to the server; nothing deleted");
        // With onNotice set, the text is taken and shown at once; otherwise it stays pending until
        // someone calls TakePendingNotice.
        pendingNotice = kDeleteUnreachableText;
        if (onNotice) onNotice(TakePendingNotice());
        return;
    }
    if (!signedIn)
    {
        engine::Log::Info("[QVAnalyticsConsent.DeleteUserProfile] never signed in: no cloud copy; deleting "
                          "this device's data");
        WipeLocalProfile(kDeletedLocalOnlyText);
        return;
    }
    backend.DeleteAccount(
        [](bool ok)
        {
            // The local wipe waits for the backend's yes, so a refusal leaves this device's data
            // untouched.
            if (!ok)
            {
                engine::Log::Warn("[QVAnalyticsConsent.DeleteUserProfile] the backend refused the deletion");
                pendingNotice = kDeleteUnreachableText;
                if (onNotice) onNotice(TakePendingNotice());
                return;
            }
            WipeLocalProfile(kDeletedText);
        });
}

void QVAnalyticsConsent::WipeLocalProfile(const std::string& notice)
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    // Where our service lives is a setting of the installation, not the player's data.
    const bool hadHost = e->prefs().HasKey(lexiclaw::BackendInterface::kWebHostPref);
    // Read before DeleteAll, which would remove it. It is written back only if the key existed, so
    // no empty entry is created.
    const std::string host = e->prefs().GetString(lexiclaw::BackendInterface::kWebHostPref);
    e->prefs().DeleteAll();
    if (hadHost) e->prefs().SetString(lexiclaw::BackendInterface::kWebHostPref, host);
    e->prefs().Save();
    if (lexiclaw::SaveStore* store = lexiclaw::SaveStore::Instance())
    {
        store->DeleteSaveFile();
        store->MarkWiped();
    }
    if (auto outbox = Analytics::Outbox::DefaultPath(); !outbox.empty()) Analytics::Outbox::Delete(outbox);
    if (BackendHooks::Current().SignOut) BackendHooks::Current().SignOut();
    // The profile services outlive scene loads and still hold the deleted profile;
    // they go now (before the menu loads) so the menu builds them afresh and never
    // writes the old profile back. The next consent starts everything again.
    for (engine::Component* c : std::initializer_list<engine::Component*>{
             lexiclaw::SaveStore::Instance(), lexiclaw::PlayerLocalData::Instance(),
             lexiclaw::SoundSettingsSection::Instance(), lexiclaw::AccessibilitySection::Instance()})
        if (c) engine::Destroy(&c->gameObject());
    AnalyticsServiceInitialized = false;
    BackendInitialized = false;
    // Set before the scene load is requested, so the notice is ready when the menu asks for it.
    pendingNotice = notice;
    e->scenes().LoadScene(restartScene);
}

std::string QVAnalyticsConsent::TakePendingNotice()
{
    // Empties the stored text while returning it; a second call gives an empty string.
    return std::exchange(pendingNotice, std::string());
}

bool QVAnalyticsConsent::RunStartCheck()
{
    if (HasGivenConsentToLatest())
    {
        ContinueInit();
        return false;
    }
    // Shows the panel only when no complete answer is stored, so a player who refused is not asked
    // again at each start.
    return !HasAskUserForConsent(false);
}

} // namespace lexiclaw::QV
