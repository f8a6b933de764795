/*
 * Checks how the level catalogue numbers, locks, completes and walks through levels. Most tests
 * build the same small catalogue of two story packs and one multiplayer pack from shipped level
 * files and hand it to a match scene, whose controller is then asked about single levels. Locks
 * and completion come from one stored number, the last completed level, so the tests set that
 * number and compare the answers. The last test builds its own engine on a temporary content
 * folder to see how unreadable level files are treated.
 */
#include "game/word/LevelDataController.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Resources.h"
#include "tests/game/word/WordTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace lexiclaw;
using word_tests::MatchScene;

namespace
{

// Nine files for the nine story levels (3 + 2 + 4), so no file is used twice in the story.
const char* kFiles[] = {
    "levels/story/w01_first_words.json",   "levels/story/w02_more_letters.json",
    "levels/story/w03_careful_paws.json",  "levels/story/w04_many_lanes.json",
    "levels/story/w05_hold_the_line.json", "levels/story/w06_shifting_tiles.json",
    "levels/story/m07_mirror_words.json",  "levels/story/m08_fish_flu.json",
    "levels/story/m09_zombie_cats.json",
};

// nextFile is shared by reference, so a second pack goes on where the first stopped. Only file
// names are filled in here; the level objects are left for the controller to create.
std::shared_ptr<PackInfo> Pack(const std::string& name, std::vector<int> categorySizes, int& nextFile)
{
    auto pack = std::make_shared<PackInfo>();
    pack->packName = name;
    for (int size : categorySizes)
    {
        auto cat = std::make_shared<CategoryInfo>();
        cat->displayName = name + " chapter";
        for (int i = 0; i < size; ++i)
            cat->levelFiles.push_back(kFiles[nextFile++ % 9]);
        pack->categoryInfos.push_back(cat);
    }
    return pack;
}

// Two story packs: categories of 3 and 2 levels, then one of 4.
LevelDataController::Packs TwoPacks()
{
    int next = 0;
    LevelDataController::Packs packs;
    packs.story.push_back(Pack("Woods", {3, 2}, next));
    packs.story.push_back(Pack("Marsh", {4}, next));
    // The multiplayer pack has its own counter and so starts again at the first file.
    int mp = 0;
    packs.multiplayer = Pack("Online", {2}, mp);
    packs.storyIcons = {{"skull", "icon_skull"}, {"fish", "icon_fish"}};
    return packs;
}

// Looks a level up by zero-based pack, category and index in the controller's own lists. The
// indices are not checked, so they must exist in the catalogue.
ActiveLevel Active(LevelDataController& c, int pack, int cat, int index)
{
    ActiveLevel a;
    a.packInfo = c.packInfos[size_t(pack)];
    a.categoryInfo = a.packInfo->categoryInfos[size_t(cat)];
    a.levelData = a.categoryInfo->LevelDatas[size_t(index)];
    return a;
}

} // namespace

TEST(LevelDataController, NumbersStoryLevelsAcrossPacks)
{
    MatchScene scene(word_tests::ShippedDictionary(), TwoPacks());
    std::vector<std::tuple<int, int, int>> numbers; // game, pack, category
    for (const auto& level : scene.catalogue->AllStoryLevels())
        numbers.emplace_back(level->GameLevelNumber, level->PackLevelNumber, level->CategoryLevelNumber);
    // The first number runs on through the whole story, the second starts again with each pack,
    // the third with each category. Level 6 opens the second pack and is therefore {6, 1, 1}.
    const std::vector<std::tuple<int, int, int>> expected{
        {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 1}, {5, 5, 2}, {6, 1, 1}, {7, 2, 2}, {8, 3, 3}, {9, 4, 4}};
    EXPECT_EQ(numbers, expected);
    const auto& second = *scene.catalogue->packInfos[1]->categoryInfos[0]->LevelDatas[2];
    // The indices count from 0 while the level numbers count from 1: the level with index 2 in the
    // second pack is number 8 in the game.
    EXPECT_EQ(second.PackIndex, 1);
    EXPECT_EQ(second.CategoryIndex, 0);
    EXPECT_EQ(second.LevelIndex, 2);
    // Multiplayer levels stand outside the story's numbering; both carry 1 for all three numbers.
    for (const auto& level : scene.catalogue->multiplayerPackInfo->categoryInfos[0]->LevelDatas)
        EXPECT_EQ(std::tie(level->GameLevelNumber, level->PackLevelNumber, level->CategoryLevelNumber),
                  std::make_tuple(1, 1, 1));
    EXPECT_TRUE(scene.catalogue->catalogueProblems().empty());
}

TEST(LevelDataController, LocksAndCompletionFollowTheLastCompletedLevel)
{
    MatchScene scene(word_tests::ShippedDictionary(), TwoPacks());
    auto& c = *scene.catalogue;
    c.Cheat_SetLastCompletedLevel(4);
    const auto levels = c.AllStoryLevels();
    for (const auto& level : levels)
    {
        const int n = level->GameLevelNumber;
        // With 4 as the last completed level, 1 to 4 are complete and 6 to 9 locked. Level 5 is
        // neither: it is the one to play next.
        EXPECT_EQ(c.IsLevelCompleted(*level), n <= 4) << n;
        EXPECT_EQ(c.IsLevelLocked(*level), n >= 6) << n;
    }
    const auto& woods = *c.packInfos[0];
    EXPECT_TRUE(c.IsCategoryCompleted(*woods.categoryInfos[0]));
    EXPECT_FALSE(c.IsCategoryCompleted(*woods.categoryInfos[1]));
    // The second category holds levels 4 and 5, so it is open but not complete. The second pack
    // begins with level 6 and is still locked.
    EXPECT_FALSE(c.IsCategoryLocked(*woods.categoryInfos[1]));
    EXPECT_TRUE(c.IsPackLocked(*c.packInfos[1]));
    EXPECT_FALSE(c.IsPackCompleted(woods));
    EXPECT_FALSE(c.IsLastLevelInGameCompleted());
    c.Cheat_SetLastCompletedLevel(9);
    EXPECT_TRUE(c.IsLastLevelInGameCompleted());
    // A category without levels has no first or last level to judge by and must answer no to both
    // questions.
    CategoryInfo empty;
    EXPECT_FALSE(c.IsCategoryLocked(empty) || c.IsCategoryCompleted(empty));
}

TEST(LevelDataController, CompletingNeverLowersProgressAndSaves)
{
    MatchScene scene(word_tests::ShippedDictionary(), TwoPacks());
    auto progress = std::make_shared<MemoryLevelProgress>();
    // Replaces the progress service after the scene was set up, so the test can count saves and
    // uploads.
    scene.world.engine().SetService<LevelProgress>(progress);
    auto& c = *scene.catalogue;
    scene.gc->isPlayingSinglePlayer = true;
    progress->lastCompleted = 7;
    c.CompleteLevel(Active(c, 0, 0, 2)); // level 3
    // Replaying level 3 must not throw the player back from 7.
    EXPECT_EQ(progress->lastCompleted, 7);
    EXPECT_TRUE(scene.world.log().Contains("[GameController] Level 3 complete"));
    c.CompleteLevel(Active(c, 1, 0, 3)); // level 9
    EXPECT_EQ(progress->lastCompleted, 9);
    EXPECT_EQ(progress->storyProgression, 9);
    EXPECT_EQ(progress->uploads, 2);
    c.Cheat_SetLastCompletedLevel(2);
    // The debug action may lower progress, unlike completing a level.
    EXPECT_EQ(progress->lastCompleted, 2);
    EXPECT_EQ(progress->uploads, 2); // the debug action saves without upload
    // Two completed levels and the debug action make three saves.
    EXPECT_EQ(progress->saves, 3);
}

TEST(LevelDataController, NextLevelWalksCategoriesThenPacks)
{
    MatchScene scene(word_tests::ShippedDictionary(), TwoPacks());
    auto& c = *scene.catalogue;
    struct Case
    {
        int pack, cat, index;
        bool hasNext;
        int nextGameNumber;
    } cases[] = {
        {0, 0, 0, true, 2}, {0, 0, 2, true, 4}, {0, 1, 1, true, 6}, {1, 0, 2, true, 9}, {1, 0, 3, false, 0}};
    // The cases cover a step within a category (1 to 2), into the next category (3 to 4), into the
    // next pack (5 to 6), within the second pack (8 to 9), and the end of the story, where there
    // is no next level.
    for (const auto& k : cases)
    {
        auto next = c.GetNextLevel(Active(c, k.pack, k.cat, k.index));
        ASSERT_EQ(next.has_value(), k.hasNext) << k.pack << "/" << k.cat << "/" << k.index;
        if (next)
        {
            EXPECT_EQ(next->category->LevelDatas[size_t(next->levelIndex)]->GameLevelNumber,
                      k.nextGameNumber);
        }
    }
    // Last means last in its category: level 3 counts although the story goes on to 9.
    EXPECT_TRUE(c.IsLastLevel(Active(c, 0, 0, 2)));
    EXPECT_FALSE(c.IsLastLevel(Active(c, 0, 0, 1)));

    bool left = false;
    c.leaveMatch = [&] { left = true; };
    // After the final level there is nothing to start, so the player is taken out of the match
    // through the callback.
    c.PlayNextLevel(Active(c, 1, 0, 3));
    EXPECT_TRUE(left);
    c.PlayNextLevel(Active(c, 0, 1, 1));
    ASSERT_TRUE(c.CurrentActiveLevel);
    EXPECT_EQ(c.CurrentActiveLevel->levelData->GameLevelNumber, 6);
    // The selected index counts from 0, so game level 6 has index 5.
    EXPECT_EQ(c.selectedLevelIndex, 5);
    EXPECT_EQ(c.GetStoryIcon("fish"), std::optional<std::string>("icon_fish"));
    EXPECT_FALSE(c.GetStoryIcon("nothing").has_value());
}

TEST(LevelDataController, BrokenLevelFileIsLeftOutWithAMessage)
{
    // Declared before the engine and so destroyed after it; the folder outlives everything that
    // reads from it.
    testing_support::TempDir content;
    const auto src = engine::DefaultContentDir();
    std::filesystem::create_directories(content.path() / "levels");
    std::filesystem::copy(src / "levels/story/w01_first_words.json", content.path() / "levels/good.json");
    // The text stops inside a string, so it cannot be parsed. The catalogue below also names
    // gone.json, which is not written at all.
    std::ofstream(content.path() / "levels/broken.json") << "{ \"id\": \"half";
    std::ofstream(content.path() / "levels/catalogue.json")
        << R"({"story": [{"packName": "P", "categories": [{"displayName": "C",
              "levels": ["levels/good.json", "levels/broken.json", "levels/gone.json", "levels/good.json"]}]}]})";

    testing_support::TempDir dataDir;
    // Capturing starts before the engine exists, so messages from loading the catalogue are caught
    // as well.
    engine::LogCapture log;
    engine::EngineConfig cfg;
    cfg.dataDir = dataDir.path();
    cfg.contentDir = content.path();
    cfg.logToFile = false;
    cfg.randomSeed = false;
    engine::Engine eng(cfg);
    auto* c = eng.scenes().ActiveScene().CreateObject("catalogue")->AddComponent<LevelDataController>();
    const auto levels = c->AllStoryLevels();
    // The good file is listed twice and makes two levels. The two bad entries between them leave
    // no gap in the numbering, so the second level is number 2.
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1]->GameLevelNumber, 2);
    ASSERT_EQ(c->catalogueProblems().size(), 2u);
    EXPECT_NE(c->catalogueProblems()[0].find("levels/broken.json"), std::string::npos);
    EXPECT_TRUE(log.Contains("levels/broken.json"));
    EXPECT_TRUE(log.Contains("Null level file in category: C"));
}
