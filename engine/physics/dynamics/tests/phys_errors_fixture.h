#pragma once
// Catches the physics errors raised while a test runs: the fatal report returns and the last
// code is kept.

#include "engine/foundation/core/fatal.h"
#include "engine/physics/phys_error.h"

namespace XK {

struct PhysErrors {
  static inline int last = 0;
  FatalHooks previousHooks;
  PhysErrorCallback previousCallback;
  PhysErrors() {
    last = 0;
    previousHooks = xk_Fatal_GetHooks();
    FatalHooks hooks;
    hooks.showMessage = [](const char*, const char*) {};
    hooks.exitProcess = [](int) {};
    xk_Fatal_SetHooks(hooks);
    previousCallback = xk_Phys_SetErrorCallback([](int code, const char*) { last = code; });
  }
  ~PhysErrors() {
    xk_Phys_SetErrorCallback(previousCallback);
    xk_Fatal_SetHooks(previousHooks);
  }
};

}  // namespace XK
