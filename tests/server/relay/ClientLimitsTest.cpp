// The relay's own limits, each rule alone: names, room-property writers, the
// token bucket and the failed-join window.
#include "server/relay/ClientLimits.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace relaytest
{

using engine::net::Properties;
using engine::net::Value;

// Calls the limit code directly, with no relay process or socket. Names and room writes are
// checked from tables of cases, and SCOPED_TRACE tells which row failed. The token bucket and the
// join log keep state between calls and take the time as an argument in seconds, so nothing
// sleeps, but the order of their calls matters.
TEST(ClientLimits, Nicknames)
{
    struct Case
    {
        std::string name;
        bool allowed;
        std::string cleaned;
    };
    const std::vector<Case> cases = {
        {"Sir Pounce", true, "Sir Pounce"},
        {"", true, ""},
        {std::string(32, 'a'), true, std::string(32, 'a')},
        {std::string(33, 'a'), false, std::string(32, 'a')},
        {"K\xc3\xa4tzchen", true, "K\xc3\xa4tzchen"}, // UTF-8 counts characters, not bytes
        {std::string(32, '\xe2'), false, ""},         // broken sequences
        {"tab\there", false, "tabhere"},
        {"del\x7f", false, "del"},
        {"c1\xc2\x85", false, "c1"}, // a C1 control character
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(relay::NicknameAllowed(c.name), c.allowed);
        EXPECT_EQ(relay::CleanNickname(c.name), c.cleaned);
        // Whatever cleaning returns must pass the check itself. This also covers names with
        // nothing left: the broken sequences clean to an empty name, which is allowed.
        EXPECT_TRUE(relay::NicknameAllowed(relay::CleanNickname(c.name)));
    }
}

TEST(ClientLimits, RoomPropertyWriters)
{
    const Properties update = {{"LastWordPlayAt0", Value(1.f)}, {"LastWordPlayAt1", Value(2.f)},
                               {"C0", Value(int32_t(900))},     {"NumTiles", Value(int32_t(9))},
                               {"Letters", Value("1,2")},       {"StartTime", Value(3.f)}};
    struct Case
    {
        int seat;
        bool master;
        // Refused keys joined by a comma and a space, in alphabetical order rather than the order
        // of the update.
        std::string refused;
    };
    const std::vector<Case> cases = {
        {0, true, "LastWordPlayAt1"},
        {1, false, "C0, LastWordPlayAt0, NumTiles"},
        {1, true, "LastWordPlayAt0"}, // a master in seat 1 still writes only its own key
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.seat) + (c.master ? " master" : ""));
        std::string refused;
        const Properties allowed = relay::AllowedRoomWrites(update, c.seat, c.master, refused);
        EXPECT_EQ(refused, c.refused);
        EXPECT_TRUE(allowed.count("Letters") && allowed.count("StartTime"));
        // No key may vanish unreported. Commas plus one counts the refused keys, so seat 1 without
        // master gives 3 allowed + 2 commas + 1 = 6. An empty refused text would count as one, so
        // each case must refuse something.
        EXPECT_EQ(allowed.size() + size_t(std::count(refused.begin(), refused.end(), ',') + 1),
                  update.size());
    }
    EXPECT_EQ(relay::PlayerNamedByKey("LastWordPlayAt12"), 12);
    EXPECT_EQ(relay::PlayerNamedByKey("LastWordPlayAt"), -1);
    EXPECT_EQ(relay::PlayerNamedByKey("LastWordPlayAtX"), -1);
    EXPECT_TRUE(relay::MasterOnlyKey("C9"));
    EXPECT_FALSE(relay::MasterOnlyKey("C10"));
}

TEST(ClientLimits, BucketAndFailedJoins)
{
    relay::TokenBucket bucket(10, 5); // 10 a second, 5 at once
    int passed = 0;
    // All twenty takes share time 0, so nothing refills and only the initial burst passes.
    for (int i = 0; i < 20; ++i)
        passed += bucket.Take(0.0);
    EXPECT_EQ(passed, 5);
    EXPECT_FALSE(bucket.Take(0.05)); // half a token back
    // By 0.15 s, 1.5 tokens have come back since the bucket ran dry, enough for one take.
    EXPECT_TRUE(bucket.Take(0.15));

    relay::AttemptLog joins(10, 60);
    // Tries at seconds 0 to 8 stay one short of the limit; the tenth, at 9, blocks "a" alone. At
    // 60.5 only nine are still within 60 seconds.
    for (int i = 0; i < 9; ++i)
        joins.Record("a", double(i));
    EXPECT_FALSE(joins.Blocked("a", 9));
    joins.Record("a", 9);
    EXPECT_TRUE(joins.Blocked("a", 10));
    EXPECT_FALSE(joins.Blocked("b", 10));
    EXPECT_FALSE(joins.Blocked("a", 60.5)); // the first try has left the window
}

} // namespace relaytest
