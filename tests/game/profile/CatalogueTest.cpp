// The customization and achievement catalogues: parsing rules, lookups, defaults,
// house fallbacks, colours and live achievement checks.
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

using namespace profile_test;
using Category = PlayerStats::Category;

namespace
{

// Each odd entry serves a check: a repeated name, an unlock type in the wrong case or given as a
// number, houses with images left out, and a member the parser does not know. Tests refer to
// avatars by position, so new ones belong at the end.
const char* kSmallCatalogue = R"({
  "avatars": [
    {"name": "tabby", "previewImage": "a-tabby"},
    {"name": "Locked", "previewImage": "a-locked", "unlockType": "Achievement", "unlockParam": "win-1"},
    {"name": "Wrongcase", "unlockType": "achievement", "unlockParam": "win-1"},
    {"name": "ByNumber", "unlockType": 2, "unlockParam": "ignored-but-read"},
    {"name": "Forever", "unlockType": "Never"},
    {"name": "tabby", "previewImage": "second-tabby"}
  ],
  "troops": [ {"name": "Normal", "troopData": "SINGLEPLAYER"}, {"name": "Ninja", "troopData": "NINJACAT"} ],
  "houses": [
    {"name": "Normal", "previewImage": "h-normal", "playerHouseImage": "h-normal", "playerFenceImage": "f-player",
     "enemyHouseImage": "h-normal-enemy", "enemyFenceImage": "f-enemy", "enemyFenceBGColor": "#F00"},
    {"name": "Bare", "enemyHouseImage": "h-bare-enemy", "enemyFenceBGColor": "not a colour"},
    {"name": "Own", "previewImage": "h-own", "playerFenceImage": "f-own", "enemyFenceBGColor": "teal"}
  ],
  "unknownMember": 5
})";

// Every id resolves to a sprite of the same name, and "seq" to three frames.
std::vector<std::string> FakeArt(const std::string& id)
{
    if (id == "seq") return {"seq-1", "seq-2", "seq-3"};
    return {"art/" + id};
}

} // namespace

TEST(CustomizationDataManager, ParsesEntriesInOrderWithUnlockRules)
{
    CustomizationDataManager m(kSmallCatalogue, FakeArt);
    ASSERT_EQ(m.AvatarsReadOnly().size(), 6u);
    struct Case
    {
        size_t index;
        UnlockType type;
        const char* param;
    };
    const Case cases[] = {
        {0, UnlockType::None, ""},
        {1, UnlockType::Achievement, "win-1"},
        {2, UnlockType::None, ""}, // wrong case is no lock, and its parameter is not read
        {3, UnlockType::Never, "ignored-but-read"},
        {4, UnlockType::Never, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(m.avatars[c.index].unlockType, c.type);
        EXPECT_EQ(m.avatars[c.index].unlockParam, c.param);
    }
    // The name matches in any case, but the id comes back exactly as the catalogue spells it.
    EXPECT_EQ(m.GetTroopDataId("ninja"), "NINJACAT");
    EXPECT_EQ(m.GetTroopDataId("Samurai"), "");
}

TEST(CustomizationDataManager, LookupsIgnoreCaseAndFindTheFirstEntry)
{
    CustomizationDataManager m(kSmallCatalogue, FakeArt);
    // Compares addresses, not names: the sixth avatar is also called tabby, and only the pointer
    // shows that the first one was found.
    EXPECT_EQ(m.GetAvatarData("TABBY"), &m.avatars[0]);
    EXPECT_EQ(m.GetAvatarData(""), nullptr);
    EXPECT_EQ(m.GetAvatarData("nobody"), nullptr);
    EXPECT_TRUE(m.IsValidCustomization(CustomizationType::House, "bare"));
    EXPECT_FALSE(m.IsValidCustomization(CustomizationType::Troops, "bare"));
    // 9 stands for a type outside the known ones; it must give null and not fall through to one of
    // the lists.
    EXPECT_EQ(m.GetCustomizationData(CustomizationType(9), "tabby"), nullptr);
    // Each expected default is the first entry of its list, so reordering the catalogue changes
    // them.
    EXPECT_EQ(m.GetDefaultAvatar(), "tabby");
    EXPECT_EQ(m.GetDefaultTroops(), "Normal");
    EXPECT_EQ(m.GetDefaultHouse(), "Normal");
    EXPECT_EQ(m.GetAvatarSprite("Nobody"), "art/a-tabby"); // unknown names show the default avatar
    EXPECT_EQ(m.GetAvatarSprite("locked"), "art/a-locked");
}

TEST(CustomizationDataManager, HousesFillFencesAndPreviewFromFallbacks)
{
    CustomizationDataManager m(kSmallCatalogue, FakeArt);
    const HouseData* bare = m.GetHouseData("Bare");
    ASSERT_NE(bare, nullptr);
    // Bare has no preview and takes its own enemy house image, while its missing fences come from
    // the Normal house. Own shows that a fence which is given is kept.
    EXPECT_EQ(bare->previewImage, "h-bare-enemy");
    EXPECT_EQ(bare->playerFenceImage, "f-player");
    EXPECT_EQ(bare->enemyFenceImage, "f-enemy");
    EXPECT_EQ(m.GetHouseData("Own")->playerFenceImage, "f-own");

    std::string house, fence;
    engine::Color bg;
    EXPECT_TRUE(m.GetEnemyHouseSprites("normal", house, fence, bg));
    EXPECT_EQ(house, "art/h-normal-enemy");
    EXPECT_EQ(fence, "art/f-enemy");
    // Each short digit is doubled, so #F00 reads as FF, 00, 00 with full alpha.
    EXPECT_EQ(bg, (engine::Color{1, 0, 0, 1}));
    // The outputs are reused from call to call. bg is still red here, so the call has to write
    // white itself and not just leave the colour alone.
    EXPECT_TRUE(m.GetEnemyHouseSprites("Bare", house, fence, bg));
    EXPECT_EQ(bg, engine::Color::White()); // not a colour: stays white
    EXPECT_TRUE(m.GetEnemyHouseSprites("Own", house, fence, bg));
    EXPECT_EQ(bg, engine::Color::FromHex("#008080")); // teal
    EXPECT_FALSE(m.GetEnemyHouseSprites("Nowhere", house, fence, bg));
    EXPECT_EQ(house, "");
    EXPECT_TRUE(m.GetPlayerHouseSprites("Normal", house, fence));
    EXPECT_EQ(fence, "art/f-player");
    EXPECT_FALSE(m.GetPlayerHouseSprites("Nowhere", house, fence));
}

// A valid file with empty lists, broken syntax and a top level of the wrong kind must all end the
// same way, with a usable manager and no entries.
TEST(CustomizationDataManager, EmptyOrBrokenFilesGiveEmptyListsAndNoDefaults)
{
    for (const char* text : {R"({"avatars": [], "troops": [], "houses": []})", "{not json", "[]", ""})
    {
        SCOPED_TRACE(text);
        CustomizationDataManager m(text, FakeArt);
        EXPECT_TRUE(m.AvatarsReadOnly().empty());
        EXPECT_EQ(m.GetDefaultAvatar(), "");
        EXPECT_EQ(m.GetDefaultHouse(), "");
        // An unknown name normally shows the default avatar, but here there is none to fall back
        // on.
        EXPECT_EQ(m.GetAvatarSprite("x"), "");
    }
}

TEST(CustomizationDataManager, HtmlColours)
{
    struct Case
    {
        const char* text;
        bool ok;
        engine::Color c;
    };
    // Short forms double each digit, so the last 8 of #0F08 becomes 0x88, or 136 / 255, about 0.53
    // alpha. Without an alpha part the colour is opaque. Five digits, letters beyond F and a
    // missing # are refused.
    const Case cases[] = {
        {"#FFF", true, {1, 1, 1, 1}},
        {"#0F08", true, {0, 1, 0, 0x88 / 255.f}},
        {"#336699", true, {0x33 / 255.f, 0x66 / 255.f, 0x99 / 255.f, 1}},
        {"#33669980", true, {0x33 / 255.f, 0x66 / 255.f, 0x99 / 255.f, 0x80 / 255.f}},
        {"Red", true, {1, 0, 0, 1}},
        {"#12345", false, {}},
        {"#GGGGGG", false, {}},
        {"336699", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        engine::Color out;
        EXPECT_EQ(CustomizationDataManager::ParseHtmlColor(c.text, out), c.ok);
        // The colour is compared only after a successful parse; what a refused text leaves in out
        // is not fixed here.
        if (c.ok)
        {
            // One step of an 8-bit channel is about 0.0039, so this tolerance absorbs float
            // rounding but still catches a digit that is off by one.
            EXPECT_NEAR(out.r, c.c.r, 1e-4);
            EXPECT_NEAR(out.g, c.c.g, 1e-4);
            EXPECT_NEAR(out.b, c.c.b, 1e-4);
            EXPECT_NEAR(out.a, c.c.a, 1e-4);
        }
    }
}

TEST(CustomizationDataManager, DefaultArtFindsStillsAndSequencesButNoPathsOutside)
{
    testing_support::HeadlessWorld w; // content comes from the shipped data folder
    const auto still = CustomizationDataManager::DefaultArtLookup("avatar-ginger");
    EXPECT_EQ(still, std::vector<std::string>{"customizations/avatar-ginger"});
    const auto seq = CustomizationDataManager::DefaultArtLookup("avatar-tabby");
    // Only a lower bound, so frames can be added to the art without changing the test; it also
    // guards the read of seq[0].
    ASSERT_GE(seq.size(), 2u);
    EXPECT_EQ(seq[0], "customizations/avatar-tabby-1");
    // An id is a name inside the customizations folder, so one that climbs out of it finds
    // nothing.
    EXPECT_TRUE(CustomizationDataManager::DefaultArtLookup("../palette").empty());
    EXPECT_TRUE(CustomizationDataManager::DefaultArtLookup("no-such-art").empty());
}

TEST(AchievementsDataManager, ConditionsAreCheckedLiveAgainstStatistics)
{
    AchievementsDataManager a(R"({"achievements": [
        {"id": "a", "stat": "MP_MM_Wins", "minValue": 10},
        {"id": "always", "stat": "ArcadeScore"},
        {"id": "newbie", "stat": "MP_MatchmakingMatches", "minValue": null, "maxValue": 2},
        {"id": "typo", "stat": "mp_mm_wins", "minValue": 1},
        {"id": "typo-zero", "stat": "Winz", "maxValue": 0},
        {"id": "a", "stat": "ArcadeScore", "minValue": 0}
    ]})");
    struct Case
    {
        const char* id;
        Category stat;
        int value;
        bool cleared;
    };
    // Both bounds are inclusive: 10 meets a minimum of 10 and 2 meets a maximum of 2. A bound that
    // is missing or null does not restrict. Stat names must match in case, so the misspelt ones
    // compare 0 with their bound: a minimum of 1 fails and a maximum of 0 passes.
    const Case cases[] = {
        {"a", Category::MP_MM_Wins, 9, false},
        {"a", Category::MP_MM_Wins, 10, true},
        {"always", Category::ArcadeScore, 0, true},
        {"newbie", Category::MP_MatchmakingMatches, 2, true},
        {"newbie", Category::MP_MatchmakingMatches, 3, false}, // past the bound it stops counting
        {"typo", Category::MP_MM_Wins, 50, false},             // checks Undefined, always 0
        {"typo-zero", Category::MP_MM_Wins, 50, true},
        {"missing", Category::MP_MM_Wins, 50, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.value));
        // A fresh object for each case, so no value set by an earlier one can clear a later one.
        PlayerStats s;
        s.Set(c.stat, c.value);
        EXPECT_EQ(a.CheckClearCondition(c.id, &s), c.cleared);
    }
    // Had the later entry won, the first case above would pass at 9 wins, since its minimum of 0
    // on ArcadeScore is met from the start.
    EXPECT_EQ(a.Find("a")->Stat, Category::MP_MM_Wins); // a repeated id keeps the first
    EXPECT_EQ(a.Ids().size(), 5u);
    // Without statistics the answer is false, even for an achievement that has no bounds.
    EXPECT_FALSE(a.CheckClearCondition("always", nullptr));
    testing_support::HeadlessWorld w;
    EXPECT_FALSE(a.CheckClearCondition("always")); // no profile
}

TEST(DataManager, ReparsesAchievementsOnEverySceneLoad)
{
    testing_support::HeadlessWorld w;
    w.engine().scenes().Register("Next", [](engine::Scene&) {});
    // The component is used again after the scene change, so it has to outlive the scene it was
    // created in.
    auto* d = w.Create()->AddComponent<DataManager>();
    ASSERT_NE(d->achievements(), nullptr);
    EXPECT_NE(d->achievements()->Find("first-win"), nullptr);
    // Setting the text does not parse it; the scene load below does.
    d->achievementsDataJson = R"({"achievements":[{"id":"only","stat":"ArcadeScore"}]})";
    w.engine().scenes().LoadScene("Next");
    w.Step(2);
    // Asks for the catalogue again instead of keeping the earlier pointer, which a new parse may
    // replace. The full list of ids shows that the old entries are gone and not merged with the
    // new one.
    EXPECT_EQ(d->achievements()->Ids(), std::vector<std::string>{"only"});
}
