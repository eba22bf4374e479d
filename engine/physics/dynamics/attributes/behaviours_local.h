#pragma once
// The behaviour families' shared pieces: the data each kind of behaviour keeps with its link,
// the enter callbacks that convert parameters into that data, and what the families read and
// write. Each family lists its types in a table that start-up walks in order.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/maths/types.h"
#include "engine/physics/dynamics/attributes/behaviours.h"

namespace XK {

struct xkDynObject;

// Row and waveform.
struct xkBehaviourRowWave {
  int32_t row;
  xkWaveform wave;
  float previous;
  uint8_t first;  // 1 until the first update
};

// A rate: the period of one turn and the row (or layer).
struct xkBehaviourRate {
  float period;
  int32_t row;
};

struct xkBehaviourMove {
  xkWaveform wave;
  xkV3 start, direction;
  int32_t row;
};
struct xkBehaviourMove2 {
  xkWaveform wave;
  xkV2 start, direction;
  int32_t row;
};

struct xkBehaviourList {
  xkWaveform wave;
  float value;
  int32_t count;
  uint32_t* values;  // count values, freed at leave
};

// One behaviour type of a family's table.
struct xkBehaviourSpec {
  int kind;
  xkAttrBehaviourCallbacks callbacks;
  uint32_t dataSize;
};

// The families, each in the order its types are built.
std::span<const xkBehaviourSpec> xk_Behaviours_MotionGroup();
std::span<const xkBehaviourSpec> xk_Behaviours_LumpGroup();
std::span<const xkBehaviourSpec> xk_Behaviours_AttributeGroup();
std::span<const xkBehaviourSpec> xk_Behaviours_TextureGroup();
std::span<const xkBehaviourSpec> xk_Behaviours_2DGroup();
std::span<const xkBehaviourSpec> xk_Behaviours_VectorGroup();
std::span<const xkBehaviourSpec> xk_Behaviours_2DVectorGroup();
std::span<const xkBehaviourSpec> xk_Behaviours_ScalarGroup();

// Enter callbacks: parameters converted into the data above.
void xk_Behaviours_EnterRowWave(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters,
                                void* data);
void xk_Behaviours_EnterWave(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters,
                             void* data);
void xk_Behaviours_EnterRate(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters,
                             void* data);
void xk_Behaviours_EnterMove(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters,
                             void* data);
void xk_Behaviours_EnterMove2(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters,
                              void* data);

// The data of a 4-byte type as its update receives it (the data word itself).
float xk_Behaviours_WordFloat(const void* data);

// The spin angle in degrees for a turn of `period` seconds at the current time; 0 without a
// period.
float xk_Behaviours_SpinAngle(float period);

// The holder lump's dynamics object, or null.
xkDynObject* xk_Behaviours_HolderObject(xkDynHandle holder);
// The address of the holder's attribute, or null when it has no element, no such row or a
// value smaller than `size` bytes.
void* xk_Behaviours_Attribute(xkDynHandle holder, int row, size_t size);

// Changes the holder's attribute as a T in place, then writes it back through xk_DynAttr_Set
// so that recording and notification happen. Nothing when the attribute cannot hold a T.
template <typename T, typename Change>
void xk_Behaviours_ChangeAttribute(xkDynHandle holder, int row, Change change) {
  void* address = xk_Behaviours_Attribute(holder, row, sizeof(T));
  if (!address) return;
  T value;
  std::memcpy(&value, address, sizeof value);
  change(value);
  std::memcpy(address, &value, sizeof value);
  xk_DynAttr_Set(holder, row, address, false, 0, nullptr);
}

// Coordinates by axis (0 X, 1 Y, 2 Z).
inline constexpr float xkV3::*XK_AXIS_COORD[3] = {&xkV3::x, &xkV3::y, &xkV3::z};

// Matrix changes shared by the lump and attribute groups.
void xk_Behaviours_SetRotation(xkM34* m, int axis, float degrees);
void xk_Behaviours_MoveAlong(xkM34* m, const xkBehaviourMove& move, float value);
// Copies the masked axis rows of the source lump's matrix into the holder's xkM34 attribute,
// re-orthonormalises it and writes it.
void xk_Behaviours_CopyRows(xkDynHandle holder, int row, const xkRowCopyParameters& copy);

}  // namespace XK
