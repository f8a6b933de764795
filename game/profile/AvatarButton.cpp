/*
 * Drives one entry of a customization list. SetCustomizationButton copies the entry into the
 * button's fields and draws it; Refresh works out the lock and the marks from those fields, the
 * achievements and the profile; a press stores the choice and tells the enclosing tab. A press
 * goes by the lock that the last Refresh found, so Refresh has to run again when an achievement or
 * the profile's choice changes.
 */
#include "game/profile/AvatarButton.h"

#include "engine/ui/Selectable.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/ProfileCustomizationTab.h"

namespace lexiclaw
{

bool IsAchievementCleared(const std::string& id)
{
    DataManager* data = DataManager::Instance();
    const AchievementsDataManager* achievements = data ? data->achievements() : nullptr;
    return achievements && achievements->CheckClearCondition(id);
}

void AvatarButton::Awake()
{
    if (auto* button = gameObject().GetComponent<engine::ui::Button>())
        m_clickId = button->onClick.Add([this] { SelectCustomization(); });
}

void AvatarButton::OnDestroy()
{
    // Zero means Awake found no button, or the handler is already removed.
    if (m_clickId == 0) return;
    if (auto* button = gameObject().GetComponent<engine::ui::Button>()) button->onClick.Remove(m_clickId);
    m_clickId = 0;
}

void AvatarButton::SetCustomizationButton(const CustomizationData& entry, CustomizationType entryType)
{
    CustomizationInfo = entry;
    customizationName = entry.name;
    type = entryType;
    unlockType = entry.unlockType;
    unlockParam = entry.unlockParam;
    if (UIImageAnimation* anim = animSeqHandler.Get())
    {
        DataManager* data = DataManager::Instance();
        if (const CustomizationDataManager* catalogue = data ? data->customizationDataManager() : nullptr)
            anim->SetImage(catalogue->GetPreviewSequence(&entry));
    }
    if (engine::ui::Text* label = displayName.Get()) label->SetText(entry.name);
    // Comes last, since it reads the type, name and unlock fields set above.
    Refresh();
}

void AvatarButton::Refresh()
{
    switch (unlockType)
    {
    case UnlockType::None:
        isLocked = false;
        break;
    case UnlockType::Never:
        isLocked = true;
        break;
    case UnlockType::Achievement:
        isLocked = !IsAchievementCleared(unlockParam);
        break;
    }
    if (engine::GameObject* o = lockedOverlay.Get()) o->SetActive(isLocked);
    engine::GameObject* selected = selectedIcon.Get();
    engine::GameObject* locked = lockedIcon.Get();
    // A locked entry never shows the selected mark, even when the profile still names it.
    if (isLocked)
    {
        if (selected) selected->SetActive(false);
        if (locked) locked->SetActive(true);
        return;
    }
    if (locked) locked->SetActive(false);
    PlayerLocalData* profile = PlayerLocalData::Instance();
    if (selected) selected->SetActive(profile && profile->GetCurrentCustomization(type) == customizationName);
}

void AvatarButton::SelectCustomization()
{
    ProfileCustomizationTab* tab = gameObject().GetComponentInParent<ProfileCustomizationTab>();
    if (!isLocked)
    {
        if (PlayerLocalData* profile = PlayerLocalData::Instance())
            profile->SetCustomization(type, customizationName);
        // The choice is stored first, so the list's update and the listeners come after it.
        // Without a tab the button can only refresh its own marks.
        if (tab)
        {
            tab->UpdateCustomizationList();
            tab->customizationChanged.Invoke(type);
        }
        else
            Refresh();
    }
    if (tab) tab->PreviewCustomization(this);
}

} // namespace lexiclaw
