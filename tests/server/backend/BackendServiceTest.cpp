// The backend service as the game and an attacker meet it: a real lexiclaw-backend
// on a loopback port, spoken to over HTTP.
#include "tests/support/BackendProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using nlohmann::json;
using testing_support::BackendProcess;

namespace
{

struct Session
{
    std::string entityId;
    std::string ticket;
};

httplib::Headers Auth(const std::string& ticket)
{
    return {{"Authorization", "Bearer " + ticket}};
}

json Body(const httplib::Result& r)
{
    return r ? json::parse(r->body, nullptr, false) : json();
}

Session SignIn(httplib::Client& c, const std::string& device)
{
    auto r = c.Post("/v1/auth/device", json{{"deviceId", device}, {"createAccount", true}}.dump(),
                    "application/json");
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    json j = Body(r);
    if (!j.is_object() || !j.contains("ticket")) return {};
    EXPECT_EQ(j["entityType"], "title_player_account");
    return {j["entityId"], j["ticket"]};
}

httplib::Result Call(httplib::Client& c, const Session& s, const std::string& function)
{
    return c.Post("/v1/functions/" + function, Auth(s.ticket), "{}", "application/json");
}

httplib::Result Write(httplib::Client& c, const Session& s, const std::string& name, const json& data)
{
    return c.Put("/v1/objects/" + name, Auth(s.ticket), json{{"data", data}}.dump(), "application/json");
}

json Objects(httplib::Client& c, const Session& s)
{
    return Body(c.Get("/v1/objects", Auth(s.ticket)))["objects"];
}

constexpr const char* kDeviceA = "device-a-0123456789abcdef";
constexpr const char* kDeviceB = "device-b-0123456789abcdef";

// Every service test runs twice: on the default SQLite file, and on PostgreSQL
// when LEXICLAW_TEST_PG names a database (tools/ci-postgres.sh makes one). Each
// service started on PostgreSQL gets a schema of its own, so tests running side by
// side never see each other's accounts, and the schema is dropped afterwards.
class BackendService : public testing::TestWithParam<std::string>
{
  protected:
    void SetUp() override
    {
        if (GetParam() != "postgresql") return;
        const char* url = std::getenv("LEXICLAW_TEST_PG");
        if (!url || !*url)
            GTEST_SKIP() << "PostgreSQL run skipped: set LEXICLAW_TEST_PG to a database address "
                            "(export LEXICLAW_TEST_PG=\"$(tools/ci-postgres.sh)\" starts one)";
        m_pgUrl = url;
    }
    void TearDown() override
    {
        if (m_schemas.empty()) return;
        try
        {
            pqxx::connection c(m_pgUrl);
            pqxx::work tx(c);
            for (const std::string& schema : m_schemas)
                tx.exec("DROP SCHEMA IF EXISTS " + tx.quote_name(schema) + " CASCADE");
            tx.commit();
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << "could not drop the test schemas: " << e.what();
        }
    }

    /// The command line of one service on this test's database, with `extra` added.
    std::vector<std::string> Args(std::vector<std::string> extra = {})
    {
        if (m_pgUrl.empty()) return extra;
        static std::atomic<int> counter{0};
        const std::string schema =
            "lexiclaw_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        pqxx::connection c(m_pgUrl);
        pqxx::work tx(c);
        tx.exec("DROP SCHEMA IF EXISTS " + tx.quote_name(schema) + " CASCADE");
        tx.exec("CREATE SCHEMA " + tx.quote_name(schema));
        tx.commit();
        m_schemas.push_back(schema);
        const char joiner = m_pgUrl.find('?') == std::string::npos ? '?' : '&';
        extra.insert(extra.end(), {"--db", m_pgUrl + joiner + "options=-csearch_path%3D" + schema});
        return extra;
    }

    bool onPostgres() const { return !m_pgUrl.empty(); }

    /// The test database's address with its database name replaced by `name`.
    std::string DatabaseUrl(const std::string& name) const
    {
        const size_t host = m_pgUrl.find("://") + 3;
        const size_t path = m_pgUrl.find('/', host);
        const size_t query = m_pgUrl.find('?', path);
        return m_pgUrl.substr(0, path + 1) + name + (query == std::string::npos ? "" : m_pgUrl.substr(query));
    }

  private:
    std::string m_pgUrl;
    std::vector<std::string> m_schemas;
};

INSTANTIATE_TEST_SUITE_P(Db, BackendService, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

} // namespace

TEST_P(BackendService, DeviceSignInKeepsOneAccountAndVersionsItsSave)
{
    BackendProcess server(Args());
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    Session first = SignIn(c, kDeviceA);
    Session again = SignIn(c, kDeviceA);
    EXPECT_EQ(first.entityId, again.entityId);
    EXPECT_NE(first.ticket, again.ticket);
    EXPECT_EQ(first.ticket.size(), 64u);

    EXPECT_TRUE(Objects(c, first).empty());
    EXPECT_EQ(Body(Write(c, first, "PlayerSave", {{"playerlocaldata", {{"mmr", 1000}}}}))["version"], 1);
    EXPECT_EQ(Body(Write(c, again, "PlayerSave", {{"playerlocaldata", {{"mmr", 1010}}}}))["version"], 2);
    json list = Objects(c, first);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["name"], "PlayerSave");
    EXPECT_EQ(list[0]["version"], 2);
    EXPECT_EQ(list[0]["data"]["playerlocaldata"]["mmr"], 1010);

    // A device that asks not to create an account gets none.
    auto r =
        c.Post("/v1/auth/device", json{{"deviceId", "never-seen-0123456789"}}.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(server.Stop(), 0);
}

TEST_P(BackendService, OneTicketNeverReachesAnotherPlayersObjects)
{
    BackendProcess server(Args());
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    Session a = SignIn(c, kDeviceA);
    Session b = SignIn(c, kDeviceB);
    ASSERT_NE(a.entityId, b.entityId);
    Write(c, a, "PlayerSave", {{"owner", "a"}});
    Write(c, b, "PlayerSave", {{"owner", "b"}});
    EXPECT_EQ(Objects(c, a)[0]["data"]["owner"], "a");
    EXPECT_EQ(Objects(c, b)[0]["data"]["owner"], "b");
    // Deleting one account leaves the other alone.
    Call(c, a, "DeleteAccount");
    EXPECT_EQ(Body(Call(c, b, "IsAccountPendingDelete"))["result"], false);
    EXPECT_EQ(Body(Call(c, a, "IsAccountPendingDelete"))["result"], true);
}

TEST_P(BackendService, BadExpiredAndMissingTicketsGet401)
{
    BackendProcess server(Args());
    BackendProcess expiring(Args({"--ticket-seconds", "0"}));
    ASSERT_GT(server.port(), 0) << server.error();
    ASSERT_GT(expiring.port(), 0) << expiring.error();
    httplib::Client c(server.url());
    Session real = SignIn(c, kDeviceA);
    httplib::Client e(expiring.url());
    Session expired = SignIn(e, kDeviceA);

    struct Case
    {
        const char* what;
        httplib::Client* client;
        httplib::Headers headers;
    };
    const Case cases[] = {
        {"missing", &c, {}},
        {"not a bearer", &c, {{"Authorization", "Basic " + real.ticket}}},
        {"garbage", &c, Auth("'; DROP TABLE sessions; --")},
        {"unknown", &c, Auth(std::string(64, 'a'))},
        {"another server's", &c, Auth(expired.ticket)},
        {"expired", &e, Auth(expired.ticket)},
    };
    for (const Case& k : cases)
    {
        httplib::Result answers[] = {
            k.client->Get("/v1/objects", k.headers),
            k.client->Put("/v1/objects/PlayerSave", k.headers, R"({"data":{}})", "application/json"),
            k.client->Post("/v1/functions/DeleteAccount", k.headers, "{}", "application/json"),
            k.client->Post("/v1/analytics/events", k.headers, R"({"events":[]})", "application/json")};
        for (const httplib::Result& r : answers)
        {
            ASSERT_TRUE(r) << k.what;
            EXPECT_EQ(r->status, 401) << k.what;
            EXPECT_EQ(Body(r)["code"], 1001) << k.what;
        }
    }
    EXPECT_EQ(c.Get("/v1/objects", Auth(real.ticket))->status, 200);
}

TEST_P(BackendService, DeletionCanBeRestoredDuringItsGracePeriodOnly)
{
    BackendProcess server(Args());
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    Session s = SignIn(c, kDeviceA);
    Write(c, s, "PlayerSave", {{"kept", true}});
    EXPECT_EQ(Body(Call(c, s, "IsAccountPendingDelete"))["result"], false);
    auto restoreNothing = Call(c, s, "RestoreAccount");
    EXPECT_EQ(restoreNothing->status, 409);
    EXPECT_EQ(Body(restoreNothing)["code"], 1005);

    EXPECT_EQ(Body(Call(c, s, "DeleteAccount"))["result"], true);
    EXPECT_EQ(Body(Call(c, s, "IsAccountPendingDelete"))["result"], true);
    // Signing in again during the grace period finds the same account and its save.
    Session back = SignIn(c, kDeviceA);
    EXPECT_EQ(back.entityId, s.entityId);
    EXPECT_EQ(Body(Call(c, back, "RestoreAccount"))["result"], true);
    EXPECT_EQ(Body(Call(c, back, "IsAccountPendingDelete"))["result"], false);
    EXPECT_EQ(Objects(c, back)[0]["data"]["kept"], true);
    EXPECT_EQ(Call(c, s, "NoSuchFunction")->status, 404);

    // With no grace period the deletion is being processed at once: 1322 until the
    // purge; the next sign-in of that device starts a fresh account.
    BackendProcess quick(Args({"--deletion-grace", "0", "--purge-interval", "3600"}));
    httplib::Client q(quick.url());
    Session gone = SignIn(q, kDeviceB);
    Write(q, gone, "PlayerSave", {{"old", true}});
    EXPECT_EQ(Body(Call(q, gone, "DeleteAccount"))["result"], true);
    for (const char* f : {"RestoreAccount", "IsAccountPendingDelete", "DeleteAccount"})
    {
        auto r = Call(q, gone, f);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 409) << f;
        EXPECT_EQ(Body(r)["code"], 1322) << f;
    }
    Session fresh = SignIn(q, kDeviceB);
    EXPECT_NE(fresh.entityId, gone.entityId);
    EXPECT_TRUE(Objects(q, fresh).empty());
    EXPECT_EQ(q.Get("/v1/objects", Auth(gone.ticket))->status, 401);
}

TEST_P(BackendService, OversizedDeepAndMalformedBodiesAreRefusedWithJson)
{
    BackendProcess server(Args({"--max-body", "4096"}));
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    Session s = SignIn(c, kDeviceA);
    struct Case
    {
        const char* what;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"too large", R"({"data":{"x":")" + std::string(8000, 'a') + R"("}})", 413},
        {"too deep", R"({"data":)" + std::string(40, '[') + std::string(40, ']') + "}", 400},
        {"not json", "{data:", 400},
        {"not an object", "[1,2]", 400},
        {"data not an object", R"({"data":5})", 400},
    };
    for (const Case& k : cases)
    {
        auto r = c.Put("/v1/objects/PlayerSave", Auth(s.ticket), k.body, "application/json");
        ASSERT_TRUE(r) << k.what;
        EXPECT_EQ(r->status, k.status) << k.what;
        json j = Body(r);
        EXPECT_TRUE(j.is_object() && j["error"].is_string()) << k.what << ": " << r->body;
    }
    EXPECT_TRUE(Objects(c, s).empty());
    auto badDevice = c.Post("/v1/auth/device", R"({"deviceId":"short"})", "application/json");
    EXPECT_EQ(badDevice->status, 400);
}

TEST_P(BackendService, RateLimitsAnswer429WithRetryAfter)
{
    BackendProcess server(Args({"--rate-address", "5"}));
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    int limited = 0;
    std::string retryAfter;
    for (int i = 0; i < 40; ++i)
    {
        auto r = c.Get("/v1/noop");
        ASSERT_TRUE(r);
        if (r->status == 429)
        {
            ++limited;
            retryAfter = r->get_header_value("Retry-After");
            EXPECT_EQ(Body(r)["code"], 1004);
        }
    }
    EXPECT_GT(limited, 0);
    EXPECT_GE(std::atoi(retryAfter.c_str()), 1);

    BackendProcess perEntity(Args({"--rate-entity", "2", "--rate-address", "0"}));
    httplib::Client e(perEntity.url());
    Session s = SignIn(e, kDeviceA);
    int entityLimited = 0;
    for (int i = 0; i < 20; ++i)
        if (e.Get("/v1/objects", Auth(s.ticket))->status == 429) ++entityLimited;
    EXPECT_GT(entityLimited, 0);
    // Another player is not slowed by the first one's burst.
    Session other = SignIn(e, kDeviceB);
    EXPECT_EQ(e.Get("/v1/objects", Auth(other.ticket))->status, 200);
}

TEST_P(BackendService, AnalyticsBatchSentTwiceIsStoredOnce)
{
    BackendProcess server(Args());
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    Session a = SignIn(c, kDeviceA);
    Session b = SignIn(c, kDeviceB);
    json events = json::array();
    for (int i = 0; i < 50; ++i)
        events.push_back({{"id", "ev-" + std::to_string(i)}, {"type", "design"}, {"id2", i}});
    const std::string batch = json{{"events", events}}.dump();
    auto first = c.Post("/v1/analytics/events", Auth(a.ticket), batch, "application/json");
    auto retry = c.Post("/v1/analytics/events", Auth(a.ticket), batch, "application/json");
    EXPECT_EQ(Body(first)["stored"], 50);
    EXPECT_EQ(Body(retry)["stored"], 0);
    EXPECT_EQ(Body(retry)["received"], 50);
    // The same ids from another device are that device's own events.
    EXPECT_EQ(Body(c.Post("/v1/analytics/events", Auth(b.ticket), batch, "application/json"))["stored"], 50);
    // Ids that mean something to a database or an array literal are still just ids.
    const std::string awkward =
        R"({"events":[{"id":"a\"b"},{"id":"c\\d"},{"id":"{x,y}"},{"id":"NULL"},{"id":"'); --"},{"id":"NULL"}]})";
    EXPECT_EQ(Body(c.Post("/v1/analytics/events", Auth(a.ticket), awkward, "application/json"))["stored"], 5);
    EXPECT_EQ(Body(c.Post("/v1/analytics/events", Auth(a.ticket), awkward, "application/json"))["stored"], 0);
    auto noId = c.Post("/v1/analytics/events", Auth(a.ticket), R"({"events":[{"type":"design"}]})",
                       "application/json");
    EXPECT_EQ(noId->status, 400);
}

TEST_P(BackendService, AnalyticsBatchesOfEverySizeStoreEachNewIdOnce)
{
    BackendProcess server(Args({"--rate-address", "0", "--rate-entity", "0"}));
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    Session a = SignIn(c, kDeviceA);
    // Each batch: ids first..first+count-1, some repeated inside the batch; the
    // ranges overlap the batches before, so part of each is already stored.
    struct Case
    {
        int first, count, repeats, stored;
    };
    const Case cases[] = {
        {0, 1, 0, 1},       {0, 6, 0, 5},      {3, 30, 2, 27}, {0, 131, 0, 98},
        {200, 500, 0, 500}, {650, 126, 4, 76}, {0, 0, 0, 0},   {800, 501, 0, 0},
    };
    for (const Case& k : cases)
    {
        json events = json::array();
        for (int i = 0; i < k.count; ++i)
            events.push_back({{"id", "size-" + std::to_string(k.first + i)}, {"n", i}});
        for (int i = 0; i < k.repeats && i < k.count; ++i)
            events.push_back(events[size_t(i)]);
        auto r = c.Post("/v1/analytics/events", Auth(a.ticket), json{{"events", events}}.dump(),
                        "application/json");
        ASSERT_TRUE(r);
        if (k.count + k.repeats > 500)
        {
            EXPECT_EQ(r->status, 400) << "a batch over the limit is refused whole";
            continue;
        }
        EXPECT_EQ(r->status, 200) << r->body;
        EXPECT_EQ(Body(r)["received"], k.count + k.repeats) << "batch from " << k.first;
        EXPECT_EQ(Body(r)["stored"], k.stored) << "batch from " << k.first;
    }
    // What was stored, stored once: resending it adds nothing; the refused batch
    // left nothing behind.
    json again = json::array();
    for (int i = 0; i < 776; i += 2)
        if (i <= 130 || i >= 200) again.push_back({{"id", "size-" + std::to_string(i)}});
    auto post = [&](const json& events)
    {
        return Body(c.Post("/v1/analytics/events", Auth(a.ticket), json{{"events", events}}.dump(),
                           "application/json"))["stored"];
    };
    EXPECT_EQ(post(again), 0);
    EXPECT_EQ(post(json::array({{{"id", "size-800"}}, {{"id", "size-131"}}})), 2);
}

TEST_P(BackendService, OperatorFilesAreServedAndReloadedWhenEdited)
{
    BackendProcess server(Args());
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    json starter = Body(c.Get("/remoteconfig"));
    EXPECT_EQ(starter["appversion"], LEXICLAW_VERSION);

    auto write = [&](const char* file, const std::string& text)
    { std::ofstream(server.dataDir() / file, std::ios::binary | std::ios::trunc) << text; };
    // The service looks at the files a few times a second; wait until the edit shows.
    auto waitFor = [&](const char* path, const std::function<bool(const std::string&)>& ok)
    {
        for (int i = 0; i < 100; ++i)
        {
            auto r = c.Get(path);
            if (r && ok(r->body)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    write("remoteconfig.json",
          R"({"appversion":"9.0.0","motd":{"ver":3,"title":"Hello"},"ntiles":"5,9,1,30","padding":"x"})");
    EXPECT_TRUE(waitFor("/remoteconfig", [](const std::string& b)
                        { return json::parse(b, nullptr, false).value("appversion", "") == "9.0.0"; }));
    json j = Body(c.Get("/remoteconfig"));
    EXPECT_EQ(j["motd"]["ver"], 3);
    EXPECT_EQ(j["ntiles"], "5,9,1,30");
    // A broken edit keeps the last good settings in service.
    write("remoteconfig.json", R"({"appversion": )");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(Body(c.Get("/remoteconfig"))["appversion"], "9.0.0");

    // The tag follows the content: the settings in service now are not the ones
    // tagged before the edit.
    const std::string tag = c.Get("/remoteconfig")->get_header_value("ETag");
    EXPECT_EQ(c.Get("/remoteconfig", {{"If-None-Match", tag}})->status, 304);
    write("remoteconfig.json", R"({"appversion":"9.1.0"})");
    EXPECT_TRUE(waitFor("/remoteconfig", [](const std::string& b)
                        { return json::parse(b, nullptr, false).value("appversion", "") == "9.1.0"; }));
    auto changed = c.Get("/remoteconfig", {{"If-None-Match", tag}});
    EXPECT_EQ(changed->status, 200);
    EXPECT_NE(changed->get_header_value("ETag"), tag);

    write("blacklist.txt", "badcat\nNoCaps\n\n");
    EXPECT_TRUE(waitFor("/blacklist", [](const std::string& b) { return b == "badcat\nNoCaps\n\n"; }));
    EXPECT_EQ(c.Get("/v1/blacklist")->body, "badcat\nNoCaps\n\n");
}

TEST_P(BackendService, EveryAcknowledgedWriteSurvivesSigkill)
{
    BackendProcess server(Args({"--rate-address", "0", "--rate-entity", "0"}));
    ASSERT_GT(server.port(), 0) << server.error();
    Session s;
    {
        httplib::Client c(server.url());
        s = SignIn(c, kDeviceA);
    }
    // Two players' worth of traffic at once: one device keeps rewriting its save as
    // the game does, the other keeps posting analytics batches with fresh ids.
    std::atomic<int> lastSave{-1};
    std::atomic<int> batchesAcknowledged{0};
    std::atomic<bool> stop{false};
    auto batch = [](int b)
    {
        json events = json::array();
        for (int e = 0; e < 20; ++e)
        {
            // Appended piece by piece: GCC 12's -Wrestrict misfires on "literal" + to_string() at -O3.
            std::string id = std::to_string(b);
            id.append("-e").append(std::to_string(e));
            events.push_back({{"id", id}, {"n", e}});
        }
        return json{{"events", events}}.dump();
    };
    std::thread saver(
        [&]
        {
            httplib::Client c(server.url());
            c.set_read_timeout(2, 0);
            for (int i = 0; i < 20000 && !stop; ++i)
            {
                auto r =
                    Write(c, s, "PlayerSave", {{"n", i}, {"pad", std::string(size_t(200 + i % 300), 'x')}});
                if (!r || r->status != 200) break;
                lastSave = i;
            }
        });
    std::thread poster(
        [&]
        {
            httplib::Client c(server.url());
            c.set_read_timeout(2, 0);
            for (int b = 0; b < 20000 && !stop; ++b)
            {
                auto r = c.Post("/v1/analytics/events", Auth(s.ticket), batch(b), "application/json");
                if (!r || r->status != 200) break;
                batchesAcknowledged = b + 1;
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((lastSave < 100 || batchesAcknowledged < 50) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.Kill();
    stop = true;
    saver.join();
    poster.join();
    const int acknowledgedSave = lastSave;
    const int acknowledgedBatches = batchesAcknowledged;
    ASSERT_GE(acknowledgedSave, 100);
    ASSERT_GE(acknowledgedBatches, 50);

    ASSERT_TRUE(server.Restart()) << server.error();
    httplib::Client c(server.url());
    json list = Objects(c, s);
    ASSERT_EQ(list.size(), 1u);
    // The write in flight at the kill may or may not have landed; nothing older may be lost,
    // and the version must still count every stored write.
    const int n = list[0]["data"]["n"].get<int>();
    EXPECT_TRUE(n == acknowledgedSave || n == acknowledgedSave + 1) << n << " vs " << acknowledgedSave;
    EXPECT_EQ(list[0]["version"], n + 1);
    EXPECT_EQ(list[0]["data"]["pad"].get<std::string>().size(), size_t(200 + n % 300));
    // Sending an acknowledged batch again stores nothing new: every event of it is there.
    for (int b = 0; b < acknowledgedBatches; ++b)
    {
        json r = Body(c.Post("/v1/analytics/events", Auth(s.ticket), batch(b), "application/json"));
        ASSERT_EQ(r["stored"], 0) << "acknowledged batch " << b << " of " << acknowledgedBatches
                                  << " was lost";
    }
    EXPECT_EQ(server.Stop(), 0);
    if (GetParam() == "sqlite")
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2((server.dataDir() / "backend.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
}

// Several stateless nodes behind one database, as an operator scales out: whatever
// one node hands out (tickets, versions, deletion marks, settings tags) holds on
// the other. On SQLite the two processes share the data directory's file.
TEST_P(BackendService, TwoNodesOnOneDatabaseServeTheSameAccounts)
{
    const std::vector<std::string> args = Args({"--rate-address", "0", "--rate-entity", "0"});
    BackendProcess first(args);
    ASSERT_GT(first.port(), 0) << first.error();
    BackendProcess second(args, first.dataDir());
    ASSERT_GT(second.port(), 0) << second.error();
    httplib::Client a(first.url()), b(second.url());

    Session s = SignIn(a, kDeviceA);
    EXPECT_EQ(SignIn(b, kDeviceA).entityId, s.entityId);
    ASSERT_EQ(b.Get("/v1/objects", Auth(s.ticket))->status, 200);

    // Both nodes write the same save at once: every write gets a version of its
    // own and the count ends at the number of writes.
    constexpr int kWrites = 60;
    std::vector<int64_t> versions[2];
    std::thread writers[2];
    for (int n = 0; n < 2; ++n)
        writers[n] = std::thread(
            [&, n]
            {
                httplib::Client c(n == 0 ? first.url() : second.url());
                for (int i = 0; i < kWrites; ++i)
                {
                    auto r = Write(c, s, "PlayerSave", {{"node", n}, {"i", i}});
                    if (r && r->status == 200) versions[n].push_back(Body(r)["version"].get<int64_t>());
                }
            });
    for (auto& t : writers)
        t.join();
    ASSERT_EQ(versions[0].size() + versions[1].size(), size_t(2 * kWrites));
    std::set<int64_t> distinct(versions[0].begin(), versions[0].end());
    distinct.insert(versions[1].begin(), versions[1].end());
    EXPECT_EQ(distinct.size(), size_t(2 * kWrites));
    EXPECT_EQ(*distinct.rbegin(), 2 * kWrites);
    EXPECT_EQ(Objects(b, s)[0]["version"], 2 * kWrites);

    // A batch acknowledged by one node and retried on the other is stored once.
    const std::string batch = R"({"events":[{"id":"e-1"},{"id":"e-2"}]})";
    EXPECT_EQ(Body(a.Post("/v1/analytics/events", Auth(s.ticket), batch, "application/json"))["stored"], 2);
    EXPECT_EQ(Body(b.Post("/v1/analytics/events", Auth(s.ticket), batch, "application/json"))["stored"], 0);

    EXPECT_EQ(Body(Call(b, s, "DeleteAccount"))["result"], true);
    EXPECT_EQ(Body(Call(a, s, "IsAccountPendingDelete"))["result"], true);
    EXPECT_EQ(Body(Call(a, s, "RestoreAccount"))["result"], true);
    EXPECT_EQ(Body(Call(b, s, "IsAccountPendingDelete"))["result"], false);

    // The same settings file gives the same tag on both nodes, so a client that
    // checked with one is told "not modified" by the other.
    auto settings = a.Get("/remoteconfig");
    const std::string tag = settings->get_header_value("ETag");
    EXPECT_FALSE(tag.empty());
    EXPECT_EQ(b.Get("/remoteconfig", {{"If-None-Match", tag}})->status, 304);
    EXPECT_EQ(first.Stop(), 0);
    EXPECT_EQ(second.Stop(), 0);
}

// Rate limits are the service's, not each node's: nodes on one database count
// each other and each allows its share, so a client spread over two nodes gets
// the limit the operator set, and a node that stops gives its share back.
TEST_P(BackendService, NodesShareTheRateLimitsOfOneDatabase)
{
    const std::vector<std::string> args = Args({"--rate-entity", "2", "--rate-address", "0"});
    BackendProcess first(args);
    ASSERT_GT(first.port(), 0) << first.error();
    httplib::Client a(first.url());
    auto nodesSeenBy = [](httplib::Client& c) { return Body(c.Get("/v1/health"))["nodes"]; };
    auto waitForNodes = [&](httplib::Client& c, int n)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (nodesSeenBy(c) != n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return nodesSeenBy(c) == n;
    };
    // A burst of requests from one fresh player, counted as the nodes let them through.
    auto allowed = [](httplib::Client& c, const Session& s, int tries)
    {
        int ok = 0;
        for (int i = 0; i < tries; ++i)
            if (c.Get("/v1/objects", Auth(s.ticket))->status == 200) ++ok;
        return ok;
    };
    EXPECT_EQ(nodesSeenBy(a), 1);
    // Alone, the node allows the whole burst of 4 (2 a second, bursts of twice that).
    Session alone = SignIn(a, kDeviceA);
    const int aloneAllowed = allowed(a, alone, 12);
    EXPECT_GE(aloneAllowed, 4);
    EXPECT_LE(aloneAllowed, 5);

    BackendProcess second(args, first.dataDir());
    ASSERT_GT(second.port(), 0) << second.error();
    httplib::Client b(second.url());
    ASSERT_TRUE(waitForNodes(a, 2));
    ASSERT_TRUE(waitForNodes(b, 2));
    Session spread = SignIn(b, kDeviceB);
    const int spreadAllowed = allowed(a, spread, 12) + allowed(b, spread, 12);
    EXPECT_GE(spreadAllowed, 4);
    EXPECT_LE(spreadAllowed, 5) << "each node allowed the whole burst";

    EXPECT_EQ(second.Stop(), 0);
    EXPECT_TRUE(waitForNodes(a, 1)) << "the stopped node still counts";
    EXPECT_EQ(first.Stop(), 0);
}

// The database drops the service's connections (a restart or an administrator
// ending them) and then refuses connections for a while: requests in the gap are
// told 503 and never a false success, the service reconnects by itself, and every
// write it acknowledged is there afterwards.
TEST_P(BackendService, LostDatabaseConnectionAnswers503ThenRecovers)
{
    if (!onPostgres()) GTEST_SKIP() << "a database connection to lose is PostgreSQL's";
    // A database of this test's own, so refusing its connections touches no other test.
    std::string name = "lexiclaw_gap_";
    name += std::to_string(::getpid());
    pqxx::connection admin(DatabaseUrl("postgres"));
    auto adminExec = [&](const std::string& sql)
    {
        pqxx::nontransaction tx(admin);
        return tx.exec(sql);
    };
    adminExec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    adminExec("CREATE DATABASE " + name);
    const std::string app = name + "_service";
    const std::string url = DatabaseUrl(name) + "&application_name=" + app;
    auto dropConnections = [&]
    {
        return adminExec(
                   "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = " +
                   admin.quote(app))[0][0]
            .as<int>();
    };
    auto allowConnections = [&](bool allow)
    { adminExec("ALTER DATABASE " + name + " ALLOW_CONNECTIONS " + (allow ? "true" : "false")); };

    {
        BackendProcess server({"--db", url, "--rate-address", "0", "--rate-entity", "0"});
        ASSERT_GT(server.port(), 0) << server.error();
        Session s;
        {
            httplib::Client c(server.url());
            s = SignIn(c, kDeviceA);
        }
        std::atomic<int> acknowledged{0}, unavailable{0}, wrong{0}, lastSave{-1};
        std::atomic<int> acknowledgedAfterGap{0};
        std::atomic<bool> inGap{false}, stop{false};
        std::string wrongAnswer;
        std::thread saver(
            [&]
            {
                httplib::Client c(server.url());
                c.set_read_timeout(5, 0);
                for (int i = 0; i < 100000 && !stop; ++i)
                {
                    auto r = Write(c, s, "PlayerSave", {{"n", i}});
                    if (r && r->status == 200)
                    {
                        lastSave = i;
                        ++acknowledged;
                        if (!inGap) ++acknowledgedAfterGap;
                    }
                    else if (r && r->status == 503 && Body(r)["code"] == 1007 &&
                             !r->get_header_value("Retry-After").empty())
                        ++unavailable;
                    else
                    {
                        if (wrong++ == 0)
                            wrongAnswer = r ? std::to_string(r->status) + " " + r->body : "no answer";
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        auto waitUntil = [](const std::function<bool()>& ok)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!ok() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return ok();
        };
        EXPECT_TRUE(waitUntil([&] { return acknowledged >= 20; }));
        // Connections ended under its feet: the service opens new ones by itself.
        EXPECT_GT(dropConnections(), 0);
        const int before = acknowledged;
        EXPECT_TRUE(waitUntil([&] { return acknowledged >= before + 20; })) << "no write after reconnecting";

        // The database away: answers say so.
        allowConnections(false);
        inGap = true;
        dropConnections();
        EXPECT_TRUE(waitUntil([&] { return unavailable >= 5; })) << "no 503 while the database was away";
        httplib::Client c(server.url());
        auto signIn = c.Post("/v1/auth/device", json{{"deviceId", kDeviceB}, {"createAccount", true}}.dump(),
                             "application/json");
        ASSERT_TRUE(signIn);
        EXPECT_EQ(signIn->status, 503);
        EXPECT_NE(Body(signIn)["error"].get<std::string>().find("try again"), std::string::npos);

        allowConnections(true);
        acknowledgedAfterGap = 0;
        inGap = false;
        EXPECT_TRUE(waitUntil([&] { return acknowledgedAfterGap >= 20; })) << "the service did not come back";
        stop = true;
        saver.join();
        EXPECT_EQ(wrong, 0) << wrongAnswer;

        // The last acknowledged write is the one stored (or the one after it, whose
        // answer was still on its way when the loop stopped).
        json list = Objects(c, s);
        ASSERT_EQ(list.size(), 1u);
        const int n = list[0]["data"]["n"].get<int>();
        EXPECT_TRUE(n == lastSave || n == lastSave + 1) << n << " vs " << lastSave;
        EXPECT_GE(list[0]["version"].get<int>(), acknowledged.load());
        EXPECT_EQ(server.Stop(), 0);
    }
    adminExec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

TEST(BackendCommandLine, DatabasePasswordNeverReachesTheLog)
{
    // Nothing listens on port 1, so the service fails to start and says why.
    const std::string bin = LEXICLAW_BACKEND_BIN;
    char dir[] = "/tmp/lexiclaw-backend-pw-XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string log = std::string(dir) + "/stderr.txt";
    const struct
    {
        const char* db;
        int status;
    } cases[] = {
        {"postgresql://lexiclaw:Hunter2-secret@127.0.0.1:1/lexiclaw", 1},
        {"postgres://127.0.0.1:1/lexiclaw?sslmode=disable&password=Hunter2-secret", 1},
        {"mysql://lexiclaw:Hunter2-secret@127.0.0.1/lexiclaw", 1},
    };
    for (const auto& k : cases)
    {
        const std::string cmd =
            bin + " --port 0 --data-dir " + dir + " --db '" + k.db + "' > /dev/null 2> " + log;
        EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), k.status) << k.db;
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("Hunter2"), std::string::npos) << text;
        EXPECT_NE(text.find("***"), std::string::npos) << "the address is still named: " << text;
    }
    std::filesystem::remove_all(dir);
}

TEST(BackendCommandLine, HelpAndBadFlags)
{
    const std::string bin = LEXICLAW_BACKEND_BIN;
    EXPECT_EQ(WEXITSTATUS(std::system((bin + " --help > /dev/null").c_str())), 0);
    EXPECT_EQ(WEXITSTATUS(std::system((bin + " --port 0 2> /dev/null").c_str())), 2) << "no data dir";
    EXPECT_EQ(WEXITSTATUS(std::system((bin + " --data-dir /tmp --port nine 2> /dev/null").c_str())), 2);
    EXPECT_EQ(WEXITSTATUS(std::system((bin + " --data-dir /tmp --frobnicate 2> /dev/null").c_str())), 2);
}
