/*
 * Records and plays back two kinds of mechanics event: the time to the next tick, and moves of a
 * lump's matrix between parent and world space. Space changes arrive by two routes, the scene's
 * conversion hook and the dynamics layer's own calls, and both end in RecordSpace. The shared
 * g_quiet flag silences the hook while a dynamics move runs a scene conversion, so one move yields
 * one event. Recording does nothing while the types are null.
 */
#include "engine/physics/dynamics/objects/mechanics_replay.h"

#include <cstring>

#include "engine/physics/action_replay.h"
#include "engine/physics/dynamics/attributes/attributes.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

constexpr int kFrameKind = 3;  // backwards plays the frame before
constexpr int kSpaceKind = 1;  // backwards plays the same item reversed
constexpr uint8_t kToWorld = 1;
constexpr uint8_t kByDynamics = 2;

xkARType* g_frameType = nullptr;
xkARType* g_spaceType = nullptr;
bool g_quiet = false;

void RecordSpace(Lump* lump, uint8_t value) {
  if (g_spaceType) xk_ActionReplay_RecordEvent(g_spaceType, lump, &value);
}

void SceneConverted(Lump* lump, uint8_t toWorld) {
  if (!g_quiet) RecordSpace(lump, toWorld ? kToWorld : 0);
}

void PlayFrame(xkARType*, const void* data, const void*, Lump*, int) {
  float timeToNextTick;
  std::memcpy(&timeToNextTick, data, sizeof timeToNextTick);
  xk_Mechanics_SetTimeToNextTick(timeToNextTick);
  // Reporting the matrix as changed makes subscribers follow the restored time. Dead elements are
  // skipped, and the next link is read before the report in case it alters the list.
  for (xkDynElement* e = xk_DynAttr_LumpClass()->elements; e;) {
    xkDynElement* next = e->next;
    if (!(e->flags & XK_ELEMENT_DEAD)) xk_DynElement_ReportChange(e, 1u << XK_LUMP_ATTR_DYNAMICS_MATRIX);
    e = next;
  }
}

// A move the dynamics layer made is played back quietly, as it was made: the scene does not
// record it as a conversion of its own.
void PlaySpace(xkARType*, const void* data, const void*, Lump* lump, int direction) {
  if (!lump) return;
  const uint8_t value = *static_cast<const uint8_t*>(data);
  g_quiet = (value & kByDynamics) != 0;
  // Playing backwards inverts the recorded direction. Value 3 converts to world space forwards and
  // to local space backwards; value 2 does the opposite.
  if (((value & kToWorld) != 0) != (direction < 0)) Lump_ConvertToWorldSpace(lump);
  else Lump_ConvertToLocalSpace(lump);
  g_quiet = false;
}

void SetSceneHook(void (*hook)(Lump*, uint8_t)) {
  // The other entries of the shared hook table are kept by changing a copy of it.
  LumpHooks hooks = xk_Lump_GetHooks();
  hooks.recordSpaceChange = hook;
  xk_Lump_SetHooks(hooks);
}

}  // namespace

void xk_Mechanics_RegisterReplayTypes() {
  g_frameType = xk_ActionReplay_RegisterEventType("MECHANICS", sizeof(float), nullptr, PlayFrame, AR_OPTION_NO_LUMP,
                                                  kFrameKind, nullptr);
  g_spaceType = xk_ActionReplay_RegisterEventType("MAKE_MATRIX_GLOBAL", 1, nullptr, PlaySpace, 0, kSpaceKind, nullptr);
  SetSceneHook(SceneConverted);
}

void xk_Mechanics_ForgetReplayTypes() {
  SetSceneHook(nullptr);
  g_frameType = nullptr;
  g_spaceType = nullptr;
}

void xk_Mechanics_RecordFrame(float timeToNextTick) {
  if (g_frameType) xk_ActionReplay_RecordEvent(g_frameType, nullptr, &timeToNextTick);
}

void xk_Mechanics_MakeLumpWorld(Lump* lump, const xkM34& world) {
  // Recorded as 3. The matrix and flag are then set directly, without the scene's conversion, so
  // g_quiet is not needed here.
  RecordSpace(lump, kByDynamics | kToWorld);
  lump->local = world;
  lump->flags |= XK_LUMP_FLAG_WORLD_SPACE;
}

void xk_Mechanics_MakeLumpLocal(Lump* lump) {
  RecordSpace(lump, kByDynamics);
  // The scene's conversion calls the recording hook, which would add a second event to the 2 just
  // recorded.
  g_quiet = true;
  Lump_ConvertToLocalSpace(lump);
  g_quiet = false;
}

}  // namespace XK
