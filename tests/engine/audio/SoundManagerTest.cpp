// The sound manager with no audio device: silent but complete — cues, music,
// settings and their save section, the haptic tick.
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundRecipes.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Resources.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

using namespace engine;
using testing_support::HeadlessWorld;
using testing_support::TempDir;

TEST(SoundManager, PlaysSilentlyWithoutADeviceAndNeverLogsAnError)
{
    HeadlessWorld world;
    SoundManager& sound = SoundManager::Of(world.engine());
    EXPECT_FALSE(sound.deviceOpen());
    sound.Play("letter-selected", 0.8f, 1.1f);
    sound.PlayMusic("bkg-music");
    sound.Play("winner");
    // Sounds and music share one history in the order of the calls, and cues are recorded even
    // though nothing is heard.
    ASSERT_EQ(sound.history().size(), 3u);
    EXPECT_EQ(sound.history()[0].cue, "letter-selected");
    EXPECT_FLOAT_EQ(sound.history()[0].volume, 0.8f);
    EXPECT_FLOAT_EQ(sound.history()[0].pitch, 1.1f);
    EXPECT_FALSE(sound.history()[0].audible);
    EXPECT_TRUE(sound.history()[1].music);
    EXPECT_EQ(sound.currentMusic(), "bkg-music");
    // Stopping everything also forgets the current music cue, unlike switching the music off in
    // the settings.
    sound.StopAll();
    EXPECT_EQ(sound.currentMusic(), "");
    for (const std::string& line : world.log().Lines())
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
    EXPECT_EQ(&SoundManager::Of(world.engine()), &sound); // one per engine
}

TEST(SoundManager, UnknownCueIsLoggedOnceAndOutOfRangeValuesAreClamped)
{
    HeadlessWorld world;
    SoundManager& sound = SoundManager::Of(world.engine());
    for (int i = 0; i < 3; ++i)
        sound.Play("no-such-cue");
    // The log names the unknown cue once for three calls, so a cue asked for again and again
    // cannot flood it.
    EXPECT_EQ(world.log().Count("no-such-cue"), 1u);
    sound.Play("countdown", 7.f, 100.f);
    sound.Play("countdown", -1.f, std::nanf(""));
    // The three unknown cues were recorded too and hold entries 0 to 2, so the two countdowns are
    // entries 3 and 4. Volume 7 is cut to 1 and pitch 100 to 4.
    EXPECT_FLOAT_EQ(sound.history()[3].volume, 1.f);
    EXPECT_FLOAT_EQ(sound.history()[3].pitch, 4.f);
    EXPECT_FLOAT_EQ(sound.history()[4].volume, 0.f);
    // NaN compares false with every bound, so limits alone would not catch it; it has to end up as
    // the normal pitch 1.
    EXPECT_FLOAT_EQ(sound.history()[4].pitch, 1.f);
}

TEST(SoundManager, SettingsRoundTripThroughTheSaveSection)
{
    SoundManager a(false);
    a.SetMusicOn(false);
    a.SetEffectVolume(0.25f);
    a.SetMusicVolume(0.5f);
    a.SetVibrate(false);
    // The ordered JSON type keeps the keys as they were inserted, so the text can be compared
    // whole. The volumes 0.25 and 0.5 are exact in binary; 0.1f would be written as
    // 0.10000000149011612.
    nlohmann::ordered_json saved = a.SaveSettings();
    EXPECT_EQ(
        saved.dump(),
        R"({"is_music_on":false,"is_sound_effects_on":true,"music_volume":0.5,"sound_effect_volume":0.25,"vibrate":false})");

    SoundManager b(false);
    int changes = 0;
    b.settingsChanged.Add([&] { ++changes; });
    // A second manager does the loading, so equal settings can only have come through the saved
    // section. The event fires once for the whole load, however many fields differ.
    ASSERT_TRUE(b.LoadSettings(saved));
    EXPECT_EQ(b.settings(), a.settings());
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(b.LoadSettings(saved)); // nothing new: no event
    EXPECT_EQ(changes, 1);
}

TEST(SoundManager, DamagedSettingsKeepWhatTheyCannotReadAndClampVolumes)
{
    SoundManager s(false);
    SoundSettings before = s.settings();
    // Accepted tells whether the section is an object at all. Fields that are absent or of the
    // wrong type do not make the load fail.
    struct Case
    {
        const char* json;
        bool accepted;
    };
    const Case cases[] = {
        {R"("not an object")", false},
        {R"([1,2])", false},
        {R"({})", true},
        {R"({"is_music_on":"yes","music_volume":"loud","vibrate":1})", true},
    };
    for (const Case& c : cases)
    {
        // All cases load into the same manager, and after each one the settings must still equal
        // the starting ones. The number 1 is not taken as true for vibrate.
        EXPECT_EQ(s.LoadSettings(nlohmann::json::parse(c.json)), c.accepted) << c.json;
        EXPECT_EQ(s.settings(), before) << c.json;
    }
    // Values of the right type but out of range are used after clamping, 3.5 as 1 and -2 as 0,
    // where those of the wrong type are ignored.
    s.LoadSettings(nlohmann::json::parse(R"({"music_volume":3.5,"sound_effect_volume":-2})"));
    EXPECT_FLOAT_EQ(s.settings().musicVolume, 1.f);
    EXPECT_FLOAT_EQ(s.settings().effectVolume, 0.f);
    // This field was not in the section, so it keeps its value.
    EXPECT_TRUE(s.settings().musicOn);
}

TEST(SoundManager, MusicOffKeepsTheCueSoTurningItOnResumes)
{
    SoundManager s(false);
    s.PlayMusic("bkg-music");
    // The setting and the chosen cue are kept apart: switching music off leaves the cue in place,
    // and only StopMusic clears it here.
    s.SetMusicOn(false);
    EXPECT_EQ(s.currentMusic(), "bkg-music");
    s.SetMusicOn(true);
    EXPECT_EQ(s.currentMusic(), "bkg-music");
    s.PlayMusic("endbossmusic");
    EXPECT_EQ(s.currentMusic(), "endbossmusic");
    s.StopMusic();
    EXPECT_EQ(s.currentMusic(), "");
}

TEST(SoundManager, HapticTickFollowsTheVibrationSetting)
{
    SoundManager s(false);
    int ticks = 0;
    s.hapticTicked.Add([&] { ++ticks; });
    s.HapticTick();
    s.SetVibrate(false);
    s.HapticTick();
    // Two calls but one tick: the second came after vibration was switched off and must not raise
    // the event.
    EXPECT_EQ(ticks, 1);
}

namespace
{

// Every cue the game's code asks for by name, with where it is played, so a cue
// renamed or added in one place without a recipe shows up here and not as a silent
// match and a "no sound cue" warning.
const std::vector<std::string>& CuesPlayedByTheCode()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<std::string> cues = []
    {
        std::vector<std::string> c = {
            "letter-selected",
            "snd-tile-shuffle", // letter wheel
            "word-already-found",
            "word-extra",
            "snd-use-all-tiles", // word submission
            "word-invalid",      //
            "countdown",
            "bkg-music",
            "house-rumble",
            "house-explode", // match flow
            "winner",
            "loser", // end screen
            "troop-show",
            "troop-show-enemy",
            "troop-explode", // troops
            "powerup-pickup",
            "snd-powerup-pickup-enemy",
            "deer-poop", // items
            "page-turn", // menu transitions
            "story_turn_page",
            "endbossmusic",
            "house-hit", // story
        };
        // Adds letter_point_1 up to letter_point_10.
        for (int n = 1; n <= 10; ++n)
            c.push_back("letter_point_" + std::to_string(n));
        return c;
    }();
    return cues;
}

// Cue names the content files give: story events, item and troop data.
void CollectDataCues(const nlohmann::json& j, std::set<std::string>& out)
{
    // Keys whose value is one cue name; the keys in the next set hold a list of names.
    static const std::set<std::string> kSingle = {"sound", "music", "useSound", "pickupSound",
                                                  "explodeSound"};
    static const std::set<std::string> kLists = {"sounds", "spawnSounds"};
    // Walks arrays and objects to any depth. For {"events":[{"sound":"winner"}]} it passes through
    // the object and the array to the inner object, whose key adds winner.
    if (j.is_array())
        for (const auto& v : j)
            CollectDataCues(v, out);
    if (!j.is_object()) return;
    for (const auto& [key, v] : j.items())
    {
        if (kSingle.count(key) && v.is_string() && !v.get<std::string>().empty())
            out.insert(v.get<std::string>());
        // A list of cues; an avatar's single "sounds" text is kept but never played.
        if (kLists.count(key) && v.is_array())
            for (const auto& e : v)
                if (e.is_string()) out.insert(e.get<std::string>());
        // Descends into each value, cue lists included. A name in a list is not collected a second
        // time, because a bare string has no key and returns at once.
        CollectDataCues(v, out);
    }
}

} // namespace

TEST(SoundManager, EveryCueTheGamePlaysHasAudibleSoundOfSensibleLength)
{
    SoundManager s(false);
    for (const std::string& cue : CuesPlayedByTheCode())
    {
        ASSERT_TRUE(s.HasCue(cue)) << cue;
        const audio::Recipe* r = audio::FindRecipe(cue);
        // Must stop the test, as the recipe is dereferenced on the next line.
        ASSERT_NE(r, nullptr) << cue;
        std::vector<int16_t> pcm = audio::Render(*r);
        float seconds = float(pcm.size()) / audio::kSampleRate;
        EXPECT_GT(seconds, 0.02f) << cue;
        // Music may run for up to 20 seconds, any other cue for less than 2.
        EXPECT_LT(seconds, r->music ? 20.f : 2.f) << cue;
        int peak = 0;
        // Widened to int first, because the lowest sample, -32768, has no positive counterpart in
        // 16 bits.
        for (int16_t v : pcm)
            peak = std::max(peak, std::abs(int(v)));
        // About nine percent of full scale, so a recipe that renders near silence fails.
        EXPECT_GT(peak, 3000) << cue;
        // Ends in silence, so a cue never clicks when it stops and a loop joins cleanly.
        EXPECT_LT(std::abs(int(pcm.back())), 400) << cue;
        // With both ends below 400, the step from the end of a loop back to its start is at most
        // 798.
        EXPECT_LT(std::abs(int(pcm.front())), 400) << cue;
    }
}

TEST(SoundManager, EveryCueNamedInTheContentFilesExists)
{
    std::set<std::string> cues;
    std::filesystem::path dir = DefaultContentDir();
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    {
        if (entry.path().extension() != ".json") continue;
        std::string error;
        nlohmann::json j = ParseJson(ReadFile(entry.path()).value_or(""), &error);
        CollectDataCues(j, cues);
    }
    // Without this floor, a scan that found no names would leave the loop below with nothing to
    // check and the test would pass.
    EXPECT_GE(cues.size(), 5u); // the story, items and troops do name their sounds
    SoundManager s(false);
    for (const std::string& cue : cues)
        EXPECT_TRUE(s.HasCue(cue)) << cue;
}

TEST(SoundManager, WavFilesInTheSoundFolderAddCues)
{
    TempDir dir;
    std::vector<int16_t> beep(4410, 1000);
    // The file has to be there before the manager is built with this folder. Its name without the
    // extension becomes the cue.
    ASSERT_TRUE(WriteFileAtomic(dir.path() / "cat-meow.wav", audio::EncodeWav(beep)));
    SoundManager s(false, dir.path());
    EXPECT_TRUE(s.HasCue("cat-meow"));
    // Cues from files come on top of the built-in ones and do not replace the set.
    EXPECT_TRUE(s.HasCue("winner"));
    auto names = s.CueNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "cat-meow"), names.end());
}
