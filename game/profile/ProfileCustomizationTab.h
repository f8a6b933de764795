#pragma once
// The page of one customization type: a large preview of the entry last looked at,
// its name, an "owned" or "locked" badge, and the list of entry buttons.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/profile/CustomizationData.h"
#include "game/ui/UIImageAnimation.h"

#include <functional>
#include <string>
#include <vector>

namespace lexiclaw
{

class AvatarButton;

class ProfileCustomizationTab : public engine::Component
{
  public:
    engine::Ref<UIImageAnimation> imageAnimation;
    engine::Ref<engine::ui::Text> nameText;
    engine::Ref<engine::GameObject> ownedBadge;
    engine::Ref<engine::GameObject> lockedBadge;
    /// Under the badges: how a locked entry is unlocked ("Unlock: win a matchmaking
    /// match."); empty for an entry the player has.
    engine::Ref<engine::ui::Text> unlockHint;
    /// The buttons of the list sit directly under this object.
    engine::Ref<engine::GameObject> listParent;
    engine::Ref<AvatarButton> previewingCustomization;
    CustomizationType type = CustomizationType::Avatar;

    /// Fired after a press stored a new choice of this tab's type.
    engine::Event<CustomizationType> customizationChanged;

    /// Shown: RefreshPage().
    void OnEnable() override;

    /// Refreshes every button of the list, then previews the remembered one again.
    void RefreshPage();
    /// Remembers `button` (when it has an entry) and previews its entry.
    void PreviewCustomization(AvatarButton* button);
    /// Shows the entry's picture sequence and name, and its badge: owned when free
    /// or unlocked, locked when its achievement is not cleared, none for "Never".
    void PreviewCustomization(const CustomizationData& entry);
    /// What a player must do to unlock `entry`; empty when it is theirs already.
    static std::string UnlockHintFor(const CustomizationData& entry);
    /// The list update: refresh the buttons, then preview the profile's current choice.
    void UpdateCustomizationList();
    /// Creates one button per catalogue entry of `type` under the list (the menu's
    /// list build), using `makeButton` for each.
    void BuildList(const std::function<AvatarButton*(engine::Transform& parent)>& makeButton);

    std::vector<AvatarButton*> Buttons() const;
};

} // namespace lexiclaw
