#pragma once
// Installs the step's contact callback for a scope and takes it away at the scope's end.

#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

struct ContactCallbackScope {
  explicit ContactCallbackScope(xkPhysContactCallback callback) { xk_PhysCore_SetContactCallback(callback); }
  ~ContactCallbackScope() { xk_PhysCore_SetContactCallback(nullptr); }
  ContactCallbackScope(const ContactCallbackScope&) = delete;
  ContactCallbackScope& operator=(const ContactCallbackScope&) = delete;
};

}  // namespace XK
