#pragma once
// A save section for settings the player may change at any moment (sound, access):
// a change is saved once, at the end of its frame, and only once the profile has
// loaded, so a switch pressed before that cannot write defaults over the stored
// profile. Applying the stored settings is not taken for a change of the player's.
#include "game/profile/SaveSection.h"

#include <cstdint>

namespace lexiclaw
{

class SettingsSection : public SaveSection
{
  protected:
    /// Registers with the save store (once) and applies what it holds.
    void RegisterAndLoad();
    /// For the settings' change event.
    void MarkChanged()
    {
        if (!m_loading) m_dirty = true;
    }
    /// Runs `apply` (stored settings going in) without counting it as a change.
    template <typename Apply> bool Applying(Apply&& apply)
    {
        m_loading = true;
        const bool applied = apply();
        m_loading = false;
        return applied;
    }
    /// At the end of a frame: saves a change once the profile is in.
    void SaveIfChanged();
    void LeaveStore();

    uint32_t m_changedId = 0;

  private:
    bool m_loading = false;
    bool m_dirty = false;
};

} // namespace lexiclaw
