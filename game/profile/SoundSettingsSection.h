#pragma once
// Keeps the sound manager's settings (music, effects, volumes, vibration) in the
// save file as the section "sound_manager", saved as SettingsSection says.
#include "engine/core/Singleton.h"
#include "game/profile/SettingsSection.h"

namespace lexiclaw
{

class SoundSettingsSection : public engine::PersistentSingleton<SoundSettingsSection>, public SettingsSection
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
};

} // namespace lexiclaw
