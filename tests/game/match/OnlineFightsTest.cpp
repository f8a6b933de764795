// Troop groups meeting in an online match, seen from both devices: a fight
// happens on both screens with one outcome, and a house hit by several groups
// only ever loses health on either screen, whatever the latency.
#include "tests/support/OnlineMatch.h"

#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/TroopMaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace lexiclaw;
using testing_support::MatchDevice;
using testing_support::OnlinePair;

struct Link
{
    const char* name;
    engine::net::LinkConditions conditions;
};
const Link kLinks[] = {
    {"next door", {0.0, 0.0}},
    {"wifi", {0.05, 0.04}},
    {"mobile", {0.15, 0.1}},
    {"poor", {0.2, 0.15}},
};

void Spawn(MatchDevice& d, const std::string& word, int health, bool palindrome, float travel, int lane)
{
    d.Run(
        [&]
        {
            PlayerData::CreateMasterTroop(Board().GetPlayer(Board().GetMyPlayerNumber()), word, health,
                                          palindrome, travel, lane);
        });
}

/// "gone", or the owner and health of the living group of `word`.
std::string GroupOf(MatchDevice& d, const std::string& word)
{
    return OnlinePair::Read<std::string>(d,
                                         [&]
                                         {
                                             std::string out = "gone";
                                             for (TroopMaster* t : Board().AllTroops())
                                                 if (t && t->originalWord == word && t->Health() > 0)
                                                     out = "owner " + std::to_string(t->ownerID) +
                                                           " health " + std::to_string(t->Health());
                                             return out;
                                         });
}

} // namespace

TEST(OnlineFights, TwoGroupsMeetingFightOnceWithOneOutcomeOnBoth)
{
    struct Case
    {
        int ours;
        bool oursPalindrome;
        int theirs;
        const char* oursAfter;
        const char* theirsAfter;
    };
    const Case cases[] = {
        {9, false, 5, "owner 0 health 4", "gone"},
        {5, false, 5, "gone", "gone"},
        {3, false, 12, "gone", "owner 1 health 9"},
        // A palindrome converts the group it meets, shrunk to the smaller health.
        {4, true, 10, "gone", "owner 0 health 4"},
    };
    for (const Link& link : kLinks)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(link.name) + ": " + std::to_string(c.ours) + " against " +
                         std::to_string(c.theirs));
            OnlinePair pair(link.conditions);
            ASSERT_TRUE(pair.StartMatch());
            // Both set out in the same frame, the same distance from the middle.
            Spawn(*pair.a, c.oursPalindrome ? "ABBA" : "MEOW", c.ours, c.oursPalindrome, 0.3f, 2);
            Spawn(*pair.b, "HISS", c.theirs, false, 0.3f, 2);
            pair.StepSeconds(2.5f);
            const std::string ours = c.oursPalindrome ? "ABBA" : "MEOW";
            for (MatchDevice* d : {pair.a.get(), pair.b.get()})
            {
                SCOPED_TRACE(d == pair.a.get() ? "on A" : "on B");
                EXPECT_EQ(GroupOf(*d, ours), c.oursAfter);
                EXPECT_EQ(GroupOf(*d, "HISS"), c.theirsAfter);
            }
        }
}

TEST(OnlineFights, AHouseHitBySeveralGroupsOnlyLosesHealthOnBoth)
{
    for (const Link& link : kLinks)
    {
        SCOPED_TRACE(link.name);
        OnlinePair pair(link.conditions);
        std::vector<int> seen[2];
        auto probe = [](std::vector<int>& out)
        {
            return [&out]
            {
                if (!BattleBoard::HasInstance()) return;
                if (PlayerData* house = Board().GetPlayer(0))
                    if (out.empty() || out.back() != house->GetPlayerHealth())
                        out.push_back(house->GetPlayerHealth());
            };
        };
        pair.a->everyFrame = probe(seen[0]);
        pair.b->everyFrame = probe(seen[1]);
        ASSERT_TRUE(pair.StartMatch());
        // B's groups reach the master's wall a moment apart, so the house's owner
        // is always sending a figure from before the latest hit while it lands.
        const int healths[] = {4, 6, 9};
        for (int i = 0; i < 3; ++i)
        {
            Spawn(*pair.b, "CLAW" + std::to_string(i), healths[i], false, 0.6f, i);
            pair.StepSeconds(0.2f);
        }
        pair.StepSeconds(3.f);
        for (int d = 0; d < 2; ++d)
        {
            SCOPED_TRACE(d == 0 ? "on A" : "on B");
            ASSERT_FALSE(seen[d].empty());
            for (size_t i = 1; i < seen[d].size(); ++i)
                EXPECT_LT(seen[d][i], seen[d][i - 1]) << "the house went back up at change " << i;
            EXPECT_EQ(seen[d].back(), seen[d].front() - 19) << "every hit counted once";
        }
    }
}
