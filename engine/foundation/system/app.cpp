/*
 * Keeps the application's name and OS-layer pointer in file globals, and opens the settings and
 * starts the timer when they are set.
 */
#include "engine/foundation/system/app.h"

#include "engine/foundation/system/engine_timer.h"
#include "engine/foundation/system/registry.h"

namespace XK {
namespace {

std::string g_name(kDefaultApplicationName);
IOs* g_os = nullptr;

} // namespace

int xk_App_SetIdentity(std::string_view name, IOs* os) {
  g_name = name.empty() ? std::string(kDefaultApplicationName) : std::string(name.substr(0, kApplicationNameMax));
  g_os = os;
  // Uses g_name, so the settings follow the defaulted or shortened name.
  xk_Registry_Open(g_name);
  xk_Timer_Start();
  return 0;
}

void xk_App_ClearIdentity() {
  g_os = nullptr;
  xk_Registry_Close();
}

const std::string& xk_App_GetName() {
  return g_name;
}

IOs* xk_App_GetOs() {
  return g_os;
}

} // namespace XK
