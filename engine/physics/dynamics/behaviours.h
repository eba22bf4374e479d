#pragma once
// Attribute behaviours and trigger types: the built-in types of attribute links. The 22
// trigger types are named by their index in one table; their owners poll them (the mechanics
// tick at its start, before and after the physics step; the mechanics frame's begin and end),
// each plain type followed by its periodic twin. Behaviour types built: the deferred call and
// the scalar family (set float, 32-, 16- and 8-bit), which drive an attribute of their holder
// from a waveform. Main thread.

#include <cstdint>

#include "engine/physics/dynamics/attr_links.h"
#include "engine/physics/waveform.h"

namespace XK {

enum : int {
  XK_TRIGGER_TICK_START = 0,
  XK_TRIGGER_TICK_BEFORE_PHYSICS = 1,
  XK_TRIGGER_TICK_AFTER_PHYSICS = 2,
  XK_TRIGGER_FRAME_END_NO_TICK = 3,
  XK_TRIGGER_FRAME_TICK = 4,
  XK_TRIGGER_FRAME_PRE_UPDATE = 5,
  XK_TRIGGER_FRAME_UPDATE = 6,
  XK_TRIGGER_FRAME_BEGIN = 7,
  XK_TRIGGER_FRAME_END = 8,
  XK_TRIGGER_PERIODIC_FIRST = 9,  // 9 to 16: the periodic twins of 0, 1, 2, 4, 5, 6, 7, 8
  XK_TRIGGER_CONTACT_SUMMARY = 17,
  XK_TRIGGER_WAKE = 18,
  XK_TRIGGER_FREEZE = 19,
  XK_TRIGGER_REGION_ENTER = 20,
  XK_TRIGGER_REGION_LEAVE = 21,
  XK_TRIGGER_TYPE_COUNT = 22,
};

enum : int {
  XK_BEHAVIOUR_DEFERRED_CALL = 0,
  XK_BEHAVIOUR_SET_FLOAT,
  XK_BEHAVIOUR_SET_32_A,
  XK_BEHAVIOUR_SET_32_B,
  XK_BEHAVIOUR_SET_32_C,
  XK_BEHAVIOUR_SET_16_A,
  XK_BEHAVIOUR_SET_16_B,
  XK_BEHAVIOUR_SET_8_A,
  XK_BEHAVIOUR_SET_8_B,
  XK_BEHAVIOUR_TYPE_COUNT,
};

// A deferred call: true when it has finished.
using xkDeferredCall = bool (*)(xkDynHandle holder, xkAttrTriggerType* trigger);

// Data of a periodic trigger (the parameters its creator supplies).
struct xkPeriodicTrigger {
  uint8_t always;  // fire without the activity test
  float period;    // seconds; 0 fires on every poll
  float next;      // 0 before the first poll
};

// The parameters of a row-and-waveform behaviour.
struct xkRowWaveParameters {
  int32_t row;
  const xkWaveformDesc* wave;
};

int xk_Behaviours_Initialise();
void xk_Behaviours_Shutdown();
xkAttrTriggerType* xk_Behaviours_Trigger(int index);
xkAttrBehaviourType* xk_Behaviours_Type(int kind);
// Polls the plain trigger type and then its periodic twin.
void xk_Behaviours_Poll(int trigger);
// The periodic test at time t (seconds) for a trigger that is active; advances the next time.
bool xk_Behaviours_PeriodicDue(xkPeriodicTrigger* data, float t, bool active);

}  // namespace XK
