// Two devices through the in-process hub: the master drops a powerup, one device's
// group walks through it; that device stores it, the other shows it as the
// opponent's.
#include "ItemFixture.h"

#include "tests/support/TwoDevices.h"

#include <memory>

namespace
{

using namespace items_test;

using testing_support::OnDevice;

struct Device
{
    // Builds one complete client: its own world and network link on the shared hub, a four-lane
    // battle stage and the item system. The battle prefabs are registered before the stage is
    // built.
    Device(engine::net::Hub& hub, const std::string& name, uint64_t seed) : world(seed)
    {
        net = testing_support::InstallDeviceNetwork(world, &hub, name);
        RegisterBattlePrefabs(world.engine().prefabs());
        stage = BuildBattleStage(world.scene(), {"C", "A", "T", "S"});
        stage.board->settings.troopSpeed = 0.5f;
        InstallItemsInMatch(world.scene());
        runner = world.Create("OnDevice")->AddComponent<OnDevice>();
    }
    // Only queues the work; it runs during this device's next step. Lookups such as
    // ItemsManager::Instance() take no device, so they have to run while their own world is being
    // stepped. Whatever fn captures by reference must live until then.
    void Run(std::function<void()> fn) { runner->queue.push_back(std::move(fn)); }
    PlayerData* Player(int id) { return stage.board->GetPlayer(id); }

    // Declared first and so destroyed last, after the stage and the pointers that refer into it.
    testing_support::HeadlessWorld world;
    engine::net::Network* net = nullptr;
    BattleStage stage;
    OnDevice* runner = nullptr;
};

TEST(TwoClientPowerup, GroupsPickupIsStoredOnItsDeviceAndShownAsTheOpponentsOnTheOther)
{
    engine::net::Hub hub(5);
    auto a = std::make_unique<Device>(hub, "A", 31);
    auto b = std::make_unique<Device>(hub, "B", 32);
    hub.SetConditions("A", {0.03, 0.01});
    hub.SetConditions("B", {0.04, 0.01});
    // One shared frame: the hub's time moves first, then both devices step once, so neither runs
    // ahead of the other.
    auto step = [&]
    {
        hub.Advance(testing_support::HeadlessWorld::kFrameTime);
        a->world.Step();
        b->world.Step();
    };
    auto until = [&](const std::function<bool()>& done, int frames = 900)
    {
        // The condition is tested before each step and once more at the end, so a result reached
        // in the very last frame still counts.
        for (int f = 0; f < frames && !done(); ++f)
            step();
        return done();
    };

    a->net->Connect();
    b->net->Connect();
    ASSERT_TRUE(until([&] { return a->net->IsConnectedAndReady() && b->net->IsConnectedAndReady(); }));
    engine::net::RoomOptions options;
    options.maxPlayers = 2;
    a->net->CreateRoom("ITEMS", options);
    // B may join only once the room exists. A opens it and is therefore the master that drops the
    // powerup later.
    ASSERT_TRUE(until([&] { return a->net->inRoom(); }));
    b->net->JoinRoom("ITEMS");
    ASSERT_TRUE(until([&] { return b->net->inRoom() && a->net->playerCount() == 2; }));
    a->Run([&] { a->net->Instantiate(kBattlePlayerPrefab, {}, 0.f, {engine::net::Value(int32_t(0))}); });
    b->Run([&] { b->net->Instantiate(kBattlePlayerPrefab, {}, 0.f, {engine::net::Value(int32_t(1))}); });
    // Each device needs its own player and its copy of the other's before troops or pickups can be
    // assigned to them.
    ASSERT_TRUE(until([&] { return a->Player(1) && b->Player(0) && a->Player(0) && b->Player(1); }));

    // Both devices enable the same list; the master drops a powerup in lane 1, a
    // quarter of the way up its own screen.
    int zoomies = -1;
    auto enable = [](Device& d, int* index)
    {
        ItemsManager* m = ItemsManager::Instance();
        // The powerup is sent as an index into this list, so both devices must enable the same
        // items in the same order, or the index would name a different item on B.
        m->UpdateEnabledItems(false, {}, m->ItemEnableListFromDisableList({}));
        if (index)
            for (size_t i = 0; i < m->enabledItems.size(); ++i)
                if (m->enabledItems[i].assetName == "PU_Zoomies") *index = int(i);
        (void)d;
    };
    a->Run([&] { enable(*a, &zoomies); });
    b->Run([&] { enable(*b, nullptr); });
    // Runs both queued calls, so the index is known before the drop below is sent.
    step();
    a->Run(
        [&]
        {
            // The order here is item, height, lane, unlike the deer's values, where the lane comes
            // before the height.
            a->net->InstantiateRoomObject(PowerupPickup::kPrefabName, {}, 0.f,
                                          {engine::net::Value(int32_t(zoomies)), engine::net::Value(0.75f),
                                           engine::net::Value(int32_t(1))});
        });
    auto powerupOn = [](Device& d) -> PowerupPickup*
    {
        // The search has to include inactive objects: a picked-up powerup is switched off, and the
        // waits and checks below still dereference the result.
        auto all = d.world.scene().FindObjectsOfType<PowerupPickup>(true);
        return all.empty() ? nullptr : all.front();
    };
    ASSERT_TRUE(until([&] { return powerupOn(*a) && powerupOn(*b); }));
    const float ya = powerupOn(*a)->transform().position().y, yb = powerupOn(*b)->transform().position().y;
    EXPECT_NEAR(ya, -yb, 0.5f) << "three quarters up on the master is a quarter up on the other screen";

    // Player 1's group walks down lane 1 on both devices.
    b->Run([&] { PlayerData::CreateMasterTroop(b->Player(1), "axe", 3, false, 0.f, 1); });
    ASSERT_TRUE(until(
        [&]
        { return !powerupOn(*a)->gameObject().activeSelf() && !powerupOn(*b)->gameObject().activeSelf(); },
        60 * 15));

    // Both flags start at the opposite of what is expected, so a queued check that never ran would
    // fail the test.
    bool storedOnB = false, storedOnA = true;
    engine::GameObject* shownOnA = nullptr;
    b->Run([&] { storedOnB = powerupOn(*b)->Item->IsStored(); });
    a->Run(
        [&]
        {
            storedOnA = powerupOn(*a)->Item->IsStored();
            for (EnemyDummyItem* s : a->world.scene().FindObjectsOfType<EnemyDummyItem>(true))
                if (s->item.Get()) shownOnA = s->item.Get();
        });
    step();
    EXPECT_TRUE(storedOnB) << "the group's own device puts it in its grid";
    EXPECT_FALSE(storedOnA);
    EXPECT_EQ(shownOnA, &powerupOn(*a)->gameObject())
        << "the other device shows it in the opponent's display";

    // The devices go first because their network links still use the hub.
    b.reset();
    a.reset();
}

} // namespace
