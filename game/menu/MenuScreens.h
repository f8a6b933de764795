#pragma once
// One builder per screen of "MenuScene", each in the file of its screen. The menu
// builds them in this order under one screen root; their buttons call the menu's
// controllers through weak handles, so a button pressed as the scene goes is a no-op.

namespace engine
{
class Transform;
}

namespace lexiclaw
{

class MainMenuManager;
class MainMenuNetwork;
class UIController;

/// What every screen builder wires its buttons to. The controllers live as long as
/// the scene; the screens go under `screens`.
struct MenuScreenContext
{
    engine::Transform& screens;
    MainMenuManager* menu = nullptr;
    MainMenuNetwork* network = nullptr;
    UIController* ui = nullptr;
    /// The developer actions (cheat and debug buttons) are built.
    bool developer = false;
};

void BuildHomeScreen(const MenuScreenContext& ctx);
void BuildSinglePlayerScreen(const MenuScreenContext& ctx);
void BuildStoryScreen(const MenuScreenContext& ctx);
/// "mpselect" and the empty "multiplayer" the level flow still shows.
void BuildMultiplayerScreen(const MenuScreenContext& ctx);
/// "searching" and "connecting".
void BuildWaitingScreens(const MenuScreenContext& ctx);
/// "friendgame", "friendgame_join" and "friendgame_room".
void BuildFriendGameScreens(const MenuScreenContext& ctx);
void BuildAvatarSelectScreen(const MenuScreenContext& ctx);
/// "settings_screen" and the "accessibility" screen it opens.
void BuildSettingsScreen(const MenuScreenContext& ctx);
void BuildSupportScreen(const MenuScreenContext& ctx);
void BuildRecordScreen(const MenuScreenContext& ctx);

// The panels over the screens, under the overlay canvas `overlayRoot`.
void BuildConsentPanel(const MenuScreenContext& ctx, engine::Transform& overlayRoot);
void BuildMotdPanel(const MenuScreenContext& ctx, engine::Transform& overlayRoot);
void BuildDeletePanel(const MenuScreenContext& ctx, engine::Transform& overlayRoot);
/// The title splash, hidden until the menu plays it.
void BuildMenuSplash(const MenuScreenContext& ctx, engine::Transform& overlayRoot);

} // namespace lexiclaw
