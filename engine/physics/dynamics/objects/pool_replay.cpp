#include "engine/physics/dynamics/objects/pool_replay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/maths/matrix.h"
#include "engine/physics/action_replay.h"
#include "engine/physics/dynamics/attributes/attributes.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

// Items carry the record pointer in full, like the replay's own lump pointer.
struct PoolBindEvent {
  uint8_t bind;
  uint8_t notWorldSpace;
  uint8_t unused[2];
  xkDynObject* record;
};

constexpr int kBindKind = 1;      // backwards plays the same item reversed
constexpr int kVelocityKind = 0;  // backwards plays nothing
constexpr float kVelocityRange = 1000.0f;
constexpr float kVelocityLow = -500.0f;
constexpr float kVelocitySteps = 65535.0f;

xkARType* g_bindType = nullptr;
xkARType* g_velocityType = nullptr;

// The record becomes the lump's object again, with an element, in world space, its dynamics
// matrix taken from the lump.
void Relink(Lump* lump, const PoolBindEvent& event) {
  if (lump->element) return;
  lump->dynObject = event.record;
  event.record->lump = lump;
  xk_DynElement_CreateForLump(lump);
  if (event.notWorldSpace) Lump_ConvertToWorldSpace(lump);
  xk_DynObject_WriteAttr(event.record, XK_LUMP_ATTR_DYNAMICS_MATRIX, &lump->local);
}

// The lump keeps the record's pose and loses the record and its element. A lump already moved
// back to parent space (its space change plays first) takes the pose relative to its parent.
void Unlink(Lump* lump, const PoolBindEvent& event) {
  if (!lump->element) return;
  xkM34 pose = event.record->dynamicsMatrix;
  if (!(lump->flags & XK_LUMP_FLAG_WORLD_SPACE)) {
    xkM34 toParent;
    Lump_GetRelativeMatrix(&toParent, nullptr, lump->parent);
    xk_M34_Mul(&pose, event.record->dynamicsMatrix, toParent);
  }
  xk_DynObject_WriteAttr(event.record, XK_LUMP_ATTR_LOCAL_MATRIX, &pose);
  xk_DynElement_Destroy(&lump->element);
  lump->dynObject = nullptr;
  event.record->lump = nullptr;
  if (event.notWorldSpace) Lump_ConvertToLocalSpace(lump);
}

void PlayBind(xkARType*, const void* data, const void*, Lump* lump, int direction) {
  PoolBindEvent event;
  std::memcpy(&event, data, sizeof event);
  if (!lump || !event.record) return;
  if ((event.bind != 0) == (direction > 0)) Relink(lump, event);
  else Unlink(lump, event);
}

void PlayVelocity(xkARType*, const void* data, const void*, Lump* lump, int) {
  xkDynObject* object = lump ? xk_DynObject_Of(lump) : nullptr;
  if (!object) return;
  uint16_t quantised[3];
  std::memcpy(quantised, data, sizeof quantised);
  const xkV3 velocity = xk_DynVelocity_Decode(quantised);
  xk_DynObject_WriteAttr(object, XK_LUMP_ATTR_LINEAR_VELOCITY, &velocity);
}

uint16_t Quantise(float v) {
  const float q = std::round((v - kVelocityLow) / kVelocityRange * kVelocitySteps);
  return static_cast<uint16_t>(std::clamp(q, 0.0f, kVelocitySteps));
}

float Dequantise(uint16_t q) { return static_cast<float>(q) / kVelocitySteps * kVelocityRange + kVelocityLow; }

}  // namespace

void xk_DynPool_RegisterReplayTypes() {
  g_bindType = xk_ActionReplay_RegisterEventType("POOL_(UN)BIND_OBJECT", sizeof(PoolBindEvent), nullptr, PlayBind, 0,
                                                 kBindKind, nullptr);
  g_velocityType = xk_ActionReplay_RegisterEventType("Dyn Object Velocity", XK_DYN_VELOCITY_RECORD_BYTES, nullptr,
                                                     PlayVelocity, 0, kVelocityKind, nullptr);
}

void xk_DynPool_ForgetReplayTypes() {
  g_bindType = nullptr;
  g_velocityType = nullptr;
}

void xk_DynPool_RecordBinding(Lump* lump, xkDynObject* record, bool bind) {
  if (!g_bindType) return;
  PoolBindEvent event{};
  event.bind = bind ? 1 : 0;
  event.notWorldSpace = bind && !(lump->flags & XK_LUMP_FLAG_WORLD_SPACE) ? 1 : 0;
  event.record = record;
  xk_ActionReplay_RecordEvent(g_bindType, lump, &event);
}

xkARType* xk_DynPool_VelocityType() { return g_velocityType; }

void xk_DynVelocity_Encode(const xkV3& velocity, uint16_t out[3]) {
  out[0] = Quantise(velocity.x);
  out[1] = Quantise(velocity.y);
  out[2] = Quantise(velocity.z);
}

xkV3 xk_DynVelocity_Decode(const uint16_t in[3]) { return {Dequantise(in[0]), Dequantise(in[1]), Dequantise(in[2])}; }

}  // namespace XK
