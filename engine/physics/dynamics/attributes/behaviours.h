#pragma once
// Attribute behaviours and trigger types: the built-in types of attribute links. The 22
// trigger types are named by their index in one table; their owners poll them (the mechanics
// tick at its start, before and after the physics step; the mechanics frame's begin and end;
// the engine frame), each plain type followed by its periodic twin.
//
// Behaviour families, in the order start-up builds them: the deferred call and motion group
// (on the holder lump's mechanics flags and actions), the lump group (the holder lump's
// dynamics matrix, changed in place and marked changed), the attribute group (an xkM34
// attribute), the texture group (a layer of the holder material's texture transforms), the 2D
// group (an xkM23 attribute), the vector and 2D vector groups (an xkV3 / xkV2 attribute) and the
// scalar group (a float or an integer attribute, truncated toward zero). Every attribute
// behaviour writes its attribute back with xk_DynAttr_Set so that recording and notification
// happen. A link's parameters are the structures below, named per type in the enum.
//
// Start-up also makes the prebuilt pairings: two behaviour-set entries (flags 0 and 1) for
// every type from the lump group on, with the frame-tick trigger (the copy-rows types with the
// frame pre-update trigger), kept in a fixed table of XK_BEHAVIOUR_PAIRINGS until shut-down.
// Main thread.

#include <cstdint>

#include "engine/maths/types.h"
#include "engine/physics/dynamics/attributes/attr_links.h"
#include "engine/physics/waveform.h"

namespace XK {

class Lump;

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

// Behaviour types, each with the parameters its link is created with.
enum : int {
  XK_BEHAVIOUR_DEFERRED_CALL = 0,  // an xkDeferredCall, passed as the parameters pointer itself
  XK_BEHAVIOUR_MOTION_ON,          // none
  XK_BEHAVIOUR_MOTION_OFF,         // none
  XK_BEHAVIOUR_STOP,               // none
  XK_BEHAVIOUR_LUMP_SPIN_X,        // xkRateParameters (row unused), and Y, Z
  XK_BEHAVIOUR_LUMP_SPIN_Y,
  XK_BEHAVIOUR_LUMP_SPIN_Z,
  XK_BEHAVIOUR_LUMP_TURN_X,        // xkWaveformDesc, and Y, Z
  XK_BEHAVIOUR_LUMP_TURN_Y,
  XK_BEHAVIOUR_LUMP_TURN_Z,
  XK_BEHAVIOUR_LUMP_POSITION_X,    // xkWaveformDesc, and Y, Z
  XK_BEHAVIOUR_LUMP_POSITION_Y,
  XK_BEHAVIOUR_LUMP_POSITION_Z,
  XK_BEHAVIOUR_LUMP_MOVE,          // xkMoveParameters (row unused)
  XK_BEHAVIOUR_LUMP_COPY_ROWS,     // xkRowCopyParameters (row unused)
  XK_BEHAVIOUR_ATTR_SPIN_X,        // xkRateParameters, and Y, Z
  XK_BEHAVIOUR_ATTR_SPIN_Y,
  XK_BEHAVIOUR_ATTR_SPIN_Z,
  XK_BEHAVIOUR_ATTR_TURN_X,        // xkRowWaveParameters, and Y, Z
  XK_BEHAVIOUR_ATTR_TURN_Y,
  XK_BEHAVIOUR_ATTR_TURN_Z,
  XK_BEHAVIOUR_ATTR_POSITION_X,    // xkRowWaveParameters, and Y, Z
  XK_BEHAVIOUR_ATTR_POSITION_Y,
  XK_BEHAVIOUR_ATTR_POSITION_Z,
  XK_BEHAVIOUR_ATTR_MOVE,          // xkMoveParameters
  XK_BEHAVIOUR_ATTR_COPY_ROWS,     // xkRowCopyParameters
  XK_BEHAVIOUR_TEXTURE_TRANSFORM,  // xkRateParameters, the row being the layer
  XK_BEHAVIOUR_TEXTURE_DATA_1,     // xkRowWaveParameters, the row being the layer; 1 to 5
  XK_BEHAVIOUR_TEXTURE_DATA_2,
  XK_BEHAVIOUR_TEXTURE_DATA_3,
  XK_BEHAVIOUR_TEXTURE_DATA_4,
  XK_BEHAVIOUR_TEXTURE_DATA_5,
  XK_BEHAVIOUR_TEXTURE_2D_MOVE,    // xkMove2Parameters, the row being the layer
  XK_BEHAVIOUR_TEXTURE_LIST_1,     // xkListParameters; 1 and 2
  XK_BEHAVIOUR_TEXTURE_LIST_2,
  XK_BEHAVIOUR_2D_SPIN,            // xkRateParameters
  XK_BEHAVIOUR_2D_TURN,            // xkRowWaveParameters
  XK_BEHAVIOUR_2D_POSITION_X,      // xkRowWaveParameters, and Y
  XK_BEHAVIOUR_2D_POSITION_Y,
  XK_BEHAVIOUR_2D_MOVE,            // xkMove2Parameters
  XK_BEHAVIOUR_VECTOR_TURN_X,      // xkRowWaveParameters, and Y, Z
  XK_BEHAVIOUR_VECTOR_TURN_Y,
  XK_BEHAVIOUR_VECTOR_TURN_Z,
  XK_BEHAVIOUR_VECTOR_LENGTH,      // xkRowWaveParameters
  XK_BEHAVIOUR_2D_VECTOR_TURN,     // xkRowWaveParameters
  XK_BEHAVIOUR_2D_VECTOR_LENGTH,   // xkRowWaveParameters
  XK_BEHAVIOUR_SET_FLOAT,          // xkRowWaveParameters, and the integer widths
  XK_BEHAVIOUR_SET_32_A,
  XK_BEHAVIOUR_SET_32_B,
  XK_BEHAVIOUR_SET_32_C,
  XK_BEHAVIOUR_SET_16_A,
  XK_BEHAVIOUR_SET_16_B,
  XK_BEHAVIOUR_SET_8_A,
  XK_BEHAVIOUR_SET_8_B,
  XK_BEHAVIOUR_TYPE_COUNT,
  XK_BEHAVIOUR_PAIRED_FIRST = XK_BEHAVIOUR_LUMP_SPIN_X,
};

// Two entries for every type from XK_BEHAVIOUR_PAIRED_FIRST on.
inline constexpr int XK_BEHAVIOUR_PAIRINGS = 2 * (XK_BEHAVIOUR_TYPE_COUNT - XK_BEHAVIOUR_PAIRED_FIRST);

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

// A spin of `rate` turns a second (0 holds still).
struct xkRateParameters {
  float rate;
  int32_t row;
};

// A move from start to end driven by the waveform (its value 0 at start, 1 at end).
struct xkMoveParameters {
  const xkWaveformDesc* wave;
  xkV3 start, end;
  int32_t row;
};
struct xkMove2Parameters {
  const xkWaveformDesc* wave;
  xkV2 start, end;
  int32_t row;
};

// Row-copy masks: the source's X, Y and Z axis rows.
inline constexpr uint32_t XK_COPY_ROW_X = 0x1;
inline constexpr uint32_t XK_COPY_ROW_Y = 0x2;
inline constexpr uint32_t XK_COPY_ROW_Z = 0x4;

// Copies the masked axis rows of the source lump's matrix (copied as given into the data).
struct xkRowCopyParameters {
  int32_t row;
  Lump* source;
  uint32_t mask;
};

// A list of `count` 32-bit values, copied when the link is made.
struct xkListParameters {
  const xkWaveformDesc* wave;
  float value;
  int32_t count;
  const uint32_t* values;
};

int xk_Behaviours_Initialise();
void xk_Behaviours_Shutdown();
xkAttrTriggerType* xk_Behaviours_Trigger(int index);
xkAttrBehaviourType* xk_Behaviours_Type(int kind);
// The prebuilt pairings (null before start-up and after shut-down).
const xkAttrSetEntry* xk_Behaviours_Pairing(int index);
// Polls the plain trigger type and then its periodic twin.
void xk_Behaviours_Poll(int trigger);
// The periodic test at time t (seconds) for a trigger that is active; advances the next time.
bool xk_Behaviours_PeriodicDue(xkPeriodicTrigger* data, float t, bool active);

}  // namespace XK
