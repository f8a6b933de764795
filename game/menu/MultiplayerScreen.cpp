// The multiplayer choice: matchmaking or a friend, with the rating shown.
#include "game/menu/MenuScreens.h"

#include "game/menu/Bob.h"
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

// Builds the screen named "mpselect" once and hands its changing widgets to the menu's components:
// the progression widget here and, for developers, the rating label. The buttons hold callbacks
// that run long after this function has returned.
void BuildMultiplayerScreen(const MenuScreenContext& ctx)
{
    Transform& sroot = ctx.screens;
    MainMenuComponents& mc = ctx.menu->components;
    // Captured by value in the callbacks below and tested on each click, so a manager that is gone
    // by then turns the click into nothing.
    const Ref<MainMenuManager> m(ctx.menu);
    const bool developer = ctx.developer;
    Transform& s = NewScreen(sroot, "mpselect");
    Title(s, "Multiplayer");
    ProgressionWidget* prog = CreateProgressionWidget(s);
    At(prog, {0.f, 470.f});
    mc.progressionField = prog;
    Btn(s, "Matchmaking", "Find a Match", ButtonKind::Primary, {0.f, 120.f},
        [m]
        {
            if (m) m->OnClick_StartMatchmakingMP();
        });
    Btn(s, "FriendGame", "Play a Friend", ButtonKind::Secondary, {0.f, -90.f}, ShowScreen("friendgame"));
    Image* duelA = At(CreateImage(s, "DuelKnight", "battle/cat-knight-0", {260.f, 260.f}), {-220.f, -570.f});
    duelA->gameObject().AddComponent<Bob>();
    Image* duelB = At(CreateImage(s, "DuelPirate", "battle/cat-pirate-0", {260.f, 260.f}), {220.f, -570.f});
    // Only this cat has its phase set here; the other keeps the component's own starting value.
    duelB->gameObject().AddComponent<Bob>()->phase = 2.f;
    Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f}, BackScreen, {400.f, 140.f});
    // Without the developer flag none of this is made and debug_mmr_prog is not assigned here.
    if (developer)
    {
        mc.debug_mmr_prog = Label(s, "DebugMMR", "", 36.f, S().cream, {0.f, -215.f});
        // The three buttons are 240 wide with centres 300 apart, which leaves gaps of 60.
        Btn(s, "DebugWin", "+10", ButtonKind::Danger, {-300.f, -320.f},
            [m]
            {
                if (m) m->DEBUG_WINGame_MMBadgeTest();
            },
            {240.f, 100.f});
        Btn(s, "DebugLose", "-10", ButtonKind::Danger, {0.f, -320.f},
            [m]
            {
                if (m) m->DEBUG_LoseGameMMBadgeTest();
            },
            {240.f, 100.f});
        Btn(s, "DebugReset", "Reset", ButtonKind::Danger, {300.f, -320.f},
            [m]
            {
                if (m) m->DEBUG_ResetGameMMBadgeTest();
            },
            {240.f, 100.f});
    }
    NewScreen(sroot, "multiplayer"); // kept for the level flow's "show multiplayer"
}

} // namespace lexiclaw
