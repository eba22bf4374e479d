#pragma once
// The application's identity for the engine: its name (the window title) and the
// operating-system layer it runs on. Set by engine start-up; main thread.

#include <string>
#include <string_view>

namespace XK {

class IOs;

inline constexpr std::string_view kDefaultApplicationName = "Corvale Application";
constexpr size_t kApplicationNameMax = 31;

// Stores the name (empty means the default; cut to kApplicationNameMax characters) and
// the OS layer (not owned; it must outlive the engine), opens the machine settings and
// starts the engine timer. Returns 0.
int xk_App_SetIdentity(std::string_view name, IOs* os);
// Forgets the OS layer and closes the machine settings (engine shut-down).
void xk_App_ClearIdentity();

const std::string& xk_App_GetName();
// The OS layer, null before start-up.
IOs* xk_App_GetOs();

} // namespace XK
