// The matchmaking fallback's made-up opponent: it must pass for a player found
// online, so every part of its profile is something a player could have chosen.
#include "engine/core/FileUtil.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "game/match/GameUIManager.h"
#include "game/profile/CustomizationDataManager.h"

#include <gtest/gtest.h>

#include <set>

using namespace lexiclaw;

namespace
{

// A file that cannot be read gives empty text here, not an error; the first test's ASSERT on the
// avatar list stops a run without catalogue entries.
std::string ShippedCatalogueText()
{
    return engine::ReadFile(engine::DefaultContentDir() / "customizations.json").value_or("");
}

BotTroopDatabase Bots(std::vector<std::string> avatars, std::vector<std::string> troops,
                      std::vector<std::string> houses)
{
    BotTroopDatabase b;
    b.selectableAvatars = std::move(avatars);
    b.selectableTroops = std::move(troops);
    b.selectableHouses = std::move(houses);
    return b;
}

} // namespace

TEST(FallbackOpponent, ProfilesAreMadeOfCatalogueEntriesAndANearbyLevel)
{
    const CustomizationDataManager catalogue(ShippedCatalogueText());
    ASSERT_FALSE(catalogue.AvatarsReadOnly().empty());
    struct Case
    {
        const char* what;
        BotTroopDatabase bots;
        int localLevel;
    };
    // The second case mixes unknown ids with known ones, and the third gives nothing to draw from;
    // both still have to yield a profile that can be shown.
    const Case cases[] = {
        {"the computer's own lists", Bots({"Tabby", "Ginger"}, {"Ninja"}, {"Castle", "Lighthouse"}), 5},
        {"lists with ids the catalogue lacks",
         Bots({"Nobody", "Tuxedo"}, {"Ghost", "Pirate"}, {"Igloo", "Normal"}), 1},
        {"empty lists", Bots({}, {}, {}), 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::set<std::string> names;
        // Fixed seeds make a failure repeatable, and forty of them cover many draws from each
        // list.
        for (uint64_t seed = 1; seed <= 40; ++seed)
        {
            engine::Random random(seed);
            const ProfileSet p = MakeFallbackOpponent(random, c.bots, &catalogue, c.localLevel, 1234);
            EXPECT_TRUE(IsShowableOpponent(p, &catalogue))
                << p.profileName << " " << p.avatar << " " << p.troop << " " << p.house;
            EXPECT_NE(p.profileName, "Opponent");
            EXPECT_NE(p.avatar, "Golden") << "never selectable, so no player has it";
            // The level stays within one of the player's and never falls below 1: a local level of
            // 5 allows 4 to 6, a local level of 1 only 1 or 2.
            EXPECT_GE(p.level, std::max(1, c.localLevel - 1));
            EXPECT_LE(p.level, c.localLevel + 1);
            EXPECT_EQ(p.mmr, 1234);
            names.insert(p.profileName);
        }
        EXPECT_GT(names.size(), 10u) << "names are generated, not one placeholder";
    }
    // Lists with known ids are kept to: only their entries are drawn.
    engine::Random random(9);
    // Each list holds exactly one id the catalogue knows, so the result is certain whatever the
    // seed draws.
    const ProfileSet p = MakeFallbackOpponent(
        random, Bots({"Nobody", "Tuxedo"}, {"Pirate"}, {"Igloo", "Normal"}), &catalogue, 3, 0);
    EXPECT_EQ(p.avatar, "Tuxedo");
    EXPECT_EQ(p.troop, "Pirate");
    EXPECT_EQ(p.house, "Normal");
}

TEST(FallbackOpponent, SameSeedSameOpponent)
{
    const CustomizationDataManager catalogue(ShippedCatalogueText());
    const BotTroopDatabase bots =
        Bots({"Tabby", "Ginger", "Tuxedo"}, {"Normal", "Ninja"}, {"Normal", "Castle"});
    // Two generators with equal seeds, because a second call on the same one would continue its
    // sequence and could give another opponent.
    engine::Random a(42), b(42);
    const ProfileSet x = MakeFallbackOpponent(a, bots, &catalogue, 4, 1000);
    const ProfileSet y = MakeFallbackOpponent(b, bots, &catalogue, 4, 1000);
    EXPECT_EQ(x.profileName, y.profileName);
    EXPECT_EQ(x.avatar, y.avatar);
    EXPECT_EQ(x.troop, y.troop);
    EXPECT_EQ(x.house, y.house);
    EXPECT_EQ(x.level, y.level);
}

TEST(FallbackOpponent, PlaceholderOrUnknownProfilesAreNotShown)
{
    const CustomizationDataManager catalogue(ShippedCatalogueText());
    const ProfileSet good{"Mittens Whiskerby", "Tabby", "Ninja", "Castle", 1000, 3};
    EXPECT_TRUE(IsShowableOpponent(good, &catalogue));
    // Each copy spoils a single field of a profile just shown to pass, so a refusal can only come
    // from that field.
    ProfileSet unnamed = good;
    unnamed.profileName.clear();
    ProfileSet unknownHouse = good;
    unknownHouse.house = "Igloo";
    ProfileSet noAvatar = good;
    noAvatar.avatar.clear();
    for (const ProfileSet* p : {&unnamed, &unknownHouse, &noAvatar})
        EXPECT_FALSE(IsShowableOpponent(*p, &catalogue));
    // A default profile is refused even when there is no catalogue to look it up in.
    EXPECT_FALSE(IsShowableOpponent(ProfileSet{}, nullptr));
}
