#pragma once
// The sound manager: sound cues by name ("letter-selected", "word-invalid", ...),
// played with a volume and pitch each, one looping music cue at a time, music and
// effect volumes with on/off toggles, and the vibration setting with its haptic tick.
//
// Cues come from data/sounds/<cue>.wav when such a file exists, else from the small
// synthesiser recipes in SoundRecipes.cpp. With no audio device (or none opened, as
// in tests and screenshots) everything works and stays silent: settings, the music
// cue, and the record of what was asked to play.
//
// The settings are the save section "sound_manager": "is_music_on",
// "is_sound_effects_on", "music_volume", "sound_effect_volume", "vibrate".
//
// Threading: main thread only. One per engine (an engine service).
#include "engine/core/Event.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

class Engine;

struct SoundSettings
{
    bool musicOn = true;
    bool effectsOn = true;
    float musicVolume = 0.6f; ///< 0..1
    float effectVolume = 1.f; ///< 0..1
    bool vibrate = true;
    bool operator==(const SoundSettings&) const = default;
};

/// One request to play, as the manager received it (kept for tests and the console).
struct SoundPlay
{
    std::string cue;
    float volume = 1.f;
    float pitch = 1.f;
    bool music = false;
    bool audible = false; ///< a device played it (known cue, toggle on, volume > 0)
};

class SoundManager
{
  public:
    static constexpr const char* kSaveId = "sound_manager";

    /// `openDevice` false never touches the audio device (tests, screenshots).
    /// `soundDir` holds optional <cue>.wav files that replace recipes.
    explicit SoundManager(bool openDevice, std::filesystem::path soundDir = {});
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    /// Makes the engine's sound manager (replacing none already there) and returns it.
    static SoundManager& Install(Engine& engine, bool openDevice);
    /// The engine's sound manager; a silent one is made on first use if none was installed.
    static SoundManager& Of(Engine& engine);

    /// Plays `cue` once. `volume` 0..1 is scaled by the effect volume; `pitch` 1 is
    /// as recorded (0.5 an octave down, 2 an octave up; clamped to 0.25..4).
    void Play(const std::string& cue, float volume = 1.f, float pitch = 1.f);
    /// Starts `cue` looping as the music, replacing any other; the same cue again
    /// keeps playing without restarting.
    void PlayMusic(const std::string& cue);
    void StopMusic();
    /// The music cue asked for (kept while music is off, so turning it on resumes it).
    const std::string& currentMusic() const { return m_music; }
    /// Stops every effect and the music.
    void StopAll();

    /// A short selection tick on devices that vibrate; fires `hapticTicked` when the
    /// vibration setting is on (desktop shows nothing, or a visual the UI chooses).
    void HapticTick();
    Event<> hapticTicked;

    // --- settings -----------------------------------------------------------------
    const SoundSettings& settings() const { return m_settings; }
    void SetSettings(const SoundSettings& s);
    void SetMusicOn(bool on);
    void SetEffectsOn(bool on);
    void SetMusicVolume(float volume);
    void SetEffectVolume(float volume);
    void SetVibrate(bool on);
    /// Fired after any setting changed (a slider moved, a save was loaded).
    Event<> settingsChanged;

    /// The "sound_manager" save section's content.
    nlohmann::ordered_json SaveSettings() const;
    /// Applies a "sound_manager" section. Missing or mistyped keys keep their
    /// current values; volumes are clamped to 0..1. False if `section` is not an object.
    bool LoadSettings(const nlohmann::json& section);
    bool LoadSettings(const nlohmann::ordered_json& section);

    // --- what there is -------------------------------------------------------------
    bool deviceOpen() const { return m_deviceOpen; }
    bool HasCue(const std::string& cue) const;
    /// Every cue the game ships (recipes and data/sounds/ files), sorted.
    std::vector<std::string> CueNames() const;
    /// The last requests to play (at most 64), oldest first.
    const std::deque<SoundPlay>& history() const { return m_history; }

    struct Impl;

  private:
    void Record(SoundPlay p);
    void ApplyMusic();

    std::unique_ptr<Impl> m_impl;
    SoundSettings m_settings;
    std::string m_music;
    bool m_deviceOpen = false;
    std::deque<SoundPlay> m_history;
};

} // namespace engine
