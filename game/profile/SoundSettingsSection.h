#pragma once
// Keeps the sound manager's settings (music, effects, volumes, vibration) in the
// save file as the section "sound_manager", and saves them when they change. Saves
// wait until the profile has loaded, so a slider moved before that cannot write
// defaults over the stored profile.
#include "engine/core/Singleton.h"
#include "game/profile/SaveSection.h"

namespace lexiclaw
{

class SoundSettingsSection : public engine::PersistentSingleton<SoundSettingsSection>, public SaveSection
{
  public:
    static constexpr const char* kSaveId = "sound_manager";

    std::string SaveId() const override { return kSaveId; }
    SaveJson Save() override;
    bool LoadSave() override;

    /// Registers with the save store and loads the stored settings.
    void Start() override;
    /// A change during the frame is saved once, at its end.
    void LateUpdate() override;
    void OnDestroy() override;

  protected:
    void AwakeSingleton() override;

  private:
    uint32_t m_changedId = 0;
    bool m_loading = false;
    bool m_dirty = false;
};

} // namespace lexiclaw
