// The settings' Help & Support screen and the remote settings fetched again when
// the window comes back to the front, as a player meets them: the real menu, its
// buttons pressed with the pointer, and a real lexiclaw-backend on loopback.
#include "MenuFixture.h"

#include "engine/core/Prefs.h"
#include "engine/ui/UrlOpener.h"
#include "game/analytics/BackendInterface.h"
#include "game/menu/CustomerServiceUtil.h"
#include "game/menu/QVRemoteConfig.h"
#include "game/ui/DialogPanel.h"
#include "game/word/MatchProgressionInfo.h"
#include "tests/support/BackendProcess.h"
#include "tests/support/UiTestKit.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace lexiclaw;
using namespace menu_test;
using testing_support::BackendProcess;

namespace
{

// Keeps what would have gone to the desktop's handler.
struct RecordingOpener : engine::ui::UrlOpener
{
    std::vector<std::string> opened;
    bool handlerPresent = true;
    // Records the address before reporting the result, so a test sees it even when handlerPresent
    // is false and the launch counts as failed.
    bool Launch(const std::string& url) override
    {
        opened.push_back(url);
        return handlerPresent;
    }
};

// The server is a member and each device is local to a test body, so the menu is gone before the
// service it talks to is destroyed.
class Support : public FreshMenuTest
{
  protected:
    // The setup function points the menu at the test's server and swaps in the recording opener.
    // The caller's own function runs last, so it can add to these settings or override them.
    std::unique_ptr<MenuDevice> Start(std::function<void(engine::Engine&)> before = {})
    {
        return std::make_unique<MenuDevice>(1234, nullptr, "A",
                                            [this, before](testing_support::HeadlessWorld& w)
                                            {
                                                w.engine().prefs().SetString(BackendInterface::kWebHostPref,
                                                                             server.url());
                                                w.engine().SetService<engine::ui::UrlOpener>(opener);
                                                if (before) before(w.engine());
                                            });
    }
    static engine::GameObject* OnScreen(MenuDevice& d, const std::string& screen, const std::string& name)
    {
        // The search includes inactive screens, so a hidden button is found as well and a test can
        // check that it is hidden. The result is null when the screen or the name is not there.
        for (auto* s : d.world.scene().FindObjectsOfType<engine::ui::UiScreen>(true))
            if (s->id == screen)
                if (engine::Transform* t = s->gameObject().transform().Find(name)) return &t->gameObject();
        return nullptr;
    }
    /// Presses a button of the screen showing now, with the pointer.
    static void Press(MenuDevice& d, const std::string& name)
    {
        engine::GameObject* b = OnScreen(d, d.screen(), name);
        ASSERT_NE(b, nullptr) << name << " on " << d.screen();
        ASSERT_TRUE(b->activeInHierarchy()) << name << " is hidden";
        // One step before the click brings the layout up to date, so the centre is taken from the
        // button's current place; the step after it lets the press take effect. A failed ASSERT
        // leaves only this helper, not the test that called it.
        d.world.Step();
        ui_test::Click(d.world, engine::ui::RectOf(*b).WorldRect().Center());
        d.world.Step();
    }
    void OpenSupport(MenuDevice& d)
    {
        // Goes the player's way, home to settings to support, and checks the screen after each
        // press. If a press fails, the check after it stops the walk there.
        d.menu()->ShowScreen("home");
        d.world.StepSeconds(0.5f);
        Press(d, "Settings");
        ASSERT_EQ(d.screen(), "settings_screen");
        Press(d, "Support");
        ASSERT_EQ(d.screen(), "support");
    }
    void EditRemoteSettings(const std::string& text)
    {
        // The stream is a temporary, closed at the end of this statement, so the whole text is in
        // the file before the first request.
        std::ofstream(server.dataDir() / "remoteconfig.json", std::ios::trunc) << text;
        httplib::Client c(server.url());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            auto r = c.Get("/remoteconfig");
            // Asks until the service gives out the new text; otherwise a menu started right after
            // could still fetch the earlier settings. Parsed values are compared, so spacing and
            // member order do not matter, and an answer that is not JSON counts as different
            // instead of throwing.
            if (r && nlohmann::json::parse(r->body, nullptr, false) == nlohmann::json::parse(text)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the service never served the edit";
    }

    BackendProcess server;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
};

} // namespace

TEST_F(Support, EveryLinkOpensTheAddressItPromises)
{
    ASSERT_GT(server.port(), 0) << server.error();
    auto d = Start();
    d->menu()->OnClick_DenyConsent();
    OpenSupport(*d);
    auto* label = OnScreen(*d, "support", "Version")->GetComponent<engine::ui::Text>();
    EXPECT_EQ(label->text(), std::string("Ver. ") + LEXICLAW_VERSION);

    const std::string v = LEXICLAW_VERSION;
    // These addresses are compared whole, so spaces and the colon must be percent-encoded: for a
    // version 1.2.3 the support mail's body reads "version 1.2.3 Issue:" once decoded.
    const std::pair<const char*, std::string> rows[] = {
        {"ContactSupport",
         "mailto:support@lexiclaw.example?subject=Lexiclaw%20Support&body=version%20" + v + "%20Issue%3A"},
        {"ReportAbuse",
         "mailto:support@lexiclaw.example?subject=Lexiclaw%20Abuse%20Report&body=Replace%20Message"},
        {"PrivacyPolicy", "https://lexiclaw.example/legal"},
        {"AppPage", "https://lexiclaw.example/games/lexiclaw?utm_source=zantoroapp&utm_medium=app_store&"
                    "utm_campaign=Zantoro_tracking"},
        {"Shop", "https://lexiclaw.example/shop?utm_source=zantoroapp&utm_medium=app_store&"
                 "utm_campaign=Zantoro_tracking"},
    };
    for (const auto& [button, url] : rows)
    {
        opener->opened.clear();
        Press(*d, button);
        // Comparing the whole list also proves that one press opens one address, not two.
        EXPECT_EQ(opener->opened, std::vector<std::string>{url}) << button;
    }

    // A machine with no mail program or browser: the player is given the address instead.
    opener->handlerPresent = false;
    for (const auto& [button, shown] :
         {std::pair<const char*, const char*>{"ContactSupport", "Write to us at support@lexiclaw.example."},
          {"Shop", "The page is at https://lexiclaw.example/shop?utm_source="}})
    {
        Press(*d, button);
        ASSERT_TRUE(DialogPanel::Instance()->isShown()) << button;
        EXPECT_NE(DialogPanel::Instance()->contentText->text().find(shown), std::string::npos)
            << DialogPanel::Instance()->contentText->text();
        // The dialog has to be closed before the next row: an open one would satisfy the isShown
        // check without the new press having done anything.
        DialogPanel::Instance()->ClosePanel();
        d->world.Step();
    }
}

TEST_F(Support, AddressesAreSettingsAndABadValueNeverChangesWhatALinkDoes)
{
    ASSERT_GT(server.port(), 0) << server.error();
    // The remote settings give the shop and the support address; a stored preference
    // beats the remote value; values that are not plain addresses fall back.
    EditRemoteSettings(
        R"j({"ShopUrl":"https://shop.example/cats?ref=1","SupportEmail":"help@remote.example",)j"
        R"j("PrivacyPolicyUrl":"javascript:alert(1)","AppPageUrl":"http://plain.example/"})j");
    // The remote text is edited before the menu starts, so its first fetch already brings the new
    // values, and the preferences are stored during setup, before the links are used.
    auto d = Start(
        [](engine::Engine& e)
        {
            e.prefs().SetString(CustomerServiceUtil::kPrivacyPolicyUrlKey, "https://legal.example/terms#top");
            e.prefs().SetString(CustomerServiceUtil::kSupportEmailKey, "x@y.example?cc=all@z.example");
        });
    d->menu()->OnClick_DenyConsent();
    auto* remote = d->world.engine().GetService<RemoteConfigValues>();
    // The values arrive over the network. Opening a link before they are ready could give the
    // built-in address instead of the remote one.
    ASSERT_TRUE(d->world.WaitUntil([&] { return remote && remote->IsReady(); }));
    OpenSupport(*d);
    struct Row
    {
        const char* button;
        std::string starts;
    };
    // The remote shop address already has a query, so the tracking part is joined with "&" instead
    // of "?". The stored privacy address wins over the remote one, which is a script and not a web
    // page. The stored mail address carries an extra header and is passed over for the remote one,
    // while the app page has only a refused remote value and falls back to the built-in address.
    const Row rows[] = {
        {"Shop", "https://shop.example/cats?ref=1&utm_source=zantoroapp&"},
        {"PrivacyPolicy", "https://legal.example/terms#top"},
        // Plain http and a stored address with extra headers are refused: the next source serves.
        {"AppPage", "https://lexiclaw.example/games/lexiclaw?utm_source"},
        {"ContactSupport", "mailto:help@remote.example?subject=Lexiclaw%20Support&"},
    };
    for (const Row& r : rows)
    {
        opener->opened.clear();
        Press(*d, r.button);
        ASSERT_EQ(opener->opened.size(), 1u) << r.button;
        EXPECT_EQ(opener->opened[0].rfind(r.starts, 0), 0u) << r.button << ": " << opener->opened[0];
    }
    EXPECT_TRUE(d->world.log().Contains("is not a plain address; ignored"));
}

TEST_F(Support, DeleteMyDataShowsOnlyForASignedInPlayer)
{
    ASSERT_GT(server.port(), 0) << server.error();
    auto d = Start();
    d->menu()->OnClick_DenyConsent();
    OpenSupport(*d);
    // Kept across the sign-in below, so the later check is about the same button on a screen that
    // was not opened again.
    engine::GameObject* del = OnScreen(*d, "support", "Delete");
    ASSERT_NE(del, nullptr);
    EXPECT_FALSE(del->activeSelf()) << "no consent, no account to delete";

    // The player changes their mind (the privacy choices ask again).
    d->menu()->OnClick_GiveConsent();
    // Signing in goes through the server and takes a while; the extra step after it gives the open
    // screen a chance to update its button.
    ASSERT_TRUE(d->world.WaitUntil([] { return BackendInterface::Instance()->IsSignedIn(); }));
    d->world.Step();
    EXPECT_TRUE(del->activeSelf()) << "the sign-in finished while the screen was open";
    Press(*d, "Delete");
    EXPECT_TRUE(d->menu()->components.deletePanel->activeSelf());
}

TEST_F(Support, RemoteSettingsAreFetchedAgainWhenTheWindowComesBack)
{
    ASSERT_GT(server.port(), 0) << server.error();
    auto d = Start();
    d->menu()->OnClick_DenyConsent();
    auto* config = d->world.scene().FindObjectOfType<QVRemoteConfig>();
    auto* remote = d->world.engine().GetService<RemoteConfigValues>();
    ASSERT_TRUE(d->world.WaitUntil([&] { return remote && remote->IsReady(); }));
    EXPECT_EQ(d->parts.ui->RemoteConfigVersion, LEXICLAW_VERSION);
    // The config reads its time from this function, so the test moves time by changing a number
    // instead of waiting. At 10 a new fetch is held back, at 45 it goes ahead.
    double now = 10;
    config->clock = [&] { return now; };

    // The edit is in place before the first return to the window, so a fetch made too early would
    // show up as version 7.1.0.
    EditRemoteSettings(R"({"appversion":"7.1.0","ntiles":"6,10,1,30",)"
                       R"("motd":{"ver":4,"title":"Cat Day","body":"Paws up","linktext":"","link":""}})");
    // Back in front too soon after the first fetch: nothing is asked.
    ui_test::In(d->world).FocusGained();
    d->world.StepSeconds(1.f);
    EXPECT_TRUE(d->world.log().Contains("not fetching again"));
    EXPECT_EQ(d->parts.ui->RemoteConfigVersion, LEXICLAW_VERSION);

    now = 45;
    ui_test::In(d->world).FocusGained();
    ASSERT_TRUE(d->world.WaitUntil([&] { return d->parts.ui->RemoteConfigVersion == "7.1.0"; }));
    EXPECT_EQ(remote->GetString("ntiles"), "6,10,1,30") << "the match curves read the same answer";
    // The message is waited for on its own, as the panel may come up later than the version. Its
    // number 4 has not been dismissed by this player.
    ASSERT_TRUE(d->world.WaitUntil([&] { return d->menu()->isMotdShown(); }));
    EXPECT_EQ(d->menu()->components.motdPanel->titleText->text(), "Cat Day");
}
