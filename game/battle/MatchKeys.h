#pragma once
// The names the match sends through the networking service: remote procedures,
// room and player property keys beyond the match settings, object templates and
// scene view ids. Written once here so sender and receiver cannot drift apart; it
// sits on the battle floor, the lowest that sends any of them.
namespace lexiclaw::MatchKeys
{

// Room properties of the match clocks.
inline constexpr const char* StartTime = "StartTime";
inline constexpr const char* GameRoundStartTime = "GameRoundStartTime";
/// Prefix of "LastWordPlayAt0" / "LastWordPlayAt1".
inline constexpr const char* LastWordPlayAt = "LastWordPlayAt";

// Player properties.
inline constexpr const char* Mmr = "mmr";
inline constexpr const char* Loaded = "loaded";
inline constexpr const char* Rematch = "rematch";
inline constexpr const char* Avatar = "Avatar";
inline constexpr const char* Troops = "Troops";
inline constexpr const char* House = "House";
inline constexpr const char* Badge = "badge";

// Remote procedures of the match manager's view.
inline constexpr const char* RPC_StartGame = "RPC_StartGame";
inline constexpr const char* RPC_Game_End = "RPC_Game_End";
inline constexpr const char* RPC_Game_Tally = "RPC_Game_Tally";
inline constexpr const char* RPC_RoundTimeUp = "RPC_RoundTimeUp";
inline constexpr const char* RPC_RestartMatch = "RPC_RestartMatch";
inline constexpr const char* RPC_Disconnect = "RPC_Disconnect";
inline constexpr const char* RPC_ResetPlayersPositions = "RPC_ResetPlayersPositions";
inline constexpr const char* RPC_HalfAllTroopsHealth = "RPC_HalfAllTroopsHealth";
inline constexpr const char* RPC_HalfAllEnemyTroopsHealth = "RPC_HalfAllEnemyTroopsHealth";
inline constexpr const char* RPC_FreezeRandomEnemyTile = "RPC_FreezeRandomEnemyTile";
inline constexpr const char* RPC_UnFreezeRandomEnemyTile = "RPC_UnFreezeRandomEnemyTile";
inline constexpr const char* RPC_LogPlayerPlayedWord = "RPC_LogPlayerPlayedWord";
// Remote procedures of PlayerNetwork's view.
inline constexpr const char* RPC_LoadGameOthers = "RPC_LoadGameOthers";
inline constexpr const char* OnPlayersLoaded = "OnPlayersLoaded";
// Remote procedures of a player's view (PlayerData).
inline constexpr const char* RPC_Hit = "RPC_Hit";
inline constexpr const char* RPC_KillAllInLane = "RPC_KillAllInLane";
inline constexpr const char* RPC_PlaySound = "RPC_PlaySound";
inline constexpr const char* RPC_PlaySoundID = "RPC_PlaySoundID";
// Remote procedures of a troop group's view (TroopMaster).
inline constexpr const char* RPC_FlipOwner = "RPC_FlipOwner";
inline constexpr const char* RPC_AddHealth = "RPC_AddHealth";
inline constexpr const char* RPC_ChangeSpeed = "RPC_ChangeSpeed";
inline constexpr const char* RPC_SetNewLane = "RPC_SetNewLane";
inline constexpr const char* RPC_GroupState = "RPC_GroupState";
inline constexpr const char* RPC_GroupFate = "RPC_GroupFate";
// Remote procedures of the items' views (the deer, the power-up pickups).
inline constexpr const char* RPC_StartPooping = "RPC_StartPooping";
inline constexpr const char* RPC_ShowEnemyUsedItem = "RPC_ShowEnemyUsedItem";
inline constexpr const char* RPC_PickedUpBy = "RPC_PickedUpBy";
inline constexpr const char* RPC_PickupRefused = "RPC_PickupRefused";

// Object templates.
inline constexpr const char* PlayerP1Prefab = "Prefabs/Player/ExpVocPlayerP1";
inline constexpr const char* PlayerP2Prefab = "Prefabs/Player/ExpVocPlayerP2";

// Scene views present on every device.
inline constexpr int GameNetworkManagerViewId = 1;
inline constexpr int PlayerNetworkViewId = 2;

// Scenes.
inline constexpr const char* GameScene = "GameScene2";
inline constexpr const char* MenuScene = "MenuScene";

} // namespace lexiclaw::MatchKeys
