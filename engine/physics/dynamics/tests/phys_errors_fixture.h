#pragma once
// Catches the physics errors and fatal reports raised while a test runs: the fatal report returns,
// and the codes in order, the last error message and the last report's "title: message" are kept.

#include <string>
#include <vector>

#include "engine/foundation/core/fatal.h"
#include "engine/physics/phys_error.h"

namespace XK {

struct PhysErrors {
  static inline int last = 0;
  static inline std::vector<int> codes;
  static inline std::string message;
  static inline std::string fatal;
  FatalHooks previousHooks;
  PhysErrorCallback previousCallback;
  PhysErrors() {
    Clear();
    previousHooks = xk_Fatal_GetHooks();
    FatalHooks hooks;
    hooks.showMessage = [](const char* title, const char* text) { fatal = std::string(title) + ": " + text; };
    hooks.exitProcess = [](int) {};
    xk_Fatal_SetHooks(hooks);
    previousCallback = xk_Phys_SetErrorCallback([](int code, const char* text) {
      last = code;
      codes.push_back(code);
      message = text ? text : "";
    });
  }
  ~PhysErrors() {
    xk_Phys_SetErrorCallback(previousCallback);
    xk_Fatal_SetHooks(previousHooks);
  }
  PhysErrors(const PhysErrors&) = delete;
  PhysErrors& operator=(const PhysErrors&) = delete;
  static void Clear() {
    last = 0;
    codes.clear();
    message.clear();
    fatal.clear();
  }
};

}  // namespace XK
