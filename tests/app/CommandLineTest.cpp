// The game's command line as a player or a script uses it: the built program is
// run with a fresh data directory and its exit status and output are read.
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace
{

// Runs the built game through a shell and checks its exit status, its combined output and the
// files it leaves in a temporary data directory. RunGame builds the command and fills a GameRun,
// whose status stays -1 when the command could not be started or did not exit normally. Quoted
// prepares paths for that shell, and ReadFile fetches what the game wrote once it has ended. Runs
// given the same directory see each other's files, which some tests rely on and others avoid with
// a new directory for each run.
struct GameRun
{
    int status = -1;
    std::string output;
};

/// Runs the game with `args` (our own fixed words and temporary paths only), with
/// `env` ("NAME='value' ...") added to its environment.
GameRun RunGame(const std::string& args, const std::string& env = "")
{
    // `env` stands before the binary, so the shell takes it as assignments, and it may also end in
    // a wrapper command such as timeout. Standard error is merged in because log lines and
    // refusals are searched for in the same text.
    const std::string command = env + " '" + LEXICLAW_APP_BINARY + "' " + args + " 2>&1";
    GameRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n = 0;
    // The pipe is drained to its end before pclose, so a game that is still writing is not cut
    // off. The chunk has no terminating zero, hence the append with a length.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.output.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Single quotes make the shell take spaces and special characters literally; the path itself must
// not contain a single quote.
std::string Quoted(const std::filesystem::path& p)
{
    // Appended rather than "'" + ...: GCC 12's -Wrestrict misfires on that at -O3.
    std::string quoted(1, '\'');
    quoted += p.string();
    quoted += '\'';
    return quoted;
}

// A file that cannot be opened reads as an empty string, so callers need no separate check for one
// that was never written.
std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CommandLine, AStoryLevelOutsideTheCatalogueIsRefusedWithTheRange)
{
    testing_support::TempDir dir;
    // The range has to hold on both the headless and the screenshot route. 14 is the first level
    // past the last valid one, 13.
    for (const std::string& how :
         {std::string("--headless"), "--screenshot " + Quoted(dir.path() / "shot.png")})
    {
        SCOPED_TRACE(how);
        const GameRun r = RunGame(how + " --play story 14 --data-dir " + Quoted(dir.path()));
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("--play story takes a level from 1 to 13, not 14"), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("winner:"), std::string::npos) << "no match was played";
    }
}

TEST(CommandLine, PlayAndSceneTogetherAreRefused)
{
    const GameRun r = RunGame("--play arcade --scene MenuScene --screenshot /dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("usage:"), std::string::npos) << r.output;
}

TEST(CommandLine, AScreenshotOfPlayRendersThatMatchAndReportsItsStartWithConsent)
{
    for (bool consent : {false, true})
    {
        SCOPED_TRACE(consent ? "consent" : "no consent");
        testing_support::TempDir dir;
        // The temporary stream is closed at the end of this statement, so the preferences are on
        // disk before the game starts.
        if (consent)
            std::ofstream(dir.path() / "prefs.json") << R"({"QVConsent": "YES", "QVConsentVersion": 1000})";
        const std::filesystem::path shot = dir.path() / "arcade.png";
        const GameRun r = RunGame("--play arcade --screenshot " + Quoted(shot) +
                                  " --frames 300 --seed 5 --data-dir " + Quoted(dir.path()));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("(GameScene2, 300 frames)"), std::string::npos) << r.output;
        EXPECT_TRUE(std::filesystem::exists(shot));
        const std::string outbox = ReadFile(dir.path() / "analytics_outbox.jsonl");
        // One comparison covers both passes: the event must be present with consent and absent
        // without it. An outbox that was never created reads as empty and counts as absent.
        EXPECT_EQ(outbox.find("\"match_start\"") != std::string::npos, consent) << outbox;
        if (consent)
        {
            EXPECT_NE(outbox.find("Arcade"), std::string::npos) << outbox;
        }
    }
}

TEST(CommandLine, AWindowKeepsTheChosenRendererAndGivesBackMemoryOnceItsSceneSettles)
{
    testing_support::TempDir dir;
    // SDL's dummy video driver gives the game a real window with no display; SDL
    // turns the TERM signal into the player closing it, so the run ends cleanly.
    const GameRun r =
        RunGame("--renderer accelerated --data-dir " + Quoted(dir.path()),
                "DISPLAY=:0 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout --preserve-status "
                "-s TERM 6");
    // timeout sends TERM after 6 seconds, and --preserve-status passes on the game's own status
    // instead of 124, so 0 here means the game closed itself normally.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("(accelerated: the stored choice)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[Frontend.RunWindowed] scene settled: resident memory "), std::string::npos)
        << r.output;
    // The option is not just used for this run: it must also be saved to the preferences.
    EXPECT_NE(ReadFile(dir.path() / "prefs.json").find(R"("window.renderer": "accelerated")"),
              std::string::npos);

    const GameRun bad = RunGame("--renderer gpu --screenshot /dev/null");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("--renderer takes auto, software or accelerated, not 'gpu'"), std::string::npos)
        << bad.output;
}

TEST(CommandLine, APlayerWhoStartsStraightIntoAMatchHasANameThatStays)
{
    // The menu names a new player; a first run that skips it must not leave the
    // player's side of the match blank, nor pick a new name every run.
    testing_support::TempDir dir;
    // The raw string needs the `re` delimiter because the pattern itself contains `)"`, which
    // would end a plain one. Group 1 is the name.
    static const std::regex name(R"re("localname"\s*:\s*"([^"]*)")re");
    std::string first;
    // Both passes use one data directory on purpose: the story run creates the name, and the
    // arcade run has to find and keep it.
    for (const char* play : {"story 1", "arcade"})
    {
        SCOPED_TRACE(play);
        const GameRun r =
            RunGame(std::string("--play ") + play + " --screenshot " + Quoted(dir.path() / "shot.png") +
                    " --frames 30 --data-dir " + Quoted(dir.path()));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string save = ReadFile(dir.path() / "save.json");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(save, m, name)) << save;
        EXPECT_GT(m[1].length(), 1) << "a cat name, not a blank";
        // Only the first pass fills this, so the check below compares the name with itself then
        // and does its real work on the second pass.
        if (first.empty()) first = m[1];
        EXPECT_EQ(m[1], first) << "the same name the second time";
    }
}

} // namespace

// What the match printed, without the log's time-stamped lines.
static std::string PlayByPlay(const std::string& output)
{
    // Matches a line start such as "12:34:56.789 I ". Those times differ from run to run and would
    // spoil a comparison of two outputs.
    static const std::regex logLine(R"(^\d\d:\d\d:\d\d\.\d{3} [A-Z] )");
    std::istringstream in(output);
    std::string line, kept;
    while (std::getline(in, line))
        if (!std::regex_search(line, logLine)) kept += line + '\n';
    return kept;
}

// Plays one seeded match twice, the second time pointed at a junk word file through the
// environment. The fallback must be reported in the output, yet the match lines must come out
// identical.
TEST(CommandLine, AMatchPlaysTheSameWhenThePrebuiltDictionaryIsUnfit)
{
    testing_support::TempDir dir;
    const std::string args = "--headless --play story 1 --seed 7 --data-dir " + Quoted(dir.path());
    const GameRun usual = RunGame(args);
    ASSERT_EQ(usual.status, 0) << usual.output;
    EXPECT_EQ(usual.output.find("prebuilt dictionary"), std::string::npos) << "the build made a fitting one";

    const auto junk = dir.path() / "words.lexwords";
    std::ofstream(junk) << "not a dictionary\n";
    const GameRun fallback = RunGame(args, "LEXICLAW_PREBUILT_WORDS=" + Quoted(junk));
    ASSERT_EQ(fallback.status, 0) << fallback.output;
    EXPECT_NE(
        fallback.output.find("words.lexwords' is not used: it is too short to be a prebuilt dictionary; "
                             "building the dictionary from the word lists"),
        std::string::npos)
        << fallback.output;
    // Without a finished match in the usual run, two outputs with no play in them would compare
    // equal below.
    EXPECT_NE(usual.output.find("winner: player "), std::string::npos) << usual.output;
    EXPECT_EQ(PlayByPlay(fallback.output), PlayByPlay(usual.output));
}

TEST(CommandLine, DifficultySetsHowQuicklyTheComputerPlaysYourSide)
{
    // The same match at the slowest and the quickest level: the player's side (the
    // opponent keeps the level's own) finds its first word far sooner at the top.
    auto firstWordAt = [](const std::string& level)
    {
        // Each run gets its own directory, so the second level does not start from the first one's
        // save.
        testing_support::TempDir dir;
        const GameRun r = RunGame("--headless --play story 1 --seed 4 --difficulty " + level +
                                  " --data-dir " + Quoted(dir.path()));
        EXPECT_EQ(r.status, 0) << r.output;
        std::smatch m;
        // Group 1 is the time in brackets: "[ 12.5] word: player 0 " gives 12.5. Player 0 is the
        // player's side.
        const std::regex first(R"(\[ *([0-9.]+)\] word: player 0 )");
        EXPECT_TRUE(std::regex_search(r.output, m, first)) << r.output;
        // gtest's ASSERT macros cannot be used in a function that returns a value, so a missing
        // word yields -1, which fails the lower bounds below.
        return m.empty() ? -1.0 : std::stod(m[1].str());
    };
    const double slow = firstWordAt("0");
    const double quick = firstWordAt("9");
    EXPECT_GT(slow, 5.0);
    // Needed beside the next check, because a -1 for "no word found" would pass as quicker. With
    // slow at 12 s, quick has to lie between 0 and 6.
    EXPECT_GT(quick, 0.0);
    EXPECT_LT(quick, slow / 2);

    // One refused command line and a part of the message it must print. The rows cover a number
    // just above the range, one just below, a word, a missing value and the wrong mode.
    struct Bad
    {
        const char* args;
        const char* says;
    };
    for (const Bad& b :
         {Bad{"--headless --difficulty 10", "--difficulty needs a whole number from 0 to 9, not '10'"},
          Bad{"--headless --difficulty -1", "--difficulty needs a whole number from 0 to 9, not '-1'"},
          Bad{"--headless --difficulty quick", "not 'quick'"},
          Bad{"--headless --difficulty", "--difficulty needs a value"},
          Bad{"--difficulty 3 --screenshot /dev/null", "--difficulty works with --headless only"}})
    {
        const GameRun r = RunGame(b.args);
        EXPECT_EQ(r.status, 2) << b.args;
        EXPECT_NE(r.output.find(b.says), std::string::npos) << b.args << "\n" << r.output;
    }
}

TEST(CommandLine, ExplainPrintsEveryDealsWordsAfterTheResult)
{
    testing_support::TempDir dir;
    const GameRun r =
        RunGame("--headless --explain --play story 1 --seed 4 --data-dir " + Quoted(dir.path()));
    ASSERT_EQ(r.status, 0) << r.output;
    const size_t winner = r.output.find("winner: player ");
    // The newlines on both sides make this match the heading as a whole line, not "words:" inside
    // another one.
    const size_t words = r.output.find("\nwords:\n");
    ASSERT_NE(winner, std::string::npos) << r.output;
    // Has to stop the test, since substr throws when it is handed npos.
    ASSERT_NE(words, std::string::npos) << r.output;
    EXPECT_LT(winner, words) << "the explanation follows the result lines";
    // Cut from the heading on, so the checks below cannot be met by the result lines above it.
    const std::string explained = r.output.substr(words);
    EXPECT_NE(explained.find("  deal 1: "), std::string::npos) << explained;
    EXPECT_NE(explained.find("    you "), std::string::npos) << explained;
    EXPECT_NE(explained.find("    missed "), std::string::npos) << explained;
    EXPECT_NE(explained.find("): "), std::string::npos) << "each word carries its meaning";

    const GameRun windowed = RunGame("--explain --screenshot /dev/null");
    EXPECT_EQ(windowed.status, 2);
    EXPECT_NE(windowed.output.find("--explain works with --headless only"), std::string::npos)
        << windowed.output;
}
