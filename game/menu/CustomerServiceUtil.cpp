/*
 * Turns configurable addresses into mail and web links and opens them for the support section.
 * Each button handler builds its link and passes it to Open, which falls back to a dialog showing
 * the address. The link builders get their address from Setting, which takes a stored or remote
 * value only if the given validator accepts it. The version label is set once in Awake, while the
 * delete button is checked again on every update and so follows the sign-in both ways.
 */
#include "game/menu/CustomerServiceUtil.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/UrlOpener.h"
#include "game/analytics/BackendInterface.h"
#include "game/analytics/QVAnalyticsConsent.h"
#include "game/ui/DialogPanel.h"
#include "game/word/MatchProgressionInfo.h"

#include <cctype>

#ifndef LEXICLAW_VERSION
// Used when the build defines no version; the label then reads "Ver. dev" and the support mail
// carries the same word.
#define LEXICLAW_VERSION "dev"
#endif

namespace lexiclaw
{

namespace
{

// Accepts 0x21 to 0x7E, which leaves out the space, control characters such as line breaks, and
// every byte of a non-ASCII UTF-8 character.
bool IsPlain(unsigned char c)
{
    return c > 0x20 && c < 0x7F;
}

// One mailbox: local part, @, domain, and nothing a mail link would read as
// more headers or more recipients.
bool IsMailAddress(std::string_view s)
{
    // The single @ needs at least one character on each side, and the whole may be at most 254
    // bytes long. A domain without a dot still passes.
    const size_t at = s.find('@');
    if (s.empty() || s.size() > 254 || at == 0 || at == std::string_view::npos || at + 1 >= s.size() ||
        s.find('@', at + 1) != std::string_view::npos)
        return false;
    for (unsigned char c : s)
        if (!IsPlain(c) || c == '?' || c == '&' || c == ',' || c == ';' || c == '%' || c == '#' || c == '/' ||
            c == ':' || c == '<' || c == '>' || c == '"' || c == '\\')
            return false;
    return true;
}

bool IsWebAddress(std::string_view s)
{
    return s.rfind("https://", 0) == 0 && engine::ui::UrlOpener::IsAllowed(s);
}

// The query has to go before the fragment, since everything after # belongs to the fragment. With
// the query a=1, "page#top" becomes "page?a=1#top" and "page?b=2" becomes "page?b=2&a=1".
std::string WithQuery(std::string url, const char* query)
{
    const size_t hash = url.find('#');
    std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
    if (hash != std::string::npos) url.resize(hash);
    url += url.find('?') == std::string::npos ? '?' : '&';
    return url + query + fragment;
}

} // namespace

std::string CustomerServiceUtil::PercentEncode(std::string_view text)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // Reading the bytes as unsigned matters for isalnum and for the table index, where a negative
    // value would be out of range. A slash, 0x2F, gives 2 and 15 and so "%2F"; a character of
    // several UTF-8 bytes gives one escape per byte.
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += char(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string CustomerServiceUtil::Setting(const char* key, const char* fallback,
                                         bool (*valid)(std::string_view))
{
    engine::Engine* e = engine::Engine::Current();
    if (!e) return fallback;
    // An empty value means "not set" and is passed over silently. A rejected one is logged with
    // its key and source, but without the value itself.
    auto usable = [&](const std::string& v, const char* from)
    {
        if (v.empty()) return false;
        if (valid(v)) return true;
        engine::Log::Warn(
            "[CustomerServiceUtil.Setting] the {} value of \"{}\" is not a plain address; ignored", from,
            key);
        return false;
    };
    if (std::string v = e->prefs().GetString(key); usable(v, "stored")) return v;
    // Remote values count only once the service reports that it is ready. Nothing is cached here,
    // so a link opened later picks them up without further work.
    if (auto* remote = e->GetService<RemoteConfigValues>(); remote && remote->IsReady())
        if (auto v = remote->GetString(key); v && usable(*v, "remote")) return *v;
    return fallback;
}

std::string CustomerServiceUtil::VersionText()
{
    return std::string("Ver. ") + LEXICLAW_VERSION;
}

std::string CustomerServiceUtil::SupportEmailUrl()
{
    // An overriding address can be inserted unescaped because IsMailAddress refuses ?, & and %,
    // which have a meaning in the link. The body decodes to "version", the version and "Issue:".
    return "mailto:" + Setting(kSupportEmailKey, kDefaultSupportEmail, IsMailAddress) +
           "?subject=" + PercentEncode(std::string(kProductName) + " Support") + "&body=version%20" +
           PercentEncode(LEXICLAW_VERSION) + "%20Issue%3A";
}

std::string CustomerServiceUtil::AbuseReportEmailUrl()
{
    return "mailto:" + Setting(kSupportEmailKey, kDefaultSupportEmail, IsMailAddress) +
           "?subject=" + PercentEncode(kProductName) + "%20Abuse%20Report&body=Replace%20Message";
}

std::string CustomerServiceUtil::PrivacyPolicyUrl()
{
    return Setting(kPrivacyPolicyUrlKey, kDefaultPrivacyPolicyUrl, IsWebAddress);
}

std::string CustomerServiceUtil::AppPageUrl()
{
    // The tracking query is added after the lookup, so an overridden page address carries it too.
    return WithQuery(Setting(kAppPageUrlKey, kDefaultAppPageUrl, IsWebAddress), kTrackingQuery);
}

std::string CustomerServiceUtil::ShopUrl()
{
    return WithQuery(Setting(kShopUrlKey, kDefaultShopUrl, IsWebAddress), kTrackingQuery);
}

bool CustomerServiceUtil::CanDeleteAccount()
{
    const BackendInterface* b = BackendInterface::Instance();
    return QV::QVAnalyticsConsent::BackendInitialized && b && b->IsSignedIn();
}

void CustomerServiceUtil::Open(const std::string& url)
{
    engine::Engine* e = engine::Engine::Current();
    // Leaves both when there is no engine and when the link was opened; only a failed attempt
    // reaches the dialog.
    if (!e || engine::ui::UrlOpener::Of(*e).Open(url)) return;
    // No mail program or browser on this machine: the player still gets the address.
    DialogPanel* dialog = DialogPanel::Instance();
    if (!dialog) return;
    // "mailto:" is 7 characters long, and the cut ends before the question mark, so the player
    // sees the address without subject and body. With the mark at index 30, 23 characters are
    // shown.
    if (url.rfind("mailto:", 0) == 0)
        dialog->Show("Help & Support",
                     "No mail program could be opened. Write to us at " + url.substr(7, url.find('?') - 7) +
                         ".",
                     DialogButton("OK", {}), std::nullopt);
    else
        dialog->Show("Help & Support", "No web browser could be opened. The page is at " + url,
                     DialogButton("OK", {}), std::nullopt);
}

void CustomerServiceUtil::Awake()
{
    if (versionLabel) versionLabel->SetText(VersionText());
    // Hidden until RefreshDeleteButton finds a signed-in player.
    if (deleteAccountButton) deleteAccountButton->SetActive(false);
}

void CustomerServiceUtil::OnEnable()
{
    RefreshDeleteButton();
}

void CustomerServiceUtil::Update()
{
    RefreshDeleteButton();
}

void CustomerServiceUtil::RefreshDeleteButton()
{
    if (!deleteAccountButton) return;
    const bool show = CanDeleteAccount();
    // This runs on every update, so SetActive is called only when the state really changes.
    if (deleteAccountButton->activeSelf() != show) deleteAccountButton->SetActive(show);
}

void CustomerServiceUtil::OpenSupportEmail()
{
    Open(SupportEmailUrl());
}
void CustomerServiceUtil::OpenAbuseReportEmail()
{
    Open(AbuseReportEmailUrl());
}
void CustomerServiceUtil::OpenPrivacyPolicyLink()
{
    Open(PrivacyPolicyUrl());
}
void CustomerServiceUtil::OpenZantoroGameStoreLink()
{
    Open(AppPageUrl());
}
void CustomerServiceUtil::OpenQVBoardGameLink()
{
    Open(ShopUrl());
}

} // namespace lexiclaw
