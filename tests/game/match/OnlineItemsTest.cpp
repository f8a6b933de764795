// Powerups in an online match, seen from both devices: what one player's item
// shows on the other screen goes away there too, an item on a troop group changes
// both devices' copies alike, a turned group turns once, and a powerup two groups
// reach together goes to one of them.
#include "tests/support/OnlineMatch.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/inventory/TslModel.h"
#include "game/inventory/TslSlotItem.h"
#include "game/items/BaseItem.h"
#include "game/items/EnemyDummyItem.h"
#include "game/items/ItemInteractionHandler.h"
#include "game/items/ItemsManager.h"
#include "game/items/PowerupPickup.h"
#include "game/match/ItemsMatchSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using namespace lexiclaw;
using testing_support::MatchDevice;
using testing_support::OnlinePair;

// Gives the position of `assetName` in the manager's `enabledItems`, or -1 when there is no
// manager or the item is not enabled. The position is what travels in the drop's data, so it has
// to be looked up inside a device's frame, as `Drop` does, and checked before it is sent.
int EnabledIndexOf(const std::string& assetName)
{
    const ItemsManager* mgr = ItemsManager::Instance();
    if (!mgr) return -1;
    for (size_t i = 0; i < mgr->enabledItems.size(); ++i)
        if (mgr->enabledItems[i].assetName == assetName) return int(i);
    return -1;
}

/// The master drops a powerup of `assetName` in `lane` at `height`, as a deer would.
void Drop(MatchDevice& master, const std::string& assetName, int lane, float height)
{
    // Room objects come from the master here, so the tests pass `*pair.a` even when B is the one
    // to cast the item.
    master.Run(
        [&]
        {
            const int index = EnabledIndexOf(assetName);
            // A fatal assertion inside a lambda leaves only that lambda. With an item that is not
            // enabled nothing is dropped, and the test goes on to fail where it looks for the
            // powerup.
            ASSERT_GE(index, 0) << assetName;
            // The data is read by position: index, height, lane. Height comes before lane here,
            // the other way round from this function's parameters.
            master.net->InstantiateRoomObject(PowerupPickup::kPrefabName, {}, 0.f,
                                              {engine::net::Value(int32_t(index)), engine::net::Value(height),
                                               engine::net::Value(int32_t(lane))});
        });
}

// Tells whether an object called `name` is in this device's scene. One already marked for
// destruction counts as gone, so the answer does not depend on when in the frame the engine
// removes it.
bool Shows(MatchDevice& d, const char* name)
{
    return OnlinePair::Read<bool>(d,
                                  [&]
                                  {
                                      engine::GameObject* go = d.world.scene().Find(name);
                                      return go && !go->isDestroyPending();
                                  });
}

/// The local player spawns one group of `health` for `word` in `lane`, as a played
/// word does.
void Spawn(MatchDevice& d, const std::string& word, int health, float travel, int lane)
{
    // The owner is whoever plays on `d`, so a test picks the side by picking the device.
    d.Run(
        [&]
        {
            PlayerData::CreateMasterTroop(Board().GetPlayer(Board().GetMyPlayerNumber()), word, health, false,
                                          travel, lane);
        });
}

/// The living groups of `word` on the device whose frame this runs in.
std::vector<TroopMaster*> GroupsOf(const std::string& word)
{
    // Empty slots, groups not set up yet and groups with no health left are skipped, so the size
    // of the result is the number of groups a player could still see. The order is the board's
    // own: callers either sort it or insist on exactly one group.
    std::vector<TroopMaster*> out;
    for (TroopMaster* t : Board().AllTroops())
        if (t && t->isInitialised() && t->originalWord == word && t->Health() > 0) out.push_back(t);
    return out;
}

// What one device knows of a group, copied out as plain values so that two devices' copies can be
// compared after their frames have ended.
struct GroupSeen
{
    int health = 0;
    int lane = 0;
    int owner = -1;
    float speed = 0.f;
    float travel = 0.f;
    // Sorting by lane lets a test compare by index with a list written in lane order. Two groups
    // in one lane would have no fixed order between them.
    bool operator<(const GroupSeen& o) const { return lane < o.lane; }
};

// Copies the living groups of `word` out of `d`'s frame, lowest lane first. The result is empty
// when the device has none, so check the size before indexing.
std::vector<GroupSeen> SeenGroups(MatchDevice& d, const std::string& word)
{
    return OnlinePair::Read<std::vector<GroupSeen>>(
        d,
        [&]
        {
            std::vector<GroupSeen> out;
            for (TroopMaster* t : GroupsOf(word))
                out.push_back({t->Health(), t->myLane, t->ownerID, t->minionSpeed, t->travelPercentage});
            std::sort(out.begin(), out.end());
            return out;
        });
}

/// `caster`'s player takes the powerup the master dropped and drags it onto the
/// crowd of `word`'s group.
void UseOnGroup(MatchDevice& caster, const std::string& word)
{
    caster.Run(
        [&]
        {
            // Takes whichever powerup the scene finds first, so a test using this helper should
            // have just one on the board.
            PowerupPickup* p = caster.world.scene().FindObjectOfType<PowerupPickup>(true);
            ASSERT_TRUE(p);
            // Picked up by a direct call, with no group walking over it. That is why the tests
            // drop the item in the far lane, where their own groups do not pass.
            ASSERT_TRUE(p->PickupItem(Board().GetMyPlayerNumber()));
            const std::vector<TroopMaster*> groups = GroupsOf(word);
            // The target is taken by index below, so a missing group or a second one of the same
            // word must stop here.
            ASSERT_EQ(groups.size(), 1u);
            ItemInteractionHandler* h = ItemInteractionHandler::Instance();
            // Both targets are set to the same crowd, so one helper serves items meant for the
            // caster's own group, such as PU_DoubleUp, and PU_Turncoat, which is cast on the other
            // player's.
            h->targetedFriendlyTroop = groups[0]->myTroop;
            h->targetedEnemyTroop = groups[0]->myTroop;
            p->gameObject().GetComponent<BaseItem>()->OnDragOntoBoard();
        });
}

// Tests use the count less one as the far lane, away from the groups they spawn.
int LaneCount(MatchDevice& d)
{
    return OnlinePair::Read<int>(d, [] { return Board().boardLaneCount(); });
}

// An item cast over a link, by the master or by the other device.
struct LinkCase
{
    // Shown by `SCOPED_TRACE`, so a failure in the loop names the link and the caster.
    const char* name;
    // Latency first, then jitter.
    engine::net::LinkConditions link;
    // True makes A the caster and false makes B; A is the master in both cases.
    bool castByMaster;
};

} // namespace

// Looks twice, about one second and seven seconds after the use. The first look matters as much as
// the second: without it the test would pass if the sparkle never reached B at all.
TEST(OnlineItems, TheUseSparkleLeavesTheOpponentsScreenToo)
{
    OnlinePair pair({0.1, 0.05});
    ASSERT_TRUE(pair.StartMatch());
    Drop(*pair.a, "PU_HalfPint", 0, 0.5f);
    pair.StepSeconds(1.f);
    // A's player has it in the grid and drops it on the board.
    pair.a->Run(
        [&]
        {
            PowerupPickup* p = pair.a->world.scene().FindObjectOfType<PowerupPickup>(true);
            ASSERT_TRUE(p);
            // A's player is number 0 and B's is 1.
            ASSERT_TRUE(p->PickupItem(0));
            ItemInteractionHandler::Instance()->mouseWorldPos = {0.f, 0.f};
            p->gameObject().GetComponent<BaseItem>()->OnDragOntoBoard();
        });
    pair.StepSeconds(1.f);
    EXPECT_TRUE(Shows(*pair.b, "ItemUseSparkle")) << "the opponent sees the item used";
    pair.StepSeconds(6.f);
    EXPECT_FALSE(Shows(*pair.a, "ItemUseSparkle"));
    EXPECT_FALSE(Shows(*pair.b, "ItemUseSparkle")) << "and it goes away there too";
}

// Each item is cast once from either device on a group of 9 in lane 1, and both devices must then
// hold the same groups. PU_DoubleUp makes the 9 an 18 in the same lane; PU_SplitWhiskers leaves
// nothing in lane 1 but 7 in lane 0 and 9 in lane 2; PU_Zoomies keeps the 9 and adds 0.5 to the
// speed.
TEST(OnlineItems, AnItemOnAGroupChangesBothCopiesAlike)
{
    struct Case
    {
        const char* item;
        bool castByMaster;
        std::vector<std::pair<int, int>> expected; // (lane, health), lane order
        // Added to the speed read before the cast. At 0 the case checks that the item leaves the
        // speed alone.
        float speedUp;
    };
    const Case cases[] = {
        {"PU_DoubleUp", true, {{1, 18}}, 0.f},
        {"PU_DoubleUp", false, {{1, 18}}, 0.f},
        {"PU_SplitWhiskers", true, {{0, 7}, {2, 9}}, 0.f},
        {"PU_SplitWhiskers", false, {{0, 7}, {2, 9}}, 0.f},
        {"PU_Zoomies", true, {{1, 9}}, 0.5f},
        {"PU_Zoomies", false, {{1, 9}}, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.item) + (c.castByMaster ? " cast by the master" : " cast by the other"));
        // A new pair for each case, so no group or item is left over from the one before.
        OnlinePair pair({0.15, 0.1});
        ASSERT_TRUE(pair.StartMatch());
        MatchDevice& caster = c.castByMaster ? *pair.a : *pair.b;
        const int lanes = LaneCount(caster);
        // With four lanes the powerup lies in lane 3, clear of lanes 0 to 2, where the group and
        // its two halves walk.
        ASSERT_GE(lanes, 4);
        Spawn(caster, "WHISKERS", 9, 0.1f, 1);
        Drop(*pair.a, c.item, lanes - 1, 0.9f);
        pair.StepSeconds(0.8f);
        // Must be read before the cast, as the base for the expected speed on both devices. `at`
        // throws if the group has not appeared, where plain indexing would read past the end.
        const float speedBefore = SeenGroups(caster, "WHISKERS").at(0).speed;
        UseOnGroup(caster, "WHISKERS");
        pair.StepSeconds(1.5f);

        const std::vector<GroupSeen> onA = SeenGroups(*pair.a, "WHISKERS");
        const std::vector<GroupSeen> onB = SeenGroups(*pair.b, "WHISKERS");
        for (const auto* seen : {&onA, &onB})
        {
            // Stops before the loop below could index past the end of `expected`.
            ASSERT_EQ(seen->size(), c.expected.size());
            for (size_t i = 0; i < seen->size(); ++i)
            {
                EXPECT_EQ((*seen)[i].lane, c.expected[i].first);
                EXPECT_EQ((*seen)[i].health, c.expected[i].second);
                EXPECT_FLOAT_EQ((*seen)[i].speed, speedBefore + c.speedUp);
            }
        }
        // Both copies also stand at one place on the board, a faster one included.
        for (size_t i = 0; i < onA.size() && i < onB.size(); ++i)
            EXPECT_NEAR(onA[i].travel, onB[i].travel, 0.02f);
    }
}

// Follows the crowd's height on the board in every frame on both devices, since the end state
// alone would not show a group that ran on and was pulled back. The item is cast on the other
// player's group, over four links and from either side.
TEST(OnlineItems, ATurnedGroupTurnsOnceWhereItStandsOnBothDevices)
{
    const LinkCase cases[] = {
        {"next door, master casts", {0.0, 0.0}, true}, {"next door, other casts", {0.0, 0.0}, false},
        {"wifi, master casts", {0.05, 0.04}, true},    {"wifi, other casts", {0.05, 0.04}, false},
        {"mobile, master casts", {0.15, 0.1}, true},   {"mobile, other casts", {0.15, 0.1}, false},
        {"poor, master casts", {0.2, 0.15}, true},     {"poor, other casts", {0.2, 0.15}, false},
    };
    for (const LinkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        OnlinePair pair(c.link);
        struct Track
        {
            // One entry for each frame in which the device had exactly one such group with a body.
            std::vector<float> y;
            int owner = -1;
        } tracks[2];
        // Makes a frame hook that writes into the given track. It holds a reference, so the track
        // has to be there for as long as frames are stepped.
        auto probe = [](Track& track)
        {
            return [&track]
            {
                const std::vector<TroopMaster*> g = GroupsOf("TURNCOAT");
                // Frames before the spawn arrives, or with no crowd body yet, are left out and not
                // recorded as zero, which would look like a huge jump.
                if (g.size() != 1 || !g[0]->myTroop || !g[0]->myTroop->rb) return;
                // The body's position is where the crowd really stands, so a visible jump shows up
                // here.
                track.y.push_back(g[0]->myTroop->rb->position().y);
                track.owner = g[0]->ownerID;
            };
        };
        // Hooked up before the match starts, so the track covers the group from its first frame on
        // each device.
        pair.a->everyFrame = probe(tracks[0]);
        pair.b->everyFrame = probe(tracks[1]);
        ASSERT_TRUE(pair.StartMatch());
        MatchDevice& caster = c.castByMaster ? *pair.a : *pair.b;
        // The group belongs to the player who does not cast.
        MatchDevice& owner = c.castByMaster ? *pair.b : *pair.a;
        Drop(*pair.a, "PU_Turncoat", LaneCount(caster) - 1, 0.9f);
        Spawn(owner, "TURNCOAT", 6, 0.3f, 0);
        pair.StepSeconds(1.2f);
        UseOnGroup(caster, "TURNCOAT");
        pair.StepSeconds(1.5f); // half way home, short of the wall

        // The owner expected on both devices once the group has turned.
        const int casterPlayer = c.castByMaster ? 0 : 1;
        for (int d = 0; d < 2; ++d)
        {
            SCOPED_TRACE(d == 0 ? "on A" : "on B");
            const Track& t = tracks[d];
            EXPECT_EQ(t.owner, casterPlayer) << "the group changed sides";
            // Steps run at 60 frames a second, so this asks for over a second of track. A short
            // one could pass the limits below without showing the turn.
            ASSERT_GT(t.y.size(), 60u);
            float biggest = 0.f;
            int turns = 0;
            // 0 until the first real step, so setting out does not count as a turn.
            int direction = 0;
            for (size_t i = 1; i < t.y.size(); ++i)
            {
                const float step = t.y[i] - t.y[i - 1];
                biggest = std::max(biggest, std::fabs(step));
                if (std::fabs(step) < 0.5f) continue; // standing while the turn is on its way
                const int dir = step > 0.f ? 1 : -1;
                // Steps of 3, 0.2 and -3 count one turn: the first sets the direction to 1, the
                // second is skipped and the third flips it to -1. Running on and being pulled back
                // would add further flips.
                if (direction != 0 && dir != direction) ++turns;
                direction = dir;
            }
            // A crowd walks a few units a frame; racing across the board and back
            // took tens.
            EXPECT_LT(biggest, 20.f);
            EXPECT_EQ(turns, 1) << "it turns around once, and never runs on to be pulled back";
        }
        for (MatchDevice* d : {pair.a.get(), pair.b.get()})
        {
            const std::vector<GroupSeen> seen = SeenGroups(*d, "TURNCOAT");
            ASSERT_EQ(seen.size(), 1u) << "still walking home, on both devices";
            EXPECT_EQ(seen[0].health, 6);
        }
    }
}

// The far device hears of the new speed late and has to catch up. The test reads the travel of
// each frame and limits the largest single step, so a catch-up made in one jump fails even when
// both copies end at the same place.
TEST(OnlineItems, AZoomiesHeardLateMakesUpTheGroundOverSeveralFramesOnBothDevices)
{
    // Without jitter the trip, and so the ground to make up, is the same each run.
    const LinkCase cases[] = {
        {"poor, master casts", {0.35, 0.0}, true},
        {"poor, other casts", {0.35, 0.0}, false},
    };
    for (const LinkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        OnlinePair pair(c.link);
        // Where the group's travel puts its crowd, frame by frame: the crowd walks there.
        std::vector<float> travel[2];
        auto probe = [](std::vector<float>& out)
        {
            return [&out]
            {
                const std::vector<TroopMaster*> g = GroupsOf("ZOOM");
                // Frames without exactly one group add nothing, so the list holds only real
                // positions.
                if (g.size() == 1) out.push_back(g[0]->travelPercentage);
            };
        };
        pair.a->everyFrame = probe(travel[0]);
        pair.b->everyFrame = probe(travel[1]);
        ASSERT_TRUE(pair.StartMatch());
        MatchDevice& caster = c.castByMaster ? *pair.a : *pair.b;
        Drop(*pair.a, "PU_Zoomies", LaneCount(caster) - 1, 0.9f);
        Spawn(caster, "ZOOM", 9, 0.05f, 1);
        pair.StepSeconds(1.2f);
        // Drops the walk before the cast, which was at the old speed. The vectors are emptied and
        // not replaced, because the hooks still refer to them.
        travel[0].clear();
        travel[1].clear();
        UseOnGroup(caster, "ZOOM");
        pair.StepSeconds(1.5f);

        for (int d = 0; d < 2; ++d)
        {
            SCOPED_TRACE(d == 0 ? "on A" : "on B");
            const std::vector<float>& t = travel[d];
            // The 1.5 seconds give about 90 frames. The average below also needs at least 31
            // entries to index.
            ASSERT_GT(t.size(), 80u);
            std::vector<float> steps;
            for (size_t i = 1; i < t.size(); ++i)
                steps.push_back(t[i] - t[i - 1]);
            // A frame's walk at the new speed, on average over the last half second.
            const float walk = (t.back() - t[t.size() - 31]) / 30.f;
            // A group standing still would make the limit below zero and the comparison
            // meaningless.
            ASSERT_GT(walk, 0.f);
            const float biggest = *std::max_element(steps.begin(), steps.end());
            // Made up in one frame, the ground the trip lost was over fifteen frames' walk.
            EXPECT_LT(biggest, 4.f * walk) << "a frame's walk " << walk;
        }
        const std::vector<GroupSeen> onA = SeenGroups(*pair.a, "ZOOM");
        const std::vector<GroupSeen> onB = SeenGroups(*pair.b, "ZOOM");
        ASSERT_EQ(onA.size(), 1u);
        ASSERT_EQ(onB.size(), 1u);
        EXPECT_FLOAT_EQ(onA[0].speed, onB[0].speed);
        EXPECT_NEAR(onA[0].travel, onB[0].travel, 0.04f) << "at one place on both devices";
    }
}

// A and B each send a group down lane 1 towards one powerup in the middle. Each device may see its
// own group arrive first, so the test checks that a single player ends up with it and that both
// screens agree on who.
TEST(OnlineItems, APowerupTwoGroupsReachTogetherGoesToOneOfThem)
{
    const engine::net::LinkConditions links[] = {{0.0, 0.0}, {0.05, 0.04}, {0.15, 0.1}, {0.2, 0.15}};
    for (const auto& link : links)
    {
        SCOPED_TRACE("latency " + std::to_string(link.latency));
        OnlinePair pair(link);
        ASSERT_TRUE(pair.StartMatch());
        Drop(*pair.a, "PU_DoubleUp", 1, 0.5f);
        // Lets the powerup reach both devices before the groups set out.
        pair.StepSeconds(1.f);
        // Both groups set out in the same frame from the same distance to the middle.
        Spawn(*pair.a, "MEOW", 5, 0.3f, 1);
        Spawn(*pair.b, "PURR", 5, 0.3f, 1);
        pair.StepSeconds(3.f);

        struct Held
        {
            bool inGrid = false;
            bool inOpponentsDisplay = false;
        };
        auto held = [](MatchDevice& d)
        {
            return OnlinePair::Read<Held>(
                d,
                [&]
                {
                    Held h;
                    Tessel::TslModel* model = ItemsManager::Instance()->GetInventoryModel();
                    // Only one powerup is dropped in this match, so a grid with anything in it
                    // holds that one.
                    if (model) h.inGrid = !model->AllItems().empty();
                    // The slots that show the opponent's items. One filled slot is enough.
                    for (EnemyDummyItem* slot : d.world.scene().FindObjectsOfType<EnemyDummyItem>(true))
                        if (slot->item.Get()) h.inOpponentsDisplay = true;
                    return h;
                });
        };
        const Held a = held(*pair.a), b = held(*pair.b);
        // For two bools, unequal means exactly one is true.
        EXPECT_TRUE(a.inGrid != b.inGrid) << "one player has it, not both and not neither";
        EXPECT_EQ(a.inGrid, b.inOpponentsDisplay) << "and the other sees it among the opponent's items";
        // The same check the other way round, for the links on which B wins.
        EXPECT_EQ(b.inGrid, a.inOpponentsDisplay);
    }
}

// B's group reaches a powerup while B's grid is full. The pickup must fail without using the item
// up, on both devices, and A's group must still be able to take it afterwards.
TEST(OnlineItems, APowerupTheOtherPlayerHasNoRoomForStaysOnTheBoardForAnyone)
{
    OnlinePair pair({0.15, 0.1});
    ASSERT_TRUE(pair.StartMatch());
    const int lanes = LaneCount(*pair.a);
    // B's grid fills up with powerups from the far lane.
    for (int i = 0; i < kItemGridCellsX * kItemGridCellsY; ++i)
        Drop(*pair.a, "PU_HalfPint", lanes - 1, 0.9f);
    pair.StepSeconds(1.f);
    pair.b->Run(
        [&]
        {
            for (PowerupPickup* p : pair.b->world.scene().FindObjectsOfType<PowerupPickup>(true))
                EXPECT_TRUE(p->PickupItem(1));
        });
    // Dropped only once the grid is full, in the lane where B's group will walk.
    Drop(*pair.a, "PU_DoubleUp", 1, 0.5f);
    pair.StepSeconds(1.f);
    Spawn(*pair.b, "PURR", 3, 0.3f, 1);
    pair.StepSeconds(2.5f);

    // Says in words where the "Double Up" is on a device, so a failed comparison reads plainly.
    auto doubleUp = [](MatchDevice& d)
    {
        return OnlinePair::Read<std::string>(
            d,
            [&]
            {
                for (PowerupPickup* p : d.world.scene().FindObjectsOfType<PowerupPickup>(true))
                    if (p->ItemName() == "Double Up")
                    {
                        // Asked before the active flag, because an item held in one of these slots
                        // would otherwise be reported as on the board or hidden.
                        for (EnemyDummyItem* slot : d.world.scene().FindObjectsOfType<EnemyDummyItem>(true))
                            if (slot->item.Get() == &p->gameObject())
                                return std::string("among the opponent's items");
                        return std::string(p->gameObject().activeSelf() ? "on the board" : "hidden");
                    }
                return std::string("gone");
            });
    };
    EXPECT_EQ(doubleUp(*pair.a), "on the board") << "B never got it, so A does not show it in B's hands";
    EXPECT_EQ(doubleUp(*pair.b), "on the board");

    // And A's next group picks it up.
    Spawn(*pair.a, "MEOW", 3, 0.3f, 1);
    pair.StepSeconds(2.5f);
    // Seen from B, A is the opponent.
    EXPECT_EQ(doubleUp(*pair.b), "among the opponent's items");
    // A's grid held nothing before, so one item means the powerup came over once and not twice.
    EXPECT_EQ(OnlinePair::Read<size_t>(
                  *pair.a, [] { return ItemsManager::Instance()->GetInventoryModel()->AllItems().size(); }),
              1u);
}
