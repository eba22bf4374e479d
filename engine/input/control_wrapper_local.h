#pragma once
// State shared by the control wrapper's loading and queries.

#include "engine/input/control_wrapper.h"

namespace XK {

// One control's bindings for one controller number.
struct ControlSlot {
  int32_t bindingCount;
  ControlBinding* bindings;
  int32_t lastBinding;
  int32_t lastStickKind;
};

inline constexpr int kAssignedKeyMax = 128;

struct ControlWrapperState {
  ControlSlot* table;          // count x 16, control-major
  const char* const* names;
  int count;
  int controllers;
  int map[kControllerMax][5];  // device record per key kind
  int mainController = -1;
  int activeController = -1;
  int assignedKeys[kAssignedKeyMax];
  int assignedCount;
  ControlBindingCallback callback;
  bool anyKeyLatch;
};

ControlWrapperState& xk_ControlWrapper_State();
ControlSlot* xk_ControlWrapper_Slot(int control, int controller);
// Frees one slot's bindings.
void xk_ControlWrapper_FreeSlot(ControlSlot* slot);
// A copy of `count` bindings from the engine allocator.
ControlBinding* xk_ControlWrapper_CopyBindings(const ControlBinding* bindings, int count);

} // namespace XK
