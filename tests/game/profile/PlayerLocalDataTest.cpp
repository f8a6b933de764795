// The profile record and the statistics: defaults, setter rules, legacy keys, load
// steps, and a profile that survives a restart.
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

using namespace profile_test;
using testing_support::TempDir;
using Category = PlayerStats::Category;

namespace
{
// Puts both sections into one body and has Stored add the hash, so a test can hand the store a
// file in its own format. The statistics are empty unless a test gives some.
std::string FileWith(const std::string& localData, const std::string& stats = "{}")
{
    return Stored(R"({"player_stats":)" + stats + R"(,"playerlocaldata":)" + localData + "}");
}
} // namespace

TEST(PlayerLocalData, FirstRunLeavesDefaultsAndFirstSaveWritesAFile)
{
    TempDir dir;
    GameRun run(dir.path());
    PlayerLocalData& p = *run.profile;
    // Creating the component does not load it; the flag changes only once LoadSave succeeds, even
    // when there is no file to read.
    EXPECT_FALSE(p.PlayerDataLoaded());
    ASSERT_TRUE(p.LoadSave());
    EXPECT_TRUE(p.PlayerDataLoaded());
    EXPECT_EQ(p.MMR(), 1000);
    EXPECT_EQ(p.Score(), -1);
    EXPECT_EQ(p.NickName(), "");
    EXPECT_EQ(p.LocalName(), "");
    const CustomizationDataManager& cat = *run.data->customizationDataManager();
    EXPECT_EQ(p.GetCurrentCustomization(CustomizationType::Avatar), cat.GetDefaultAvatar());
    EXPECT_EQ(p.GetCurrentCustomization(CustomizationType::Troops), "Normal");
    EXPECT_EQ(p.GetCurrentCustomization(CustomizationType::House), "Normal");
    // Loading alone must not create a file; the first save does.
    EXPECT_FALSE(fs::exists(run.store->MainPath()));
    run.store->SaveAll(false);
    const std::string text = Slurp(run.store->MainPath());
    EXPECT_EQ(text.substr(0, 2), "02");
    // The search covers several neighbouring keys at once, so it also fixes their order in the
    // record, not just their values.
    EXPECT_NE(
        text.find(R"("playerlocaldata":{"ver":4,"last_score":-1,"nickname":"","localname":"","mmr":1000,)"),
        std::string::npos);
}

TEST(PlayerLocalData, SaveBeforeTheProfileLoadedKeepsTheStoredProfile)
{
    TempDir dir;
    // The stored values differ from the defaults, an empty name and 1000, so a save made too early
    // would show up as a changed file.
    const std::string stored = FileWith(R"({"ver":4,"nickname":"Keeper","mmr":1600})");
    Spit(dir.path() / "save.json", stored);
    GameRun run(dir.path());
    run.store->SaveAll(true);
    // This setter saves by itself, which makes it a second route to the file besides SaveAll. Both
    // must be held back until the profile has loaded. The value packs level 2 with 0 points.
    run.profile->SetMMPlayerProgress(int64_t(2) << 32);
    EXPECT_EQ(Slurp(run.store->MainPath()), stored);
    EXPECT_TRUE(run.world.log().Contains("save skipped: the profile has not been loaded yet"));
    run.profile->LoadSave();
    EXPECT_EQ(run.profile->NickName(), "Keeper");
    EXPECT_EQ(run.profile->MMR(), 1600);
}

TEST(PlayerLocalData, WithoutSaveStoreLoadChangesNothing)
{
    // This world has no SaveStore, so LoadSave returns false and the loaded flag stays off.
    testing_support::HeadlessWorld w;
    auto* p = w.Create()->AddComponent<PlayerLocalData>();
    EXPECT_FALSE(p->LoadSave());
    EXPECT_FALSE(p->PlayerDataLoaded());
}

TEST(PlayerLocalData, ProfileSurvivesARestart)
{
    TempDir dir;
    {
        // The inner scope ends the first run before the second opens the same directory, so the
        // values checked at the end have to come from the file.
        GameRun run(dir.path());
        run.profile->LoadSave();
        PlayerLocalData& p = *run.profile;
        p.SetNickName("Purrcival");
        p.SetLocalName("Percy");
        p.SetMMR(1234);
        p.SetScore(321);
        p.SetMOTD_Version(3);
        p.SetCustomization(CustomizationType::House, "Lighthouse");
        p.Stats().TrackHighest(Category::WordScore, 42, "QUIZ");
        p.Stats().Increment(Category::MP_MM_Wins);
        run.store->SaveAll(true);
    }
    GameRun run(dir.path());
    ASSERT_TRUE(run.profile->LoadSave());
    const PlayerLocalData& p = *run.profile;
    EXPECT_EQ(p.NickName(), "Purrcival");
    EXPECT_EQ(p.LocalName(), "Percy");
    EXPECT_EQ(p.MMR(), 1234);
    EXPECT_EQ(p.Score(), 321);
    // The high score was never set directly: SetScore raised it along with the last score.
    EXPECT_EQ(p.HighScore(), 321);
    EXPECT_EQ(p.MOTD_Version(), 3);
    EXPECT_EQ(p.FileVersion(), 4);
    EXPECT_EQ(p.GetCurrentCustomization(CustomizationType::House), "Lighthouse");
    EXPECT_EQ(p.Stats().GetStat(Category::WordScore), 42);
    EXPECT_EQ(p.Stats().GetSecondaryState(Category::WordScore), "QUIZ");
    EXPECT_EQ(p.Stats().GetStat(Category::MP_MM_Wins), 1);
}

TEST(PlayerLocalData, RecordsOfEveryVersionLoad)
{
    struct Case
    {
        const char* name;
        std::string record;
        std::string stats;
        // Expected results after loading. The story level and the high score are read through the
        // profile's getters but may come from either section of the file, depending on the
        // record's version.
        int lastScore, storyLevel, arcadeScore, mmr;
        const char* nickname;
    };
    // The older records carry storylevel and high_score themselves. A stored story level replaces
    // the statistic (3 wins over 9), while the high score keeps the larger value: 900 against 500
    // gives 900, and 300 against 500 gives 500. Their last_score is dropped and reads 0, and a
    // missing mmr reads 0 rather than 1000. In version 4 the statistics alone decide, so
    // storylevel 7 loses to 9, and a null mmr keeps the default 1000 while text in its place reads
    // 0.
    const Case cases[] = {
        {"ver 1 story level", R"({"ver":1,"storylevel":7,"last_score":50,"high_score":900})", "{}", 0, 7, 900,
         0, ""},
        {"ver 2 high score above stats", R"({"ver":2,"high_score":900,"last_score":80,"mmr":1100})",
         R"({"ArcadeScore":500})", 0, 0, 900, 1100, ""},
        {"ver 2 high score below stats", R"({"ver":2,"high_score":300})", R"({"ArcadeScore":500})", 0, 0, 500,
         0, ""},
        {"no ver is version 0", R"({"storylevel":3,"mmr":999})", R"({"StoryProgression":9})", 0, 3, 0, 999,
         ""},
        {"ver null is version 0", R"({"ver":null,"storylevel":2})", "{}", 0, 2, 0, 0, ""},
        {"ver 4 ignores legacy keys",
         R"({"ver":4,"storylevel":7,"high_score":900,"last_score":60,"mmr":1500})",
         R"({"StoryProgression":9})", 60, 9, 0, 1500, ""},
        {"nulls keep defaults", R"({"ver":4,"last_score":5,"nickname":null,"mmr":null,"motdver":null})", "{}",
         5, 0, 0, 1000, ""},
        {"non-numeric reads as 0", R"({"ver":4,"last_score":"lots","mmr":"high","nickname":"Tom"})", "{}", 0,
         0, 0, 0, "Tom"},
        {"mmr clamped on load", R"({"ver":4,"mmr":120000})", "{}", 0, 0, 0, 99999, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory, so no record carries over to the next.
        TempDir dir;
        Spit(dir.path() / "save.json", FileWith(c.record, c.stats));
        GameRun run(dir.path());
        ASSERT_TRUE(run.profile->LoadSave());
        const PlayerLocalData& p = *run.profile;
        EXPECT_EQ(p.Score(), c.lastScore);
        EXPECT_EQ(p.LastCompletedLevelNumber(), c.storyLevel);
        EXPECT_EQ(p.HighScore(), c.arcadeScore);
        EXPECT_EQ(p.MMR(), c.mmr);
        EXPECT_EQ(p.NickName(), c.nickname);
    }
}

TEST(PlayerLocalData, CustomizationNamesFallBackToDefaultsOnlyWhenUnknown)
{
    TempDir dir;
    // One value of each kind: a name missing from the catalogue, a number where a name belongs,
    // and a known name in different case. The first two fall back to the defaults.
    Spit(dir.path() / "save.json",
         FileWith(R"({"ver":4,"avatar":"Removed Cat","troops":42,"house":"lighthouse"})"));
    GameRun run(dir.path());
    run.profile->LoadSave();
    const CustomizationDataManager& cat = *run.data->customizationDataManager();
    EXPECT_EQ(run.profile->GetCurrentCustomization(CustomizationType::Avatar), cat.GetDefaultAvatar());
    EXPECT_EQ(run.profile->GetCurrentCustomization(CustomizationType::Troops), cat.GetDefaultTroops());
    // Lookups ignore case, so the stored spelling is kept.
    EXPECT_EQ(run.profile->GetCurrentCustomization(CustomizationType::House), "lighthouse");
    // A type outside the enum's known values gives an empty name instead of some other type's
    // choice.
    EXPECT_EQ(run.profile->GetCurrentCustomization(CustomizationType(7)), "");
}

TEST(PlayerLocalData, SetterRules)
{
    testing_support::HeadlessWorld w;
    auto* p = w.Create()->AddComponent<PlayerLocalData>();
    // -1 gives the starting rating of 1000, whereas -5 is clamped to 0 and 120000 to 99999. A
    // rating of 0 is valid and is kept.
    for (auto [in, out] : {std::pair{-1, 1000}, {120000, 99999}, {-5, 0}, {0, 0}, {1500, 1500}})
    {
        p->SetMMR(in);
        EXPECT_EQ(p->MMR(), out) << in;
    }

    // The last score follows each call, but the high score only rises, so 120 after 300 leaves it
    // at 300.
    p->SetScore(300);
    p->SetScore(120);
    EXPECT_EQ(p->Score(), 120);
    EXPECT_EQ(p->HighScore(), 300);

    // Reading may run at most one level ahead of the completed one: with 3 completed, asking for
    // 10 stores 4.
    p->SetLastCompletedLevelNumber(3);
    p->SetLastReadStoryLevelNumber(10);
    EXPECT_EQ(p->Stats().GetStat(Category::StoryReadProgression), 4);
    p->SetLastReadStoryLevelNumber(1);
    p->SetLastCompletedLevelNumber(6);
    EXPECT_EQ(p->LastReadStoryLevelNumber(), 6); // never behind the completed level, and stored
    EXPECT_EQ(p->Stats().GetStat(Category::StoryReadProgression), 6);
}

TEST(PlayerLocalData, LevelTrackProgressPacksIntoStatsAndSaves)
{
    TempDir dir;
    GameRun run(dir.path());
    run.profile->LoadSave();
    const int64_t packed = (int64_t(3) << 32) | 250;
    // The setter splits the packed value into two statistics, and the getter joins them again. It
    // also writes the file: nothing here calls SaveAll before the file is read. The profile has to
    // be loaded first, or that save would be skipped.
    run.profile->SetMMPlayerProgress(packed);
    EXPECT_EQ(run.profile->Stats().GetStat(Category::MP_Progression_Level), 3);
    EXPECT_EQ(run.profile->Stats().GetStat(Category::MP_Progression_Points), 250);
    EXPECT_EQ(run.profile->MMPlayerProgress(), packed);
    EXPECT_NE(Slurp(run.store->MainPath()).find(R"("MP_Progression_Level":3,"MP_Progression_Points":250)"),
              std::string::npos);
}

TEST(PlayerStats, LoadSkipsUnknownKeysAndKeepsBestWordOnlyWithItsWord)
{
    struct Case
    {
        const char* name;
        std::string section;
        int wordScore;
        int wins;
        // Null means the case expects no particular warning, and the log is then not checked.
        const char* warning;
    };
    // A best word score counts only together with its word under the matching s2_ key; alone, 40
    // loads as 0. Keys may also be category numbers, 7 for MP_MM_Wins and 13 for WordScore, so
    // renumbering the enum would change what such files mean.
    const Case cases[] = {
        {"word score without its word", R"({"WordScore":40,"MP_MM_Wins":2})", 0, 2, nullptr},
        {"word score with its word", R"({"WordScore":40,"s2_WordScore":"ZEBRA"})", 40, 0, nullptr},
        {"numbers name categories", R"({"7":5,"13":31,"s2_13":"QUIZ"})", 31, 5, nullptr},
        {"unknown key skipped, rest loads", R"({"Bogus":1,"MP_MM_Wins":3})", 0, 3,
         "Unable to parse PlayerStats category Bogus"},
        {"names are case-sensitive", R"({"mp_mm_wins":3})", 0, 0,
         "Unable to parse PlayerStats category mp_mm_wins"},
        {"unknown text key skipped", R"({"s2_Nope":"x","MP_MM_Wins":1})", 0, 1,
         "Unable to parse PlayerStats category s2_Nope"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Spit(dir.path() / "save.json", FileWith("{}", c.section));
        GameRun run(dir.path());
        // An unknown key costs only its own entry: the load still succeeds and the other
        // categories are kept.
        ASSERT_TRUE(run.profile->LoadSave());
        const PlayerStats& s = run.profile->Stats();
        EXPECT_EQ(s.GetStat(Category::WordScore), c.wordScore);
        EXPECT_EQ(s.GetStat(Category::MP_MM_Wins), c.wins);
        if (c.warning)
        {
            EXPECT_TRUE(run.world.log().Contains(c.warning));
        }
    }
}

TEST(PlayerStats, TrackHighestAndIncrement)
{
    PlayerStats s;
    // An absent category counts as 0, so neither 0 nor -3 is higher than what is there.
    s.TrackHighest(Category::ArcadeScore, 0);
    s.TrackHighest(Category::ArcadeScore, -3);
    EXPECT_FALSE(s.StatValues.contains(Category::ArcadeScore)); // nothing stored into an absent category
    s.TrackHighest(Category::WordScore, 12, "CAT");
    // 9 does not beat 12, so the number and its word both stay; otherwise the word would no longer
    // belong to the score.
    s.TrackHighest(Category::WordScore, 9, "OX");
    EXPECT_EQ(s.GetSecondaryState(Category::WordScore), "CAT");
    // Unlike TrackHighest, Set replaces the value even with a lower one, here 12 with 5.
    s.Set(Category::WordScore, 5); // no text given: the old text stays
    EXPECT_EQ(s.GetSecondaryState(Category::WordScore), "CAT");
    s.Increment(Category::UsedAllLetters);
    s.Increment(Category::UsedAllLetters);
    EXPECT_EQ(s.GetStat(Category::UsedAllLetters), 2);
    // Increment stops at the largest 32-bit value, since adding one more would overflow.
    s.Set(Category::ArcadeMatches, INT32_MAX);
    s.Increment(Category::ArcadeMatches);
    EXPECT_EQ(s.GetStat(Category::ArcadeMatches), INT32_MAX);
    // ArcadeScore does not appear because nothing was ever stored in it, and the text of a
    // category is written under its name with an s2_ prefix. The order is not the order of the
    // calls: WordScore was set first but comes after the others.
    EXPECT_EQ(s.Save().dump(),
              R"({"ArcadeMatches":2147483647,"UsedAllLetters":2,"WordScore":5,"s2_WordScore":"CAT"})");
}
