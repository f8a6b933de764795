// The save file: its form, the replace through ".new"/".old", recovery after a crash
// at each step, bad files, carried-over sections, cloud hand-over.
#include "engine/ui/ScreenManager.h"
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

using namespace profile_test;
using testing_support::TempDir;

namespace
{

// A run without the profile, so the file holds just these two sections in the order they are
// registered and tests can compare it byte for byte. The sections are members of the derived
// struct: they exist before the constructor body registers them, and they are destroyed before the
// base's world and store. Tests edit a section's content, save, and read the file back.
struct StoreRun : GameRun
{
    explicit StoreRun(const fs::path& dir) : GameRun(dir, false)
    {
        store->Register(stats);
        store->Register(extra);
    }
    TestSection stats{"player_stats", {{"ArcadeScore", 10}}};
    TestSection extra{"sound_manager", {{"music_volume", 0.5}, {"vibrate", true}}};
};

} // namespace

TEST(SaveStore, FirstSaveWritesVersionHashAndCompactBody)
{
    TempDir dir;
    StoreRun run(dir.path());
    run.store->SaveAll(false);
    const std::string text = Slurp(run.store->MainPath());
    const std::string body =
        R"({"player_stats":{"ArcadeScore":10},"sound_manager":{"music_volume":0.5,"vibrate":true}})";
    // Two version digits and 32 hash digits make a header of 34 characters. The length is asserted
    // first because substr(34) throws on a shorter text.
    ASSERT_GE(text.size(), 34u);
    EXPECT_EQ(text.substr(0, 2), "02");
    EXPECT_EQ(text.substr(2, 32), savefile::Hash(body).ToHex());
    EXPECT_EQ(text.substr(34), body);
    // A finished replace leaves only the main file behind.
    EXPECT_FALSE(fs::exists(run.store->NewPath()));
    EXPECT_FALSE(fs::exists(run.store->OldPath()));
}

// Numbers are written without an exponent: 1e21 comes out with all its digits, and 3.0 keeps its
// ".0" so that it reads back as a floating-point value. Valid UTF-8 passes through unchanged.
TEST(SaveStore, CompactWriterUsesPlainDecimalsAndSurvivesBrokenText)
{
    SaveJson v = SaveJson::object();
    v["small"] = 0.0000125;
    v["whole"] = 3.0;
    v["big"] = 1e21;
    v["name"] = std::string("Mi\xC3\xA9u \"cat\"\n");
    // The byte FF is never valid in UTF-8 and must come out as the replacement character, EF BF
    // BD, instead of making the save fail. The literal is split because the "b" would otherwise be
    // read as part of the hex escape.
    v["broken"] = std::string("a\xFF"
                              "b");
    v["list"] = {1, true, nullptr};
    const std::string out = savefile::WriteCompact(v);
    EXPECT_EQ(out, "{\"small\":0.0000125,\"whole\":3.0,\"big\":1000000000000000000000.0,"
                   "\"name\":\"Mi\xC3\xA9u \\\"cat\\\"\\n\",\"broken\":\"a\xEF\xBF\xBD"
                   "b\",\"list\":[1,true,null]}");
    // What was written reads back and writes the same text again.
    EXPECT_EQ(savefile::WriteCompact(SaveJson::parse(out)), out);
}

TEST(SaveStore, UnchangedContentIsNeitherWrittenNorUploadedAgain)
{
    TempDir dir;
    StoreRun run(dir.path());
    int writes = 0, uploads = 0;
    // The hook is told of each replace step, and true lets the replace go on. NewWritten is passed
    // once per replace, so counting it counts the writes.
    run.store->replaceStepHook = [&](SaveStore::ReplaceStep s)
    {
        writes += s == SaveStore::ReplaceStep::NewWritten;
        return true;
    };
    int uploadedScore = 0;
    run.store->cloudUploadRequested.Add(
        [&](const SaveJson& content)
        {
            ++uploads;
            uploadedScore = content["player_stats"]["ArcadeScore"];
        });
    run.store->SaveAll(true);
    run.store->SaveAll(true);
    run.store->SaveAll(false);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(uploadedScore, 10);
    const SaveHash cloud = run.store->CloudHash();
    EXPECT_FALSE(cloud.IsZero());

    run.stats.content["ArcadeScore"] = 11;
    run.store->SaveAll(false); // a local-only save leaves the cloud hash alone
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(run.store->CloudHash(), cloud);
    // The file already holds 11, so nothing is written and the count stays at 2. The cloud hash
    // still belongs to the content with 10, so the upload does go out: file and cloud are compared
    // separately.
    run.store->SaveAll(true);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(uploads, 2);
    EXPECT_EQ(uploadedScore, 11);
}

// Data from sections that no object claims must survive a save. The final text shows the order:
// registered sections first, in order of registration, then the unclaimed ones.
TEST(SaveStore, CarriesOverSectionsNobodyOwnsAndSkipsDestroyedOnes)
{
    TempDir dir;
    Spit(dir.path() / "save.json",
         Stored(R"({"future_feature":{"x":[1,2]},"player_stats":{"ArcadeScore":3}})"));
    StoreRun run(dir.path());
    // Held by pointer so that it can be destroyed while the store is still running.
    auto gone = std::make_unique<TestSection>("gone", SaveJson{{"a", 1}});
    run.store->Register(*gone);
    run.store->SaveAll(false);
    gone.reset(); // destroyed without unregistering: its last stored content carries over
    run.stats.content["ArcadeScore"] = 4;
    run.store->SaveAll(false);
    EXPECT_EQ(Slurp(run.store->MainPath()).substr(34),
              R"({"player_stats":{"ArcadeScore":4},"sound_manager":{"music_volume":0.5,"vibrate":true},)"
              R"("gone":{"a":1},"future_feature":{"x":[1,2]}})");
}

// The first section registered under an id keeps it: the file must show its score of 10, not the
// twin's 999.
TEST(SaveStore, SecondSectionWithSameIdIsRefusedWithWarning)
{
    TempDir dir;
    StoreRun run(dir.path());
    TestSection twin("player_stats", {{"ArcadeScore", 999}});
    run.store->Register(twin);
    // Registering the same object again counts as a duplicate too, which makes the second of the
    // two warnings.
    run.store->Register(run.stats);
    EXPECT_EQ(run.world.log().Count("save section \"player_stats\" registered twice"), 2u);
    run.store->SaveAll(false);
    EXPECT_NE(Slurp(run.store->MainPath()).find(R"("ArcadeScore":10)"), std::string::npos);
}

TEST(SaveStore, BadFilesAreHandledAsTheirKindRequires)
{
    const std::string good = R"({"player_stats":{"ArcadeScore":7}})";
    std::string damaged = Stored(good);
    // Position 40 is the seventh character of the body, the "e" in "player_stats". It becomes "7",
    // which leaves the text valid JSON, so only the hash can reveal the change.
    damaged[40] = damaged[40] == '7' ? '8' : '7';
    std::string foreign = Stored(good);
    // Turns the version digits from "02" into "03" and leaves the rest as it was.
    foreign[1] = '3';
    // Keeps the full 34-character header and the first 16 characters of the body, up to the colon,
    // so the header is readable but its hash no longer fits.
    const std::string truncated = Stored(good).substr(0, 50);
    struct Case
    {
        const char* name;
        std::string text;
        bool loads;           // the section comes back
        bool keptAsDiscarded; // a copy is set aside, the save itself removed
        const char* log;
    };
    // A file without a header is accepted if it parses, as there is no hash to compare. "null"
    // parses too, so it isn't set aside, but it holds no sections. Empty text doesn't parse and is
    // handled like a damaged file.
    const Case cases[] = {
        {"valid", Stored(good), true, false, nullptr},
        {"headerless older file", good, true, false, nullptr},
        {"hash does not match body", damaged, false, true, "header hash does not match"},
        {"foreign version 03", foreign, false, true, "foreign save version 03"},
        {"truncated", truncated, false, true, "header hash does not match"},
        {"not JSON, no header", "cats rule", false, true, "Save file load error"},
        {"header fine, body not JSON", Stored("{\"player_stats\":"), false, true, "Save file load error"},
        {"JSON null", "null", false, false, nullptr},
        {"empty", "", false, true, "Save file load error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Spit(dir.path() / "save.json", c.text);
        StoreRun run(dir.path());
        const auto node = run.store->LoadSection("player_stats");
        EXPECT_EQ(node.has_value(), c.loads);
        if (c.loads)
        {
            EXPECT_EQ((*node)["ArcadeScore"], 7);
        }
        EXPECT_EQ(fs::exists(run.store->DiscardedPath()), c.keptAsDiscarded);
        if (c.keptAsDiscarded)
        {
            // The copy set aside is the original text byte for byte, and the main path is free
            // again.
            EXPECT_EQ(Slurp(run.store->DiscardedPath()), c.text);
            EXPECT_FALSE(fs::exists(run.store->MainPath()));
        }
        if (c.log)
        {
            EXPECT_TRUE(run.world.log().Contains(c.log));
        }
        // The next save writes a fresh file with a header, whatever was there.
        run.store->SaveAll(false);
        const std::string after = Slurp(run.store->MainPath());
        EXPECT_EQ(after.substr(0, 2), "02");
        EXPECT_EQ(savefile::Read(after).status, savefile::ReadStatus::Loaded);
    }
}

// Any section id will do here, since reading the file is what sets it aside. The second bad file
// must replace the copy of the first.
TEST(SaveStore, OnlyTheNewestDiscardedCopyIsKept)
{
    TempDir dir;
    StoreRun run(dir.path());
    Spit(run.store->MainPath(), "first damaged");
    run.store->LoadSection("x");
    Spit(run.store->MainPath(), "second damaged");
    run.store->LoadSection("x");
    EXPECT_EQ(Slurp(run.store->DiscardedPath()), "second damaged");
}

// Lays out the files by hand for each point at which a replace can stop. The deciding case is main
// and ".new" without ".old": there the main file wins. Once ".old" exists or main is gone, ".new"
// is taken, and ".old" is used only when it is the only one left.
TEST(SaveStore, RecoversEveryStateAnInterruptedReplaceCanLeave)
{
    const std::string older = Stored(R"({"s":{"v":1}})"), newer = Stored(R"({"s":{"v":2}})");
    struct Case
    {
        const char* name;
        const char *main, *neu, *old; // content or nullptr for absent
        int expected;                 // v read back, 0 for nothing
    };
    const Case cases[] = {
        {".new written, main untouched", "older", "newer", nullptr, 1},
        {"main moved to .old, .new complete", nullptr, "newer", "older", 2},
        {".new moved to main, .old not yet deleted", "newer", nullptr, "older", 2},
        {"all three (main already replaced by hand)", "older", "newer", "older", 2},
        {"only .new", nullptr, "newer", nullptr, 2},
        {"only .old", nullptr, nullptr, "older", 1},
        {"nothing", nullptr, nullptr, nullptr, 0},
    };
    auto content = [&](const char* which) { return std::string(which) == "older" ? older : newer; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path main = dir.path() / "save.json";
        if (c.main) Spit(main, content(c.main));
        if (c.neu) Spit(main.string() + ".new", content(c.neu));
        if (c.old) Spit(main.string() + ".old", content(c.old));
        StoreRun run(dir.path());
        const auto node = run.store->LoadSection("s");
        // 0 stands for no section, which can't be confused with the 1 and 2 stored in the files.
        EXPECT_EQ(node ? int((*node)["v"]) : 0, c.expected);
        EXPECT_FALSE(fs::exists(run.store->NewPath()));
        EXPECT_FALSE(fs::exists(run.store->OldPath()));
    }
}

// Runs the real replace and stops it through the hook, then opens the same directory again as a
// new run. Score, nickname and high score are checked together, so a mix of the two saves would be
// noticed.
TEST(SaveStore, CrashAfterEachReplaceStepLeavesOneWholeProfile)
{
    using Step = SaveStore::ReplaceStep;
    struct Case
    {
        Step crashAfter;
        int expectedScore; // 100 before the save, 200 the save in progress
    };
    const Case cases[] = {
        {Step::NewWritten, 100},     // ".new" may not be trusted while the main file exists
        {Step::MainMovedToOld, 200}, // ".new" is complete and the main file is gone
        {Step::NewMovedToMain, 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.crashAfter));
        TempDir dir;
        {
            // The inner scope ends the first run before the second starts. There is one active
            // store at a time, and a second one created beside it would do nothing.
            GameRun first(dir.path());
            first.profile->LoadSave();
            first.profile->SetScore(100);
            first.profile->SetNickName("Whiskers");
            first.store->SaveAll(false);
            first.profile->SetScore(200);
            first.profile->SetNickName("Mittens");
            // Installed only after the first save, so the profile with 100 points is completely on
            // disk. Returning false at the chosen step ends the replace there, as a crash would.
            first.store->replaceStepHook = [&](Step s) { return s != c.crashAfter; };
            first.store->SaveAll(false);
        }
        GameRun second(dir.path());
        ASSERT_TRUE(second.profile->LoadSave());
        EXPECT_EQ(second.profile->Score(), c.expectedScore);
        EXPECT_EQ(second.profile->NickName(), c.expectedScore == 100 ? "Whiskers" : "Mittens");
        // With the older file recovered, the high score has to be 100 as well; the 200 of the lost
        // save must not show up.
        EXPECT_EQ(second.profile->HighScore(), c.expectedScore);
        EXPECT_FALSE(fs::exists(second.store->NewPath()));
        EXPECT_FALSE(fs::exists(second.store->OldPath()));
    }
}

TEST(SaveStore, CloudCopyReplacesTheFileAndReloadsSectionsUnlessUnreadable)
{
    TempDir dir;
    StoreRun run(dir.path());
    run.store->SaveAll(false);
    const std::string before = Slurp(run.store->MainPath());

    EXPECT_FALSE(run.store->ApplyCloudSave("not json"));
    // Position 5 lies inside the hash, which starts at position 2. An "x" is no hex digit, so this
    // header can't match any body.
    EXPECT_FALSE(run.store->ApplyCloudSave(Stored("{}").replace(5, 1, "x")));
    EXPECT_EQ(Slurp(run.store->MainPath()), before);
    // A refused copy must leave the sections alone as well as the file.
    EXPECT_EQ(run.stats.loads, 0);

    const std::string cloudBody = R"({"player_stats":{"ArcadeScore":55},"cloud_only":{"k":"v"}})";
    ASSERT_TRUE(run.store->ApplyCloudSave(cloudBody)); // header optional
    EXPECT_EQ(run.stats.content["ArcadeScore"], 55);
    EXPECT_EQ(run.stats.loads, 1);
    // Every registered section is asked to reload, even this one, which the cloud copy doesn't
    // contain. TestSection counts the call before it looks for its data.
    EXPECT_EQ(run.extra.loads, 1);
    // The file gets a header even though the copy came without one, and the body is kept exactly
    // as received.
    EXPECT_EQ(Slurp(run.store->MainPath()), Stored(cloudBody));
    // The copy came from the cloud: saving it unchanged uploads nothing.
    int uploads = 0;
    run.store->cloudUploadRequested.Add([&](const SaveJson&) { ++uploads; });
    run.extra.content = SaveJson();
    // If it were still registered, the next save would add a "sound_manager" section and the
    // content would differ from the cloud copy. Without it, "player_stats" and the unclaimed
    // "cloud_only" give the received content again.
    run.store->Unregister(run.extra);
    run.store->SaveAll(true);
    EXPECT_EQ(uploads, 0);
}

TEST(SaveStore, DeleteSaveFileRemovesEverythingButKeepsTheCloudHash)
{
    TempDir dir;
    StoreRun run(dir.path());
    run.store->SaveAll(true);
    // A finished save leaves neither of these files, so they are put there by hand to show that
    // leftovers are deleted too.
    Spit(run.store->OldPath(), "x");
    Spit(run.store->NewPath(), "y");
    const SaveHash cloud = run.store->CloudHash();
    run.store->DeleteSaveFile();
    EXPECT_FALSE(fs::exists(run.store->MainPath()));
    EXPECT_FALSE(fs::exists(run.store->OldPath()));
    EXPECT_FALSE(fs::exists(run.store->NewPath()));
    // The content in memory has to go with the files; otherwise sections without an owner would be
    // carried over into the next save.
    EXPECT_TRUE(run.store->Body().is_null());
    EXPECT_EQ(run.store->CloudHash(), cloud);
    run.store->SaveAll(false); // starts a fresh file
    EXPECT_TRUE(fs::exists(run.store->MainPath()));
}

TEST(SaveStore, ReturningToTheMenuSavesButTheFirstSceneLoadDoesNot)
{
    TempDir dir;
    testing_support::HeadlessWorld w(1, dir.path());
    TestSection section("s", {{"v", 1}});
    w.engine().scenes().Register("MenuScene",
                                 [&](engine::Scene& s)
                                 {
                                     // The menu scene is loaded twice here and the store outlives
                                     // the scene change, so it is created only when there is none
                                     // yet.
                                     if (!SaveStore::Instance())
                                         s.CreateObject("store")->AddComponent<SaveStore>();
                                 });
    w.engine().scenes().Register("GameScene2", [](engine::Scene&) {});
    w.engine().scenes().LoadScene("MenuScene");
    w.Step(2);
    SaveStore::Instance()->Register(section);
    EXPECT_FALSE(fs::exists(dir.path() / "save.json"));
    w.engine().scenes().LoadScene("GameScene2");
    w.Step(2);
    // Leaving the menu doesn't save; only coming back to it does.
    EXPECT_FALSE(fs::exists(dir.path() / "save.json"));
    w.engine().scenes().LoadScene("MenuScene");
    w.Step(2);
    EXPECT_TRUE(fs::exists(dir.path() / "save.json"));
}

// While one store is active, a second takes no sections and writes no file, not even for the
// sections registered with the first. After another step, Instance() must still be the first
// store.
TEST(SaveStore, DuplicateStoreDoesNothing)
{
    TempDir dir;
    StoreRun run(dir.path());
    auto* twin = run.world.Create("twin")->AddComponent<SaveStore>();
    TestSection other("other");
    twin->Register(other);
    twin->SaveAll(false);
    EXPECT_FALSE(fs::exists(run.store->MainPath()));
    run.world.Step();
    EXPECT_EQ(SaveStore::Instance(), run.store);
}

TEST(SaveStore, LeavingTheCustomizationOrSettingsScreenForMainSaves)
{
    TempDir dir;
    StoreRun run(dir.path());
    engine::GameObject* menu = run.world.Create("Screens");
    for (const char* id : {"main", "avatar_select", "settings_screen", "level"})
        run.world.scene().CreateObject(id, &menu->transform())->AddComponent<engine::ui::UiScreen>(id);
    auto* screens = menu->AddComponent<engine::ui::ScreenManager>();
    // Without a fade the screen changes within Show(), so the uploads can be counted right after
    // it.
    screens->fadeTime = 0.f;
    run.store->WatchScreens();
    int uploads = 0;
    run.store->cloudUploadRequested.Add([&](const SaveJson&) { ++uploads; });
    struct Case
    {
        const char* from;
        const char* to;
        bool saves;
    };
    const Case cases[] = {
        {"level", "main", false},
        {"avatar_select", "main", true},
        {"main", "settings_screen", false},
        {"settings_screen", "main", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        screens->Show(c.from);
        // Unchanged content is not uploaded again, so each row changes the score first; otherwise
        // a save would leave no trace in the count.
        run.stats.content["ArcadeScore"] = run.stats.content["ArcadeScore"].get<int>() + 1;
        // Taken after the starting screen is shown, so that a save caused by getting there isn't
        // counted.
        const int before = uploads;
        screens->Show(c.to);
        EXPECT_EQ(uploads - before, c.saves ? 1 : 0);
    }
}

// The half-written text sits under ".new.tmp", a name of its own, so it can't be mistaken for a
// complete ".new". Loading must read the main file, giving 1, and remove the leftover.
TEST(SaveStore, ACrashWhileWritingNewLeavesNoTrace)
{
    TempDir dir;
    Spit(dir.path() / "save.json", Stored(R"({"s":{"v":1}})"));
    Spit(dir.path() / "save.json.new.tmp", R"({"s":{"v")");
    StoreRun run(dir.path());
    const auto node = run.store->LoadSection("s");
    ASSERT_TRUE(node);
    EXPECT_EQ((*node)["v"], 1);
    EXPECT_FALSE(fs::exists(dir.path() / "save.json.new.tmp"));
}
