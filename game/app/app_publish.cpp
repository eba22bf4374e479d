// Publishing the application's script objects and constant tables in the main menu system,
// in the order the menu scripts expect them: profiles first, then the display settings, the
// session player list and the game session. The front end's own objects ("game",
// "dialog_sys") and the network objects are published by their owners.
#include "game/app/app_publish.h"

#include "game/settings/game_config_file.h"
#include "game/app/halden.h"
#include "game/script/script_constants.h"
#include "game/script/script_publish.h"

#include "engine/script/script_lock.h"

void xk_App_PublishScriptObjects(CHalden& app, XK::IMenuSystem& system)
{
  XK::ScriptLock lock;
  IStack& root = *system.GetLuaState();
  RegisterScriptClass<XK::CPlayerProfileManager>(root);
  RegisterScriptClass<XK::CPlayerProfile>(root);
  SetScriptObject(root, "profile", &app.GetProfileManager());
  if (const CGameConfigFile* config = app.GetConfig())
    config->PublishModeList(static_cast<XK::CLuaStack&>(root).GetLuaState());
  SetScriptObject(root, "config", app.GetConfig());
  SetScriptObject(root, "player_session_manager", &app.GetSessionPlayers());
  SetScriptObject(root, "game_session", &app.GetGameSession());
  RegisterMainMenuConstants(system);
}
