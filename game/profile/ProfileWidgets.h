#pragma once
// Builders for the profile's screens in the game's look, so the menu and the
// screenshot gallery assemble them the same way. Each returns the widget on a new
// object under `parent`, anchored at the parent's centre.
#include "engine/core/GameObject.h"
#include "game/profile/AvatarButton.h"
#include "game/profile/CustomizationData.h"
#include "game/profile/ProfileCustomizationTab.h"
#include "game/profile/ProfileStatPanel.h"
#include "game/profile/ProgressionWidget.h"
#include "game/profile/StatLineScript.h"

namespace lexiclaw
{

/// The customization button template: preview, name, locked overlay and marks.
AvatarButton* CreateAvatarButton(engine::Transform& parent, engine::Vec2 size = {210.f, 260.f});
/// A tab of `type` with its preview area and an empty button grid; fill it with
/// `tab->BuildList(...)` or FillCustomizationTab.
ProfileCustomizationTab* CreateProfileCustomizationTab(engine::Transform& parent, CustomizationType type,
                                                       engine::Vec2 size = {1000.f, 1560.f});
/// Builds one button per catalogue entry of the tab's type and shows the current choice.
void FillCustomizationTab(ProfileCustomizationTab& tab);
ProgressionWidget* CreateProgressionWidget(engine::Transform& parent, engine::Vec2 size = {960.f, 300.f});
StatLineScript* CreateStatLine(engine::Transform& parent, engine::Vec2 size = {840.f, 90.f});
ProfileStatPanel* CreateProfileStatPanel(engine::Transform& parent, engine::Vec2 size = {960.f, 760.f});

} // namespace lexiclaw
