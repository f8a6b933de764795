// The room service on its own: messages in, messages out, no engine.
#include "engine/net/RoomService.h"

#include <gtest/gtest.h>

#include <map>

using namespace engine::net;

namespace
{

// Feeds client messages straight into a RoomService and checks the events it sends back, with no
// network or engine between. The service's send callback appends each event to the inbox of the
// client it is meant for, and the helper templates pick events of one type out of that inbox.
// Tests bring clients to a starting state with Connect or InRoom, usually drop the setup traffic
// with ClearAll, then handle one message at a time and look at the newest event. Time is the clock
// field, which a test moves by hand before calling Tick.
class ServiceFixture : public ::testing::Test
{
  protected:
    ServiceFixture()
        : service([this](RoomService::ClientId c, const ServerMessagePtr& m) { inbox[c].push_back(m); },
                  [this] { return clock; })
    {
    }

    RoomService::ClientId Connect(const std::string& nick)
    {
        auto id = service.AddClient();
        service.Handle(id, msg::Connect{nick});
        // Drops the replies to connecting, so a test starts with an empty inbox for this client.
        inbox[id].clear();
        return id;
    }

    // Copies the matching events and leaves them in the inbox, so a second call returns them again
    // until ClearAll runs.
    template <typename E> std::vector<E> Take(RoomService::ClientId c)
    {
        std::vector<E> out;
        for (auto& m : inbox[c])
            if (auto* e = std::get_if<E>(m.get())) out.push_back(*e);
        return out;
    }
    // With no matching event the test is marked failed, but a default E is returned so that back()
    // is never called on an empty vector and the test runs on.
    template <typename E> E Last(RoomService::ClientId c)
    {
        auto all = Take<E>(c);
        EXPECT_FALSE(all.empty());
        return all.empty() ? E{} : all.back();
    }

    // Tries to create the room first and joins by name if that brought no JoinedRoom. The first
    // caller for a name therefore makes the room, and a later caller enters it; the later caller's
    // options go no further than its refused create.
    RoomService::ClientId InRoom(const std::string& nick, const std::string& room, RoomOptions options = {})
    {
        auto id = Connect(nick);
        // Unset options become a two-player room, so two InRoom calls with the same name fill it.
        if (options.maxPlayers == 0) options.maxPlayers = 2;
        service.Handle(id, msg::CreateRoom{room, options, {}});
        if (Take<ev::JoinedRoom>(id).empty()) service.Handle(id, msg::JoinRoom{room});
        EXPECT_EQ(Take<ev::JoinedRoom>(id).size(), 1u);
        return id;
    }

    void ClearAll()
    {
        for (auto& [c, list] : inbox)
            list.clear();
    }

    // The clock and inbox are declared before the service because its callbacks use them: members
    // are destroyed in reverse order, so both outlive it.
    double clock = 0;
    std::map<RoomService::ClientId, std::vector<ServerMessagePtr>> inbox;
    RoomService service;
};

} // namespace

TEST_F(ServiceFixture, RefusesWritesToAnotherPlayersProperties)
{
    auto a = InRoom("a", "r");
    auto b = InRoom("b", "r");
    ClearAll();
    // Actor numbers follow the order of joining, so a is 1 and b is 2. Here b names actor 1 and
    // must get an error, while neither player hears of a change.
    service.Handle(b, msg::SetPlayerProperties{1, {{"loaded", Value(true)}}});
    EXPECT_EQ(Last<ev::Error>(b).code, ErrorCode::NotAllowed);
    EXPECT_TRUE(Take<ev::PlayerPropertiesChanged>(a).empty());
    EXPECT_TRUE(Take<ev::PlayerPropertiesChanged>(b).empty());

    // The same write aimed at b's own number goes through and reaches the other player.
    service.Handle(b, msg::SetPlayerProperties{2, {{"loaded", Value(true)}}});
    EXPECT_EQ(Last<ev::PlayerPropertiesChanged>(a).actorNumber, 2);
}

TEST_F(ServiceFixture, RefusesOversizedValuesWholeAndUntruncated)
{
    auto a = InRoom("a", "r");
    auto b = InRoom("b", "r");
    ClearAll();
    std::string big(kMaxPropertyBytes, 'x');
    // Both keys travel in one message, so one value over the limit must sink the small one too.
    service.Handle(a, msg::SetRoomProperties{{{"small", Value(1)}, {"big", Value(big)}}});
    EXPECT_EQ(Last<ev::Error>(a).code, ErrorCode::ValueTooLarge);
    EXPECT_TRUE(Take<ev::RoomPropertiesChanged>(b).empty()); // not even the small key

    service.Handle(a, msg::Rpc{1, "RPC_Big", RpcTarget::All, {Value(std::string(kMaxRpcBytes, 'y'))}, 0});
    EXPECT_EQ(Last<ev::Error>(a).code, ErrorCode::ValueTooLarge);
    EXPECT_TRUE(Take<ev::Rpc>(b).empty());

    // Just under the limits passes whole.
    std::string fits(kMaxPropertyBytes - 16, 'z');
    service.Handle(a, msg::SetRoomProperties{{{"fits", Value(fits)}}});
    // Comparing the received length with the sent one shows that the value was not cut short.
    EXPECT_EQ(Last<ev::RoomPropertiesChanged>(b).changed.at("fits").AsString().size(), fits.size());
}

TEST_F(ServiceFixture, GuardsViewIdsOwnershipAndRoomObjects)
{
    auto a = InRoom("a", "r");
    auto b = InRoom("b", "r");
    ClearAll();
    // B (actor 2) may not claim ids of actor 1, nor make room objects (A is master).
    service.Handle(b, msg::Instantiate{1 * kViewIdsPerActor + 1, false, "TroopMaster", {}, 0, {}, 0});
    EXPECT_EQ(Last<ev::Error>(b).code, ErrorCode::InvalidArgument);
    service.Handle(b, msg::Instantiate{2 * kViewIdsPerActor + 1, true, "BaseItemObject", {}, 0, {}, 0});
    EXPECT_EQ(Last<ev::Error>(b).code, ErrorCode::NotAllowed);
    EXPECT_TRUE(Take<ev::Instantiated>(a).empty());

    // A uses an id from its own block, which starts at 1 * kViewIdsPerActor + 1, and the event B
    // receives names actor 1 as the owner.
    service.Handle(a, msg::Instantiate{1 * kViewIdsPerActor + 1, false, "TroopMaster", {}, 0, {Value(0)}, 0});
    EXPECT_EQ(Last<ev::Instantiated>(b).owner, 1);
    // B still holds a NotAllowed error from the room object attempt. Last would find it again and
    // satisfy the next check, so it has to go first.
    ClearAll();
    // Only the owner serialises its view; B's forged update never reaches A.
    service.Handle(b, msg::Serialize{1 * kViewIdsPerActor + 1, {Value(0.5f)}, 0});
    EXPECT_EQ(Last<ev::Error>(b).code, ErrorCode::NotAllowed);
    EXPECT_TRUE(Take<ev::Serialized>(a).empty());
    service.Handle(b, msg::Destroy{1 * kViewIdsPerActor + 1});
    EXPECT_EQ(Last<ev::Error>(b).code, ErrorCode::NotAllowed);
}

TEST_F(ServiceFixture, JoinRandomFillsTheOldestMatchingOpenRoom)
{
    RoomOptions mm;
    mm.maxPlayers = 2;
    mm.lobbyProperties = {"C0"};
    const Lobby lobby{"mmlobby", LobbyType::SqlFiltered};
    // Creates one room with its own host in the SQL lobby. C0 is listed in lobbyProperties, which
    // lets the filter see the rating.
    auto make = [&](const std::string& nick, int rating, bool open)
    {
        auto id = Connect(nick);
        RoomOptions o = mm;
        o.customProperties = {{"C0", Value(rating)}, {"mm_mode", Value(true)}};
        o.isOpen = open;
        service.Handle(id, msg::CreateRoom{"", o, lobby});
        return id;
    };
    // The range 930 to 1070 rules out 500, and the closed room is passed over although 1000 fits.
    // Of the two left, "first" was created earlier, so the order of these calls decides the
    // expected result.
    make("low", 500, true);
    make("closed", 1000, false);
    auto first = make("first", 1000, true);
    make("second", 1010, true);

    auto joiner = Connect("joiner");
    service.Handle(joiner,
                   msg::JoinRandomRoom{{lobby, "C0 BETWEEN 930 AND 1070", {}, 0, MatchmakingMode::FillRoom}});
    auto joined = Last<ev::JoinedRoom>(joiner);
    // The creator heads the player list, so its nickname tells which room was picked.
    EXPECT_EQ(joined.players.front().nickname, "first");
    EXPECT_EQ(joined.properties.at("C0").AsInt(), 1000);
    EXPECT_EQ(Last<ev::PlayerEntered>(first).player.nickname, "joiner");

    // The filled room is skipped by the next searcher; a bad filter fails clearly.
    auto next = Connect("next");
    service.Handle(next,
                   msg::JoinRandomRoom{{lobby, "C0 BETWEEN 930 AND 1070", {}, 0, MatchmakingMode::FillRoom}});
    EXPECT_EQ(Last<ev::JoinedRoom>(next).players.front().nickname, "second");
    auto late = Connect("late");
    service.Handle(late,
                   msg::JoinRandomRoom{{lobby, "C0 BETWEEN 930 AND 1070", {}, 0, MatchmakingMode::FillRoom}});
    // "first" and "second" now hold two players each, and the other two rooms never qualified, so
    // nothing is left to join.
    EXPECT_EQ(Last<ev::JoinRandomFailed>(late).code, ErrorCode::NoMatchFound);
    service.Handle(
        late, msg::JoinRandomRoom{{lobby, "C0 = 1; DROP TABLE rooms", {}, 0, MatchmakingMode::FillRoom}});
    auto bad = Last<ev::JoinRandomFailed>(late);
    EXPECT_EQ(bad.code, ErrorCode::InvalidFilter);
    // The semicolon is the seventh character of the filter, counting from one.
    EXPECT_NE(bad.message.find("position 7"), std::string::npos) << bad.message;
}

TEST_F(ServiceFixture, NamedJoinsReportTakenClosedFullAndMissingRooms)
{
    auto a = InRoom("a", "ABCD");
    InRoom("b", "ABCD");
    auto c = Connect("c");
    // The room already has its two players, so c meets a taken name when creating and a full room
    // when joining. Each failure leaves c outside any room, free for the next attempt.
    service.Handle(c, msg::CreateRoom{"ABCD", {}, {}});
    EXPECT_EQ(Last<ev::CreateRoomFailed>(c).code, ErrorCode::RoomNameTaken);
    service.Handle(c, msg::JoinRoom{"ABCD"});
    EXPECT_EQ(Last<ev::JoinRoomFailed>(c).code, ErrorCode::RoomFull);
    service.Handle(c, msg::JoinRoom{"WXYZ"});
    EXPECT_EQ(Last<ev::JoinRoomFailed>(c).code, ErrorCode::RoomNotFound);
    RoomOptions three;
    three.maxPlayers = 3;
    // Three places and one player mean there is room to spare, so the refusal below can come from
    // nothing but the closed flag.
    auto d = InRoom("d", "OPEN", three);
    service.Handle(d, msg::SetRoomFlags{false, std::nullopt});
    service.Handle(c, msg::JoinRoom{"OPEN"});
    EXPECT_EQ(Last<ev::JoinRoomFailed>(c).code, ErrorCode::RoomClosed);
    (void)a;
}

TEST_F(ServiceFixture, InactivePlayerKeepsItsPlaceUntilItsTimeRunsOut)
{
    RoomOptions o;
    o.maxPlayers = 2;
    o.playerTtl = 5;
    auto a = InRoom("a", "r", o);
    auto b = InRoom("b", "r", o);
    service.Handle(b,
                   msg::Instantiate{2 * kViewIdsPerActor + 1, false, "ExpVocPlayerP1", {}, 0, {Value(1)}, 0});
    ClearAll();
    // Passing true asks to keep the place. The inactive player still counts towards maxPlayers,
    // which is why c is turned away below.
    service.Handle(b, msg::LeaveRoom{true});
    EXPECT_TRUE(Last<ev::PlayerLeft>(a).becameInactive);
    EXPECT_TRUE(Take<ev::Destroyed>(a).empty()); // its objects stay while it may come back
    auto c = Connect("c");
    service.Handle(c, msg::JoinRoom{"r"});
    EXPECT_EQ(Last<ev::JoinRoomFailed>(c).code, ErrorCode::RoomFull);

    // B left at time 0 with a playerTtl of 5, so at 6 its time is over. Tick then sends a second
    // PlayerLeft, this time final, destroys B's object and frees the place for c.
    clock = 6;
    service.Tick();
    EXPECT_FALSE(Last<ev::PlayerLeft>(a).becameInactive);
    EXPECT_EQ(Last<ev::Destroyed>(a).viewId, 2 * kViewIdsPerActor + 1);
    service.Handle(c, msg::JoinRoom{"r"});
    EXPECT_EQ(Last<ev::JoinedRoom>(c).players.size(), 2u);
}

TEST_F(ServiceFixture, DefaultLobbyMatchesLobbyVisiblePropertiesByEquality)
{
    auto host = Connect("host");
    RoomOptions o;
    o.maxPlayers = 2;
    o.customProperties = {{"mode", Value(1)}, {"secret", Value(5)}};
    o.lobbyProperties = {"mode"};
    service.Handle(host, msg::CreateRoom{"", o, {}});
    struct Case
    {
        Properties expected;
        std::string filter;
        ErrorCode result;
    } cases[] = {
        {{{"mode", Value(2)}}, "", ErrorCode::NoMatchFound},
        {{{"secret", Value(5)}}, "", ErrorCode::NoMatchFound}, // not lobby-visible
        {{}, "C0 = 1", ErrorCode::InvalidFilter},              // filters need an SQL lobby
        {{{"mode", Value(1)}}, "", ErrorCode::Ok},
    };
    // The matching case stands last because its join fills the two-player room; any case after it
    // would find no free place.
    for (auto& c : cases)
    {
        SCOPED_TRACE(ErrorCodeName(c.result));
        auto joiner = Connect("j");
        JoinRandomOptions search;
        search.sqlFilter = c.filter;
        search.expectedProperties = c.expected;
        service.Handle(joiner, msg::JoinRandomRoom{search});
        if (c.result == ErrorCode::Ok)
            EXPECT_EQ(Take<ev::JoinedRoom>(joiner).size(), 1u);
        else
            EXPECT_EQ(Last<ev::JoinRandomFailed>(joiner).code, c.result);
    }
}
