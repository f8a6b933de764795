/*
 * Shows one customization type as a page: a preview of one entry above a list of buttons.
 * BuildList creates the buttons from the catalogue. Buttons() looks them up again under listParent
 * on each call, so no second list has to be kept in step. The preview is reached either through a
 * button, which is then remembered for the next RefreshPage, or directly through an entry, which
 * leaves the remembered button alone. Ownership is worked out anew at each preview, from the
 * entry's unlock type and the cleared achievements.
 */
#include "game/profile/ProfileCustomizationTab.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/profile/AvatarButton.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"

namespace lexiclaw
{

namespace
{
const CustomizationDataManager* Catalogue()
{
    DataManager* data = DataManager::Instance();
    return data ? data->customizationDataManager() : nullptr;
}
} // namespace

void ProfileCustomizationTab::OnEnable()
{
    RefreshPage();
}

std::vector<AvatarButton*> ProfileCustomizationTab::Buttons() const
{
    // Looks at direct children only and leaves out objects already marked for destruction, so a
    // button on its way out is not refreshed.
    std::vector<AvatarButton*> out;
    if (engine::GameObject* parent = listParent.Get())
        for (engine::Transform* child : parent->transform().children())
            if (auto* b = child->gameObject().GetComponent<AvatarButton>();
                b && !child->gameObject().isDestroyPending())
                out.push_back(b);
    return out;
}

void ProfileCustomizationTab::RefreshPage()
{
    for (AvatarButton* b : Buttons())
        b->Refresh();
    // Previewing again brings the badge and hint up to date if an achievement was cleared since
    // the last look.
    if (AvatarButton* b = previewingCustomization.Get()) PreviewCustomization(b);
}

void ProfileCustomizationTab::PreviewCustomization(AvatarButton* button)
{
    // A button without an entry changes nothing: the earlier preview and the remembered button
    // both stay.
    if (!button || !button->CustomizationInfo) return;
    previewingCustomization = engine::Ref<AvatarButton>(button);
    PreviewCustomization(*button->CustomizationInfo);
}

void ProfileCustomizationTab::PreviewCustomization(const CustomizationData& entry)
{
    // Without a catalogue the picture stays as it was, while the name, badges and hint still
    // change to the new entry.
    if (UIImageAnimation* anim = imageAnimation.Get())
        if (const CustomizationDataManager* catalogue = Catalogue())
            anim->SetImage(catalogue->GetPreviewSequence(&entry));
    if (engine::ui::Text* name = nameText.Get()) name->SetText(entry.name);
    bool owned = false, locked = false;
    switch (entry.unlockType)
    {
    case UnlockType::None:
        owned = true;
        break;
    case UnlockType::Achievement:
        owned = IsAchievementCleared(entry.unlockParam);
        locked = !owned;
        break;
    // Both flags stay false, so neither badge shows and only the hint explains the entry.
    case UnlockType::Never:
        break;
    }
    if (engine::GameObject* o = ownedBadge.Get()) o->SetActive(owned);
    if (engine::GameObject* o = lockedBadge.Get()) o->SetActive(locked);
    if (engine::ui::Text* hint = unlockHint.Get()) hint->SetText(UnlockHintFor(entry));
}

std::string ProfileCustomizationTab::UnlockHintFor(const CustomizationData& entry)
{
    switch (entry.unlockType)
    {
    case UnlockType::None:
        return {};
    case UnlockType::Never:
        return "Not available yet.";
    case UnlockType::Achievement:
    {
        if (IsAchievementCleared(entry.unlockParam)) return {};
        const DataManager* data = DataManager::Instance();
        const AchievementsDataManager* achievements = data ? data->achievements() : nullptr;
        const AchievementData* a = achievements ? achievements->Find(entry.unlockParam) : nullptr;
        // An achievement that can't be found, or has no description, gets this general sentence
        // instead of a dangling "To unlock: ".
        if (!a || a->Description.empty()) return "Unlocked by an achievement.";
        // "Win a matchmaking match." reads as the thing to do.
        return "To unlock: " + a->Description;
    }
    }
    // Reached only by a value outside the cases above.
    return {};
}

void ProfileCustomizationTab::UpdateCustomizationList()
{
    for (AvatarButton* b : Buttons())
        b->Refresh();
    PlayerLocalData* profile = PlayerLocalData::Instance();
    const CustomizationDataManager* catalogue = Catalogue();
    // The buttons are already refreshed by now; only the preview needs both the profile and the
    // catalogue.
    if (!profile || !catalogue) return;
    if (const CustomizationData* current =
            catalogue->GetCustomizationData(type, profile->GetCurrentCustomization(type)))
        PreviewCustomization(*current);
}

void ProfileCustomizationTab::BuildList(
    const std::function<AvatarButton*(engine::Transform& parent)>& makeButton)
{
    engine::GameObject* parent = listParent.Get();
    const CustomizationDataManager* catalogue = Catalogue();
    // Entries are appended and existing buttons are not removed, so a second call on the same list
    // adds a second set.
    if (!parent || !catalogue || !makeButton) return;
    auto add = [&](const CustomizationData& entry)
    {
        if (AvatarButton* b = makeButton(parent->transform())) b->SetCustomizationButton(entry, type);
    };
    switch (type)
    {
    case CustomizationType::Avatar:
        for (const auto& e : catalogue->AvatarsReadOnly())
            add(e);
        break;
    case CustomizationType::Troops:
        for (const auto& e : catalogue->TroopsReadOnly())
            add(e);
        break;
    case CustomizationType::House:
        for (const auto& e : catalogue->HousesReadOnly())
            add(e);
        break;
    }
    // One rebuild after the loop covers all the new buttons, rather than one for each.
    if (auto* rect = parent->GetComponent<engine::ui::RectTransform>())
        if (engine::ui::Canvas* canvas = rect->canvas()) canvas->RebuildLayout();
}

} // namespace lexiclaw
