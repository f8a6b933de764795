#include "game/analytics/QVAnalyticsConsent.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/SceneManager.h"
#include "game/analytics/QVAnalytics.h"
#include "game/profile/SaveStore.h"

namespace QV
{

namespace
{

engine::Prefs* PrefsOrNull()
{
    engine::Engine* e = engine::Engine::Current();
    return e ? &e->prefs() : nullptr;
}

} // namespace

BackendHooks& BackendHooks::Current()
{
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
    return p->GetString(userConsentedKey, userConsentedDeniedValue) == userConsentedValue &&
           p->GetInt(userConsentedVersionKey, 0) == userConsentedVersionValue;
}

void QVAnalyticsConsent::StorePlayerConsent(bool userGivesConsent)
{
    engine::Prefs* p = PrefsOrNull();
    if (!p) return;
    p->SetString(userConsentedKey, userGivesConsent ? userConsentedValue : userConsentedDeniedValue);
    p->SetInt(userConsentedVersionKey, userConsentedVersionValue);
    p->Save();
}

void QVAnalyticsConsent::UserGivesConsent()
{
    StorePlayerConsent(true);
    UserHasOptedIntoDataCollection_LetsResumeAnalyticsInitialization();
    ContinueInit();
    BackendHooks& backend = BackendHooks::Current();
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
    if (!backend.IsSignedIn || !backend.IsSignedIn() || !backend.DeleteAccount)
    {
        engine::Log::Info("[QVAnalyticsConsent.DeleteUserProfile] not signed in; nothing to delete");
        return;
    }
    backend.DeleteAccount(
        [](bool ok)
        {
            if (!ok)
            {
                engine::Log::Warn("[QVAnalyticsConsent.DeleteUserProfile] the backend refused the deletion");
                return;
            }
            engine::Engine* e = engine::Engine::Current();
            if (!e) return;
            e->prefs().DeleteAll();
            e->prefs().Save();
            if (lexiclaw::SaveStore* store = lexiclaw::SaveStore::Instance()) store->DeleteSaveFile();
            e->scenes().LoadScene(restartScene);
        });
}

bool QVAnalyticsConsent::RunStartCheck()
{
    if (HasGivenConsentToLatest())
    {
        ContinueInit();
        return false;
    }
    return !HasAskUserForConsent(false);
}

} // namespace QV
