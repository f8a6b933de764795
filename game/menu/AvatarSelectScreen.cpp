// "My Cat": the avatar, troop and house tabs of the customizations.
#include "game/menu/MenuScreens.h"

#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreenKit.h"
#include "game/menu/UIController.h"
#include "game/profile/ProfileWidgets.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;
using namespace menukit;

// Builds the three tabs on top of each other at one position and lets a row of buttons choose
// which is active. Each tab is also recorded in the menu's components under its own type.
void BuildAvatarSelectScreen(const MenuScreenContext& ctx)
{
    Transform& sroot = ctx.screens;
    MainMenuComponents& mc = ctx.menu->components;
    const Ref<MainMenuManager> m(ctx.menu);
    const Ref<UIController> u(ctx.ui);
    Transform& s = NewScreen(sroot, "avatar_select");
    Title(s, "My Cat", 850.f);
    // This order is the index used from here on: for the tabs, their buttons and the marker's
    // column. The first entry is the tab that is open at the start.
    const std::pair<CustomizationType, const char*> types[] = {{CustomizationType::Avatar, "Avatar"},
                                                               {CustomizationType::Troops, "Troops"},
                                                               {CustomizationType::House, "House"}};
    std::vector<Ref<GameObject>> tabs;
    for (auto [type, name] : types)
    {
        ProfileCustomizationTab* tab = CreateProfileCustomizationTab(s, type, {1000.f, 1380.f});
        At(tab, {0.f, -60.f});
        tabs.emplace_back(&tab->gameObject());
        if (type == CustomizationType::Avatar)
            mc.avatarPanel = tab;
        else if (type == CustomizationType::Troops)
            mc.troopPanel = tab;
        else
            mc.housePanel = tab;
    }
    // The open tab is marked by a bar under its button, so the page's type reads at a glance.
    Image* activeTab = CreateImage(s, "ActiveTabMarker", "", {270.f, 16.f}, S().accent);
    activeTab->cornerRadius = 8.f;
    activeTab->outlineWidth = 4.f;
    activeTab->outlineColor = S().ink;
    activeTab->raycastTarget = false;
    // The same place the handler below works out for index 0, so the marker starts under the
    // Avatar button.
    At(activeTab, {-330.f, 648.f});
    const Ref<Image> marker(activeTab);
    for (size_t i = 0; i < 3; ++i)
    {
        // Each handler owns copies of the list, its index and the marker, since the locals are
        // gone when a button is pressed. The copy is complete because the loop that fills the list
        // has already finished.
        auto pick = [tabs, i, marker]
        {
            for (size_t k = 0; k < tabs.size(); ++k)
                if (tabs[k]) tabs[k]->SetActive(k == i);
            // Columns are 330 apart: index 2 gives -330 + 660 = 330, the x of the third button.
            if (Image* m = marker.Get())
                RectOf(m->gameObject()).anchoredPosition = {-330.f + 330.f * float(i), 648.f};
        };
        Btn(s, std::string("Tab") + types[i].second, types[i].second, ButtonKind::Secondary,
            {-330.f + 330.f * float(i), 720.f}, pick, {310.f, 120.f});
    }
    // Starts at 1 to leave the Avatar tab open, in agreement with the marker's first position.
    for (size_t k = 1; k < tabs.size(); ++k)
        tabs[k]->SetActive(false);
    mc.customizationButtonTemplate = [](Transform& parent) { return CreateAvatarButton(parent); };
    Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -850.f},
        [u]
        {
            if (u) u->GameOptionsScreenBack();
        },
        {400.f, 130.f});
}

} // namespace lexiclaw
