#pragma once
// Keeps the accessibility settings (game/ui/Accessibility.h) in the save file as the
// section "accessibility", saved as SettingsSection says.
#include "engine/core/Singleton.h"
#include "game/profile/SettingsSection.h"

namespace lexiclaw
{

class AccessibilitySection : public engine::PersistentSingleton<AccessibilitySection>, public SettingsSection
{
  public:
    static constexpr const char* kSaveId = "accessibility";

    std::string SaveId() const override { return kSaveId; }
    SaveJson Save() override;
    bool LoadSave() override;

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

  protected:
    void AwakeSingleton() override;
};

} // namespace lexiclaw
