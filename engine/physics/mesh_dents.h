#pragma once
// Mesh dents: a model's vertices pushed along one direction, each by its own weight, recorded and
// replayed as the action replay's "DENT" event so that a replay reproduces deformed scenery; and
// the dent system's memory pools.
//
// Main thread; the vertex-buffer refresh takes the render lock.
#include <cstdint>

#include "engine/maths/types.h"

struct xkARType;

namespace XK {

class Model;

// The event payload: the model, the direction, the scale, then one weight byte per vertex of the
// model's geometry.
struct DentRecord {
  Model* model;
  xkV3 direction;
  float scale;
  uint8_t weights[1];  // vertex count bytes
};
// The bytes of a record before its weights.
inline constexpr uint32_t XK_DENT_HEADER_BYTES = 23;

// The vertex count of the record's model + 23 (0 vertices without geometry).
uint32_t xk_Dent_EventSize(const DentRecord* record);
// Moves every vertex along the direction by weight x scale x factor and refreshes the vertex
// buffer; 0, or the refresh's error. A record without model, or a model without geometry, is left
// alone (0).
int xk_Dent_Apply(DentRecord* record, float factor);

// The "DENT" event type (null before registration or without an action replay).
xkARType* xk_Dent_EventType();
void xk_Dent_RegisterEventType();
void xk_Dents_Initialise();
void xk_Dents_Shutdown();
// Installs the start-up (registration, pools) and shut-down hooks of the dents.
void xk_Dents_InstallEngineHooks();

} // namespace XK
