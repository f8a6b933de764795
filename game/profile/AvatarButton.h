#pragma once
// One customization entry in a list: its preview, whether it is locked, unlocked or
// the current choice, and the press that selects it.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/profile/CustomizationData.h"
#include "game/ui/UIImageAnimation.h"

#include <optional>
#include <string>

namespace lexiclaw
{

class ProfileCustomizationTab;

class AvatarButton : public engine::Component
{
  public:
    engine::Ref<UIImageAnimation> animSeqHandler;
    engine::Ref<engine::ui::Text> displayName; ///< optional
    engine::Ref<engine::GameObject> lockedOverlay;
    engine::Ref<engine::GameObject> selectedIcon;
    engine::Ref<engine::GameObject> lockedIcon;

    std::string customizationName;
    CustomizationType type = CustomizationType::Avatar;
    UnlockType unlockType = UnlockType::None;
    std::string unlockParam;
    bool isLocked = false;
    /// The entry shown (a copy of its common fields); none until set.
    std::optional<CustomizationData> CustomizationInfo;

    /// Presses of a Button on the same object select the entry.
    void Awake() override;
    void OnDestroy() override;

    /// Shows `entry` of `type` and refreshes the marks.
    void SetCustomizationButton(const CustomizationData& entry, CustomizationType type);
    /// Locked: "Never" always, "Achievement" until the achievement is cleared. The
    /// selected mark shows on an unlocked entry that is the profile's current choice
    /// (exact name comparison).
    void Refresh();
    /// Stores the choice when unlocked and refreshes the tab's list; the tab (if any)
    /// previews this entry either way.
    void SelectCustomization();

  private:
    uint32_t m_clickId = 0;
};

/// Whether the achievement `id` is cleared now (false without a catalogue).
bool IsAchievementCleared(const std::string& id);

} // namespace lexiclaw
