#pragma once
// The program's front end over the shipped content's menu scripts, for tests of its screens.

#include <lua5.1/lua.hpp>

#include <memory>
#include <string>

#include "engine/foundation/data/data_path.h"
#include "engine/menu/lube.h"
#include "engine/script/lua_host.h"
#include "engine/script/script_lock.h"
#include "game/app/halden.h"
#include "game/frontend/front_end.h"

namespace FrontEndTest {

// Reads the menu scripts from "Lube" below the working folder (the content's platform folder),
// builds the application on `platform` into `app` and attaches a front end to it, which it
// returns. The caller resets the application, then destroys the data path.
inline CFrontEnd* AttachContentFrontEnd(IAppPlatform* platform, std::unique_ptr<CHalden>* app)
{
  XK::ApplicationInfo* info = xk_DataPath_Construct();
  xk_DataPath_AddPath(info, XK::kLuaScriptPaths, "Lube", 1, 0.0f);
  *app = std::make_unique<CHalden>(platform, CHaldenHooks{});
  auto* frontEnd = new CFrontEnd(app->get());
  (*app)->Attach(std::unique_ptr<IFrontEnd>(frontEnd));
  return frontEnd;
}

// Runs a chunk in a menu system's menu host: "" or the error.
inline std::string RunIn(XK::CLube* system, const std::string& source)
{
  XK::ScriptLock lock;
  lua_State* L = system->GetMenuHost()->GetState().GetLuaState();
  const int top = lua_gettop(L);
  std::string error;
  if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
    error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error)";
  lua_settop(L, top);
  return error;
}

} // namespace FrontEndTest
