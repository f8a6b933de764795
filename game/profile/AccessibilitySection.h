#pragma once
// Keeps the accessibility settings (game/ui/Accessibility.h) in the save file as the
// section "accessibility" and saves them at the end of a frame in which they
// changed. As with the sound settings, a save waits until the profile has loaded,
// so a switch pressed before that cannot write defaults over the stored profile.
#include "engine/core/Singleton.h"
#include "game/profile/SaveSection.h"

namespace lexiclaw
{

class AccessibilitySection : public engine::PersistentSingleton<AccessibilitySection>, public SaveSection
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

  private:
    uint32_t m_changedId = 0;
    bool m_loading = false;
    bool m_dirty = false;
};

} // namespace lexiclaw
