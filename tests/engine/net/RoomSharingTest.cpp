// The room service's hook for rooms shared with other services (several relay
// nodes): what it tells of its rooms, and when it asks elsewhere.
#include "engine/net/RoomService.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace engine::net;

namespace
{

// Checks what a RoomService reports through its RoomSharing hook and when it turns to that hook
// for an answer. RecordingSharing writes down each call and replies from fields the test sets
// beforehand, such as takenElsewhere and randomAnswered. SharingFixture passes it to the service
// through ServiceConfig, so a message handled by the service shows up both in the recorder and in
// the client's inbox. Tests compare the two to see whether the service answered by itself or left
// the answer to the hook.
class RecordingSharing : public RoomSharing
{
  public:
    // A repeated listing replaces the earlier one, so the map holds the latest state of each room.
    void Listed(const RoomListing& room) override { listed[room.name] = room; }
    void Unlisted(const std::string& name) override
    {
        listed.erase(name);
        // The name is kept here after it leaves the map, so a test can tell a withdrawn room from
        // one that was never listed.
        unlisted.push_back(name);
    }
    // Returning true lets the service use the name; false makes it refuse the creation.
    bool Claim(const std::string& name) override
    {
        claims.push_back(name);
        return !takenElsewhere.count(name);
    }
    // True means the join is handled elsewhere and the service stays silent; false makes it report
    // the failure itself.
    bool JoinElsewhere(ClientId client, const std::string& name) override
    {
        joinsElsewhere.emplace_back(client, name);
        return elsewhere.count(name) > 0;
    }
    bool JoinRandomElsewhere(ClientId, const JoinRandomOptions& options, const SqlFilter* filter) override
    {
        randomsElsewhere.push_back(options.sqlFilter);
        FilterColumns probe;
        // Column 0 is C0. C1 stays unset, so a filter that also demands a value for C1 does not
        // match this probe.
        probe.Set(0, 1550);
        // The filter is tried during the call and just the result is stored, so the recorder keeps
        // no pointer to it. A null filter counts as no match.
        probeMatched.push_back(filter && filter->Matches(probe));
        return randomAnswered;
    }

    std::map<std::string, RoomListing> listed;
    std::vector<std::string> unlisted;
    std::vector<std::string> claims;
    std::set<std::string> takenElsewhere;
    std::set<std::string> elsewhere;
    std::vector<std::pair<ClientId, std::string>> joinsElsewhere;
    std::vector<std::string> randomsElsewhere;
    std::vector<bool> probeMatched; // a room rated 1550 against each filter handed on
    bool randomAnswered = false;
};

class SharingFixture : public ::testing::Test
{
  protected:
    SharingFixture()
        : service([this](RoomService::ClientId c, const ServerMessagePtr& m) { inbox[c].push_back(m); },
                  [] { return 0.0; }, ServiceConfig{"room-n1-", &sharing})
    {
    }
    RoomService::ClientId Connect()
    {
        auto id = service.AddClient();
        service.Handle(id, msg::Connect{"p" + std::to_string(id)});
        return id;
    }
    // Inboxes are not cleared in this fixture, so the count covers everything since the client was
    // added.
    template <typename E> size_t Count(RoomService::ClientId c)
    {
        size_t n = 0;
        for (auto& m : inbox[c])
            n += std::holds_alternative<E>(*m);
        return n;
    }
    static RoomOptions Rated(int rating)
    {
        RoomOptions o;
        o.maxPlayers = 2;
        o.customProperties["C0"] = Value(int32_t(rating));
        // A property reaches the listing's columns and lobby values when its key is named here.
        o.lobbyProperties = {"C0"};
        return o;
    }

    // Declared before the service, which is given its address, so that it is built first and
    // destroyed last.
    RecordingSharing sharing;
    std::map<RoomService::ClientId, std::vector<ServerMessagePtr>> inbox;
    RoomService service;
    const Lobby mmlobby{"mmlobby", LobbyType::SqlFiltered};
};

} // namespace

TEST_F(SharingFixture, ListingFollowsTheRoomFromCreationToClose)
{
    auto a = Connect();
    service.Handle(a, msg::CreateRoom{"", Rated(1000), mmlobby});
    ASSERT_EQ(sharing.listed.size(), 1u);
    const std::string name = sharing.listed.begin()->first;
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // configured prefix.
    EXPECT_EQ(name.rfind("room-n1-", 0), 0u) << name;
    // The name was claimed exactly once before the room opened to others.
    EXPECT_EQ(sharing.claims, (std::vector<std::string>{name}));
    RoomListing l = sharing.listed[name];
    EXPECT_EQ(l.lobby, mmlobby);
    EXPECT_EQ(l.players, 1);
    EXPECT_EQ(l.maxPlayers, 2);
    EXPECT_EQ(l.columns.present, 1u);
    EXPECT_EQ(l.columns.value[0], 1000);
    EXPECT_EQ(l.lobbyValues.at("C0"), Value(int32_t(1000)));

    auto b = Connect();
    service.Handle(b, msg::JoinRoom{name});
    EXPECT_EQ(sharing.listed[name].players, 2);
    // Only a lobby-visible key changes the columns; any change may be relisted.
    service.Handle(a, msg::SetRoomProperties{{{"C0", Value(int32_t(1200))}, {"Other", Value(true)}}});
    EXPECT_EQ(sharing.listed[name].columns.value[0], 1200);
    EXPECT_FALSE(sharing.listed[name].lobbyValues.count("Other"));
    // Closing the room changes its listing but does not withdraw it; the check on unlisted further
    // down confirms that.
    service.Handle(a, msg::SetRoomFlags{false, std::nullopt});
    EXPECT_FALSE(sharing.listed[name].isOpen);

    service.Handle(b, msg::LeaveRoom{false});
    EXPECT_EQ(sharing.listed[name].players, 1);
    EXPECT_TRUE(sharing.unlisted.empty());
    // A is the last player, so its removal ends the room, which must be withdrawn once.
    service.RemoveClient(a, true);
    EXPECT_EQ(sharing.unlisted, (std::vector<std::string>{name}));
    EXPECT_TRUE(sharing.listed.empty());
}

TEST_F(SharingFixture, ANameHeldElsewhereCanNotBeTaken)
{
    sharing.takenElsewhere = {"ABCD"};
    auto a = Connect();
    service.Handle(a, msg::CreateRoom{"ABCD", Rated(1000), {}});
    EXPECT_EQ(Count<ev::CreateRoomFailed>(a), 1u);
    EXPECT_EQ(std::get<ev::CreateRoomFailed>(*inbox[a].back()).code, ErrorCode::RoomNameTaken);
    // The refused claim must leave nothing behind, neither a room here nor a listing.
    EXPECT_EQ(service.roomCount(), 0u);
    EXPECT_TRUE(sharing.listed.empty());

    service.Handle(a, msg::CreateRoom{"ABCE", Rated(1000), {}});
    EXPECT_EQ(Count<ev::JoinedRoom>(a), 1u);
    EXPECT_EQ(sharing.listed.count("ABCE"), 1u);
}

TEST_F(SharingFixture, JoinsLookElsewhereOnlyWhenNothingHereAnswers)
{
    auto host = Connect();
    service.Handle(host, msg::CreateRoom{"HERE", Rated(1000), mmlobby});
    auto c = Connect();

    // By name: a room here is joined here; one held elsewhere is handed over with
    // no answer from this service; one nowhere is not found.
    sharing.elsewhere = {"AWAY"};
    service.Handle(c, msg::JoinRoom{"AWAY"});
    EXPECT_EQ(Count<ev::JoinRoomFailed>(c), 0u);
    EXPECT_EQ(Count<ev::JoinedRoom>(c), 0u);
    service.Handle(c, msg::JoinRoom{"NONE"});
    EXPECT_EQ(Count<ev::JoinRoomFailed>(c), 1u);
    // Both names were asked about, "NONE" as well, since the service asks before it reports a
    // failure.
    EXPECT_EQ(sharing.joinsElsewhere.size(), 2u);

    // Random: a filter no room here meets goes elsewhere, parsed.
    JoinRandomOptions far;
    far.lobby = mmlobby;
    far.sqlFilter = "C0 BETWEEN 1500 AND 1600";
    // The room here is rated 1000, outside 1500 to 1600, so the hook is asked. It answers false
    // and the client gets its one failure.
    service.Handle(c, msg::JoinRandomRoom{far});
    EXPECT_EQ(Count<ev::JoinRandomFailed>(c), 1u);
    sharing.randomAnswered = true;
    far.sqlFilter = "C0 BETWEEN 1500 AND 1600 AND C1 = 3";
    service.Handle(c, msg::JoinRandomRoom{far});
    // Still 1 from the search before: with the hook answering true, the service adds no failure of
    // its own.
    EXPECT_EQ(Count<ev::JoinRandomFailed>(c), 1u);
    EXPECT_EQ(sharing.randomsElsewhere.size(), 2u);
    // The probe's 1550 lies within the first filter's range, while the second also wants C1 = 3,
    // which the probe lacks.
    EXPECT_EQ(sharing.probeMatched, (std::vector<bool>{true, false}));

    JoinRandomOptions near;
    near.lobby = mmlobby;
    near.sqlFilter = "C0 BETWEEN 900 AND 1100";
    service.Handle(c, msg::JoinRandomRoom{near});
    EXPECT_EQ(Count<ev::JoinedRoom>(c), 1u);
    // The rating 1000 fits 900 to 1100, so the room here is joined and the hook is not asked a
    // third time.
    EXPECT_EQ(sharing.randomsElsewhere.size(), 2u);
}
