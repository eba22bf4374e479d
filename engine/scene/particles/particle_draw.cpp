/*
 * Turns a caller's particles into textured quads and draws them in world space, one pooled dynamic
 * buffer per batch. The caller passes a fill callback, which can build its six vertices with the
 * quad writer; the draw loop acquires a buffer, has it filled, unlocks it and runs the material's
 * passes over it. The counters and switches are single instances handed out by reference, so their
 * users share one state.
 */
#include "engine/scene/particles/particle_draw_local.h"

#include "engine/scene/model/model_material_draw.h"
#include "engine/maths/matrix.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/state_cache.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/particle_switches.h"

#include <algorithm>

namespace XK {
namespace {

ParticleDrawCounters g_counters{};
ParticleSwitches g_switches{};

}  // namespace

ParticleSwitches& xk_Particles_Switches() { return g_switches; }

ParticleDrawCounters& xk_Particles_DrawCounters() { return g_counters; }

// Corner 0 gets (uv0, uv1) and corner 2 gets (uv1, uv0). The triangles 0-1-2 and 0-2-3 share the
// diagonal between those two corners.
void xk_Particles_WriteQuad(ParticleVertex* out, const xkV3 c[4], uint32_t colour, float uv0, float uv1) {
  const float u[4] = {uv0, uv1, uv1, uv0};
  const float v[4] = {uv1, uv1, uv0, uv0};
  static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) {
    const int k = kOrder[i];
    out[i] = {c[k].x, c[k].y, c[k].z, colour, u[k], v[k]};
  }
}

int32_t xk_Particles_DrawQuads(int32_t count, QuadFill fill, const void* user, Material* material,
                               const xkM44& viewProjection) {
  if (count <= 0 || !material) return 0;
  ++g_counters.objects;
  MaterialDraw drawMaterial(material, nullptr);
  const xkM34* identity = xk_M34_GetIdentity();
  xk_SetTransformConstantsWith(identity, viewProjection);
  // Quads face the camera from either side.
  xk_RenderState_Set(GpuRenderState::CullMode, uint32_t(GpuCull::None));
  const uint32_t declaration = xk_VertexFormat_Register(kParticleVertexFormat);
  int32_t batches = 0;
  // 150 quads go out as 64, 64 and 22.
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(count - done, kParticleBatch);
    int32_t first = 0;
    xkDynamicVB* buffer = xk_DynamicVB_Acquire(kParticleVertexFormat, n * 6, &first);
    // Batches drawn before a failed acquire stay counted and are returned.
    if (!buffer) break;
    auto* vertices = static_cast<ParticleVertex*>(buffer->data);
    for (int32_t i = 0; i < n; ++i) fill(user, done + i, vertices + size_t(i) * 6);
    xk_DynamicVB_Unlock(buffer);
    DynamicDraw draw{buffer, uint32_t(first), uint32_t(n) * 2, GpuPrimitive::TriangleList, declaration};
    xk_Material_RunPasses(DrawObject{}, &drawMaterial, identity, xk_DynamicVB_DrawPass, &draw,
                          kParticleVertexFormat, false);
    done += n;
    ++batches;
    g_counters.particles += uint64_t(n);
  }
  g_counters.batches += uint64_t(batches);
  return batches;
}

}  // namespace XK
