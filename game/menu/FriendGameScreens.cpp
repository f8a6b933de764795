// Friend games: the choice to host or join, the code entry and the room with its players.
#include "game/menu/MenuScreens.h"

#include "engine/ui/LayoutGroup.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreenKit.h"
#include "game/menu/UIController.h"
#include "game/word/RoomInputSanitizer.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;
using namespace menukit;

namespace
{

// Makes one row of the room's player list. The name starts empty and the picture is a fixed tabby,
// so whoever asks for a row has to fill in both.
GameObject* MakePlayerEntry(Transform& parent)
{
    GameObject* entry = CreatePanel(parent, "PlayerEntry", {860.f, 200.f});
    auto* le = entry->AddComponent<LayoutElement>();
    // The rows are placed by the list's layout group, so the panel's 860 by 200 is repeated here
    // as the preferred size; keep the two equal.
    le->preferredHeight = 200.f;
    le->preferredWidth = 860.f;
    Text* name = CreateText(entry->transform(), "Name", "", 60.f, S().ink);
    RectOf(name->gameObject()).sizeDelta = {560.f, 120.f};
    At(name, {90.f, 0.f});
    At(CreateImage(entry->transform(), "Avatar", "customizations/avatar-tabby-1", {160.f, 160.f}),
       {-320.f, 0.f});
    return entry;
}

} // namespace

// Builds three screens that are linked by their ids. The first leads to the join screen, but no
// button here shows "friendgame_room" directly: hosting and joining go through the manager. The
// handlers hold a Ref to the manager and test it at each press, and the widgets that change later
// are handed over through the menu's components.
void BuildFriendGameScreens(const MenuScreenContext& ctx)
{
    Transform& sroot = ctx.screens;
    MainMenuComponents& mc = ctx.menu->components;
    const Ref<MainMenuManager> m(ctx.menu);
    {
        Transform& s = NewScreen(sroot, "friendgame");
        Title(s, "Play a Friend");
        Label(s, "Text", "Make a room and tell your friend its code, or join theirs.", 46.f, S().cream,
              {0.f, 500.f}, {900.f, 160.f});
        Btn(s, "Host", "Create a Room", ButtonKind::Primary, {0.f, 200.f},
            [m]
            {
                if (m) m->OnClick_StartFriendMP();
            });
        Btn(s, "Join", "Join a Room", ButtonKind::Secondary, {0.f, 0.f}, ShowScreen("friendgame_join"));
        Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f}, BackScreen, {400.f, 140.f});
    }
    {
        Transform& s = NewScreen(sroot, "friendgame_join");
        Title(s, "Join a Room");
        Label(s, "Text", "Type the four letters of your friend's room.", 46.f, S().cream, {0.f, 500.f},
              {900.f, 160.f});
        TextField* code = CreateTextField(s, "RoomCode", "ABCD", {600.f, 170.f});
        At(code, {0.f, 260.f});
        // Goes with the "four letters" in the text above and the ABCD hint; a different code
        // length means changing all three.
        code->characterLimit = 4;
        code->gameObject().AddComponent<RoomInputSanitizer>();
        mc.friendroom_searchField = code;
        Button* join = Btn(s, "JoinRoom", "Join", ButtonKind::Primary, {0.f, 20.f},
                           [m]
                           {
                               if (m) m->OnClick_JoinFriendMP();
                           });
        // Receives the same field as friendroom_searchField, so the button's component and the
        // manager's components refer to one input.
        join->gameObject().AddComponent<HostLobbyButton>()->matchNameInput = code;
        Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f}, BackScreen, {400.f, 140.f});
    }
    {
        Transform& s = NewScreen(sroot, "friendgame_room");
        Title(s, "Friend Room");
        Label(s, "CodeLabel", "Room code", 44.f, S().cream, {0.f, 620.f});
        GameObject* codeCard = Card(s, "CodeCard", {560.f, 200.f}, {0.f, 480.f});
        // Stays empty until a room's code is written through friendroom_currentID.
        mc.friendroom_currentID =
            Label(codeCard->transform(), "Code", "", 110.f, S().ink, {0.f, 0.f}, {520.f, 180.f});
        GameObject* list = CreateElement(s, "Players");
        // Tall enough for two rows: 2 x 200 plus the spacing of 30 is 430. A third row would need
        // 660.
        RectOf(*list).sizeDelta = {900.f, 480.f};
        At(*list, {0.f, 70.f});
        auto* layout = list->AddComponent<VerticalLayoutGroup>();
        layout->spacing = 30.f;
        layout->childAlignment = Alignment::UpperCenter;
        // Leaves the rows at their own width of 860 inside the list's 900.
        layout->controlCrossSize = false;
        mc.playersRoomListParent = list;
        // Stored as a function, so each call makes a fresh row under the parent it is given.
        mc.playerEntryTemplate = [](Transform& parent) { return MakePlayerEntry(parent); };
        Button* start = Btn(s, "StartGame", "Start!", ButtonKind::Primary, {0.f, -330.f},
                            [m]
                            {
                                if (m) m->OnClick_StartGame();
                            });
        mc.startGameBtn = &start->gameObject();
        Button* wait = Btn(s, "WaitGame", "Waiting for your friend...", ButtonKind::Secondary, {0.f, -330.f},
                           nullptr, {860.f, 170.f});
        // This button serves only as a notice: it has no handler and cannot be pressed.
        wait->interactable = false;
        mc.waitGameBtn = &wait->gameObject();
        // Start and the waiting notice occupy the same spot, so only one of them should be
        // visible. The room begins with the notice; code that shows one through startGameBtn or
        // waitGameBtn has to hide the other.
        start->gameObject().SetActive(false);
        Btn(s, "Leave", "Leave Room", ButtonKind::Danger, {0.f, -780.f},
            [m]
            {
                // The room is left before the screen changes. The reference is tested again for
                // the second call, in case the manager went away during the first.
                if (m) m->OnClick_LeaveRoom();
                if (m) m->ReturnToScreen("friendgame");
            },
            {500.f, 140.f});
    }
}

} // namespace lexiclaw
