// The shipped profile content: customizations, achievements and the level track
// parse, reach the sizes the game needs, and every name they use resolves.
#include "engine/core/Resources.h"
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace profile_test;

// Loads the catalogues through a DataManager in a headless world and walks their entries, so an
// edit to the content that leaves an unknown achievement, missing art or a gap in the level track
// fails here. Sizes that later indexing relies on use ASSERT and end the test; the checks on
// single entries use EXPECT, so one run reports every bad entry.
TEST(ProfileContent, CustomizationsAchievementsAndLevelsAreComplete)
{
    testing_support::HeadlessWorld w;
    auto* data = w.Create()->AddComponent<DataManager>();
    const CustomizationDataManager& cat = *data->customizationDataManager();
    const AchievementsDataManager& ach = *data->achievements();

    EXPECT_GE(cat.avatars.size(), 6u);
    ASSERT_GE(cat.troops.size(), 4u);
    ASSERT_GE(cat.houses.size(), 4u);
    EXPECT_EQ(cat.troops[0].name, "Normal");
    EXPECT_EQ(cat.houses[0].name, "Normal");
    EXPECT_GE(ach.Ids().size(), 8u);

    // Names need to be unique only within one kind. The kind number in the key lets "Normal" be
    // the first troop and the first house without a clash.
    std::set<std::pair<int, std::string>> names;
    int kind = 0;
    int byAchievement = 0, never = 0;
    auto check = [&](const CustomizationData& d)
    {
        SCOPED_TRACE(d.name);
        EXPECT_TRUE(names.insert({kind, d.name}).second) << "name used twice";
        EXPECT_FALSE(cat.GetPreviewSequence(&d).empty()) << "preview art missing: " << d.previewImage;
        if (d.unlockType == UnlockType::Achievement)
        {
            ++byAchievement;
            EXPECT_NE(ach.Find(d.unlockParam), nullptr) << "unknown achievement " << d.unlockParam;
        }
        never += d.unlockType == UnlockType::Never;
    };
    for (const auto& d : cat.avatars)
        check(d);
    ++kind;
    for (const auto& d : cat.troops)
        check(d);
    ++kind;
    for (const auto& d : cat.houses)
    {
        check(d);
        for (const std::string* img :
             {&d.playerHouseImage, &d.playerFenceImage, &d.enemyHouseImage, &d.enemyFenceImage})
            EXPECT_FALSE(cat.GetCustomizationSprite(*img).empty()) << d.name << ": art missing: " << *img;
        engine::Color c;
        EXPECT_TRUE(CustomizationDataManager::ParseHtmlColor(d.enemyFenceBGColor, c)) << d.name;
    }
    EXPECT_GE(byAchievement, 3);
    EXPECT_GE(never, 1);

    for (const std::string& id : ach.Ids())
    {
        // Dereferenced without a check, so Ids() may list only ids that Find() knows.
        const AchievementData& a = *ach.Find(id);
        EXPECT_NE(a.Stat, PlayerStats::Category::Undefined) << id;
        EXPECT_FALSE(a.DisplayName.empty()) << id;
        EXPECT_FALSE(a.Description.empty()) << id;
    }

    const QV::PlayerLevelProgression& levels = data->ProgressionConfigData();
    ASSERT_GE(levels.MaxLevel(), 10);
    for (size_t i = 0; i < levels.config.size(); ++i)
    {
        const QV::LevelProgressData& r = levels.config[i];
        SCOPED_TRACE(r.level);
        // Levels count from 1 without gaps: index 0 holds level 1, index 9 level 10.
        EXPECT_EQ(r.level, int(i) + 1);
        EXPECT_LT(r.basePoint, r.nextPointThreshold);
        if (i > 0)
        {
            // A level starts exactly where the one before ends. Together with the strict rise
            // checked above, no point total falls between two levels or into both.
            EXPECT_EQ(r.basePoint, levels.config[i - 1].nextPointThreshold);
        }
        EXPECT_FALSE(r.levelTitle.empty());
        EXPECT_FALSE(r.badgeTitle.empty());
        EXPECT_TRUE(w.engine().resources().Exists("art/" + r.badgeImage + ".svg")) << r.badgeImage;
    }
    EXPECT_EQ(levels.config.back().nextPointThreshold, INT32_MAX);
}
