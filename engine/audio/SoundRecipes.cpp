/*
 * Holds the table of built-in cues and turns a cue into sound. Recipes builds the table on its
 * first call and FindRecipe searches it by name. Render mixes a recipe's notes into samples, which
 * EncodeWav wraps in a WAV header. The only lasting state is that table, constant once built, so
 * rendering a recipe twice gives the same samples.
 */
#include "engine/audio/SoundRecipes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::audio
{

namespace
{

constexpr float kPi = 3.14159265358979f;

// Equal-tempered pitch of a MIDI note number (69 = A4 = 440 Hz).
float Midi(int note)
{
    // Twelve steps double the frequency: note 81 gives 440 * 2 = 880 Hz.
    return 440.f * std::pow(2.f, float(note - 69) / 12.f);
}

// Wave and volume come before freqEnd here, unlike in Note, so that a plain note can leave the
// glide and envelope to the defaults.
Note N(float start, float length, float freq, Wave wave, float volume, float freqEnd = 0.f,
       float attack = 0.005f, float release = 0.05f)
{
    // The values follow the order in which Note declares its fields; reordering those fields means
    // changing this line too.
    return {start, length, freq, freqEnd, wave, volume, attack, release};
}

std::vector<Recipe> BuildRecipes()
{
    std::vector<Recipe> r;
    // Names are not checked for duplicates, so each cue must be added once.
    auto add = [&](std::string cue, std::vector<Note> notes, bool music = false) {
        r.push_back({std::move(cue), std::move(notes), music});
    };
    // Word play.
    add("letter-selected", {N(0, 0.07f, 880, Wave::Triangle, 0.5f, 1046, 0.002f, 0.04f)});
    add("word-invalid", {N(0, 0.11f, 233, Wave::Square, 0.28f, 207, 0.003f, 0.03f),
                         N(0.12f, 0.2f, 196, Wave::Square, 0.28f, 164, 0.003f, 0.08f)});
    // A found bonus word: two quick rising chimes, lighter than a scoring word.
    add("word-extra", {N(0, 0.08f, Midi(79), Wave::Sine, 0.4f, 0, 0.003f, 0.05f),
                       N(0.07f, 0.2f, Midi(86), Wave::Sine, 0.4f, 0, 0.003f, 0.16f),
                       N(0.07f, 0.2f, Midi(98), Wave::Sine, 0.1f, 0, 0.003f, 0.14f)});
    // A word already played this deal: a soft low double knock, gentler than a wrong word.
    add("word-already-found", {N(0, 0.07f, 392, Wave::Triangle, 0.4f, 349, 0.002f, 0.04f),
                               N(0.1f, 0.1f, 392, Wave::Triangle, 0.35f, 330, 0.002f, 0.07f)});
    // For noise the third argument is a filter cutoff, so the four bursts differ in brightness,
    // not pitch.
    add("snd-tile-shuffle",
        {N(0, 0.05f, 5000, Wave::Noise, 0.35f), N(0.07f, 0.05f, 4000, Wave::Noise, 0.3f),
         N(0.14f, 0.05f, 4500, Wave::Noise, 0.3f), N(0.21f, 0.08f, 3500, Wave::Noise, 0.28f)});
    // A rising C major chord, 72, 76, 79, 84; the last note is held under a quiet G.
    add("snd-use-all-tiles",
        {N(0, 0.09f, Midi(72), Wave::Triangle, 0.4f), N(0.08f, 0.09f, Midi(76), Wave::Triangle, 0.4f),
         N(0.16f, 0.09f, Midi(79), Wave::Triangle, 0.4f),
         N(0.24f, 0.45f, Midi(84), Wave::Triangle, 0.45f, 0, 0.005f, 0.3f),
         N(0.24f, 0.45f, Midi(91), Wave::Sine, 0.15f, 0, 0.005f, 0.3f)});
    for (int n = 1; n <= 10; ++n)
    {
        // Higher scores ring higher: a major scale up from C5.
        static constexpr int kSteps[10] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};
        // Steps are semitones above note 72: n = 8 adds 12 and lands on 84, one octave up. The
        // octave and the fifth (f * 1.5) are layered over it.
        float f = Midi(72 + kSteps[n - 1]);
        add("letter_point_" + std::to_string(n),
            {N(0, 0.18f, f, Wave::Sine, 0.45f, 0, 0.003f, 0.15f),
             N(0, 0.18f, f * 2.f, Wave::Sine, 0.12f, 0, 0.003f, 0.12f),
             N(0.06f, 0.22f, f * 1.5f, Wave::Triangle, 0.2f, 0, 0.003f, 0.18f)});
    }
    // Match flow.
    add("countdown", {N(0, 0.16f, Midi(81), Wave::Sine, 0.5f, 0, 0.003f, 0.1f),
                      N(0, 0.16f, Midi(93), Wave::Sine, 0.12f, 0, 0.003f, 0.1f)});
    add("winner",
        {N(0, 0.12f, Midi(72), Wave::Triangle, 0.45f), N(0.12f, 0.12f, Midi(76), Wave::Triangle, 0.45f),
         N(0.24f, 0.12f, Midi(79), Wave::Triangle, 0.45f),
         N(0.36f, 0.7f, Midi(84), Wave::Triangle, 0.5f, 0, 0.005f, 0.4f),
         N(0.36f, 0.7f, Midi(76), Wave::Sine, 0.25f, 0, 0.005f, 0.4f)});
    // Each step starts as the one before ends; the last also sinks two semitones, from 60 to 58.
    add("loser", {N(0, 0.25f, Midi(67), Wave::Triangle, 0.4f, 0, 0.005f, 0.1f),
                  N(0.25f, 0.25f, Midi(65), Wave::Triangle, 0.4f, 0, 0.005f, 0.1f),
                  N(0.5f, 0.25f, Midi(62), Wave::Triangle, 0.4f, 0, 0.005f, 0.1f),
                  N(0.75f, 0.8f, Midi(60), Wave::Triangle, 0.4f, Midi(58), 0.005f, 0.5f)});
    add("house-hit",
        {N(0, 0.25f, 110, Wave::Sine, 0.6f, 45, 0.002f, 0.15f), N(0, 0.08f, 1200, Wave::Noise, 0.25f)});
    // A fallen house: a deep falling boom under a long crackle of debris.
    add("house-explode", {N(0, 1.1f, 90, Wave::Sine, 0.75f, 30, 0.002f, 0.7f),
                          N(0, 0.9f, 3000, Wave::Noise, 0.5f, 0, 0.002f, 0.7f),
                          N(0.05f, 1.2f, 600, Wave::Noise, 0.4f, 0, 0.01f, 0.9f)});
    add("house-rumble", {N(0, 1.4f, 55, Wave::Sine, 0.5f, 35, 0.05f, 0.8f),
                         N(0, 1.4f, 300, Wave::Noise, 0.35f, 0, 0.05f, 0.9f)});
    // Troops and items.
    add("troop-spawn", {N(0, 0.08f, 420, Wave::Sine, 0.45f, 820, 0.002f, 0.04f)});
    add("troop-show", {N(0, 0.05f, 700, Wave::Sine, 0.35f, 1000, 0.002f, 0.03f)});
    add("troop-show-enemy", {N(0, 0.05f, 500, Wave::Sine, 0.3f, 650, 0.002f, 0.03f)});
    add("troop-explode", {N(0, 0.22f, 2200, Wave::Noise, 0.4f, 0, 0.001f, 0.18f),
                          N(0, 0.2f, 140, Wave::Sine, 0.4f, 55, 0.001f, 0.12f)});
    // The second glide starts at 990 Hz, where the first ends, so together they climb an octave
    // from 660 to 1320.
    add("powerup-pickup", {N(0, 0.08f, 660, Wave::Triangle, 0.4f, 990),
                           N(0.08f, 0.14f, 990, Wave::Triangle, 0.4f, 1320, 0.003f, 0.1f)});
    add("snd-powerup-pickup-enemy", {N(0, 0.18f, 330, Wave::Triangle, 0.35f, 220, 0.003f, 0.1f)});
    add("powerup-use", {N(0, 0.3f, 2500, Wave::Noise, 0.25f, 0, 0.05f, 0.2f),
                        N(0, 0.3f, 330, Wave::Saw, 0.15f, 660, 0.02f, 0.15f)});
    add("deer-poop",
        {N(0, 0.18f, 320, Wave::Saw, 0.25f, 110, 0.005f, 0.08f), N(0.2f, 0.08f, 900, Wave::Sine, 0.3f, 600)});
    // Menus and story.
    add("button-click", {N(0, 0.035f, 1400, Wave::Triangle, 0.35f, 1100, 0.001f, 0.025f)});
    add("dialog-open", {N(0, 0.1f, Midi(76), Wave::Sine, 0.3f),
                        N(0.08f, 0.16f, Midi(83), Wave::Sine, 0.3f, 0, 0.005f, 0.12f)});
    // The long attack makes the noise swell in instead of starting with a click.
    add("page-turn", {N(0, 0.35f, 1800, Wave::Noise, 0.3f, 0, 0.12f, 0.2f),
                      N(0.05f, 0.2f, 5000, Wave::Noise, 0.12f, 0, 0.08f, 0.1f)});
    add("story_turn_page", {N(0, 0.3f, 2000, Wave::Noise, 0.3f, 0, 0.1f, 0.18f)});

    // Music: one bar each, looped. A bright C major tune at 120 bpm over a walking
    // bass; the boss tune is in A minor and quicker.
    {
        std::vector<Note> m;
        const float beat = 0.5f;
        // One note per beat, in four groups of four that start on C, A, F and G.
        const int bass[16] = {48, 55, 52, 55, 45, 52, 48, 52, 41, 48, 45, 48, 43, 50, 47, 50};
        for (int i = 0; i < 16; ++i)
            m.push_back(
                N(float(i) * beat, beat * 0.9f, Midi(bass[i]), Wave::Triangle, 0.3f, 0, 0.01f, 0.15f));
        // Two entries per beat, so 32 entries span the same 8 seconds as the 16 bass notes. A 0 is
        // a rest.
        const int tune[32] = {72, 0,  76, 79, 81, 79, 76, 0,  72, 74, 76, 0, 74, 72, 69, 0,
                              65, 69, 72, 0,  74, 72, 69, 67, 67, 71, 74, 0, 71, 0,  67, 0};
        for (int i = 0; i < 32; ++i)
            if (tune[i])
                m.push_back(
                    N(float(i) * beat * 0.5f, beat * 0.45f, Midi(tune[i]), Wave::Sine, 0.2f, 0, 0.01f, 0.1f));
        // A short tick halfway through each beat: 0.25 s, 0.75 s and so on.
        for (int i = 0; i < 16; ++i)
            m.push_back(N(float(i) * beat + beat * 0.5f, 0.03f, 7000, Wave::Noise, 0.05f, 0, 0.001f, 0.02f));
        // Render takes its length from the latest note end. The last bass note stops at 7.5 + 0.45
        // = 7.95 s, so without this silent note the loop would come round 0.05 s early.
        m.push_back(N(0, 16 * beat, 0, Wave::Sine, 0.f)); // the bar's full length, so the loop is seamless
        add("bkg-music", std::move(m), true);
    }
    {
        std::vector<Note> m;
        // 150 beats a minute, so the 16 beats last 6.4 seconds.
        const float beat = 0.4f;
        const int bass[16] = {45, 45, 57, 45, 41, 41, 53, 41, 43, 43, 55, 43, 40, 40, 52, 44};
        for (int i = 0; i < 16; ++i)
            m.push_back(N(float(i) * beat, beat * 0.8f, Midi(bass[i]), Wave::Saw, 0.16f, 0, 0.005f, 0.1f));
        // One entry per beat here, not two; 0 is again a rest.
        const int tune[16] = {69, 72, 76, 74, 72, 71, 69, 0, 65, 69, 72, 71, 68, 71, 76, 0};
        for (int i = 0; i < 16; ++i)
            if (tune[i])
                m.push_back(
                    N(float(i) * beat, beat * 0.85f, Midi(tune[i]), Wave::Square, 0.08f, 0, 0.01f, 0.1f));
        // A sine dropping from 80 to 40 Hz on each beat serves as the drum.
        for (int i = 0; i < 16; ++i)
            m.push_back(N(float(i) * beat, 0.12f, 80, Wave::Sine, 0.35f, 40, 0.001f, 0.08f));
        m.push_back(N(0, 16 * beat, 0, Wave::Sine, 0.f));
        add("endbossmusic", std::move(m), true);
    }
    // Gives the table a fixed order by name. FindRecipe scans from the front and does not rely on
    // it.
    std::sort(r.begin(), r.end(), [](const Recipe& a, const Recipe& b) { return a.cue < b.cue; });
    return r;
}

} // namespace

// Built once, on the first call, even if several threads arrive together; references into it hold
// until static destruction.
const std::vector<Recipe>& Recipes()
{
    static const std::vector<Recipe> recipes = BuildRecipes();
    return recipes;
}

// The match is exact, case included. Returns null for an unknown cue; the pointer belongs to the
// table and must not be freed.
const Recipe* FindRecipe(const std::string& cue)
{
    for (const Recipe& r : Recipes())
        if (r.cue == cue) return &r;
    return nullptr;
}

// Adds each note into one float buffer, then squeezes the sum to 16 bits. A recipe with no notes
// gives an empty result.
std::vector<int16_t> Render(const Recipe& recipe)
{
    // Notes may overlap, so the length is the latest end, not the sum of lengths.
    float total = 0;
    for (const Note& n : recipe.notes)
        total = std::max(total, n.start + n.length);
    size_t count = size_t(std::ceil(total * kSampleRate));
    std::vector<float> mix(count, 0.f);
    // The fixed seed makes the noise repeatable from one render to the next; it runs on across
    // notes, so layered noises differ.
    uint32_t noise = 0x12345678u;
    for (const Note& n : recipe.notes)
    {
        size_t begin = size_t(n.start * kSampleRate);
        size_t len = size_t(n.length * kSampleRate);
        // Phase counts cycles, from 0 up to 1; low is the noise filter's memory. Both restart with
        // each note.
        float phase = 0, low = 0;
        float f1 = n.freqEnd > 0 ? n.freqEnd : n.freq;
        // The second test keeps a note whose rounded end passes the buffer from writing outside
        // it.
        for (size_t i = 0; i < len && begin + i < count; ++i)
        {
            float t = float(i) / kSampleRate;
            // Runs from 0 to 1 across the note, reaching freqEnd on the last sample; a one-sample
            // note avoids dividing by zero.
            float k = len > 1 ? float(i) / float(len - 1) : 0.f;
            float freq = n.freq + (f1 - n.freq) * k;
            float env = 1.f;
            if (t < n.attack) env = t / n.attack;
            float left = n.length - t;
            // The smaller ramp wins where attack and release overlap. A 0.05 s note with a 0.05 s
            // release is already at half level at 0.025 s.
            if (left < n.release) env = std::min(env, left / n.release);
            float s = 0;
            switch (n.wave)
            {
            case Wave::Sine:
                s = std::sin(2 * kPi * phase);
                break;
            case Wave::Square:
                s = phase < 0.5f ? 0.8f : -0.8f;
                break;
            case Wave::Triangle:
                s = 4.f * std::abs(phase - 0.5f) - 1.f;
                break;
            case Wave::Saw:
                s = 2.f * phase - 1.f;
                break;
            case Wave::Noise:
            {
                noise = noise * 1664525u + 1013904223u;
                // The top 24 bits fit a float exactly and map to -1 up to just under 1.
                float white = float(noise >> 8) / float(1 << 24) * 2.f - 1.f;
                // For noise, `freq` is a low-pass cutoff: lower sounds softer, like paper.
                float a = std::clamp(2 * kPi * freq / kSampleRate, 0.f, 1.f);
                // Moves a fraction of the way to the new value: a 2000 Hz cutoff gives a of about
                // 0.285. Above roughly 7019 Hz it clamps to 1 and the noise passes unfiltered.
                low += a * (white - low);
                s = low * 1.5f;
                break;
            }
            }
            mix[begin + i] += s * env * n.volume;
            // Adding up phase sample by sample keeps the wave unbroken while the frequency glides.
            // The wrap below keeps it in the range the square, triangle and saw formulas expect.
            phase += freq / kSampleRate;
            phase -= std::floor(phase);
        }
    }
    // Overlapping notes can sum past 1. tanh bends any sum into -1..1, so the 16-bit value cannot
    // wrap; a mix of 0.5 becomes about 14788.
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = int16_t(std::tanh(mix[i]) * 32000.f);
    return out;
}

std::string EncodeWav(const std::vector<int16_t>& samples, int sampleRate)
{
    // WAV numbers are little-endian; shifting bytes out gives that order on any host.
    auto u32 = [](std::string& s, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s += char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [](std::string& s, uint16_t v)
    {
        s += char(v & 0xFF);
        s += char(v >> 8);
    };
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::string w = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 36 more header bytes plus the data.
    u32(w, 36 + dataBytes);
    w += "WAVEfmt ";
    u32(w, 16);
    u16(w, 1); // PCM
    u16(w, 1); // mono
    u32(w, uint32_t(sampleRate));
    // Bytes per second, two per sample: 88200 at 44100 Hz.
    u32(w, uint32_t(sampleRate * 2));
    u16(w, 2);
    u16(w, 16);
    w += "data";
    u32(w, dataBytes);
    size_t at = w.size();
    w.resize(at + dataBytes);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Going through unsigned keeps the bit pattern: -2 becomes 0xFFFE, stored as FE FF.
        uint16_t v = uint16_t(samples[i]);
        w[at + 2 * i] = char(v & 0xFF);
        w[at + 2 * i + 1] = char(v >> 8);
    }
    return w;
}

} // namespace engine::audio
