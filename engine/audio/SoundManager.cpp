/*
 * Turns cue names into mixer chunks on demand and plays them, one channel looping the music and
 * the rest serving effects. A request goes from Play or ApplyMusic to Impl::Chunk, which resamples
 * for pitch, and on to Impl::Samples, which reads a WAV file or renders a recipe; both steps cache
 * their results, failures included. Setters and loaders funnel into SetSettings, which stores the
 * cleaned values before it adjusts the channels and tells listeners. Mixer calls are guarded by
 * m_deviceOpen, so without a device requests are still checked and recorded. Teardown must halt
 * playback, free chunks, close the mixer and quit SDL audio, in that order.
 */
#include "engine/audio/SoundManager.h"

#include "engine/audio/SoundRecipes.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace engine
{

namespace
{
constexpr int kMusicChannel = 0;
// Channel 0 is music, which leaves 1 to 23 for effects; the halt loop in SetSettings relies on
// this split.
constexpr int kChannels = 24;
constexpr size_t kHistory = 64;
// These strings are the keys in saved data. If one is renamed, LoadSettings no longer finds the
// old value and keeps the current setting instead.
constexpr const char* kKeyMusicOn = "is_music_on";
constexpr const char* kKeyEffectsOn = "is_sound_effects_on";
constexpr const char* kKeyMusicVolume = "music_volume";
constexpr const char* kKeyEffectVolume = "sound_effect_volume";
constexpr const char* kKeyVibrate = "vibrate";

// Maps 0..1 to the mixer's integer scale, whose maximum is 128: 0.6 gives 76.8, rounded to 77.
int MixVolume(float v)
{
    return int(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}
} // namespace

struct SoundManager::Impl
{
    std::filesystem::path soundDir;
    std::set<std::string> fileCues;
    std::map<std::string, std::vector<int16_t>> pcm; // cue -> mono samples at kSampleRate
    std::map<std::string, Mix_Chunk*> chunks;        // cue "@" pitch step -> chunk
    // Unknown cues already warned about, shared by Play and PlayMusic so that a repeated request
    // logs once per name.
    std::set<std::string> reported;
    // Kept apart from m_deviceOpen because the SDL subsystem can start while opening the mixer
    // fails; the destructor must then still quit the subsystem.
    bool audioInit = false;

    ~Impl()
    {
        for (auto& [k, c] : chunks)
            Mix_FreeChunk(c);
    }

    // Mono samples of a cue: its WAV file converted, else its recipe; empty if neither.
    const std::vector<int16_t>* Samples(const std::string& cue)
    {
        // An empty entry records that an earlier try found nothing, so the answer is null without
        // reading the file again. Returned pointers stay valid as the map grows, since std::map
        // does not move its elements.
        if (auto it = pcm.find(cue); it != pcm.end()) return it->second.empty() ? nullptr : &it->second;
        std::vector<int16_t>& out = pcm[cue];
        if (fileCues.contains(cue)) LoadFile(cue, out);
        if (out.empty())
            if (const audio::Recipe* r = audio::FindRecipe(cue)) out = audio::Render(*r);
        return out.empty() ? nullptr : &out;
    }

    // Fills `out` with 16-bit mono samples at kSampleRate. On failure `out` is left empty, which
    // is what makes Samples fall back to the recipe.
    void LoadFile(const std::string& cue, std::vector<int16_t>& out)
    {
        std::filesystem::path file = soundDir / (cue + ".wav");
        auto bytes = ReadFile(file);
        SDL_AudioSpec spec{};
        Uint8* buf = nullptr;
        Uint32 len = 0;
        SDL_RWops* rw = bytes ? SDL_RWFromConstMem(bytes->data(), int(bytes->size())) : nullptr;
        // The 1 hands the stream to SDL to close, on failure too. `bytes` must outlive this call
        // because the stream reads straight from its memory.
        if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len))
        {
            Log::Error("[SoundManager.Load] sound file {} is unreadable ({}); using the built-in cue",
                       file.string(), SDL_GetError());
            return;
        }
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1,
                              audio::kSampleRate) < 0)
        {
            SDL_FreeWAV(buf);
            Log::Error("[SoundManager.Load] sound file {} has a format we cannot convert", file.string());
            return;
        }
        // SDL converts in place, so the buffer must hold the largest intermediate size, len *
        // len_mult, and not just the input.
        std::vector<Uint8> work(size_t(len) * size_t(std::max(cvt.len_mult, 1)));
        std::copy(buf, buf + len, work.begin());
        SDL_FreeWAV(buf);
        cvt.buf = work.data();
        cvt.len = int(len);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return;
        // Without a conversion the data is already in the target format and keeps its length;
        // otherwise len_cvt holds the resulting byte count. Two bytes make a sample, so an odd
        // last byte is dropped.
        int outLen = cvt.needed ? cvt.len_cvt : int(len);
        out.resize(size_t(outLen) / 2);
        std::memcpy(out.data(), work.data(), out.size() * 2);
    }

    // Returns the cached chunk for a cue at a pitch, building it on first use; null if there are
    // no samples or the mixer rejects them. The map owns the chunk, so callers must not free it.
    Mix_Chunk* Chunk(const std::string& cue, float pitch)
    {
        // Pitch is rounded to hundredths so that near-equal values share a chunk: 1.004 and 1.0
        // both become step 100. Play's clamp keeps steps within 25..400, so the ratio below is
        // never zero.
        int step = int(std::lround(pitch * 100.f));
        std::string key = cue + "@" + std::to_string(step);
        if (auto it = chunks.find(key); it != chunks.end()) return it->second;
        const std::vector<int16_t>* src = Samples(cue);
        Mix_Chunk* chunk = nullptr;
        if (src)
        {
            // Pitch by resampling: played faster, the sound is higher and shorter.
            double ratio = step / 100.0;
            std::vector<int16_t> res;
            if (step == 100)
                res = *src;
            else
            {
                // At ratio 2, 1000 samples become 500. At ratio 1.5, output 1 reads position 1.5,
                // halfway between samples 1 and 2. When slowing down, the last position can fall
                // past the final sample (999.5 of 1000 at ratio 0.5), hence the min on both
                // indices.
                size_t n = size_t(double(src->size()) / ratio);
                res.resize(n);
                for (size_t i = 0; i < n; ++i)
                {
                    double at = double(i) * ratio;
                    size_t a = size_t(at);
                    double f = at - double(a);
                    double s0 = (*src)[std::min(a, src->size() - 1)],
                           s1 = (*src)[std::min(a + 1, src->size() - 1)];
                    res[i] = int16_t(s0 + (s1 - s0) * f);
                }
            }
            // Wrapping the samples as a WAV lets the mixer convert mono to the format the device
            // was opened with. `wav` only has to live until the load returns.
            std::string wav = audio::EncodeWav(res);
            SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size()));
            chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        }
        // Null is stored as well, so a cue that failed is not rebuilt on each request.
        chunks[key] = chunk;
        return chunk;
    }
};

SoundManager::SoundManager(bool openDevice, std::filesystem::path soundDir) : m_impl(std::make_unique<Impl>())
{
    m_impl->soundDir = soundDir.empty() ? DefaultContentDir() / "sounds" : std::move(soundDir);
    std::error_code ec;
    // The scan runs even when no device is wanted, so HasCue and CueNames know the files. The
    // error_code forms make a missing folder yield no file cues instead of throwing.
    for (auto it = std::filesystem::directory_iterator(m_impl->soundDir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".wav") m_impl->fileCues.insert(it->path().stem().string());
    if (!openDevice) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        Log::Info("[SoundManager.Open] no audio ({}); the game stays silent", SDL_GetError());
        return;
    }
    m_impl->audioInit = true;
    if (Mix_OpenAudio(audio::kSampleRate, AUDIO_S16SYS, 2, 1024) != 0)
    {
        Log::Info("[SoundManager.Open] no audio device ({}); the game stays silent", Mix_GetError());
        return;
    }
    Mix_AllocateChannels(kChannels);
    // Reserving it keeps Mix_PlayChannel(-1) in Play from picking it for an effect.
    Mix_ReserveChannels(1); // channel 0 carries the music loop only
    m_deviceOpen = true;
}

SoundManager::~SoundManager()
{
    // Copied first because m_impl is gone by the time the flag is needed.
    bool audioInit = m_impl->audioInit;
    // Nothing may still be playing from a chunk when the reset below frees it.
    if (m_deviceOpen) Mix_HaltChannel(-1);
    m_impl.reset(); // chunks are freed while the mixer is still open
    if (m_deviceOpen) Mix_CloseAudio();
    if (audioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SoundManager& SoundManager::Install(Engine& engine, bool openDevice)
{
    // An existing service wins and `openDevice` is then ignored. Since Of creates a silent one,
    // Install with true has to come before the first Of.
    if (auto* s = engine.GetService<SoundManager>()) return *s;
    return engine.SetService(
        std::make_shared<SoundManager>(openDevice, engine.resources().root() / "sounds"));
}

SoundManager& SoundManager::Of(Engine& engine)
{
    return Install(engine, false);
}

// Looks at names only; a file's content is not read until the cue is first played on a device.
bool SoundManager::HasCue(const std::string& cue) const
{
    return m_impl->fileCues.contains(cue) || audio::FindRecipe(cue) != nullptr;
}

std::vector<std::string> SoundManager::CueNames() const
{
    // The set lists a cue that has both a file and a recipe once, and gives the sorted order.
    std::set<std::string> all(m_impl->fileCues.begin(), m_impl->fileCues.end());
    for (const auto& r : audio::Recipes())
        all.insert(r.cue);
    return {all.begin(), all.end()};
}

void SoundManager::Record(SoundPlay p)
{
    m_history.push_back(std::move(p));
    while (m_history.size() > kHistory)
        m_history.pop_front();
}

void SoundManager::Play(const std::string& cue, float volume, float pitch)
{
    // Finiteness is tested first because clamp would let NaN through.
    pitch = std::clamp(std::isfinite(pitch) ? pitch : 1.f, 0.25f, 4.f);
    volume = std::clamp(std::isfinite(volume) ? volume : 1.f, 0.f, 1.f);
    // Records the request's own volume, before the effect setting scales it.
    SoundPlay p{cue, volume, pitch, false, false};
    if (!HasCue(cue))
    {
        if (m_impl->reported.insert(cue).second) Log::Warn("[SoundManager.Play] no sound cue \"{}\"", cue);
        Record(std::move(p));
        return;
    }
    float effective = volume * m_settings.effectVolume;
    if (m_settings.effectsOn && effective > 0.f && m_deviceOpen)
        if (Mix_Chunk* c = m_impl->Chunk(cue, pitch))
        {
            // Takes the first free effect channel. With all of them busy it returns -1, and the
            // request is recorded as not audible.
            int ch = Mix_PlayChannel(-1, c, 0);
            if (ch >= 0)
            {
                // A channel keeps the level of its previous sound, so it is set for each play:
                // volume 0.5 with effect volume 0.8 gives 0.4, or 51 of 128.
                Mix_Volume(ch, MixVolume(effective));
                p.audible = true;
            }
        }
    Record(std::move(p));
}

void SoundManager::PlayMusic(const std::string& cue)
{
    // Asking for the current cue again does nothing, and records nothing, if it is playing, music
    // is off or there is no device. If the channel has fallen idle with music on, the request goes
    // on and tries to start it.
    if (cue == m_music && (!m_deviceOpen || Mix_Playing(kMusicChannel) || !m_settings.musicOn)) return;
    if (!HasCue(cue) && m_impl->reported.insert(cue).second)
        Log::Warn("[SoundManager.PlayMusic] no music cue \"{}\"", cue);
    m_music = cue;
    // ApplyMusic starts a cue only on an idle channel, so the old loop must be halted first.
    if (m_deviceOpen) Mix_HaltChannel(kMusicChannel);
    ApplyMusic();
    Record({cue, m_settings.musicVolume, 1.f, true, m_deviceOpen && Mix_Playing(kMusicChannel) != 0});
}

// Brings channel 0 in line with m_music and the settings. If the loop is already running only its
// level changes, so moving a volume slider does not restart it; after being off, it starts from
// the beginning.
void SoundManager::ApplyMusic()
{
    if (!m_deviceOpen) return;
    bool want = !m_music.empty() && m_settings.musicOn && m_settings.musicVolume > 0.f;
    if (!want)
    {
        Mix_HaltChannel(kMusicChannel);
        return;
    }
    Mix_Volume(kMusicChannel, MixVolume(m_settings.musicVolume));
    if (!Mix_Playing(kMusicChannel))
        if (Mix_Chunk* c = m_impl->Chunk(m_music, 1.f)) Mix_PlayChannel(kMusicChannel, c, -1);
}

void SoundManager::StopMusic()
{
    // Forgetting the cue keeps a later settings change from starting it again through ApplyMusic.
    m_music.clear();
    if (m_deviceOpen) Mix_HaltChannel(kMusicChannel);
}

void SoundManager::StopAll()
{
    m_music.clear();
    if (m_deviceOpen) Mix_HaltChannel(-1);
}

void SoundManager::HapticTick()
{
    if (m_settings.vibrate) hapticTicked.Invoke();
}

void SoundManager::SetSettings(const SoundSettings& s)
{
    SoundSettings clean = s;
    auto vol = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 1.f; };
    clean.musicVolume = vol(s.musicVolume);
    clean.effectVolume = vol(s.effectVolume);
    // Compared after clamping, so asking for 1.5 when the volume is already 1 fires no event.
    if (clean == m_settings) return;
    m_settings = clean;
    // Starts at 1 to leave the music running. A changed effect volume is not applied to effects
    // already playing; it counts from the next Play.
    if (m_deviceOpen && !m_settings.effectsOn)
        for (int ch = 1; ch < kChannels; ++ch)
            Mix_HaltChannel(ch);
    ApplyMusic();
    settingsChanged.Invoke();
}

void SoundManager::SetMusicOn(bool on)
{
    SoundSettings s = m_settings;
    s.musicOn = on;
    SetSettings(s);
}
void SoundManager::SetEffectsOn(bool on)
{
    SoundSettings s = m_settings;
    s.effectsOn = on;
    SetSettings(s);
}
void SoundManager::SetMusicVolume(float v)
{
    SoundSettings s = m_settings;
    s.musicVolume = v;
    SetSettings(s);
}
void SoundManager::SetEffectVolume(float v)
{
    SoundSettings s = m_settings;
    s.effectVolume = v;
    SetSettings(s);
}
void SoundManager::SetVibrate(bool on)
{
    SoundSettings s = m_settings;
    s.vibrate = on;
    SetSettings(s);
}

nlohmann::ordered_json SoundManager::SaveSettings() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j[kKeyMusicOn] = m_settings.musicOn;
    j[kKeyEffectsOn] = m_settings.effectsOn;
    j[kKeyMusicVolume] = m_settings.musicVolume;
    j[kKeyEffectVolume] = m_settings.effectVolume;
    j[kKeyVibrate] = m_settings.vibrate;
    return j;
}

bool SoundManager::LoadSettings(const nlohmann::ordered_json& section)
{
    // Converts by way of text so that one reader serves both JSON types.
    return LoadSettings(nlohmann::json::parse(section.dump()));
}

bool SoundManager::LoadSettings(const nlohmann::json& section)
{
    if (!section.is_object()) return false;
    // Starting from the current settings is what lets absent or mistyped keys keep their values.
    SoundSettings s = m_settings;
    auto flag = [&](const char* key, bool& into)
    {
        if (auto it = section.find(key); it != section.end() && it->is_boolean()) into = it->get<bool>();
    };
    auto number = [&](const char* key, float& into)
    {
        if (auto it = section.find(key); it != section.end() && it->is_number()) into = it->get<float>();
    };
    flag(kKeyMusicOn, s.musicOn);
    flag(kKeyEffectsOn, s.effectsOn);
    number(kKeyMusicVolume, s.musicVolume);
    number(kKeyEffectVolume, s.effectVolume);
    flag(kKeyVibrate, s.vibrate);
    // Applied in one go, so a load fires settingsChanged at most once, and not at all if nothing
    // differs.
    SetSettings(s);
    return true;
}

} // namespace engine
