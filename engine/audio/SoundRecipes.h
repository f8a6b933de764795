#pragma once
// The game's own sounds, synthesised: each cue is a short list of notes (a wave, a
// pitch glide, an envelope). Rendering a recipe gives mono 16-bit PCM.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::audio
{

inline constexpr int kSampleRate = 44100;

enum class Wave
{
    Sine,
    Square,
    Triangle,
    Saw,
    Noise,
};

struct Note
{
    float start = 0;     ///< seconds from the cue's start
    float length = 0.1f; ///< seconds
    float freq = 440.f;  ///< Hz at the start
    float freqEnd = 0.f; ///< Hz at the end (0: same as freq)
    Wave wave = Wave::Sine;
    float volume = 0.5f;   ///< 0..1
    float attack = 0.005f; ///< seconds
    float release = 0.05f; ///< seconds of fade at the end
};

struct Recipe
{
    std::string cue;
    std::vector<Note> notes;
    bool music = false; ///< a loop: the recipe's length is one bar, seamless
};

/// Every recipe, by cue name.
const std::vector<Recipe>& Recipes();
const Recipe* FindRecipe(const std::string& cue);
/// Renders `recipe` at kSampleRate, mono.
std::vector<int16_t> Render(const Recipe& recipe);
/// A RIFF/WAVE file of mono 16-bit samples.
std::string EncodeWav(const std::vector<int16_t>& samples, int sampleRate = kSampleRate);

} // namespace engine::audio
