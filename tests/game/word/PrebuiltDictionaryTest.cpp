// The dictionary's prebuilt tables: read back they answer as the build does, a file
// that does not fit is refused with its reason and the loader builds the tables
// from the word lists instead, and the game's own load uses the file the build made.
#include "engine/core/Log.h"
#include "game/word/WordDictionary.h"
#include "game/word/WordListLoader.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace lexiclaw;

namespace
{

// Repeats, blank lines, upper case and anagrams: everything the build sorts out.
constexpr const char* kFull = "Cat\r\n\n act \ncat\ntac\ndog\ngod\nelephants\n";
// The dealing lists are smaller than the full one: "act", "tac" and "god" may be played but are
// not in here.
constexpr const char* kNormal = "cat\ndog\nelephants\n";
constexpr const char* kEasy = "dog\n";

// Binary mode keeps the table bytes and the \r\n of the word list as they are. Truncating matters
// where the damaged file is rewritten for each case, as a longer earlier version would leave bytes
// behind. The stream closes on return, so the file can be read at once.
void WriteFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The key is a word's letters in alphabetical order and is passed on as given. The words are
// copied into strings so that the result does not depend on the views handed to the callback.
std::vector<std::string> Anagrams(const WordDictionary& dict, std::string_view key)
{
    std::vector<std::string> words;
    dict.ForEachWordWithKey(key, [&](std::string_view w) { words.emplace_back(w); });
    return words;
}

// Where the file keeps what the damaged cases below change.
struct Layout
{
    // Byte positions within the file. The header takes 56 bytes, and the body's checksum is kept
    // inside it. These numbers must follow the format written by Prebuilt, or the damaged cases
    // would hit other fields than they mean to.
    static constexpr size_t kHeader = 56, kBodyHash = 24, kVersion = 8, kWords = 40, kSlots = 44;
    uint32_t words, slots;
    // Reads the two counts from an undamaged file, which must be at least 48 bytes long. memcpy is
    // used because the bytes of a string need not be aligned for a uint32_t.
    explicit Layout(const std::string& bytes)
    {
        std::memcpy(&words, bytes.data() + kWords, 4);
        std::memcpy(&slots, bytes.data() + kSlots, 4);
    }
    size_t Offsets() const { return kHeader; }
    // The offsets table has one entry more than there are words, the last marking the end of the
    // last word. With the six distinct words of kFull it takes 28 bytes, so the word slots begin
    // at 56 + 28 = 84.
    size_t WordSlots() const { return Offsets() + 4 * (words + 1); }
    size_t KeySlots() const { return WordSlots() + 4 * slots; }
    // Both slot tables have the same number of entries, so this one starts two slot tables after
    // the offsets.
    size_t NextSameKey() const { return KeySlots() + 4 * slots; }
};

// Overwrites four bytes in place without a range check; at + 4 must not go beyond the end.
void Put32(std::string& bytes, size_t at, uint32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

// A table that is wrong yet carries a matching checksum, as a faulty tool could write.
void Reseal(std::string& bytes)
{
    // The checksum covers everything after the header. It is stored in the header itself, so
    // writing it does not change what it was computed from.
    const uint64_t h = XXH3_64bits(bytes.data() + Layout::kHeader, bytes.size() - Layout::kHeader);
    std::memcpy(bytes.data() + Layout::kBodyHash, &h, 8);
}

} // namespace

TEST(PrebuiltDictionary, ReadsBackAsTheBuildAnswers)
{
    testing_support::TempDir dir;
    const auto built = WordDictionary::Build(kFull, kNormal, kEasy);
    const auto file = dir.path() / "words.lexwords";
    WriteFile(file, built->Prebuilt(WordDictionary::SourceHash(kFull)));

    // The hash names the full list the tables were made from. The two dealing lists are not part
    // of it and are passed in as text again.
    const auto loaded = WordDictionary::FromPrebuilt(file, WordDictionary::SourceHash(kFull), kNormal, kEasy);
    ASSERT_TRUE(loaded.dict) << loaded.error;
    const WordDictionary& d = *loaded.dict;
    EXPECT_TRUE(d.fromPrebuilt());
    EXPECT_FALSE(built->fromPrebuilt());
    EXPECT_EQ(d.WordCount(), built->WordCount());
    EXPECT_EQ(d.KeyCount(), built->KeyCount());
    // The words must also keep their index, not just be present, since the tables refer to words
    // by number.
    for (size_t i = 0; i < d.WordCount(); ++i)
        EXPECT_EQ(d.Word(i), built->Word(i));
    for (const char* w : {"cat", "act", "tac", "dog", "god", "elephants"})
        EXPECT_TRUE(d.Contains(w)) << w;
    // Covers an empty word, a beginning of a word, and words with a letter too many. "Cat" fails
    // because the build stores lower case and the lookup does not convert.
    for (const char* w : {"", "ca", "Cat", "cats", "dogs"})
        EXPECT_FALSE(d.Contains(w)) << w;
    // Anagrams come in the order of their first appearance in the list: "Cat", then "act", then
    // "tac". The second "cat" adds nothing.
    EXPECT_EQ(Anagrams(d, "act"), (std::vector<std::string>{"cat", "act", "tac"}));
    EXPECT_EQ(Anagrams(d, "dgo"), (std::vector<std::string>{"dog", "god"}));
    // "cat" is a word but not a sorted key, so it finds no anagrams.
    EXPECT_TRUE(Anagrams(d, "cat").empty());
    // The dealing lists come from their own files, filed as the build files them.
    EXPECT_EQ(d.normalAnagrams[3], (std::vector<std::string>{"cat", "dog"}));
    // The index is the word length, and "elephants" has nine letters.
    EXPECT_EQ(d.normalAnagrams[9], std::vector<std::string>{"elephants"});
    EXPECT_EQ(d.easyAnagrams[3], std::vector<std::string>{"dog"});
}

TEST(PrebuiltDictionary, AFileThatDoesNotFitIsRefusedAndTheListsAreBuiltInstead)
{
    testing_support::TempDir dir;
    const std::string good =
        WordDictionary::Build(kFull, "", "")->Prebuilt(WordDictionary::SourceHash(kFull));
    // Measured once from the good file; the cases that patch a table use these positions on their
    // own copy.
    const Layout at(good);
    struct Case
    {
        const char* what;
        std::function<void(std::string&)> damage;
        // A part of the expected error text. It shows that the file was refused for the damage
        // meant and not by some other check.
        const char* reason;
    } cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "too short"},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }, "sizes do not add up"},
        {"one byte too many", [](std::string& b) { b.push_back('x'); }, "sizes do not add up"},
        {"not ours", [](std::string& b) { b[0] = 'P'; }, "not a prebuilt dictionary"},
        {"another version", [](std::string& b) { ++b[Layout::kVersion]; }, "another version"},
        {"a byte flipped", [](std::string& b) { b[b.size() - 3] ^= 0x20; }, "checksum"},
        {"from other word lists",
         [](std::string& b)
         { b = WordDictionary::Build("fish\n", "", "")->Prebuilt(WordDictionary::SourceHash("fish\n")); },
         "other word lists"},
        {"a word offset running back",
         [&](std::string& b)
         {
             // The second entry marks where the second word starts; 0 puts it no further than the
             // start of the first.
             Put32(b, at.Offsets() + 4, 0);
             // Without a new checksum the file would be refused for that reason and the offsets
             // check would not be reached. The cases below reseal for the same reason.
             Reseal(b);
         },
         "offsets"},
        {"a slot past the words",
         [&](std::string& b)
         {
             // Every slot is changed, so the case does not depend on which ones are in use. With
             // six words the value is 11, well outside the list.
             for (uint32_t s = 0; s < at.slots; ++s)
                 Put32(b, at.WordSlots() + 4 * s, at.words + 5);
             Reseal(b);
         },
         "outside the word list"},
        {"no free slot to end a probe",
         [&](std::string& b)
         {
             // A search goes from slot to slot until it finds its key or a free slot. With all
             // slots taken, a search for a missing key would have no end.
             for (uint32_t s = 0; s < at.slots; ++s)
                 Put32(b, at.KeySlots() + 4 * s, 0);
             Reseal(b);
         },
         "no free slot"},
        {"an anagram chain looping back",
         [&](std::string& b)
         {
             // Entry 1 is pointed back to word 0, so following the chain of equal keys would come
             // round again instead of ending.
             Put32(b, at.NextSameKey() + 4, 0);
             Reseal(b);
         },
         "chains"},
    };
    const auto full = dir.path() / "full.txt";
    const auto normal = dir.path() / "normal.txt";
    const auto easy = dir.path() / "easy.txt";
    WriteFile(full, kFull);
    WriteFile(normal, kNormal);
    WriteFile(easy, kEasy);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a new copy, so damage does not add up from one case to the next.
        std::string bytes = good;
        c.damage(bytes);
        const auto file = dir.path() / "damaged.lexwords";
        WriteFile(file, bytes);
        // The expected hash is that of kFull in every case, so the well-formed file made from
        // "fish" is refused for its hash alone.
        const auto refused = WordDictionary::FromPrebuilt(file, WordDictionary::SourceHash(kFull), "", "");
        EXPECT_FALSE(refused.dict);
        EXPECT_NE(refused.error.find(c.reason), std::string::npos) << refused.error;

        engine::LogCapture log;
        // The same damaged file goes through the loader, which must still return a full
        // dictionary, built from the three text lists.
        const auto dict = LoadWordLists({full, normal, easy, file});
        ASSERT_TRUE(dict);
        EXPECT_FALSE(dict->fromPrebuilt());
        EXPECT_TRUE(dict->Contains("tac"));
        EXPECT_EQ(Anagrams(*dict, "act"), (std::vector<std::string>{"cat", "act", "tac"}));
        EXPECT_EQ(dict->normalAnagrams[3], (std::vector<std::string>{"cat", "dog"}));
        // The loader has to pass on the exact reason that FromPrebuilt gave, not a general
        // message.
        EXPECT_TRUE(log.Contains("damaged.lexwords' is not used: " + refused.error));
    }

    // No file at all is an ordinary case (a build without the tool): said once, quietly.
    engine::LogCapture log;
    const auto dict = LoadWordLists({full, normal, easy, dir.path() / "none.lexwords"});
    ASSERT_TRUE(dict);
    EXPECT_TRUE(dict->Contains("god"));
    EXPECT_TRUE(log.Contains("there is no prebuilt dictionary"));
}

TEST(PrebuiltDictionary, TheGameLoadsTheTablesTheBuildMade)
{
    testing_support::HeadlessWorld world;
    // Wait returns once loading is finished, so the dictionary can be checked without stepping the
    // world.
    const auto dict = WordListLoader::StartShipped(world.engine())->Wait();
    ASSERT_TRUE(dict);
    EXPECT_TRUE(dict->fromPrebuilt()) << "no fitting prebuilt dictionary at " << ShippedPrebuiltDictionary();
    // A lower bound shows that the full list was loaded and still holds when words are added.
    EXPECT_GE(dict->WordCount(), 100000u);
    EXPECT_TRUE(dict->Contains("walked"));
    // The dealing lists must be filled too, even though the tables came from the prebuilt file.
    EXPECT_FALSE(dict->normalAnagrams[5].empty());
}
