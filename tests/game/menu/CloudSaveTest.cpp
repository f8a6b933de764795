// The cloud copy and the account as a player meets them through the real menu and a
// real lexiclaw-backend on loopback: consent, sign-in, the cloud copy coming back,
// upload spacing, "Delete My Data", and restoring the account by consenting again.
#include "MenuFixture.h"

#include "engine/core/Prefs.h"
#include "game/analytics/BackendInterface.h"
#include "game/analytics/QVAnalytics.h"
#include "game/profile/SaveStore.h"
#include "game/ui/DialogPanel.h"
#include "tests/support/BackendProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

using namespace lexiclaw;
using namespace menu_test;
using nlohmann::json;
using testing_support::BackendProcess;
using Category = PlayerStats::Category;

namespace
{

// What the service holds for this installation, seen with its own sign-in.
class CloudView
{
  public:
    // Takes the server's address once, here, but reads the installation id from dataDir anew for
    // each request.
    CloudView(const BackendProcess& server, const std::filesystem::path& dataDir)
        : m_client(server.url()), m_dataDir(dataDir)
    {
    }
    /// The stored "PlayerSave" data, or null.
    json PlayerSave()
    {
        // A failed request yields null, whose "objects" is null as well, so the loop runs zero
        // times and the caller gets null. That lets a test poll this until a save appears.
        json list = Get("/v1/objects")["objects"];
        for (const json& o : list)
            if (o["name"] == "PlayerSave") return o["data"];
        return json();
    }
    // Returns the whole reply, so callers pick out "result" themselves; a failed connection gives
    // null.
    json Function(const std::string& name)
    {
        auto r = m_client.Post("/v1/functions/" + name, Headers(), "{}", "application/json");
        return r ? json::parse(r->body, nullptr, false) : json();
    }
    // Replaces the cloud copy directly, without the game taking part, and reports true only for
    // status 200.
    bool Put(const json& data)
    {
        auto r = m_client.Put("/v1/objects/PlayerSave", Headers(), json{{"data", data}}.dump(),
                              "application/json");
        return r && r->status == 200;
    }
    std::string InstallationId()
    {
        std::string id;
        // Reading with >> stops at white space, so a line end is not part of the id. Without the
        // file the id stays empty.
        std::ifstream(m_dataDir / BackendInterface::kInstallationIdFile) >> id;
        return id;
    }

  private:
    httplib::Headers Headers()
    {
        // Signs in again for each request under the game's own device id, so the view sees the
        // same account as the game and keeps no ticket that could go stale.
        auto r = m_client.Post("/v1/auth/device",
                               json{{"deviceId", InstallationId()}, {"createAccount", true}}.dump(),
                               "application/json");
        std::string ticket = r ? json::parse(r->body, nullptr, false).value("ticket", "") : "";
        return {{"Authorization", "Bearer " + ticket}};
    }
    json Get(const std::string& path)
    {
        auto r = m_client.Get(path, Headers());
        return r ? json::parse(r->body, nullptr, false) : json();
    }
    httplib::Client m_client;
    std::filesystem::path m_dataDir;
};

// Each test gets a new fixture, and with it its own service, directory and clock. The hook and the
// clock given to a device point back into this object, so a test steers a running device by
// changing these fields.
class CloudSave : public FreshMenuTest
{
  protected:
    void SetUp() override
    {
        FreshMenuTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test starts without a
        // listening service.
        ASSERT_GT(server.port(), 0) << server.error();
    }
    std::function<void(testing_support::HeadlessWorld&)> PointAtServer()
    {
        // The hook reads offline and the server address when it runs, not when it is made. A test
        // therefore has to set offline before it calls Start.
        return [this](testing_support::HeadlessWorld& w)
        {
            w.engine().prefs().SetString(BackendInterface::kWebHostPref,
                                         offline ? "http://127.0.0.1:9" : server.url());
            // As the app registers it: a deletion restarts the game in this scene.
            w.engine().scenes().Register("MenuScene",
                                         [](engine::Scene& s)
                                         {
                                             MenuSceneOptions o;
                                             o.splash = false;
                                             BuildMenuScene(s, o);
                                         });
        };
    }
    /// A new start of the app on `dir`, with the test's clock in the backend client.
    std::unique_ptr<MenuDevice> Start(const std::filesystem::path& dir)
    {
        QV::QVAnalyticsConsent::InitStepOne();
        auto d = std::make_unique<MenuDevice>(1234, nullptr, "A", PointAtServer(), dir);
        // The clock can only be replaced once the device has created the backend client. From then
        // on the client's time stands still until a test assigns now.
        if (BackendInterface* b = BackendInterface::Instance()) b->clock = [this] { return now; };
        return d;
    }
    static bool SignedIn()
    {
        // The instance is tested first because this is polled while a menu may be restarting.
        return BackendInterface::Instance() && BackendInterface::Instance()->IsSignedIn();
    }
    static int Score() { return PlayerLocalData::Instance()->Stats().GetStat(Category::ArcadeScore); }
    static void SetScore(int v)
    {
        PlayerLocalData::Instance()->Stats().Set(Category::ArcadeScore, v);
        SaveStore::Instance()->SaveAll(true);
    }
    static int CloudScore(const json& save)
    {
        // -1 stands for no save or no score, since 0 is a real score. A save that is an object
        // must have a player_stats section, because a const lookup does not add one.
        return save.is_object() ? save["player_stats"].value("ArcadeScore", -1) : -1;
    }
    bool WaitForCloudScore(MenuDevice& d, CloudView& cloud, int score)
    {
        // Each check signs in and fetches the save afresh, so this waits for what the service
        // holds and not for what the game believes it sent.
        return d.world.WaitUntil([&] { return CloudScore(cloud.PlayerSave()) == score; });
    }

    BackendProcess server;
    testing_support::TempDir dir;
    // Seconds as the backend client sees them.
    double now = 100;
    bool offline = false;
};

} // namespace

TEST_F(CloudSave, ConsentSignsInUploadsWithSpacingAndBringsTheCopyBackWhenTheSaveIsLost)
{
    auto d = Start(dir.path());
    // Nothing happens before the player answers.
    d->world.StepSeconds(0.5f);
    EXPECT_FALSE(SignedIn());
    // The installation id must not even be created before consent.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / BackendInterface::kInstallationIdFile));

    d->menu()->OnClick_GiveConsent();
    ASSERT_TRUE(d->world.WaitUntil(SignedIn));
    CloudView cloud(server, dir.path());

    // With no cloud copy yet, this device's save becomes the first one at once.
    ASSERT_TRUE(d->world.WaitUntil([&] { return cloud.PlayerSave().is_object(); }));

    // The first upload went out at 100, so at 131 its 30 seconds are over.
    now = 131;
    SetScore(77);
    ASSERT_TRUE(WaitForCloudScore(*d, cloud, 77)) << "30 s after the last upload a change goes up at once";

    // Inside the 30 s window the change waits, and the newest content goes when it passes.
    now = 141;
    SetScore(78);
    now = 151;
    SetScore(79);
    // Frames pass but the clock stays at 151, so the cloud must still hold 77.
    d->world.Step(30);
    EXPECT_EQ(CloudScore(cloud.PlayerSave()), 77);
    ASSERT_TRUE(BackendInterface::Instance()->nextUploadTime());
    // 171 is 30 seconds after the change at 141. It is neither 161, counted from the upload at
    // 131, nor 181: the later change at 151 does not push the time back.
    EXPECT_DOUBLE_EQ(*BackendInterface::Instance()->nextUploadTime(), 171.0);
    now = 171.5;
    ASSERT_TRUE(WaitForCloudScore(*d, cloud, 79));

    // The save file is lost; the installation id is kept: the next start gets it back.
    d.reset();
    // The first device is gone by now, so it cannot write these files again.
    for (const char* f : {"save.json", "save.json.generation"})
        std::filesystem::remove(dir.path() / f);
    auto again = Start(dir.path());
    // Consent is not given again here, so the earlier answer has to survive the loss of save.json.
    ASSERT_TRUE(again->world.WaitUntil([] { return Score() == 79; }));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "save.json"));
}

TEST_F(CloudSave, DeleteMyDataWipesEverythingAndConsentingAgainRestoresTheAccount)
{
    auto d = Start(dir.path());
    d->menu()->OnClick_GiveConsent();
    ASSERT_TRUE(d->world.WaitUntil(SignedIn));
    CloudView cloud(server, dir.path());
    SetScore(55);
    ASSERT_TRUE(WaitForCloudScore(*d, cloud, 55));

    // Empty means no answer yet, which a plain bool could not tell apart from a false one.
    std::optional<bool> pending;
    BackendInterface::Instance()->RequestAccountPendingDeleteState([&](bool p) { pending = p; });
    ASSERT_TRUE(d->world.WaitUntil([&] { return pending.has_value(); }));
    EXPECT_FALSE(*pending);

    d->menu()->OnClick_RequestToDeleteUserProfile();
    // The menu starts afresh: the consent question, a fresh profile, the notice.
    ASSERT_TRUE(d->world.WaitUntil(
        []
        {
            // The manager is looked up at each check because the restart replaces the menu, and
            // there may be none for a moment.
            auto* m = MainMenuManager::Instance();
            return m && m->components.consentPanel && m->components.consentPanel->activeSelf();
        }));
    d->world.Step(3);
    EXPECT_EQ(Score(), 0);
    EXPECT_FALSE(d->world.engine().prefs().HasKey(QV::QVAnalyticsConsent::userConsentedKey));
    // The service address has to survive the wipe, or consenting again below would not reach this
    // test's server.
    EXPECT_EQ(d->world.engine().prefs().GetString(BackendInterface::kWebHostPref), server.url());
    DialogPanel* dialog = DialogPanel::Instance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(dialog->contentText->text(), QV::QVAnalyticsConsent::kDeletedText);
    EXPECT_FALSE(SignedIn());
    // The account is only marked for deletion, which is why the score of 55 can return later. The
    // view's own sign-in for this call does not lift the mark.
    EXPECT_EQ(cloud.Function("IsAccountPendingDelete")["result"], true);
    // Nothing of the deleted profile is written back by the new menu.
    d->world.Step(10);
    // A forced save is the moment at which leftovers of the old profile would reach the disk.
    SaveStore::Instance()->SaveAll(false);
    EXPECT_EQ(Score(), 0);

    // Consenting again signs in, restores the account and brings the copy back.
    MainMenuManager::Instance()->OnClick_GiveConsent();
    // This device was wiped, so 55 can only come from the cloud copy.
    ASSERT_TRUE(d->world.WaitUntil([] { return Score() == 55; }));
    ASSERT_TRUE(d->world.WaitUntil([&] { return d->world.log().Contains("Login Account Restored"); }));
    EXPECT_EQ(cloud.Function("IsAccountPendingDelete")["result"], false);
}

TEST_F(CloudSave, DeleteMyDataWithoutEverSigningInWipesThisDeviceAndSaysSo)
{
    auto d = Start(dir.path());
    d->menu()->OnClick_DenyConsent();
    SetScore(12);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "save.json"));
    d->menu()->OnClick_RequestToDeleteUserProfile();
    ASSERT_TRUE(
        d->world.WaitUntil([] { return DialogPanel::Instance() && DialogPanel::Instance()->isShown(); }));
    // With no account to delete, the notice has its own text, different from the one after a
    // deletion at the service.
    EXPECT_EQ(DialogPanel::Instance()->contentText->text(), QV::QVAnalyticsConsent::kDeletedLocalOnlyText);
    EXPECT_EQ(Score(), 0);
    EXPECT_TRUE(MainMenuManager::Instance()->components.consentPanel->activeSelf());
    // Either outcome passes: the save is gone, or it was written again without the old score. A
    // missing section counts as score 0.
    EXPECT_FALSE(
        std::filesystem::exists(dir.path() / "save.json") &&
        SaveStore::Instance()->LoadSection("player_stats").value_or(SaveJson()).value("ArcadeScore", 0) ==
            12);
}

TEST_F(CloudSave, TheNewerCopyWinsEitherWayAndTheOtherIsKeptBeside)
{
    struct Case
    {
        const char* what;
        int localGeneration;
        int cloudGeneration;
        int expectedScore;
        const char* keptFile;
        int keptScore;
    };
    // The higher generation wins. With 2 here and 50 in the cloud the score becomes 500 and the
    // local 20 is set aside; the second case swaps the generations and so the outcome.
    for (const Case& c : {Case{"cloud newer", 2, 50, 500, "save.json.local-older", 20},
                          Case{"local newer", 50, 2, 20, "save.json.cloud-older", 500}})
    {
        SCOPED_TRACE(c.what);
        // A directory of its own gives each case its own installation id and so a separate account
        // on the shared server.
        testing_support::TempDir caseDir;
        {
            auto d = Start(caseDir.path());
            d->menu()->OnClick_GiveConsent();
            ASSERT_TRUE(d->world.WaitUntil(SignedIn));
        }
        CloudView cloud(server, caseDir.path());
        // The first device has ended, so it cannot upload over this copy.
        ASSERT_TRUE(cloud.Put(
            {{"player_stats", {{"ArcadeScore", 500}}}, {"save_generation", {{"gen", c.cloudGeneration}}}}));
        {
            // Played offline on this device: its own progress and generation.
            offline = true;
            auto d = Start(caseDir.path());
            // The address was fixed during Start, so this device stays offline while the next one
            // gets the real server.
            offline = false;
            // Set one lower because saving raises the generation by one: 49 becomes 50, and 1
            // becomes 2.
            SaveStore::Instance()->SetGeneration(c.localGeneration - 1);
            PlayerLocalData::Instance()->Stats().Set(Category::ArcadeScore, 20);
            SaveStore::Instance()->SaveAll(false);
        }
        auto d = Start(caseDir.path());
        // The merge is done once the losing copy is beside the save.
        ASSERT_TRUE(d->world.WaitUntil([&] { return std::filesystem::exists(caseDir.path() / c.keptFile); }));
        d->world.Step(5);
        EXPECT_EQ(Score(), c.expectedScore);
        std::string kept;
        // Only the first line is read, so the check relies on the save being written as compact
        // JSON on one line.
        std::getline(std::ifstream(caseDir.path() / c.keptFile), kept);
        EXPECT_NE(kept.find("\"ArcadeScore\":" + std::to_string(c.keptScore)), std::string::npos) << kept;
        // The winner is what the cloud holds afterwards.
        ASSERT_TRUE(WaitForCloudScore(*d, cloud, c.expectedScore));
    }
}

TEST_F(CloudSave, EventsMadeOfflineArriveOnceTheServiceIsBack)
{
    // Stopped before the start, so that the first sign-in already fails.
    server.Stop();
    auto d = Start(dir.path());
    d->menu()->OnClick_GiveConsent();
    // Unreachable: the sign-in is planned again, the events wait in the outbox.
    ASSERT_TRUE(d->world.WaitUntil([] { return BackendInterface::Instance()->nextLoginTime().has_value(); }));
    for (int i = 0; i < 70; ++i)
        QV::Analytics::AddEvent(QV::Analytics::EVENT::NAVIGATION, "main");
    const auto outbox = dir.path() / QV::Analytics::Outbox::kFileName;
    // The 70 events from the loop plus at least one that the game records itself. The count is
    // read from the file, so they are on disk and not just in memory.
    EXPECT_GE(QV::Analytics::Outbox::Read(outbox).size(), 71u);

    ASSERT_TRUE(server.Restart()) << server.error();
    // The restarted service may listen at another address, so the running game is given the
    // current one.
    d->world.engine().prefs().SetString(BackendInterface::kWebHostPref, server.url());
    // The planned sign-in follows the test's clock and would not come due without this jump.
    now += 400;
    ASSERT_TRUE(d->world.WaitUntil(SignedIn));
    ASSERT_TRUE(d->world.WaitUntil([&] { return QV::Analytics::Outbox::Read(outbox).empty(); }));
}

TEST_F(CloudSave, PendingDeleteStateOnlyTakesABoolean)
{
    testing_support::HeadlessWorld w;
    int calls = 0;
    // A number is no answer at all: the callback must not run, not even with false, and the reply
    // is logged instead.
    BackendInterface::OnPendingDeleteResult(json(3), [&](bool) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(w.log().Contains("Unexpected FunctionResult type from IsAccountPendingDelete()"));
    // Counts only a true, so the final 1 shows that the callback ran and that the value came
    // through.
    BackendInterface::OnPendingDeleteResult(json(true), [&](bool p) { calls += p ? 1 : 0; });
    EXPECT_EQ(calls, 1);
}
