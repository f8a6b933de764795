// The screens shown while the network works: searching for an opponent, connecting to a room.
#include "game/menu/MenuScreens.h"

#include "game/menu/Bob.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreenKit.h"
#include "game/menu/UIController.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;
using namespace menukit;

// One local builder makes both screens, so they share the layout, the spinner and the cancel
// button and differ only in id, title and text.
void BuildWaitingScreens(const MenuScreenContext& ctx)
{
    Transform& sroot = ctx.screens;
    // Local handles, because the cancel callback keeps copies of them and runs after this function
    // has returned.
    const Ref<MainMenuManager> m(ctx.menu);
    const Ref<MainMenuNetwork> n(ctx.network);
    auto waitingScreen = [&](const std::string& id, const std::string& title, const std::string& text)
    {
        Transform& s = NewScreen(sroot, id);
        Title(s, title, 520.f);
        Spinner(s, {0.f, 180.f});
        Label(s, "Text", text, 48.f, S().cream, {0.f, -60.f}, {900.f, 200.f});
        Image* cat = At(CreateImage(s, "WaitingCat", "battle/cat-normal-0", {260.f, 260.f}), {0.f, -330.f});
        cat->gameObject().AddComponent<Bob>();
        Btn(s, "Cancel", "Cancel", ButtonKind::Danger, {0.f, -700.f},
            [m, n, id]
            {
                // Leaves the network before changing screen; each handle is tested at the press,
                // so a missing one skips only its own step. The id picks the way back: "searching"
                // leads to "mpselect", "connecting" to "friendgame".
                if (n) n->UserDisconnectFromNetwork();
                if (m) m->ReturnToScreen(id == "searching" ? "mpselect" : "friendgame");
            },
            {500.f, 150.f});
    };
    waitingScreen("searching", "Searching", "Looking for a worthy opponent...");
    waitingScreen("connecting", "Connecting", "Opening the cat flap...");
}

} // namespace lexiclaw
