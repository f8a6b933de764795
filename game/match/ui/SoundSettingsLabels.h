#pragma once
// The words for the sound settings, shared by the menu's settings screen and the
// match's pause panel: one switch goes by one name wherever a player meets it.

namespace lexiclaw::soundlabels
{

inline constexpr const char* kMusic = "Music";
inline constexpr const char* kSoundEffects = "Sound effects";
inline constexpr const char* kVibration = "Vibration";

} // namespace lexiclaw::soundlabels
