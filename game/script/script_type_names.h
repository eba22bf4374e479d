// The script type names of the game's nine bound classes. Each bound class
// declares its kLuaTypeName as one of these; the menu system's own types keep
// "XK_" followed by the class name, the game's do not.
#pragma once

namespace ScriptTypeName {

inline constexpr const char kGameConfigFile[] = "Halden_CGameConfigFileCallBack";
inline constexpr const char kGameSession[] = "GameSession_CallBack";
inline constexpr const char kPlayerSessionManager[] = "PlayerSessionManager_CallBack";
inline constexpr const char kPlayerProfileManager[] = "_PlayerProfileManager";
inline constexpr const char kDialog[] = "Dialog_CallBack";
inline constexpr const char kFrontEnd[] = "Halden_CFrontEndCallBack";
inline constexpr const char kNetworkGame[] = "network";
inline constexpr const char kPlayerProfile[] = "_PlayerProfile";
inline constexpr const char kRemoteSession[] = "network_session";

}  // namespace ScriptTypeName
