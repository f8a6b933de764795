/*
 * Checks the letter helpers, the word dictionary and the solver that picks words to deal and
 * searches for playable ones. The dictionary finds words by their letters in sorted order, so
 * anagrams share one key and tiles can be compared with words as sorted strings. A solver has its
 * dictionary once it wakes, but its lists by word length are filled separately by
 * CreateListOfNLetterWords, which the tests call before they read or search those lists. Small
 * dictionaries made from text give exact answers, and other tests run on the shipped lists.
 */
#include "game/word/JumbleSolver.h"
#include "engine/core/Jobs.h"
#include "game/word/StringTools.h"
#include "game/word/WordListLoader.h"
#include "tests/game/word/WordTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace lexiclaw;
using word_tests::MatchScene;

TEST(StringTools, IsSubsetByCharacterCode)
{
    struct Case
    {
        const char* word;
        const char* tiles; // sorted
        bool expected;
    } cases[] = {
        {"cat", "act", true},   {"tact", "act", false}, {"at", "acst", true},  {"", "abc", true},
        {"abcd", "abc", false}, {"aab", "aabb", true},  {"aaa", "aab", false}, {"z", "abc", false},
        {"Cat", "act", false}, // case-sensitive: both sides are lower case in use
        {"ba", "ab", true},
    };
    // A tile can be used only once: aab fits into aabb, but aaa does not fit into aab. The empty
    // word fits any tiles.
    for (const auto& c : cases)
        EXPECT_EQ(StringTools::IsSubset(c.word, c.tiles), c.expected) << c.word << " in " << c.tiles;
}

TEST(StringTools, WordLinesAreCleaned)
{
    EXPECT_EQ(StringTools::Alphabetize("tca"), "act");
    EXPECT_EQ(StringTools::CleanLine("  CaT\r "), "cat");
    std::vector<std::string> lines;
    ForEachWordLine("one\r\n\nTwo\nthree\n", [&](std::string&& w) { lines.push_back(w); });
    // The empty line is passed on as an empty word, while the line break at the end adds no fifth
    // entry.
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "", "two", "three"}));
}

TEST(JumbleSolver, TakesTheListsBuiltOffTheMainThreadAndAnswersCaseInsensitively)
{
    testing_support::HeadlessWorld world;
    auto* solver = world.Create("JumbleSolver")->AddComponent<JumbleSolver>();
    // The loader read and built the lists on a thread of its own; the solver has them when it wakes.
    ASSERT_TRUE(solver->IsDictionaryReady());
    EXPECT_NE(WordListLoader::StartShipped(world.engine())->builtOn(), std::this_thread::get_id());
    EXPECT_TRUE(solver->IsAWord("cat"));
    EXPECT_TRUE(solver->IsAWord("CAT"));
    EXPECT_TRUE(solver->IsAWord("Walked")); // inflections are in
    EXPECT_FALSE(solver->IsAWord("xqzt"));
    EXPECT_FALSE(solver->IsAWord(""));
    EXPECT_GE(solver->dictionary()->WordCount(), 100000u);
    // Every dealing word can be played.
    for (const auto& list : solver->dictionary()->normalAnagrams)
        for (const auto& w : list)
            ASSERT_TRUE(solver->IsAWord(w)) << w;
}

TEST(JumbleSolver, RandomWordLengthsAreClampedAndFallBack)
{
    MatchScene scene;
    // Filled first because a length without a dealing word, such as 2 or 15, is served from these
    // lists.
    scene.solver->CreateListOfNLetterWords(false);
    struct Case
    {
        int asked;
        bool easy;
        size_t length;
    } cases[] = {{1, false, 2}, {20, false, 15}, {3, true, 3}, {7, true, 7}, {9, true, 9}, {6, false, 6}};
    // Lengths are held between 2 and 15: asking for 1 gives two letters and asking for 20 gives
    // fifteen. Lengths in between come back as asked, from the easy list as well as the normal
    // one.
    for (const auto& c : cases)
    {
        const std::string w = scene.solver->GetRandomWord(c.asked, c.easy);
        EXPECT_EQ(w.size(), c.length) << "asked " << c.asked;
        EXPECT_TRUE(scene.solver->IsAWord(w)) << w;
    }
    // No dealing word of 2 or 15 letters: those come from the numbered lists.
    EXPECT_TRUE(scene.world.log().Contains("Not happening"));
}

TEST(JumbleSolver, EasyDealFallsBackToNormalList)
{
    // The three texts are the playable words, the normal dealing list and the easy one. The easy
    // list has no word of six letters, so the easy request for 6 gets cattle from the normal list.
    MatchScene scene(word_tests::SmallDictionary("cat\ndog\ncattle\n", "cattle\n", "cat\ndog\n"));
    EXPECT_EQ(scene.solver->GetRandomWord(6, true), "cattle");
    const std::string easy3 = scene.solver->GetRandomWord(3, true);
    EXPECT_TRUE(easy3 == "cat" || easy3 == "dog");
}

TEST(JumbleSolver, PeelingFindsAllTileWordsOnlyAboveMinimum)
{
    auto dict = word_tests::SmallDictionary("act\ncat\nat\nta\ntacs\ncast\ncats\nscat\n", "");
    // A fixed seed makes the peeling the same on each run.
    engine::Random random(7);
    auto words = JumbleSolver::PeelWords(*dict, "cats", 3, 9, random, false);
    // Sorted because the test is about which words are found, not about the order in which peeling
    // meets them.
    std::sort(words.begin(), words.end());
    // With four tiles and a minimum of 3, only the full key is recorded.
    EXPECT_EQ(words, (std::vector<std::string>{"cast", "cats", "scat", "tacs"}));

    // With a minimum of 0 the shorter keys count too: taking c from act leaves at, which gives at
    // and ta. Which letters are peeled off is left to chance, so the words of the full key are
    // required and the shorter ones are only allowed.
    words = JumbleSolver::PeelWords(*dict, "tca", 0, 9, random, false);
    const std::set<std::string> found(words.begin(), words.end());
    EXPECT_TRUE(found.count("act") && found.count("cat"));
    for (const auto& w : found)
        EXPECT_TRUE(w == "act" || w == "cat" || w == "at" || w == "ta") << w;

    // The maximum length cuts the long keys.
    words = JumbleSolver::PeelWords(*dict, "cats", 0, 2, random, false);
    for (const auto& w : words)
        EXPECT_LE(w.size(), 2u) << w;
}

TEST(JumbleSolver, NumberedListsAreRefilledPerMatchAndPalindromeOnly)
{
    MatchScene scene;
    scene.solver->CreateListOfNLetterWords(false);
    const auto plainCount = scene.solver->wordLetterList()[5].size();
    EXPECT_GT(plainCount, 0u);
    scene.solver->CreateListOfNLetterWords(false);
    EXPECT_EQ(scene.solver->wordLetterList()[5].size(), plainCount); // not doubled by a second setup

    // Refills the same solver, so a plain word left from the earlier calls would fail the reversal
    // check. The total makes sure that the loop saw enough words to mean something.
    scene.solver->CreateListOfNLetterWords(true);
    size_t total = 0;
    for (const auto& list : scene.solver->wordLetterList())
        for (const auto& w : list)
        {
            ++total;
            EXPECT_EQ(w, std::string(w.rbegin(), w.rend()));
        }
    EXPECT_GT(total, 10u);
}

namespace
{

// Has no behaviour of its own; it only gives the search routine a component to run on while the
// world steps.
struct SearchHolder : engine::Component
{
};

// The letters are taken by value, so the routine keeps its own copy across frames. The solver, out
// and done are plain pointers and must outlive the search. The flag goes up only after the search
// has returned, so the caller can trust out from then on.
engine::Routine RunSearch(JumbleSolver* solver, std::string letters, int maxLetters,
                          std::vector<std::string>* out, bool* done)
{
    co_await solver->FillEntireWordList(std::move(letters), maxLetters, *out);
    *done = true;
}

} // namespace

TEST(JumbleSolver, FullSearchFindsEveryFittingWordWithinTheFrameBudget)
{
    MatchScene scene;
    scene.solver->CreateListOfNLetterWords(false);
    auto* holder = scene.world.Create("ai")->AddComponent<SearchHolder>();
    std::vector<std::string> found;
    bool done = false;
    // The letters go in unsorted and in upper case, while the expected words are tested against
    // their sorted lower-case form, aeilnprst. The search therefore has to convert them itself.
    holder->StartRoutine(RunSearch(scene.solver, "PLANETSIR", 15, &found, &done));
    int frames = 0;
    // The limit of 1000 frames turns a search that never ends into a failed check instead of a
    // hanging test.
    while (!done && frames < 1000)
    {
        scene.world.Step();
        ++frames;
    }
    ASSERT_TRUE(done);
    // 100 words a frame plus one frame per length: never a stalled frame, and the
    // shipped lists finish within 1.5 s at 60 fps.
    size_t chunks = 0;
    std::vector<std::string> expected;
    // Builds the answer by testing the words one by one in list order. The final comparison covers
    // order as well as content, so the search must report its words in that order too.
    for (const auto& list : scene.solver->wordLetterList())
    {
        // Rounds up to whole chunks: 250 words need 3, 100 words need 1 and an empty list needs
        // none.
        chunks += (list.size() + 99) / 100;
        for (const auto& w : list)
            if (StringTools::IsSubset(w, "aeilnprst")) expected.push_back(w);
    }
    EXPECT_GE(size_t(frames), chunks);
    EXPECT_LE(frames, 90);
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(found.empty());
}

TEST(WordDictionary, DeduplicatesAndGroupsAnagramsInFileOrder)
{
    auto dict =
        word_tests::SmallDictionary("Cat\r\n\n act \ncat\ntac\ndog\n", "cat\ncat\n\nelephants\n", "dog");
    EXPECT_EQ(dict->WordCount(), 4u); // cat, act, tac, dog; the repeat and the empty line are dropped
    EXPECT_TRUE(dict->Contains("act"));
    EXPECT_FALSE(dict->Contains(""));
    EXPECT_FALSE(dict->Contains("ca"));
    std::vector<std::string> anagrams;
    // Returns the number of words visited. The second cat was dropped on loading, so the key act
    // gives 3, in the order in which the words first appear in the text.
    EXPECT_EQ(dict->ForEachWordWithKey("act", [&](std::string_view w) { anagrams.emplace_back(w); }), 3u);
    EXPECT_EQ(anagrams, (std::vector<std::string>{"cat", "act", "tac"}));
    EXPECT_EQ(dict->ForEachWordWithKey("cat", [](std::string_view) {}), 0u); // keys are sorted letters
    // Four words share two keys: cat, act and tac are under act, and dog is under dgo.
    EXPECT_EQ(dict->KeyCount(), 2u);
    // Dealing lists keep duplicates; their empty lines fill slot 0, which nothing reads.
    EXPECT_EQ(dict->normalAnagrams[3].size(), 2u);
    EXPECT_EQ(dict->normalAnagrams[9].size(), 1u);
    EXPECT_EQ(dict->normalAnagrams[0].size(), 1u);
    EXPECT_EQ(dict->easyAnagrams[3], std::vector<std::string>{"dog"});
}
