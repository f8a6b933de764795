// Two devices in one process through the in-process hub: each applies the same
// contacts to its own copies, and only house health and travel fractions travel.
#include "tests/support/BattleFixture.h"

#include "tests/support/TwoDevices.h"

#include <memory>
#include <set>
#include <tuple>

using namespace battle_test;

namespace
{

using testing_support::OnDevice;

// One simulated device with its own world, network, stage and task runner. The raw pointers refer
// to things set up for this world, so none of them may be used after the Device is gone.
struct Device
{
    Device(engine::net::Hub& hub, const std::string& name, uint64_t seed) : world(seed)
    {
        net = testing_support::InstallDeviceNetwork(world, &hub, name);
        net->SetNickname(name);
        // Both devices need the prefabs, because each also builds its own copies of the objects
        // the other one instantiates by name.
        RegisterBattlePrefabs(world.engine().prefabs());
        stage = BuildBattleStage(world.scene(), {"C", "A", "T", "S"});
        runner = world.Create("OnDevice")->AddComponent<OnDevice>();
    }
    // Only queues the function; it runs later, while this device's world steps. A caller must step
    // before reading results, and whatever the function captures by reference has to live until
    // then.
    void Run(std::function<void()> fn) { runner->queue.push_back(std::move(fn)); }
    // Gives null until that player's object exists on this device, which the test uses to wait for
    // both players.
    PlayerData* Player(int id) { return stage.board->GetPlayer(id); }
    std::vector<TroopMaster*> Troops() { return stage.board->AllTroops(); }

    testing_support::HeadlessWorld world;
    engine::net::Network* net = nullptr;
    BattleStage stage;
    OnDevice* runner = nullptr;
};

// Joins two devices to one hub and moves all three forward together, so the test body decides how
// much time passes.
class TwoDevices
{
  public:
    TwoDevices() : hub(11)
    {
        a = std::make_unique<Device>(hub, "A", 21);
        b = std::make_unique<Device>(hub, "B", 22);
        hub.SetConditions("A", {0.04, 0.01});
        hub.SetConditions("B", {0.05, 0.01});
    }
    ~TwoDevices()
    {
        b.reset(); // engines go in reverse order of creation
        a.reset();
    }
    // The hub and both worlds advance by the same frame time, hub first, so neither device's clock
    // runs ahead of the other.
    void Step(int frames = 1)
    {
        for (int f = 0; f < frames; ++f)
        {
            hub.Advance(testing_support::HeadlessWorld::kFrameTime);
            a->world.Step();
            b->world.Step();
        }
    }
    // The conversion drops any part of a frame, so the time stepped may be slightly shorter than
    // asked.
    void StepSeconds(float s) { Step(int(s / testing_support::HeadlessWorld::kFrameTime)); }
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600)
    {
        // The condition is tested before each step, so one that already holds costs no frames. It
        // is tested again on return, which makes a timeout come back as false.
        for (int f = 0; f < maxFrames && !done(); ++f)
            Step();
        return done();
    }

    // Declared before the devices because each is given a pointer to it, so it is destroyed after
    // them.
    engine::net::Hub hub;
    std::unique_ptr<Device> a, b;
};

} // namespace

TEST(TwoClientBattle, ScriptedFightEndsWithTheSameGroupsAndHouses)
{
    TwoDevices d;
    d.a->net->Connect();
    d.b->net->Connect();
    ASSERT_TRUE(
        d.StepUntil([&] { return d.a->net->IsConnectedAndReady() && d.b->net->IsConnectedAndReady(); }));
    engine::net::RoomOptions options;
    options.maxPlayers = 2;
    d.a->net->CreateRoom("DUEL", options);
    ASSERT_TRUE(d.StepUntil([&] { return d.a->net->inRoom(); }));
    // B joins only once A is in the room, so A is the master and gets number 0.
    d.b->net->JoinRoom("DUEL");
    ASSERT_TRUE(d.StepUntil([&] { return d.b->net->inRoom() && d.a->net->playerCount() == 2; }));

    // Each device makes its own player object; the master is player 0.
    d.a->Run([&] { d.a->net->Instantiate(kBattlePlayerPrefab, {}, 0.f, {engine::net::Value(int32_t(0))}); });
    d.b->Run([&] { d.b->net->Instantiate(kBattlePlayerPrefab, {}, 0.f, {engine::net::Value(int32_t(1))}); });
    ASSERT_TRUE(
        d.StepUntil([&] { return d.a->Player(1) && d.b->Player(0) && d.a->Player(0) && d.b->Player(1); }));
    // The starting values are the opposite of what is expected, so the checks fail if the queued
    // functions don't run.
    bool aOwnsFirst = false, aOwnsSecond = true;
    int bNumber = -1;
    d.a->Run(
        [&]
        {
            aOwnsFirst = d.a->Player(0)->IsMine();
            aOwnsSecond = d.a->Player(1)->IsMine();
        });
    d.b->Run([&] { bNumber = d.b->stage.board->GetMyPlayerNumber(); });
    d.Step();
    EXPECT_TRUE(aOwnsFirst);
    EXPECT_FALSE(aOwnsSecond);
    EXPECT_EQ(bNumber, 1);

    // Lane 1: player 0's 10 meets player 1's 4. Lane 2: player 0's 8 meets player
    // 1's palindrome 3, turns, and walks back into player 0's own house.
    const float start = Battlefield::kMeetTravel - 0.05f;
    // The groups start 0.05 short of the meeting point. That leaves time for all four to exist on
    // both devices before the first contact.
    d.a->Run(
        [&]
        {
            PlayerData::CreateMasterTroop(d.a->Player(0), "apple", 10, false, start, 1);
            PlayerData::CreateMasterTroop(d.a->Player(0), "tree", 8, false, start, 2);
        });
    d.b->Run(
        [&]
        {
            PlayerData::CreateMasterTroop(d.b->Player(1), "tat", 3, true, start, 2);
            PlayerData::CreateMasterTroop(d.b->Player(1), "axe", 4, false, start, 1);
        });
    ASSERT_TRUE(d.StepUntil([&] { return d.a->Troops().size() == 4 && d.b->Troops().size() == 4; }));

    // Mid-fight both devices see the same groups with the same health.
    d.StepSeconds(1.2f);
    // A multiset ignores the order in which a device lists its groups but still counts two
    // identical ones separately.
    std::multiset<std::tuple<int, int, int, bool>> seenA, seenB;
    auto summary = [](Device& dev)
    {
        std::multiset<std::tuple<int, int, int, bool>> out; // lane, owner, health, betrayed
        // Dead groups remain listed for a while after a fight, so only those with health are
        // compared.
        for (TroopMaster* t : dev.Troops())
            if (t->Health() > 0) out.insert({t->myLane, t->ownerID, t->Health(), t->betrayedTroop});
        return out;
    };
    // Lane 1 leaves 10 - 4 = 6 for player 0. In lane 2 the palindrome of 3 dies and player 0's 8
    // becomes a betrayed group of 3 owned by player 1.
    const std::multiset<std::tuple<int, int, int, bool>> expected{{1, 0, 6, false}, {2, 1, 3, true}};
    auto travelOf = [](Device& dev, int lane)
    {
        for (TroopMaster* t : dev.Troops())
            if (t->myLane == lane && t->Health() > 0) return t->travelPercentage;
        return -1.f;
    };
    // The two defaults differ by more than the tolerance, so values that were never filled in
    // can't pass as equal.
    float travelA = -1.f, travelB = -2.f;
    d.a->Run(
        [&]
        {
            seenA = summary(*d.a);
            travelA = travelOf(*d.a, 1);
        });
    d.b->Run(
        [&]
        {
            seenB = summary(*d.b);
            travelB = travelOf(*d.b, 1);
        });
    // Both functions were queued before this single step, so the two snapshots belong to the same
    // frame.
    d.Step();
    EXPECT_EQ(seenA, expected);
    EXPECT_EQ(seenB, expected);
    EXPECT_NEAR(travelA, travelB, 0.03f) << "the owner's travel fraction keeps the copies together";

    // Both survivors reach a wall; nothing is left and the houses agree.
    ASSERT_TRUE(d.StepUntil([&] { return d.a->Troops().empty() && d.b->Troops().empty(); }, 900));
    // House health travels over the network, so the other device may still be waiting for it when
    // the last group disappears.
    d.StepSeconds(1.f);
    for (Device* dev : {d.a.get(), d.b.get()})
    {
        // From 10 each, the houses end at 10 - 6 = 4 and 10 - 3 = 7, and both devices must agree.
        EXPECT_EQ(dev->Player(1)->GetPlayerHealth(), 4) << "player 0's 6 hit player 1's house";
        EXPECT_EQ(dev->Player(0)->GetPlayerHealth(), 7) << "the betrayed 3 hit player 0's own house";
    }
}
