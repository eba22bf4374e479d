// Mesh dents and their replay event.
#include "engine/physics/mesh_dents.h"

#include <vector>

#include "engine/foundation/core/memory.h"
#include "engine/physics/action_replay.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_buffers.h"
#include "engine/startup/engine_hooks.h"

namespace XK {
namespace {

xkARType* g_dentType = nullptr;
// A handle of 0 means that the pool does not exist, which lets Initialise run twice without
// creating a pool again.
int g_pools[3] = {};

struct PoolShape {
  size_t itemSize;
  unsigned perBunch, bunches;
};
constexpr PoolShape kPools[3] = {{32, 16, 16}, {52, 16, 4}, {8, 32, 8}};

uint32_t EventSize(Lump*, const void* data) { return xk_Dent_EventSize(static_cast<const DentRecord*>(data)); }

// Replayed forwards the dent is pressed in; played backwards it comes out again.
void Playback(xkARType*, const void* data, const void*, Lump*, int direction) {
  // The direction serves as the factor, so its sign decides whether the same offsets are added or
  // taken away. The const is cast off because Apply changes the record's scale during the call.
  xk_Dent_Apply(static_cast<DentRecord*>(const_cast<void*>(data)), float(direction));
}

} // namespace

uint32_t xk_Dent_EventSize(const DentRecord* record) {
  const ModelGeometry* g = record && record->model ? record->model->geometry : nullptr;
  return uint32_t(g ? g->vertexCount : 0) + XK_DENT_HEADER_BYTES;
}

int xk_Dent_Apply(DentRecord* record, float factor) {
  ModelGeometry* g = record && record->model ? record->model->geometry : nullptr;
  if (!g) return 0;
  g->changeMarks |= XK_MODEL_VERTICES_CHANGED | XK_MODEL_FACES_CHANGED;
  // The factor is folded into the scale for the loop and divided out afterwards, so the record can
  // be played again.
  record->scale *= factor;
  std::vector<xkV3>& positions = g->positions[0];
  for (size_t i = 0; i < positions.size() && i < size_t(g->vertexCount); ++i) {
    // A weight of 200 with scale 0.01 and factor -1 moves the vertex by -2 times the direction.
    const float amount = float(record->weights[i]) * record->scale;
    positions[i].x += record->direction.x * amount;
    positions[i].y += record->direction.y * amount;
    positions[i].z += record->direction.z * amount;
  }
  record->scale /= factor;
  return xk_ModelGeometry_RefreshVertexBuffer(g);
}

xkARType* xk_Dent_EventType() { return g_dentType; }

void xk_Dent_RegisterEventType() {
  g_dentType = xk_ActionReplay_RegisterEventType("DENT", 0, EventSize, Playback, 2, 1, nullptr);
}

void xk_Dents_Initialise() {
  for (int i = 0; i < 3; ++i)
    if (!g_pools[i]) g_pools[i] = xk_Pool_Create(kPools[i].itemSize, kPools[i].perBunch, kPools[i].bunches);
}

void xk_Dents_Shutdown() {
  for (int& pool : g_pools) {
    if (pool) xk_Pool_Destroy(pool);
    // Clearing the handle lets a later Initialise create the pool anew and a second shutdown pass
    // over it.
    pool = 0;
  }
}

// Only stores the callbacks; the event type and the pools come into being when the engine runs the
// hooks.
void xk_Dents_InstallEngineHooks() {
  xk_Engine_SetHook(EngineHook::ReplayDentEvent, [](const EngineSettings*) {
    xk_Dent_RegisterEventType();
    return 0;
  });
  xk_Engine_SetHook(EngineHook::MeshDents, [](const EngineSettings*) {
    xk_Dents_Initialise();
    return 0;
  });
  xk_Engine_SetHook(EngineHook::MeshDentsShutdown, [](const EngineSettings*) {
    xk_Dents_Shutdown();
    return 0;
  });
}

} // namespace XK
