#pragma once
// The particle areas' drawing helpers: quads into pooled dynamic buffers in batches of 64, drawn
// with an engine material through the draw layer. Render lock held, main thread.

#include "engine/render/draw_layer.h"

#include <cstdint>

namespace XK {

class Lump;
class Material;

inline constexpr int32_t kParticleBatch = 64;
// Position, colour, one texture-coordinate set: 24 bytes.
inline constexpr uint32_t kParticleVertexFormat = 10244;

struct ParticleVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// The view the particle renderers draw for: the camera lump's axes and its view-projection.
struct ParticleView {
  xkV3 right, up, forward, eye;
  xkM44 viewProjection;
};
// False when the lump carries no camera.
bool xk_ParticleView_FromCamera(Lump* camera, ParticleView* view);

// Writes `count` quads (six vertices each) through fill(index, vertices) in batches of 64 and
// draws each batch with the material in world space. Returns the batches drawn.
using QuadFill = void (*)(const void* user, int32_t index, ParticleVertex* out);
int32_t xk_Particles_DrawQuads(int32_t count, QuadFill fill, const void* user, Material* material,
                               const xkM44& viewProjection);
// The six vertices of the quad a-b-c-d (corners in order) with uv from u0,v0 to u1,v1.
void xk_Particles_WriteQuad(ParticleVertex* out, const xkV3 corner[4], uint32_t colour, float uv0, float uv1);

// Counters of the particle renderers (objects drawn, particles drawn, batches).
struct ParticleDrawCounters {
  uint64_t objects, particles, batches;
};
ParticleDrawCounters& xk_Particles_DrawCounters();

}  // namespace XK
