// The whole service under bad conditions: two devices play a scripted exchange
// with latency and jitter on both links, and must end up agreeing on everything.
#include "tests/support/NetTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace nettest;

namespace
{

// Plays a fixed 240-frame exchange between two devices over delayed links and then checks that
// both hold the same state. One device creates a room with a shared object, the other joins, and
// both then spawn, destroy, send RPCs and write properties on set frames. After the traffic has
// settled, Objects and PlayerProps reduce each device to maps of plain values that can be compared
// directly. The test parameter switches wire encoding on or off, and the script is the same for
// both.
struct ObjectSummary
{
    int owner;
    std::string prefab;
    ValueArray data;
    int32_t health;
    float travel;
    std::vector<std::string> rpcs;
    bool operator==(const ObjectSummary&) const = default;
};

// Keyed by view id, which is the same on both devices, so the order in which a device lists its
// probes does not matter.
std::map<int32_t, ObjectSummary> Objects(Device& d)
{
    std::map<int32_t, ObjectSummary> out;
    for (Probe* p : d.Probes())
    {
        // An object waiting to be destroyed may still be listed on one device after it has gone
        // from the other.
        if (p->gameObject().isDestroyPending()) continue;
        // The values are matched to the fields of ObjectSummary by position, so the order here
        // must follow the declaration.
        out[p->view->viewId()] = {p->view->ownerActorNumber(),
                                  p->gameObject().name(),
                                  p->view->instantiationData(),
                                  p->health,
                                  p->travel,
                                  p->received};
    }
    return out;
}

std::map<int, Properties> PlayerProps(Network& n)
{
    std::map<int, Properties> out;
    for (const PlayerInfo* p : n.players())
        out[p->actorNumber] = p->properties;
    return out;
}

} // namespace

// Run once in process and once with every message through its wire form.
class NetworkScripted : public ::testing::TestWithParam<bool>
{
};

TEST_P(NetworkScripted, TwoDevicesAgreeOnEveryPropertyAndObjectUnderLatencyAndJitter)
{
    Devices d(2, 99);
    d.hub.SetWireEncoding(GetParam());
    // The two links get different figures, so messages sent in the same frame need not arrive
    // together.
    d.hub.SetConditions("A", {0.040, 0.030});
    d.hub.SetConditions("B", {0.080, 0.050});
    Network& a = *d[0].net;
    Network& b = *d[1].net;

    a.Connect();
    ASSERT_TRUE(d.StepUntil([&] { return a.IsConnectedAndReady(); }));
    RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = {{"NumTiles", Value(6)},
                                {"ItemsEnabledList", Value(std::vector<bool>{true, false, true})}};
    a.CreateRoom("QXRT", options);
    ASSERT_TRUE(d.StepUntil([&] { return a.inRoom(); }));
    // Made before the second device arrives: it must still get it, with its data.
    engine::GameObject* shared =
        a.InstantiateRoomObject("BaseItemObject", {0, 0}, 0, {Value(1), Value(0.5f), Value(2)});
    ASSERT_NE(shared, nullptr);
    // Each device has its own copy of the object, so B must look it up by id rather than use A's
    // pointer.
    const int32_t sharedId = shared->GetComponent<NetworkView>()->viewId();
    b.Connect();
    ASSERT_TRUE(d.StepUntil([&] { return b.IsConnectedAndReady(); }));
    b.JoinRoom("QXRT");
    // The script may start only when both players see each other and B has the object. Otherwise
    // B's first RPCs would be skipped and the count at the end would fall short.
    ASSERT_TRUE(d.StepUntil([&] { return b.inRoom() && a.playerCount() == 2 && b.FindView(sharedId); }));

    std::vector<engine::GameObject*> mineA, mineB;
    for (int frame = 0; frame < 240; ++frame)
    {
        const float t = float(frame);
        // Frames 0, 20 and so on up to 220 give twelve objects for each device.
        if (frame % 20 == 0)
        {
            mineA.push_back(
                a.Instantiate("TroopMaster", {t, 0}, 0,
                              {Value(0), Value(15), Value("CAT"), Value(frame % 3), Value(false)}));
            mineB.push_back(b.Instantiate("TroopMaster", {0, t}, 180,
                                          {Value(1), Value(10), Value("DOG"), Value(-1), Value(true)}));
        }
        if (frame % 7 == 0) a.FindView(sharedId)->Rpc("RPC_Log", RpcTarget::All, frame, "a");
        if (frame % 5 == 0)
            if (NetworkView* v = b.FindView(sharedId)) v->Rpc("RPC_Log", RpcTarget::All, frame, "b");
        // The last write falls on frame 210, which gives the final Letters value of "210,1,2".
        if (frame % 30 == 0)
            a.SetRoomProperties(
                {{"Letters", Value(std::to_string(frame) + ",1,2")}, {"StartOfLetterSet", Value(t)}});
        if (frame % 45 == 0) b.SetRoomProperties({{"LastWordPlayAt1", Value(t)}});
        if (frame == 100)
        {
            // Both write the same key in the same frame: the service's order decides for both.
            a.SetRoomProperties({{"StartTime", Value(1.5f)}});
            b.SetRoomProperties({{"StartTime", Value(2.5f)}});
        }
        if (frame % 50 == 0)
        {
            // Writes fall on frames 0, 50, 100, 150 and 200. The last one sends a null value,
            // after which rematch must read as null on both devices.
            a.SetPlayerProperties({{"rematch", frame == 200 ? Value() : Value(1)}});
            b.SetPlayerProperties(
                {{"Avatar", Value("cat" + std::to_string(frame))}, {"loaded", Value(true)}});
        }
        if (frame == 150)
        {
            // The pointers are also taken out of the vectors, because the loops below go on
            // writing to every object still in them.
            a.Destroy(mineA[1]);
            b.Destroy(mineB[2]);
            mineA.erase(mineA.begin() + 1);
            mineB.erase(mineB.begin() + 2);
        }
        // Values stop changing after frame 199, and the remaining frames give the last ones time
        // to arrive. The shared object's health therefore ends at 199.
        if (frame < 200)
        {
            for (auto* go : mineA)
                go->GetComponent<Probe>()->health = 100 - frame;
            for (auto* go : mineB)
                go->GetComponent<Probe>()->travel = t / 240.f;
            shared->GetComponent<Probe>()->health = frame;
        }
        d.Step();
    }
    d.Settle();
    d.Step(10); // a few more serialisations carry the final values

    EXPECT_EQ(a.room()->properties, b.room()->properties);
    EXPECT_EQ(a.GetRoomProperty("Letters").AsString(), "210,1,2");
    // Either write may reach the service last, so the test asks that a value exists and, above,
    // that both devices agree on it, not which one won.
    EXPECT_FALSE(a.GetRoomProperty("StartTime").isNull());
    EXPECT_EQ(PlayerProps(a), PlayerProps(b));
    EXPECT_TRUE(a.GetPlayerProperty(1, "rematch").isNull());
    EXPECT_EQ(a.GetPlayerProperty(2, "Avatar").AsString(), "cat200");

    auto objectsA = Objects(d[0]);
    auto objectsB = Objects(d[1]);
    // One shared object and twelve from each device, less the two destroyed at frame 150, make 23.
    EXPECT_EQ(objectsA.size(), 1u + 12 + 12 - 2);
    EXPECT_EQ(objectsA, objectsB);
    EXPECT_EQ(objectsA.at(sharedId).health, 199);
    const auto& rpcs = objectsA.at(sharedId).rpcs;
    // A sends on every seventh frame, 34 + 1 = 35 times counting frame 0, and B on every fifth, 48
    // times, so 83 in all.
    EXPECT_EQ(rpcs.size(), size_t(240 / 7 + 1 + 240 / 5));
    // Each sender's RPCs arrive in the order sent, however the links delayed them.
    for (const char* sender : {" a from 1", " b from 2"})
    {
        int last = -1;
        for (const std::string& r : rpcs)
        {
            if (r.find(sender) == std::string::npos) continue;
            // The frame number follows the method name, and stoi stops at the space after it.
            int frame = std::stoi(r.substr(std::string("RPC_Log ").size()));
            EXPECT_GT(frame, last) << r;
            last = frame;
        }
        // A's last RPC is from frame 238 and B's from 235, so 235 is the highest bound that holds
        // for both.
        EXPECT_GE(last, 235);
    }
    EXPECT_EQ(a.masterClient()->actorNumber, b.masterClient()->actorNumber);
}

// Runs the whole script twice and labels each run by its transport, so a failure shows whether
// wire encoding was on.
INSTANTIATE_TEST_SUITE_P(Transport, NetworkScripted, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WireEncoded" : "InProcess"; });
