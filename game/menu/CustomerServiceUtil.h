#pragma once
// The settings' support section: the version label, mail drafts to support and
// for abuse reports, the legal, app and shop pages, and the delete-account button,
// which only a signed-in player sees (there is no cloud account to delete before).
//
// The addresses are settings, looked up in this order: a stored preference of the
// same key (a tester's or operator's override on this device), the remote settings
// (so they can change without a new build), then the defaults below. A value that
// is not a plain address is ignored with a warning, so a bad setting can never turn
// a link into something else.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

#include <string>
#include <string_view>

namespace lexiclaw
{

class CustomerServiceUtil : public engine::Component
{
  public:
    static constexpr const char* kProductName = "Lexiclaw";
    static constexpr const char* kSupportEmailKey = "SupportEmail";
    static constexpr const char* kPrivacyPolicyUrlKey = "PrivacyPolicyUrl";
    static constexpr const char* kAppPageUrlKey = "AppPageUrl";
    static constexpr const char* kShopUrlKey = "ShopUrl";
    static constexpr const char* kDefaultSupportEmail = "support@lexiclaw.example";
    static constexpr const char* kDefaultPrivacyPolicyUrl = "https://lexiclaw.example/legal";
    static constexpr const char* kDefaultAppPageUrl = "https://lexiclaw.example/games/lexiclaw";
    static constexpr const char* kDefaultShopUrl = "https://lexiclaw.example/shop";
    /// Added to the app and shop pages, so the maker's site can tell visits from the app.
    static constexpr const char* kTrackingQuery =
        "utm_source=zantoroapp&utm_medium=app_store&utm_campaign=Zantoro_tracking";

    engine::Ref<engine::ui::Text> versionLabel;
    engine::Ref<engine::GameObject> deleteAccountButton;

    void Awake() override;
    /// The section is shown: the delete button follows the sign-in.
    void OnEnable() override;
    /// A sign-in that finishes while the section is open shows the button then.
    void Update() override;

    void OpenSupportEmail();
    void OpenAbuseReportEmail();
    void OpenPrivacyPolicyLink();
    void OpenZantoroGameStoreLink();
    void OpenQVBoardGameLink();

    // The addresses the buttons open, for the current settings.
    static std::string VersionText();
    static std::string SupportEmailUrl();
    static std::string AbuseReportEmailUrl();
    static std::string PrivacyPolicyUrl();
    static std::string AppPageUrl();
    static std::string ShopUrl();

    /// Every byte but letters, digits and -._~ as %XX.
    static std::string PercentEncode(std::string_view text);
    /// Whether the delete-account button may show: the sign-in was started (consent)
    /// and the player is signed in.
    static bool CanDeleteAccount();

  private:
    static std::string Setting(const char* key, const char* fallback, bool (*valid)(std::string_view));
    static void Open(const std::string& url);
    void RefreshDeleteButton();
};

} // namespace lexiclaw
