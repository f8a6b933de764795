/*
 * Checks the shipped content in two ways: by running Python tools over it and by playing it in a
 * headless match scene. The tool tests start a process through popen, gather its output and judge
 * its exit code, so they need python3 and a POSIX shell. The scene tests build a ContentScene,
 * where solver, catalogue and game controller live in one world and the controller shares a local
 * room with the test. A level is set up first and only then started, and new deals are noticed
 * through the values in the room.
 */
#include "engine/core/Jobs.h"
#include "engine/core/Resources.h"
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/LevelDataController.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/MatchSettings.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>

using namespace lexiclaw;
namespace fs = std::filesystem;

namespace
{

struct RunResult
{
    // Stays -1 when the process could not be started or did not exit normally, so it matches
    // neither the 0 nor the 1 the tests expect.
    int status = -1;
    std::string output;
};

RunResult RunChecker(const fs::path& data)
{
    const fs::path tool = fs::absolute(engine::DefaultContentDir()) / ".." / "tools" / "check_content.py";
    // The tool's error stream is folded into its output, so a Python traceback also shows up in
    // the failure message.
    const std::string cmd = "python3 '" + tool.string() + "' --data '" + data.string() + "' 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf;
    // Each read takes at most 511 characters, so a longer line arrives in pieces that simply join
    // up again. Reading goes on to the end before pclose, so the tool is never stuck on a full
    // pipe.
    while (fgets(buf.data(), int(buf.size()), p))
        r.output += buf.data();
    const int raw = pclose(p);
    // pclose gives a wait status, not the exit code: on Linux an exit code of 1 arrives as 256.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// The shipped content in a headless match scene, dictionary built as in the game.
struct ContentScene
{
    ContentScene()
    {
        solver = world.Create("JumbleSolver")->AddComponent<JumbleSolver>();
        catalogue = world.Create("LevelDataController")->AddComponent<LevelDataController>();
        gc = world.Create("GameController")->AddComponent<GameController>();
        room = std::make_shared<LocalMatchRoom>();
        // The controller gets its room after its Awake, which AddComponent runs, but before its
        // Start, which waits for the first Step.
        gc->SetRoom(room);
        // Background jobs are drained before the first frame, as the tests ask for a ready
        // dictionary right after construction.
        world.engine().jobs().WaitIdle();
        world.Step();
    }
    // Steps until the room holds a new deal, up to `seconds`; returns whether it came.
    bool StepUntilNewDeal(float seconds)
    {
        const float dealtAt = room->GetFloat(RoomKeys::StartOfLetterSet);
        // A deal is recognised by its start time, so the wait ends as soon as that value changes.
        // The limit is counted in frames, 60 to the second: 11.5 seconds allow 690 steps.
        return world.StepUntil([&] { return room->GetFloat(RoomKeys::StartOfLetterSet) != dealtAt; },
                               int(seconds * 60));
    }
    // Owns the objects behind the raw pointers below, which are valid only while this world lives.
    testing_support::HeadlessWorld world;
    JumbleSolver* solver;
    LevelDataController* catalogue;
    GameController* gc;
    std::shared_ptr<LocalMatchRoom> room;
};

// A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectPlayableDeal(const GameController& gc, const std::string& where)
{
    ASSERT_FALSE(gc.currentLetterList.empty()) << where;
    EXPECT_GE(gc.boardLaneCount(), 1) << where;
    EXPECT_EQ(gc.m_totalNumTiles, int(gc.currentLetterList.size())) << where;
}

} // namespace

TEST(Content, CheckerPassesOnTheShippedContent)
{
    const RunResult r = RunChecker(engine::DefaultContentDir());
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(Content, CheckerNamesBrokenLevels)
{
    testing_support::TempDir data;
    // The path must be absolute, because a relative link target would be resolved from the
    // temporary folder that holds the link.
    const fs::path src = fs::absolute(engine::DefaultContentDir());
    fs::create_directory_symlink(src / "Words", data.path() / "Words");
    fs::create_symlink(src / "alphabet.csv", data.path() / "alphabet.csv");
    fs::create_directories(data.path() / "levels");
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // checker reads it.
    std::ofstream(data.path() / "levels/notjson.json") << "{ oops";
    std::ofstream(data.path() / "levels/badtiles.json")
        << R"({"id": "sipapislevel_1034301", "LevelName": "x", "StoryPrefab": "p", "CustomBoard": "b", "PlayerMaxHealth": 10,
              "NumTiles": 6, "TileRefreshTime": 10, "TroopSpeed": 0.5, "RequiresPalindrome": true,
              "words": [{"word": "c,a,7"}, {"word": "d,o,g"}, {"word": "c,i,v,i,c"}]})";
    // Lists badtiles.json under both multiplayer and story, names a missing.json that is never
    // written, and gives the story one pack where the checker wants two.
    std::ofstream(data.path() / "levels/catalogue.json")
        << R"({"multiplayer": {"categories": [{"levels": ["levels/badtiles.json"]}]},
              "arcade": {"categories": [{"levels": ["levels/notjson.json"]}]},
              "story": [{"categories": [{"levels": ["levels/badtiles.json", "levels/missing.json"]}]}]})";
    const RunResult r = RunChecker(data.path());
    EXPECT_EQ(r.status, 1) << r.output;
    // An uncaught Python exception also exits with 1, so the messages themselves must be found.
    // Their order does not matter.
    for (const char* expected :
         {"levels/notjson.json: is not valid JSON", "tile '7' of 'c,a,7' is not a letter of the alphabet",
          "'d,o,g' of a palindrome level spells no palindrome",
          "'c,i,v,i,c' of a palindrome level lets the computer find 1 palindrome(s)",
          "levels/missing.json: missing", "the story needs at least 2 packs",
          "no level has the id \"zombieslevel9988\"", "is also used by"})
        EXPECT_NE(r.output.find(expected), std::string::npos) << expected << "\n" << r.output;
}

TEST(Content, EveryStoryLevelSetsUpDealsAndDealsAnew)
{
    ContentScene s;
    ASSERT_TRUE(s.solver->IsDictionaryReady());
    EXPECT_TRUE(s.catalogue->catalogueProblems().empty());
    const auto levels = s.catalogue->AllStoryLevels();
    // Stops the test on a wrong count, since fixed positions up to 12 are read below.
    ASSERT_EQ(levels.size(), 13u);
    std::set<std::string> ids;
    for (const auto& level : levels)
    {
        const std::string where = "level " + std::to_string(level->GameLevelNumber) + " " + level->id();
        ids.insert(level->id());
        ASSERT_TRUE(s.gc->SetupLevel(level->GameLevelNumber)) << where;
        // Setting a level up by its number must lead back to the very catalogue entry that number
        // came from.
        ASSERT_EQ(s.gc->CurrentLevel()->levelData, level) << where;
        EXPECT_TRUE(s.gc->isPlayingSinglePlayer && !s.gc->isPlayingArcadeMode) << where;
        EXPECT_GT(s.gc->playerMaxHealth, 0) << where;
        s.gc->bGameInProgress = true;
        s.gc->StartLevel();
        ExpectPlayableDeal(*s.gc, where);
        const std::string firstDeal = s.room->GetString(RoomKeys::Letters);
        // Waits a second and a half longer than the level's own refresh time: with 10 seconds the
        // new deal must come within 11.5.
        ASSERT_TRUE(s.StepUntilNewDeal(s.gc->m_timeBeforeTileReshuffle + 1.5f)) << where;
        ExpectPlayableDeal(*s.gc, where + " (second deal)");
        s.gc->bGameInProgress = false;
    }
    EXPECT_EQ(levels[6]->id(), LevelIds::Palindromes);
    EXPECT_EQ(levels[9]->id(), LevelIds::TwoLetterWords);
    EXPECT_EQ(levels[12]->id(), LevelIds::FinalCountdown);
    for (const char* id : {LevelIds::FishFlu, LevelIds::Zombies, LevelIds::ChapterDeath})
        EXPECT_TRUE(ids.count(id)) << id;
    // One more than the 13 levels, so the setup must refuse it.
    EXPECT_FALSE(s.gc->SetupLevel(14));
}

TEST(Content, ArcadeClimbsAlongItsCurves)
{
    ContentScene s;
    ASSERT_TRUE(s.gc->SetupArcadeModeLevel());
    EXPECT_FALSE(s.world.log().Contains("Incorrect Json Format"));
    EXPECT_TRUE(s.gc->isPlayingArcadeMode);
    s.gc->bGameInProgress = true;
    s.gc->StartLevel();
    ExpectPlayableDeal(*s.gc, "arcade");
    const auto& curves = s.catalogue->matchProgressSettings;
    const int startTiles = s.gc->m_totalNumTiles;
    // Before the first accepted word the tile count is the curve's value at -1.
    EXPECT_EQ(startTiles, int(curves.NumberofTiles.EvalCurve(-1)));

    s.gc->OnFirstWordAccepted();
    std::set<int> difficulties, tileCounts;
    for (int second = 0; second < 300; ++second)
    {
        s.world.StepSeconds(1.f);
        // The controller's value comes from the clock one frame earlier, so the curve is read 1/60
        // s back: at 1 s that is about 0.983 s.
        EXPECT_FLOAT_EQ(s.gc->m_timeBeforeTileReshuffle,
                        curves.TileRefreshTimer.EvalCurve(s.gc->currentMatchTime - 1.f / 60))
            << "t=" << s.gc->currentMatchTime;
        // Sampled once a second. The sets are sorted, so their first and last entries are the
        // lowest and highest values seen.
        difficulties.insert(s.gc->m_aiDifficulty);
        tileCounts.insert(s.gc->m_totalNumTiles);
    }
    // Over five minutes the computer grows from its easiest to its hardest level and
    // the deals from 5 to 9 tiles.
    EXPECT_EQ(*difficulties.begin(), int(curves.AIDifficulty.MinValue()));
    EXPECT_EQ(*difficulties.rbegin(), int(curves.AIDifficulty.MaxValue()));
    EXPECT_EQ(*tileCounts.rbegin(), int(curves.NumberofTiles.MaxValue()));
    // At least four different counts must turn up, so the deals grow by steps and do not jump from
    // the smallest to the largest.
    EXPECT_GT(tileCounts.size(), 3u);
}

TEST(Content, MultiplayerLevelConfiguresAnOnlineRoom)
{
    ContentScene s;
    std::vector<std::string> stats;
    // Hooked up before the setup, which is what reports the statistic; exactly one report is
    // expected.
    s.gc->hooks.incrementStatistic = [&](const std::string& name) { stats.push_back(name); };
    auto& mp = *s.catalogue->multiplayerPackInfo->categoryInfos.at(0)->LevelDatas.at(0);
    // The room must carry the level's properties before the setup runs; the tile count is then
    // compared with that same level.
    s.room->Set(MatchSettings::OnlineRoomProperties(mp, {}, true));
    ASSERT_TRUE(s.gc->SetupMultiplayerLevel());
    EXPECT_EQ(stats, std::vector<std::string>{"MP_MatchStarted"});
    EXPECT_FALSE(s.gc->isPlayingSinglePlayer);
    EXPECT_TRUE(s.gc->isPlayerMatchMakingMode);
    EXPECT_EQ(s.gc->m_totalNumTiles, mp.numTiles());
    EXPECT_FALSE(s.room->Has(RoomKeys::WordMode));
}

TEST(Content, DefinitionsFileMatchesWordNetAndTheDictionary)
{
    const fs::path tool = fs::absolute(engine::DefaultContentDir()) / ".." / "tools" / "make_definitions.py";
    const std::string cmd = "python3 '" + tool.string() + "' --check 2>&1";
    std::string output;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 512> buf;
    while (fgets(buf.data(), int(buf.size()), p))
        output += buf.data();
    const int status = pclose(p);
    // Both conditions are needed: a process killed by signal 9 has the raw status 9 on Linux,
    // whose exit code part reads 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}
