#pragma once
// The program's front end over the shipped content's menu scripts, for tests of its screens.

#include <memory>

#include "engine/foundation/data/data_path.h"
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

} // namespace FrontEndTest
