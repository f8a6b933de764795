// The backend service as the game and an attacker meet it: a real lexiclaw-backend
// on a loopback port, spoken to over HTTP.
#include "tests/support/BackendProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <thread>

using nlohmann::json;
using testing_support::BackendProcess;

namespace
{

// Starts the real service, signs devices in over HTTP and checks the statuses, JSON codes and
// stored objects it answers with. SignIn turns a device id into a Session, whose ticket Call,
// Write and Objects then send along, so a test signs in before it touches an account. Limits,
// ticket lifetime and deletion timing are set through command-line flags, which lets a test reach
// those cases without long waits. The last test runs the binary directly and looks only at its
// exit status.
struct Session
{
    std::string entityId;
    std::string ticket;
};

// The service wants the "Bearer " scheme in front of the ticket; the same ticket behind "Basic "
// is refused in the ticket test.
httplib::Headers Auth(const std::string& ticket)
{
    return {{"Authorization", "Bearer " + ticket}};
}

// Does not throw: no answer gives JSON null, and a body that is not JSON gives a discarded value
// because exceptions are switched off by the last argument. Looking up a key in the null gives
// null again, so a comparison on it fails as an ordinary expectation.
json Body(const httplib::Result& r)
{
    return r ? json::parse(r->body, nullptr, false) : json();
}

// Serves both for a first sign-in and for a later one, since createAccount makes an account only
// when the device has none. On failure it records the failed expectation and returns an empty
// Session, and the calling test carries on.
Session SignIn(httplib::Client& c, const std::string& device)
{
    auto r = c.Post("/v1/auth/device", json{{"deviceId", device}, {"createAccount", true}}.dump(),
                    "application/json");
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    json j = Body(r);
    // Leaves before the conversions below, which would throw on a missing or non-string value.
    if (!j.is_object() || !j.contains("ticket")) return {};
    EXPECT_EQ(j["entityType"], "title_player_account");
    return {j["entityId"], j["ticket"]};
}

// The body is an empty object: the account a function acts on is given by the ticket alone. The
// result can be empty if the service did not answer.
httplib::Result Call(httplib::Client& c, const Session& s, const std::string& function)
{
    return c.Post("/v1/functions/" + function, Auth(s.ticket), "{}", "application/json");
}

// Wraps the value as {"data": ...}. Writing the same name again replaces the object and raises its
// version by one.
httplib::Result Write(httplib::Client& c, const Session& s, const std::string& name, const json& data)
{
    return c.Put("/v1/objects/" + name, Auth(s.ticket), json{{"data", data}}.dump(), "application/json");
}

// Lists the objects of the ticket's own account; no account id is sent.
json Objects(httplib::Client& c, const Session& s)
{
    return Body(c.Get("/v1/objects", Auth(s.ticket)))["objects"];
}

constexpr const char* kDeviceA = "device-a-0123456789abcdef";
constexpr const char* kDeviceB = "device-b-0123456789abcdef";

} // namespace

TEST(BackendService, DeviceSignInKeepsOneAccountAndVersionsItsSave)
{
    BackendProcess server;
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    Session first = SignIn(c, kDeviceA);
    Session again = SignIn(c, kDeviceA);
    EXPECT_EQ(first.entityId, again.entityId);
    // Each sign-in hands out a new ticket for the same account, and the older one goes on working.
    EXPECT_NE(first.ticket, again.ticket);
    EXPECT_EQ(first.ticket.size(), 64u);

    EXPECT_TRUE(Objects(c, first).empty());
    EXPECT_EQ(Body(Write(c, first, "PlayerSave", {{"playerlocaldata", {{"mmr", 1000}}}}))["version"], 1);
    // Written with the second ticket over the first one's object: version 2 shows that both
    // tickets reach the same save.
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

TEST(BackendService, OneTicketNeverReachesAnotherPlayersObjects)
{
    BackendProcess server;
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    Session a = SignIn(c, kDeviceA);
    Session b = SignIn(c, kDeviceB);
    // Stops here if both devices got one account, as nothing below would then mean anything.
    ASSERT_NE(a.entityId, b.entityId);
    Write(c, a, "PlayerSave", {{"owner", "a"}});
    // Both accounts use the same object name, so a lookup by name without the owner would return
    // the wrong save.
    Write(c, b, "PlayerSave", {{"owner", "b"}});
    EXPECT_EQ(Objects(c, a)[0]["data"]["owner"], "a");
    EXPECT_EQ(Objects(c, b)[0]["data"]["owner"], "b");
    // Deleting one account leaves the other alone.
    Call(c, a, "DeleteAccount");
    EXPECT_EQ(Body(Call(c, b, "IsAccountPendingDelete"))["result"], false);
    EXPECT_EQ(Body(Call(c, a, "IsAccountPendingDelete"))["result"], true);
}

TEST(BackendService, BadExpiredAndMissingTicketsGet401)
{
    BackendProcess server;
    // Tickets from this server last 0 seconds: signing in works, but the ticket has run out by the
    // time it is used.
    BackendProcess expiring({"--ticket-seconds", "0"});
    ASSERT_GT(server.port(), 0) << server.error();
    ASSERT_GT(expiring.port(), 0) << expiring.error();
    httplib::Client c(server.url());
    Session real = SignIn(c, kDeviceA);
    httplib::Client e(expiring.url());
    Session expired = SignIn(e, kDeviceA);

    // Holds its own client because the rows go to two servers: the last one needs the server on
    // which its ticket was issued.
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
        // Reads, writes, functions and analytics are tried in turn. The payloads are well formed,
        // so the 401 has to come from the ticket.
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
    // The counterpart to the cases above: a good ticket still gets through, so the server is not
    // simply refusing everyone.
    EXPECT_EQ(c.Get("/v1/objects", Auth(real.ticket))->status, 200);
}

TEST(BackendService, DeletionCanBeRestoredDuringItsGracePeriodOnly)
{
    BackendProcess server;
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    Session s = SignIn(c, kDeviceA);
    Write(c, s, "PlayerSave", {{"kept", true}});
    EXPECT_EQ(Body(Call(c, s, "IsAccountPendingDelete"))["result"], false);
    auto restoreNothing = Call(c, s, "RestoreAccount");
    // Restoring an account that has no deletion pending is a conflict, not a silent success.
    EXPECT_EQ(restoreNothing->status, 409);
    EXPECT_EQ(Body(restoreNothing)["code"], 1005);

    EXPECT_EQ(Body(Call(c, s, "DeleteAccount"))["result"], true);
    EXPECT_EQ(Body(Call(c, s, "IsAccountPendingDelete"))["result"], true);
    // Signing in again during the grace period finds the same account and its save.
    Session back = SignIn(c, kDeviceA);
    EXPECT_EQ(back.entityId, s.entityId);
    // Restoring works with the ticket from the new sign-in, not just with the one that asked for
    // the deletion.
    EXPECT_EQ(Body(Call(c, back, "RestoreAccount"))["result"], true);
    EXPECT_EQ(Body(Call(c, back, "IsAccountPendingDelete"))["result"], false);
    EXPECT_EQ(Objects(c, back)[0]["data"]["kept"], true);
    EXPECT_EQ(Call(c, s, "NoSuchFunction")->status, 404);

    // With no grace period the deletion is being processed at once: 1322 until the
    // purge; the next sign-in of that device starts a fresh account.
    BackendProcess quick({"--deletion-grace", "0", "--purge-interval", "3600"});
    httplib::Client q(quick.url());
    Session gone = SignIn(q, kDeviceB);
    Write(q, gone, "PlayerSave", {{"old", true}});
    EXPECT_EQ(Body(Call(q, gone, "DeleteAccount"))["result"], true);
    // Has to run before the next sign-in of this device. Until then the old ticket is still
    // recognised and gets 409; afterwards the same ticket gets 401.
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

TEST(BackendService, OversizedDeepAndMalformedBodiesAreRefusedWithJson)
{
    // With a limit of 4096 bytes, the body with 8000 letters is stopped by size and gets 413. The
    // one with 40 nested brackets is far smaller, so it gets as far as the parser and is refused
    // with 400 for its depth.
    BackendProcess server({"--max-body", "4096"});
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
        // Each refusal, the one for size included, must carry a JSON object with a text under
        // "error". The is_object test comes first because indexing other kinds of value could
        // throw.
        EXPECT_TRUE(j.is_object() && j["error"].is_string()) << k.what << ": " << r->body;
    }
    // None of the refused writes may have left an object behind.
    EXPECT_TRUE(Objects(c, s).empty());
    auto badDevice = c.Post("/v1/auth/device", R"({"deviceId":"short"})", "application/json");
    EXPECT_EQ(badDevice->status, 400);
}

TEST(BackendService, RateLimitsAnswer429WithRetryAfter)
{
    BackendProcess server({"--rate-address", "5"});
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    int limited = 0;
    std::string retryAfter;
    // 40 requests in a row are well over the limit of 5. How many get through depends on timing,
    // so only the presence of refusals is checked, not their number.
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
    // atoi gives 0 for an empty or non-numeric text, so this also catches a missing header.
    EXPECT_GE(std::atoi(retryAfter.c_str()), 1);

    // The address limit is set to 0 to keep it out of the way, so the refusals below come from the
    // limit per account.
    BackendProcess perEntity({"--rate-entity", "2", "--rate-address", "0"});
    httplib::Client e(perEntity.url());
    Session s = SignIn(e, kDeviceA);
    int entityLimited = 0;
    for (int i = 0; i < 20; ++i)
        if (e.Get("/v1/objects", Auth(s.ticket))->status == 429) ++entityLimited;
    EXPECT_GT(entityLimited, 0);
    // Another player is not slowed by the first one's burst.
    Session other = SignIn(e, kDeviceB);
    // Both players call from the same address, so this passes only if the requests are counted per
    // account.
    EXPECT_EQ(e.Get("/v1/objects", Auth(other.ticket))->status, 200);
}

TEST(BackendService, AnalyticsBatchSentTwiceIsStoredOnce)
{
    BackendProcess server;
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    Session a = SignIn(c, kDeviceA);
    Session b = SignIn(c, kDeviceB);
    json events = json::array();
    // Gives 50 events with distinct ids, ev-0 to ev-49; the ids are what the service tells repeats
    // by.
    for (int i = 0; i < 50; ++i)
        events.push_back({{"id", "ev-" + std::to_string(i)}, {"type", "design"}, {"id2", i}});
    const std::string batch = json{{"events", events}}.dump();
    auto first = c.Post("/v1/analytics/events", Auth(a.ticket), batch, "application/json");
    auto retry = c.Post("/v1/analytics/events", Auth(a.ticket), batch, "application/json");
    EXPECT_EQ(Body(first)["stored"], 50);
    EXPECT_EQ(Body(retry)["stored"], 0);
    // A repeat is still acknowledged in full, 50 received and 0 stored, so a client that lost the
    // first answer can tell that its batch arrived.
    EXPECT_EQ(Body(retry)["received"], 50);
    // The same ids from another device are that device's own events.
    EXPECT_EQ(Body(c.Post("/v1/analytics/events", Auth(b.ticket), batch, "application/json"))["stored"], 50);
    auto noId = c.Post("/v1/analytics/events", Auth(a.ticket), R"({"events":[{"type":"design"}]})",
                       "application/json");
    // Without an id, a repeat could not be told from a new event, so the batch is refused.
    EXPECT_EQ(noId->status, 400);
}

TEST(BackendService, OperatorFilesAreServedAndReloadedWhenEdited)
{
    BackendProcess server;
    ASSERT_GT(server.port(), 0) << server.error();
    httplib::Client c(server.url());
    json starter = Body(c.Get("/remoteconfig"));
    // Before anything is edited, the settings served already name the version this build has.
    EXPECT_EQ(starter["appversion"], LEXICLAW_VERSION);

    // Replaces the whole file, and the temporary stream is closed before the lambda returns.
    // Binary mode keeps the newlines as given, which the exact comparison of the blacklist needs.
    auto write = [&](const char* file, const std::string& text)
    { std::ofstream(server.dataDir() / file, std::ios::binary | std::ios::trunc) << text; };
    // The service looks at the files a few times a second; wait until the edit shows.
    auto waitFor = [&](const char* path, const std::function<bool(const std::string&)>& ok)
    {
        // Up to 100 tries 50 ms apart, so about 5 seconds before it gives up; a failed request
        // counts as one more try.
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
    // A fixed wait, because an edit that must have no effect leaves nothing to poll for. It has to
    // be long enough for the service to have looked at the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(Body(c.Get("/remoteconfig"))["appversion"], "9.0.0");

    write("blacklist.txt", "badcat\nNoCaps\n\n");
    // The text must come back byte for byte, with its capitals and the blank line at the end.
    EXPECT_TRUE(waitFor("/blacklist", [](const std::string& b) { return b == "badcat\nNoCaps\n\n"; }));
    EXPECT_EQ(c.Get("/v1/blacklist")->body, "badcat\nNoCaps\n\n");
}

TEST(BackendService, EveryAcknowledgedUploadSurvivesSigkill)
{
    // Both rate limits are off, or the rapid uploads below would be answered with 429 and end the
    // writer early.
    BackendProcess server({"--rate-address", "0", "--rate-entity", "0"});
    ASSERT_GT(server.port(), 0) << server.error();
    Session s;
    {
        httplib::Client c(server.url());
        s = SignIn(c, kDeviceA);
    }
    // Holds the number of the last upload answered with 200; -1 means none yet, since numbering
    // starts at 0.
    std::atomic<int> acknowledged{-1};
    std::atomic<bool> stop{false};
    std::thread writer(
        [&]
        {
            httplib::Client c(server.url());
            // Keeps the writer from waiting long for an answer that a killed server will not send,
            // so the join below returns soon.
            c.set_read_timeout(2, 0);
            for (int i = 0; i < 5000 && !stop; ++i)
            {
                auto r = Write(c, s, "Save" + std::to_string(i), {{"n", i}});
                // Stopping at the first failure keeps the count free of gaps: a value of 120 means
                // that uploads 0 to 120 were all answered with 200.
                if (!r || r->status != 200) break;
                acknowledged = i;
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (acknowledged < 100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The kill comes before `stop` is set, so it can strike while the writer is still in the
    // middle of an upload.
    server.Kill();
    stop = true;
    // Joined before the ASSERT below, because leaving the test with a joinable thread would
    // terminate the whole process. It also makes the count final before it is read.
    writer.join();
    const int last = acknowledged;
    ASSERT_GE(last, 100);

    ASSERT_TRUE(server.Restart()) << server.error();
    httplib::Client c(server.url());
    // Uses the ticket from before the kill, so the session has to survive the restart as well.
    json list = Objects(c, s);
    std::set<int> present;
    for (const json& o : list)
        present.insert(o["data"]["n"].get<int>());
    // Checks only what was acknowledged. One more upload may have been stored without its answer
    // getting through, and finding it here is no failure.
    for (int i = 0; i <= last; ++i)
        ASSERT_TRUE(present.count(i)) << "acknowledged upload " << i << " of " << last << " is missing";
}

TEST(BackendService, CommandLineHelpAndBadFlags)
{
    const std::string bin = LEXICLAW_BACKEND_BIN;
    // std::system returns a wait status, from which WEXITSTATUS takes the exit code: 0 for help, 2
    // for a command line that is refused.
    EXPECT_EQ(WEXITSTATUS(std::system((bin + " --help > /dev/null").c_str())), 0);
    EXPECT_EQ(WEXITSTATUS(std::system((bin + " --port 0 2> /dev/null").c_str())), 2) << "no data dir";
    EXPECT_EQ(WEXITSTATUS(std::system((bin + " --data-dir /tmp --port nine 2> /dev/null").c_str())), 2);
    EXPECT_EQ(WEXITSTATUS(std::system((bin + " --data-dir /tmp --frobnicate 2> /dev/null").c_str())), 2);
}
