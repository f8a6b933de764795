// Two devices in one process, through the in-process hub.
#include "tests/support/NetTestSupport.h"

#include "engine/core/Engine.h"

#include <gtest/gtest.h>

using namespace nettest;

TEST(Network, PropertiesReachEveryClientWithChangeEventsForTheWriterToo)
{
    Devices d;
    ASSERT_TRUE(d.ConnectAndJoin());
    Network& a = *d[0].net;
    Network& b = *d[1].net;

    EXPECT_TRUE(a.SetRoomProperties({{"Letters", Value("1,2,3")}, {"StartOfLetterSet", Value(2.5f)}}));
    EXPECT_EQ(a.GetRoomProperty("Letters").AsString(), "1,2,3"); // the writer reads it back at once
    d.Settle();
    EXPECT_EQ(b.GetRoomProperty("Letters").AsString(), "1,2,3");
    EXPECT_FLOAT_EQ(b.GetRoomProperty("StartOfLetterSet").AsFloat(), 2.5f);
    // Two keys written in one call are reported as one event that names both, on the writer's
    // device as well as the other.
    EXPECT_TRUE(d[0].events.Has("roomProps Letters StartOfLetterSet"));
    EXPECT_TRUE(d[1].events.Has("roomProps Letters StartOfLetterSet"));

    // A null value removes the key everywhere.
    a.SetRoomProperties({{"Letters", Value()}});
    d.Settle();
    // The getter also returns null for an absent key, so the count is what proves that the key was
    // removed and not kept with a null value.
    EXPECT_TRUE(b.GetRoomProperty("Letters").isNull());
    EXPECT_EQ(b.room()->properties.count("Letters"), 0u);
    EXPECT_TRUE(d[1].events.Has("roomProps Letters=null"));

    // Player properties: each writes its own; another's is refused locally.
    EXPECT_TRUE(b.SetPlayerProperties({{"loaded", Value(true)}, {"mmr", Value(1000)}}));
    // Device b holds actor 2, and here it names actor 1 as the player to change. The refusal shows
    // in the return value at once, and the later null check on that player's "loaded" confirms
    // that nothing was written.
    EXPECT_FALSE(b.SetPlayerProperties(a.localActorNumber(), {{"loaded", Value(true)}}));
    EXPECT_TRUE(d[0].world.log().Contains("may only write its own properties"));
    d.Settle();
    EXPECT_TRUE(a.GetPlayerProperty(b.localActorNumber(), "loaded").AsBool());
    EXPECT_EQ(a.GetPlayerProperty(b.localActorNumber(), "mmr").AsInt(), 1000);
    EXPECT_TRUE(a.GetPlayerProperty(a.localActorNumber(), "loaded").isNull());
    EXPECT_TRUE(d[0].events.Has("playerProps 2 loaded mmr"));
    EXPECT_TRUE(d[1].events.Has("playerProps 2 loaded mmr"));

    // Oversized: refused with an error, nothing sent or kept.
    EXPECT_FALSE(a.SetRoomProperties({{"huge", Value(std::string(40 * 1024, 'x'))}}));
    d.Settle();
    EXPECT_TRUE(b.GetRoomProperty("huge").isNull());
    EXPECT_TRUE(a.GetRoomProperty("huge").isNull());
}

TEST(Network, PlayerListActorNumbersAndMasterIdentity)
{
    Devices d(3);
    ASSERT_TRUE(d.ConnectAndJoin("ROOM"));
    for (size_t i = 0; i < 3; ++i)
    {
        auto players = d[i].net->players();
        // Every device must hold the same list in the same order, because the choice of master
        // depends on the join order.
        ASSERT_EQ(players.size(), 3u);
        EXPECT_EQ(players[0]->nickname, "A"); // join order
        EXPECT_EQ(players[2]->nickname, "C");
        EXPECT_EQ(d[i].net->localActorNumber(), int(i) + 1);
        EXPECT_EQ(d[i].net->masterClient()->actorNumber, 1);
        // The three devices join in turn, so device i holds actor number i + 1 and only device 0
        // is master.
        EXPECT_EQ(d[i].net->isMasterClient(), i == 0);
    }
    // The master leaves: the next in join order takes over, everyone agrees.
    d[0].net->LeaveRoom(false);
    d.Settle();
    EXPECT_TRUE(d[0].events.Has("leftRoom"));
    EXPECT_FALSE(d[0].net->inRoom());
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_TRUE(d[i].events.Has("playerLeft 1"));
        EXPECT_TRUE(d[i].events.Has("master 2"));
        EXPECT_EQ(d[i].net->playerCount(), 2);
    }
    EXPECT_TRUE(d[1].net->isMasterClient());
    EXPECT_FALSE(d[2].net->isMasterClient());
}

TEST(Network, RpcTargetsAndSendOrder)
{
    Devices d;
    ASSERT_TRUE(d.ConnectAndJoin());
    // Device 1 creates the object, so the calls below go out from actor 2 while actor 1 is the
    // master.
    engine::GameObject* go = d[1].net->Instantiate("TroopMaster", {1, 2}, 0, {Value(1)});
    ASSERT_NE(go, nullptr);
    const int32_t id = go->GetComponent<NetworkView>()->viewId();
    d.Settle();
    // The copy on device 0 exists only after settling, and the view id is what both devices know
    // the object by.
    Probe* onA = d[0].ProbeOf(id);
    Probe* onB = d[1].ProbeOf(id);
    ASSERT_TRUE(onA && onB);

    // Device 0 is both the other player and the master, so it gets all five calls; device 1 gets
    // only the three sent to All. Mixing the targets checks that calls keep their sending order
    // even when they are addressed differently.
    NetworkView& viewB = *onB->view;
    viewB.Rpc("RPC_Log", RpcTarget::All, 1, "first");
    viewB.Rpc("RPC_Hit", RpcTarget::Others, 5.f);
    viewB.Rpc("RPC_Log", RpcTarget::All, 2, "second");
    viewB.Rpc("RPC_Hit", RpcTarget::MasterClient, 7.f);
    viewB.Rpc("RPC_Log", RpcTarget::All, 3, "third");
    EXPECT_TRUE(onB->received.empty()); // delivered in a later network phase, even to the sender
    d.Settle();
    EXPECT_EQ(onA->received,
              (std::vector<std::string>{"RPC_Log 1 first from 2", "RPC_Hit 5", "RPC_Log 2 second from 2",
                                        "RPC_Hit 7", "RPC_Log 3 third from 2"}));
    EXPECT_EQ(onB->received, (std::vector<std::string>{"RPC_Log 1 first from 2", "RPC_Log 2 second from 2",
                                                       "RPC_Log 3 third from 2"}));

    // Oversized RPCs are refused at the sender, not truncated.
    EXPECT_FALSE(viewB.Rpc("RPC_Log", RpcTarget::All, 4, std::string(70 * 1024, 'w')));
}

TEST(Network, BadRpcsAreLoggedByNameAndDroppedAlone)
{
    Devices d;
    ASSERT_TRUE(d.ConnectAndJoin());
    engine::GameObject* go = d[0].net->Instantiate("TroopMaster", {}, 0);
    const int32_t id = go->GetComponent<NetworkView>()->viewId();
    d.Settle();
    Probe* onB = d[1].ProbeOf(id);
    ASSERT_NE(onB, nullptr);
    NetworkView& view = *go->GetComponent<NetworkView>();
    // Clearing the log ensures that the messages checked below stem from the calls that follow.
    d[1].world.log().Clear();
    // The receiving device compares the argument types with those of its handler by position and
    // without conversion, so an int does not pass for a float and swapped arguments fail although
    // their number is right.
    view.Rpc("RPC_Unknown", RpcTarget::Others, 1);
    view.Rpc("RPC_Hit", RpcTarget::Others, 3);      // int where a float is expected
    view.Rpc("RPC_Log", RpcTarget::Others, 1);      // one argument short
    view.Rpc("RPC_Log", RpcTarget::Others, "x", 1); // swapped
    view.Rpc("RPC_Hit", RpcTarget::Others, 9.f);    // fine, and still arrives
    d.Settle();
    // The valid call was sent last, so its arrival shows that a dropped call does not hold up
    // those behind it.
    EXPECT_EQ(onB->received, (std::vector<std::string>{"RPC_Hit 9"}));
    auto& log = d[1].world.log();
    EXPECT_TRUE(log.Contains("dropped 'RPC_Unknown'"));
    EXPECT_TRUE(log.Contains("dropped 'RPC_Hit': arguments (int) do not match (float)"));
    EXPECT_TRUE(log.Contains("dropped 'RPC_Log': arguments (int) do not match (int, string)"));
    EXPECT_TRUE(log.Contains("dropped 'RPC_Log': arguments (string, int) do not match (int, string)"));
}

TEST(Network, InstantiationReachesBothWithOwnerAndDataAndDestroyFollows)
{
    Devices d;
    ASSERT_TRUE(d.ConnectAndJoin());
    Network& a = *d[0].net;
    Network& b = *d[1].net;
    // The array mixes int, string, bool and float values, so comparing it whole on both devices
    // also checks that each keeps its type and place.
    ValueArray troop{Value(1),     Value(15),  Value("CAT"), Value(-1),
                     Value(false), Value(0.f), Value(3),     Value(0)};
    engine::GameObject* mine = b.Instantiate("TroopMaster", {3, 4}, 90, troop);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->GetComponent<Probe>()->dataAtAwake, troop); // the creator's copy exists at once
    engine::GameObject* item =
        a.InstantiateRoomObject("BaseItemObject", {0, 1}, 0, {Value(2), Value(0.5f), Value(1)});
    ASSERT_NE(item, nullptr);
    // The refusal is immediate: the caller gets null and no object is made for it on this device.
    EXPECT_EQ(b.InstantiateRoomObject("BaseItemObject", {}, 0), nullptr); // only the master
    d.Settle();

    const int32_t troopId = mine->GetComponent<NetworkView>()->viewId();
    const int32_t itemId = item->GetComponent<NetworkView>()->viewId();
    // Both devices must find the same two objects under the ids read from the creators' copies.
    // Ownership is the same everywhere, but IsMine differs: the troop is device 1's and the item
    // is device 0's.
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        NetworkView* t = d[i].net->FindView(troopId);
        NetworkView* it = d[i].net->FindView(itemId);
        ASSERT_TRUE(t && it);
        EXPECT_EQ(t->ownerActorNumber(), 2);
        EXPECT_EQ(t->IsMine(), i == 1);
        EXPECT_EQ(t->gameObject().GetComponent<Probe>()->dataAtAwake, troop);
        EXPECT_FLOAT_EQ(t->transform().position().x, 3.f);
        EXPECT_FLOAT_EQ(t->transform().rotation(), 90.f);
        EXPECT_TRUE(it->isRoomView());
        EXPECT_EQ(it->IsMine(), i == 0); // room objects are the master's to run
        EXPECT_EQ(it->instantiationData().at(1).AsFloat(), 0.5f);
    }
    // Only the master removes the room object, for everybody.
    EXPECT_FALSE(b.Destroy(&b.FindView(itemId)->gameObject()));
    EXPECT_TRUE(a.Destroy(item));
    d.Settle();
    EXPECT_EQ(a.FindView(itemId), nullptr);
    EXPECT_EQ(b.FindView(itemId), nullptr);
    // The troop's probe is the one left on device 1, so removing the item did not touch the other
    // object.
    EXPECT_EQ(d[1].world.scene().FindObjectsOfType<Probe>().size(), 1u);
}

TEST(Network, SerialisationGoesFromOwnerToOthersOnlyWithItsSendTime)
{
    Devices d;
    ASSERT_TRUE(d.ConnectAndJoin());
    // The object's state is written 30 times a second, half as often as the send rate of 60.
    d[0].net->SetSendRate(60);
    d[0].net->SetSerializationRate(30);
    engine::GameObject* go = d[0].net->Instantiate("TroopMaster", {}, 0);
    Probe* owner = go->GetComponent<Probe>();
    owner->health = 42;
    owner->travel = 0.25f;
    d.Settle();
    const int32_t id = owner->view->viewId();
    Probe* copy = d[1].ProbeOf(id);
    ASSERT_NE(copy, nullptr);
    const double before = d.hub.now();
    // Resetting the counter leaves out the reads made while settling, so it covers just the 60
    // steps that follow.
    copy->reads = 0;
    d.Step(60); // one second: about 30 serialisations
    EXPECT_EQ(copy->health, 42);
    EXPECT_FLOAT_EQ(copy->travel, 0.25f);
    // The range of 28 to 31 allows for where the measured second starts and ends relative to the
    // sending interval of 30 per second.
    EXPECT_GE(copy->reads, 28);
    EXPECT_LE(copy->reads, 31);
    // The time passed along with the state must fall within the measured second, after its start
    // and not beyond the hub's present time.
    EXPECT_GT(copy->lastSentTime, before);
    EXPECT_LE(copy->lastSentTime, d.hub.now());
    EXPECT_EQ(owner->reads, 0); // the owner never reads its own state back
    // The copy's changes never flow back.
    copy->health = 1;
    // Ten steps are a sixth of a second, time for about five more updates from the owner, which
    // put the copy's health back to 42.
    d.Step(10);
    EXPECT_EQ(owner->health, 42);
    EXPECT_EQ(copy->health, 42);
}

TEST(Network, DroppedDeviceIsReportedAsLeftAndItsObjectsGo)
{
    Devices d;
    ASSERT_TRUE(d.ConnectAndJoin());
    engine::GameObject* go = d[1].net->Instantiate("TroopMaster", {}, 0);
    const int32_t id = go->GetComponent<NetworkView>()->viewId();
    d.Settle();
    ASSERT_NE(d[0].net->FindView(id), nullptr);

    // The connection is cut from outside, so device 1 does not leave of its own accord. It is told
    // of a timeout, while device 0 sees an ordinary departure and loses the objects that device 1
    // owned.
    d.hub.Drop("B");
    d.Settle();
    EXPECT_TRUE(d[0].events.Has("playerLeft 2"));
    EXPECT_EQ(d[0].net->playerCount(), 1);
    EXPECT_EQ(d[0].net->FindView(id), nullptr);
    EXPECT_TRUE(d[1].events.Has("disconnected timeout"));
    EXPECT_FALSE(d[1].net->IsConnected());
    EXPECT_FALSE(d[1].net->inRoom());

    // The master drops: the survivor becomes master.
    Devices e;
    // A new pair is needed because the first one has already lost a device.
    ASSERT_TRUE(e.ConnectAndJoin());
    e.hub.Drop("A");
    e.Settle();
    EXPECT_TRUE(e[1].events.Has("playerLeft 1"));
    EXPECT_TRUE(e[1].events.Has("master 2"));
    EXPECT_TRUE(e[1].net->isMasterClient());
}

TEST(Network, LobbyMatchmakingByRatingFilter)
{
    Devices d;
    for (int i = 0; i < 2; ++i)
        d[size_t(i)].net->Connect();
    // Connecting takes several steps, and a search for a room can start only once both devices are
    // ready.
    ASSERT_TRUE(
        d.StepUntil([&] { return d[0].net->IsConnectedAndReady() && d[1].net->IsConnectedAndReady(); }));
    const Lobby mmlobby{"mmlobby", LobbyType::SqlFiltered};
    JoinRandomOptions search{mmlobby, "C0 BETWEEN 930 AND 1070", {}, 0, MatchmakingMode::FillRoom};
    d[1].net->JoinRandomRoom(search);
    d.Settle();
    // No room exists yet, so the first search has to fail. This event is the first of the two
    // counted at the end.
    EXPECT_TRUE(d[1].events.Has("randomFailed no match found"));

    RoomOptions mm;
    mm.maxPlayers = 2;
    // The rating of 1000 lies between 930 and 1070, so this room fits the search. C0 is also
    // listed for the lobby because the filter refers to it; mm_mode is not listed and is read only
    // after joining.
    mm.customProperties = {{"C0", Value(1000)}, {"mm_mode", Value(true)}};
    mm.lobbyProperties = {"C0"};
    d[0].net->CreateRoom("", mm, mmlobby);
    d.Settle();
    ASSERT_TRUE(d[0].net->inRoom());
    EXPECT_FALSE(d[0].net->room()->name.empty()); // chosen by the service
    d[1].net->JoinRandomRoom(search);
    d.Settle();
    ASSERT_TRUE(d[1].net->inRoom());
    EXPECT_EQ(d[1].net->room()->name, d[0].net->room()->name);
    EXPECT_TRUE(d[1].net->GetRoomProperty("mm_mode").AsBool());
    EXPECT_TRUE(d[0].events.Has("playerEntered 2"));

    // Device 1 leaves first, so the room again has one of its two places free. The closed flag is
    // then the only thing that keeps the search from finding it.
    d[1].net->LeaveRoom(false);
    d[0].net->SetRoomOpen(false);
    d.Settle();
    d[1].net->JoinRandomRoom(search);
    d.Settle();
    EXPECT_EQ(d[1].events.Count("randomFailed no match found"), 2u); // closed rooms are not offered
}

TEST(Network, OfflineModeIsTheLocalRoomWithTheSameDelivery)
{
    testing_support::HeadlessWorld world;
    Network& net = Network::Install(world.engine());
    Recorder events;
    net.AddCallbackTarget(&events);
    // This test works without Devices, so it registers the prefab and the event recorder itself.
    world.engine().prefabs().Register("TroopMaster",
                                      [](engine::GameObject& go)
                                      {
                                          go.AddComponent<NetworkView>();
                                          go.AddComponent<Probe>();
                                      });

    net.SetOfflineMode(true);
    // The state changes at once, but the "ready" event waits for the next step, just as it would
    // with a real connection.
    EXPECT_TRUE(net.IsConnectedAndReady());
    EXPECT_TRUE(net.isMasterClient());
    world.Step();
    EXPECT_EQ(events.lines, (std::vector<std::string>{"ready"}));
    RoomOptions hidden;
    hidden.maxPlayers = 2;
    hidden.isVisible = false;
    ASSERT_TRUE(net.CreateRoom("whatever", hidden));
    world.Step();
    ASSERT_TRUE(net.inRoom());
    // The requested name is not used: the offline room is called "local" whatever the caller asks
    // for.
    EXPECT_EQ(net.room()->name, "local");
    EXPECT_EQ(net.localActorNumber(), 1);
    EXPECT_TRUE(net.isMasterClient());
    EXPECT_EQ(net.playerCount(), 1);

    engine::GameObject* go = net.Instantiate("TroopMaster", {}, 0, {Value(0)});
    ASSERT_NE(go, nullptr);
    NetworkView& view = *go->GetComponent<NetworkView>();
    EXPECT_TRUE(view.IsMine());
    net.SetRoomProperties({{"Letters", Value("1,2,3,4,5,6,7,8,9")}});
    view.Rpc("RPC_Log", RpcTarget::All, 1, "a");
    view.Rpc("RPC_Hit", RpcTarget::Others, 3.f); // nobody else: goes nowhere
    // The only player is also the master, so this call comes back to it.
    view.Rpc("RPC_Log", RpcTarget::MasterClient, 2, "b");
    EXPECT_TRUE(go->GetComponent<Probe>()->received.empty());
    world.Step();
    // One step delivers both calls in order with sender 1, and the call to Others in between
    // leaves no trace.
    EXPECT_EQ(go->GetComponent<Probe>()->received,
              (std::vector<std::string>{"RPC_Log 1 a from 1", "RPC_Log 2 b from 1"}));
    EXPECT_TRUE(events.Has("roomProps Letters"));
    // Offline there is no shared clock, so network time follows the engine's unscaled time.
    EXPECT_DOUBLE_EQ(net.time(), world.engine().time().unscaledTime);

    // Leaving offline mode is quiet; Disconnect is reported.
    net.SetOfflineMode(false);
    world.Step();
    EXPECT_FALSE(net.inRoom());
    // The recorder keeps its lines, so the absence has to be checked before the Disconnect below
    // adds this very event.
    EXPECT_FALSE(events.Has("disconnected by client"));
    net.SetOfflineMode(true);
    net.Disconnect();
    world.Step();
    EXPECT_TRUE(events.Has("disconnected by client"));
    EXPECT_FALSE(net.IsConnected());
}

TEST(Network, DevicesTornDownInAnyOrderLeaveNoDanglingCurrentEngine)
{
    auto a = std::make_unique<testing_support::HeadlessWorld>();
    auto b = std::make_unique<testing_support::HeadlessWorld>();
    Network::Install(a->engine());
    Network::Install(b->engine());
    a.reset(); // the older device goes first
    // The newer device is the current one, and tearing down the older must not clear or replace
    // it. Only when the last device goes do both pointers become null.
    EXPECT_EQ(engine::Engine::Current(), &b->engine());
    EXPECT_EQ(Network::Current(), b->engine().GetService<Network>());
    b.reset();
    EXPECT_EQ(engine::Engine::Current(), nullptr);
    EXPECT_EQ(Network::Current(), nullptr);
}

TEST(Network, ReconnectingInTheSameFrameKeepsTheNewConnection)
{
    Devices d;
    ASSERT_TRUE(d.ConnectAndJoin());
    Network& b = *d[1].net;
    b.Disconnect();
    // The connection and the room are gone as soon as Disconnect returns, while the matching event
    // is still to be delivered.
    EXPECT_FALSE(b.IsConnected());
    EXPECT_FALSE(b.inRoom());
    // Connecting before any step means that the old connection's end is still being reported while
    // the new one starts. That late report must not close the new connection.
    EXPECT_TRUE(b.Connect());
    d.Settle();
    EXPECT_TRUE(d[1].events.Has("disconnected by client"));
    EXPECT_TRUE(b.IsConnectedAndReady());
    EXPECT_TRUE(d[0].events.Has("playerLeft 2"));
    // The menu's path into the fallback: disconnect, then offline mode, then the local room.
    b.Disconnect();
    // Again no step runs between the calls, so the pending disconnect must not end offline mode or
    // the local room.
    b.SetOfflineMode(true);
    b.CreateRoom("");
    d.Settle();
    ASSERT_TRUE(b.inRoom());
    EXPECT_EQ(b.room()->name, "local");
    // The local room exists on device b alone, so the room on device 0 still holds one player.
    EXPECT_EQ(d[0].net->playerCount(), 1);
}

TEST(Network, SceneViewsShareTheirIdOnEveryDeviceAndBelongToTheRoom)
{
    Devices d;
    ASSERT_TRUE(d.ConnectAndJoin());
    std::vector<std::string> heard[2];
    NetworkView* views[2];
    for (size_t i = 0; i < 2; ++i)
    {
        engine::GameObject* go = d[i].world.Create("PlayerNetwork");
        views[i] = go->AddComponent<NetworkView>();
        // Each device creates its own object and gives it the same id, 1, so the two copies are
        // linked without a network instantiation.
        d[i].net->AttachSceneView(*views[i], 1);
        // The handler runs after the loop has ended, so it keeps its own copies of i and the view.
        // The vectors are captured by reference, which lets the test read what was heard.
        views[i]->OnRpc(
            "RPC_LoadGameOthers", [&heard, i, v = views[i]]
            { heard[i].push_back("load from " + std::to_string(v->currentMessage().senderActor)); });
    }
    EXPECT_TRUE(views[0]->IsMine()); // the master runs room views
    EXPECT_FALSE(views[1]->IsMine());
    // A second view may not take an id that is in use.
    NetworkView* dup = d[0].world.Create("dup")->AddComponent<NetworkView>();
    d[0].net->AttachSceneView(*dup, 1);
    // The first view keeps the id, so messages for id 1 still reach the object that had it before.
    EXPECT_EQ(d[0].net->FindView(1), views[0]);

    views[0]->Rpc("RPC_LoadGameOthers", RpcTarget::Others);
    d.Settle();
    EXPECT_TRUE(heard[0].empty());
    EXPECT_EQ(heard[1], (std::vector<std::string>{"load from 1"}));
}

namespace
{
// Counts the joins it is told about. The test never registers it as a callback target, so hearing
// a join depends only on being an enabled component of an object in the world.
struct Listener : NetworkBehaviour
{
    void OnJoinedRoom() override { ++joined; }
    int joined = 0;
};
} // namespace

TEST(Network, NetworkBehaviourHearsEventsWhileEnabled)
{
    testing_support::HeadlessWorld world;
    Network& net = Network::Install(world.engine());
    Listener* listener = world.Create()->AddComponent<Listener>();
    net.SetOfflineMode(true);
    net.CreateRoom("");
    world.Step();
    EXPECT_EQ(listener->joined, 1);
    listener->SetEnabled(false);
    net.LeaveRoom();
    net.CreateRoom("");
    world.Step(2);
    // Being in the room proves that a second join took place, so the unchanged count below is due
    // to the component being disabled.
    EXPECT_TRUE(net.inRoom());
    EXPECT_EQ(listener->joined, 1);
}

TEST(Network, LeavingAsInactiveKeepsThePlaceForThePlayerTtl)
{
    Devices d;
    RoomOptions options;
    options.maxPlayers = 2;
    // The place is kept for one second, which is 60 steps here.
    options.playerTtl = 1.0;
    ASSERT_TRUE(d.ConnectAndJoin("TTL", options));
    d[1].net->Instantiate("TroopMaster", {}, 0);
    d.Settle();
    ASSERT_EQ(d[0].Probes().size(), 1u);
    d[1].net->LeaveRoom(true);
    d.Settle();
    Network& a = *d[0].net;
    EXPECT_TRUE(d[0].events.Has("playerLeft 2"));
    // An inactive player no longer counts towards the number of players but can still be looked up
    // by actor number.
    EXPECT_EQ(a.playerCount(), 1);
    ASSERT_NE(a.player(2), nullptr);
    EXPECT_TRUE(a.player(2)->isInactive);
    EXPECT_EQ(d[0].Probes().size(), 1u); // its objects wait with it
    // Seventy steps go past the one second allowed, after which the player and its objects are
    // removed.
    d.Step(70);
    EXPECT_EQ(a.player(2), nullptr);
    EXPECT_EQ(d[0].Probes().size(), 0u);
    // The departure is reported twice: once when the player turns inactive and again when its time
    // runs out.
    EXPECT_EQ(d[0].events.Count("playerLeft 2"), 2u);
}

TEST(Network, CancellingWhileConnectingNeverReportsReady)
{
    Devices d;
    // These conditions keep the connection from being ready after one step, which leaves a moment
    // to cancel it.
    d.hub.SetConditions("A", {0.1, 0.0});
    Network& a = *d[0].net;
    a.Connect();
    d.Step();
    EXPECT_TRUE(a.IsConnected());
    EXPECT_FALSE(a.IsConnectedAndReady());
    a.Disconnect();
    d.Settle();
    // The extra steps give an answer that is still under way time to arrive, so a late "ready"
    // would show up in the list below.
    d.Step(20);
    // The whole list is compared, so any other event before or after the disconnect fails the
    // test.
    EXPECT_EQ(d[0].events.lines, (std::vector<std::string>{"disconnected by client"}));
    // The service must not keep a client for a connection that was given up halfway.
    EXPECT_EQ(d.hub.service().clientCount(), 0u);
}
