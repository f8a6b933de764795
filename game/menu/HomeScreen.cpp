// The title screen: the player's cat and house, the name card and the way into every mode.
#include "game/menu/MenuScreens.h"

#include "game/menu/Bob.h"
#include "game/menu/HomeCustomizationView.h"
#include "game/menu/InputSanitizer.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreenKit.h"
#include "game/menu/UIController.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;
using namespace menukit;

// Builds the title screen and passes the parts that others need to the menu's components. The
// smaller buttons get their actions here; Single Player and Multiplayer are created without one
// and are exposed through the components instead.
void BuildHomeScreen(const MenuScreenContext& ctx)
{
    Transform& sroot = ctx.screens;
    MainMenuComponents& mc = ctx.menu->components;
    const Ref<MainMenuManager> m(ctx.menu);
    Transform& s = NewScreen(sroot, "home");
    Image* house = At(CreateImage(s, "TitleHouse", "splash/house", {440.f, 440.f}), {0.f, 345.f});
    // A picture only, so it does not take part in pointer hits.
    house->raycastTarget = false;
    // Shows the player's avatar once the profile is in (HomeCustomizationView).
    Image* cat = At(CreateImage(s, "TitleCat", "splash/cat", {300.f, 300.f}), {-300.f, 280.f});
    cat->gameObject().AddComponent<Bob>();
    // A cat of the chosen troop skin, turned to face the house.
    Image* cat2 = At(CreateImage(s, "TitleCat2", "battle/cat-pirate-0", {230.f, 230.f}), {320.f, 230.f});
    cat2->flipX = true;
    // The phase keeps the two cats from moving together: at time 0 the first is at sin(0) = 0,
    // while this one is at sin(1.7), about 0.99, near the top of its swing.
    cat2->gameObject().AddComponent<Bob>()->phase = 1.7f;
    // The view sits on the screen object and swaps the sprites of these three images. The sprites
    // given above remain wherever a choice cannot be resolved.
    auto* own = s.gameObject().AddComponent<HomeCustomizationView>();
    own->avatarImage = cat;
    own->houseImage = house;
    own->troopImage = cat2;
    // The logo art is 1172 x 360; drawn at its own proportions.
    Image* logo = At(CreateImage(s, "Logo", "menu/logo", {960.f, 295.f}), {0.f, 760.f});
    // The height follows from the width: 960 x 360 / 1172 is about 295, so the two must change
    // together.
    logo->raycastTarget = false;
    Label(s, "Tagline", "Spell words. Send cats. Topple houses.", 46.f, S().cream, {0.f, 600.f},
          {960.f, 70.f});

    GameObject* nameCard = Card(s, "NameCard", {900.f, 250.f}, {0.f, -20.f});
    Label(nameCard->transform(), "NameLabel", "Your cat name", 40.f, S().ink, {0.f, 70.f}, {800.f, 70.f});
    TextField* nameField = CreateTextField(nameCard->transform(), "NameField", "Type a name", {780.f, 110.f});
    At(nameField, {0.f, -35.f});
    // The length limit belongs to the field itself, apart from whatever the sanitizer does.
    nameField->characterLimit = 20;
    auto* sanitizer = nameField->gameObject().AddComponent<InputSanitizer>();
    sanitizer->inputField = nameField;
    // The components get the sanitizer and not the bare field, so it must be linked to its field
    // first, as above.
    mc.nicknameField = sanitizer;

    // The null action leaves these two buttons without a click handler of their own; the stored
    // pointers are the way to reach them later.
    mc.singlePlayerBtn = Btn(s, "SinglePlayer", "Single Player", ButtonKind::Primary, {0.f, -255.f}, nullptr);
    mc.multiplayerBtn = Btn(s, "Multiplayer", "Multiplayer", ButtonKind::Secondary, {0.f, -445.f}, nullptr);
    // This row uses buttons 300 wide at a spacing of 330, which leaves gaps of 30.
    Btn(s, "Avatar", "My Cat", ButtonKind::Secondary, {-330.f, -640.f}, ShowScreen("avatar_select"),
        {300.f, 150.f});
    Btn(s, "Record", "Record", ButtonKind::Secondary, {0.f, -640.f}, ShowScreen("stats"), {300.f, 150.f});
    Btn(s, "Settings", "Settings", ButtonKind::Secondary, {330.f, -640.f}, ShowScreen("settings_screen"),
        {300.f, 150.f});
    Btn(s, "Quit", "Quit", ButtonKind::Danger, {0.f, -825.f},
        [m]
        {
            if (m) m->OnClick_Exit();
        },
        {300.f, 120.f});
}

} // namespace lexiclaw
