// The message of the day from the remote settings to the menu's panel, and the
// remote settings' own parsing, with a fake source in place of the web host.
#include "MenuFixture.h"

#include "engine/core/Prefs.h"
#include "game/menu/InputSanitizer.h"
#include "game/menu/MOTDPanel.h"
#include "game/menu/QVRemoteConfig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace lexiclaw;
using namespace menu_test;
using Origin = RemoteSettingsResult::Origin;

namespace
{

/// Answers fetches only when the test says so.
struct FakeRemoteSettings : RemoteSettingsSource
{
    std::vector<std::function<void(RemoteSettingsResult)>> pending;
    // Only keeps the callback, so a test can look at the menu between the request and its answer.
    void Fetch(std::function<void(RemoteSettingsResult)> done) override
    {
        pending.push_back(std::move(done));
    }
    void Answer(Origin origin, std::map<std::string, std::string> values)
    {
        // The callbacks are moved out before they run, because one that fetches again would
        // otherwise grow the vector being walked. Such a new request waits for the next Answer.
        auto waiting = std::move(pending);
        pending.clear();
        for (auto& done : waiting)
            done({origin, values});
    }
};

// The fake is declared before the device, so it exists when SetUp hands it over and the fixture
// lets go of it only after the device is gone.
class RemoteMotd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Consent and block list are static state that outlives a test, so they are reset before
        // the menu is built on them.
        QV::QVAnalyticsConsent::InitStepOne();
        InputSanitizer::ResetShared();
        device = std::make_unique<MenuDevice>(1234, nullptr, "A",
                                              [this](testing_support::HeadlessWorld& w)
                                              { w.engine().SetService<RemoteSettingsSource>(fake); });
        // The consent question holds messages back; answer it first.
        menu()->OnClick_DenyConsent();
    }
    void TearDown() override { QV::QVAnalyticsConsent::InitStepOne(); }
    MainMenuManager* menu() { return device->menu(); }
    // Sends a version along with the message, so a test can tell whether the answer was applied
    // even when no message shows. The second of game time lets the panel come up.
    void Arrive(Origin origin, const std::string& motd)
    {
        fake->Answer(origin, {{"appversion", "9.9.9"}, {"motd", motd}});
        device->world.StepSeconds(1.f);
    }

    std::shared_ptr<FakeRemoteSettings> fake = std::make_shared<FakeRemoteSettings>();
    std::unique_ptr<MenuDevice> device;
};

const char* kMessage =
    R"({"ver":2,"title":"Fish Friday","body":"Double fish today! <1>","linktext":"More","link":"https://lexiclaw.example/fish"})";

} // namespace

TEST_F(RemoteMotd, RemoteMessageIsShownWithItsLinkAndStaysDismissed)
{
    ASSERT_EQ(fake->pending.size(), 1u) << "the menu fetches once it is built";
    Arrive(Origin::Remote, kMessage);
    ASSERT_TRUE(menu()->isMotdShown());
    EXPECT_EQ(menu()->components.motdPanel->titleText->text(), "Fish Friday");
    EXPECT_EQ(menu()->components.motdPanel->contentText->text(),
              "Double fish today! <color=#0404F0><link=https://lexiclaw.example/fish>More</link></color>");
    EXPECT_EQ(device->parts.ui->RemoteConfigVersion, "9.9.9");

    // Dismissing stores the message's own number, here 2. The later fetch brings the same number 2
    // again, which is why it stays hidden.
    menu()->OnClick_ShownMOTD();
    EXPECT_FALSE(menu()->isMotdShown());
    EXPECT_EQ(PlayerLocalData::Instance()->MOTD_Version(), 2);
    // Back on the main screen, and fetched again: the dismissed message stays away.
    menu()->ShowScreen("single");
    menu()->ShowScreen("home");
    device->world.Step();
    EXPECT_FALSE(menu()->isMotdShown());
    device->world.scene().FindObjectOfType<QVRemoteConfig>()->Fetch();
    Arrive(Origin::Remote, kMessage);
    EXPECT_FALSE(menu()->isMotdShown());
}

TEST_F(RemoteMotd, OnlyFreshRemoteValuesAreApplied)
{
    struct Row
    {
        Origin origin;
        const char* motd;
        bool shown;
    };
    // The rows share one menu, so their order matters. The two that expect an empty version must
    // come before the first remote answer sets it, and the message that shows comes last because
    // it would still be open for a following row.
    const Row rows[] = {
        {Origin::Default, kMessage, false},    {Origin::Cached, kMessage, false},
        {Origin::Remote, "{}", false},         // the default: version 0
        {Origin::Remote, "not json {", false}, // a broken value: an empty message
        {Origin::Remote, R"([1, 2])", false},  // not an object
        {Origin::Remote, kMessage, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.motd);
        // In the first row the request made while the menu was built is still waiting too; Answer
        // serves everything that waits.
        device->world.scene().FindObjectOfType<QVRemoteConfig>()->Fetch();
        Arrive(row.origin, row.motd);
        EXPECT_EQ(menu()->isMotdShown(), row.shown);
        // The version is applied for each remote row, also where the message is broken: one bad
        // value does not hold back the others.
        EXPECT_EQ(device->parts.ui->RemoteConfigVersion, row.origin == Origin::Remote ? "9.9.9" : "");
    }
}

TEST(MOTDPanel, LinkMarkersAndUnsafeTargets)
{
    struct Row
    {
        MOTDJsonObject motd;
        std::string body;
    };
    // The fields are number, title, body, link text and target. Each "<1>" in the body is
    // replaced, so two markers give two links; without a marker the link is left out, and without
    // a usable target only the link text remains.
    const Row rows[] = {
        {{1, "t", "No link here.", "More", "https://a.example"}, "No link here."},
        {{1, "t", "<1> and <1>", "Go", "https://a.example"},
         "<color=#0404F0><link=https://a.example>Go</link></color> and "
         "<color=#0404F0><link=https://a.example>Go</link></color>"},
        // A target that would close the tag early becomes plain text.
        {{1, "t", "See <1>.", "this", "https://a.example><b>boo"}, "See this."},
        {{1, "t", "See <1>.", "this", ""}, "See this."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MOTDPanel::BodyWithLink(row.motd), row.body) << row.motd.body;
}

TEST(QVRemoteConfig, MessageIsReadByMemberName)
{
    // The members are out of order and one is unknown, so reading by position or refusing extras
    // would fail here.
    const MOTDJsonObject m = QVRemoteConfig::ParseMOTD(
        R"({"link":"https://x.example","ver":7,"title":"Hi","extra":true,"body":"B <1>","linktext":"L"})");
    EXPECT_EQ(m.ver, 7);
    EXPECT_EQ(m.title, "Hi");
    EXPECT_EQ(m.body, "B <1>");
    EXPECT_EQ(m.linktext, "L");
    EXPECT_EQ(m.link, "https://x.example");
    // Wrong types read as empty; a broken text as an empty message.
    EXPECT_EQ(QVRemoteConfig::ParseMOTD(R"({"ver":"7","title":3})").ver, 0);
    EXPECT_EQ(QVRemoteConfig::ParseMOTD(R"({"ver":"7","title":3})").title, "");
    EXPECT_EQ(QVRemoteConfig::ParseMOTD("{{").ver, 0);
}

// The answer is made on another thread: wait in wall time, not in frames.
bool StepUntilAnswered(testing_support::HeadlessWorld& w, const std::function<bool()>& done)
{
    // The steady clock is not moved by changes to the system time. Ten seconds is the limit for an
    // answer that does not come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
    {
        w.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asks once more, so an answer that arrived in the last step before the deadline still counts.
    return done();
}

TEST(WebRemoteSettings, ObjectValuesKeepTheirJsonAndAnUnreachableHostGivesDefaults)
{
    // Values come out as strings. The nested motd object is kept as JSON text, which ParseMOTD can
    // read in turn.
    auto values =
        WebRemoteSettings::ParseValues(R"({"appversion":"1.2.3","motd":{"ver":2},"ntiles":"4,8,1,30"})");
    ASSERT_TRUE(values);
    EXPECT_EQ((*values)["appversion"], "1.2.3");
    EXPECT_EQ(QVRemoteConfig::ParseMOTD((*values)["motd"]).ver, 2);
    // An array is valid JSON but not an object, and the second text is no JSON; both give an empty
    // optional instead of an empty map.
    EXPECT_FALSE(WebRemoteSettings::ParseValues("[]"));
    EXPECT_FALSE(WebRemoteSettings::ParseValues("<html>"));

    testing_support::HeadlessWorld world;
    // The stored host ends in a slash here, and the address built from it must still have just one
    // before the path.
    world.engine().prefs().SetString(InputSanitizer::kWebHostPref, "http://127.0.0.1:9/");
    EXPECT_EQ(WebRemoteSettings::Url(), "http://127.0.0.1:9/remoteconfig");
    RemoteSettingsSource& source = WebRemoteSettings::Of(world.engine());
    EXPECT_EQ(&WebRemoteSettings::Of(world.engine()), &source);
    auto* values_ = world.engine().GetService<RemoteConfigValues>();
    ASSERT_NE(values_, nullptr) << "the match progression reads the same answer";
    // The optional tells "no answer yet" from an answer with defaults. The callback writes to it
    // by reference, so it has to outlive the wait.
    std::optional<RemoteSettingsResult> got;
    source.Fetch([&](RemoteSettingsResult r) { got = std::move(r); });
    ASSERT_TRUE(StepUntilAnswered(world, [&] { return got.has_value(); }));
    // A failed fetch still calls back, with default values. The "{}" message is the one with
    // number 0, which the menu does not show, and the shared values stay not ready.
    EXPECT_EQ(got->origin, Origin::Default);
    EXPECT_EQ(got->values["motd"], "{}");
    EXPECT_FALSE(values_->IsReady());
    EXPECT_TRUE(world.log().Contains("[QVRemoteConfig.Fetch] no remote settings"));

    // Each return to the menu asks again; the unreachable host is told only the first time.
    got.reset();
    source.Fetch([&](RemoteSettingsResult r) { got = std::move(r); });
    ASSERT_TRUE(StepUntilAnswered(world, [&] { return got.has_value(); }));
    EXPECT_EQ(got->origin, Origin::Default);
    EXPECT_EQ(world.log().Count("[QVRemoteConfig.Fetch] no remote settings"), 1u);
}
