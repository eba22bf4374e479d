#pragma once
// The frame light list: each world's light pass hands its visible lights here; at most four
// are kept, and their colours and attenuation go to global vertex constants c30 + 3i and
// c32 + 3i. For every drawn object the list puts each light's position or direction into the
// object's model space (c31 + 3i) and loads the projection matrices of the lights that reach
// it (c42 onward). The generated shaders read the same registers in list order.
//
// Render lock held.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Light;
class Lump;
class RenderMaterial;

// Kinds as the list keeps them (bits 0-2 of a kind byte; bit 3 active).
enum FrameLightKind : uint8_t { kFramePoint = 0, kFrameDirectional = 1, kFrameSpot = 2, kFrameAmbient = 3, kFrameActive = 0x8 };

inline constexpr uint32_t kMaxFrameLights = 4;

// A light's projection matrices as the draw of one object sees them.
struct LightProjection {
  const xkM44* matrices;  // or null
  uint32_t matrixCount;
  bool shadowsObject;     // casts shadows onto the object being drawn
  uint32_t flags;         // 0x4: its matrices apply to every object
};

// The lights that reach a drawn object; the first 28 bytes key the shaders.
struct LightSetup {
  uint8_t key[28];
  const LightProjection* lights[kMaxFrameLights];
  uint32_t lightCount;
};

struct FrameLights {
  uint32_t count;
  uint32_t flags;  // bit 0: a light was added this frame
  uint8_t kinds[kMaxFrameLights];
  const Light* lights[kMaxFrameLights];
  xkV4 worldDirection[kMaxFrameLights];
  xkV4 direction[kMaxFrameLights];  // derived data for the shader system (spot: cone scale in w)
  xkV4 worldPosition[kMaxFrameLights];
  uint32_t nextSlot;
  xkV3 mainDirection;  // the first light's direction in the last gathered object's space
};
const FrameLights& xk_Lights_Get();

void xk_Lights_Reset();
// The list index, or -1 (not a light lump, a flare, disabled, or four already listed). The
// position is the matrix's translation, the direction its third row.
int32_t xk_Lights_Add(const xkM34& matrix, Lump* lump);
// The view axis (world space) the per-object half vectors use; set by the scene render task.
void xk_Lights_SetViewAxis(const xkV3& axis);
// Second flag word bit 0x2: the material takes one fixed light only.
void xk_Lights_Gather(RenderMaterial* material, const xkM34& transform);
void xk_Lights_LoadMatrices(const void* lightRecord);

}  // namespace XK
