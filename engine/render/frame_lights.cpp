/*
 * Collects up to four lights in a shared list and writes their data to global vertex shader
 * constants. The order is a reset, then one add per light, then a gather for each drawn object. An
 * add writes what does not depend on the object: colour, range and attenuation. A gather turns
 * world directions and positions into the object's space. The matrix loader does not use the list;
 * it works from the record its caller passes in.
 */
#include "engine/render/frame_lights.h"

#include <cmath>

#include "engine/materials/shaders/shader_draw_state.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/render/draw_layer.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/render/state_cache.h"

namespace XK {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kFixedLightMaterial = 0x2;

FrameLights g_lights{};
xkV3 g_viewAxis{0, 0, 1};

void SetSlot(uint32_t slot, float x, float y, float z, float w) {
  const float value[4] = {x, y, z, w};
  xk_SetGlobalVSConstant(slot, value);
}

// The generated vertex programs light by their own kind numbers: 0 a light along a direction
// (its position register holds the direction), 1 a point light, 2 a spot (lit per pixel only),
// 4 an ambient light, which they leave to the global ambient register (lit as a direction, it
// was counted twice on the sides it faced).
void PublishVertexLights() {
  xkVertexLights& vertex = xk_VertexLights();
  vertex = xkVertexLights{};
  vertex.count = int32_t(g_lights.count);
  for (uint32_t i = 0; i < g_lights.count; ++i) {
    const uint8_t kind = g_lights.kinds[i] & 7;
    vertex.kinds[i] = kind == kFramePoint ? 1 : kind == kFrameSpot ? 2 : kind == kFrameAmbient ? 4 : 0;
  }
}

}  // namespace

const FrameLights& xk_Lights_Get() { return g_lights; }

void xk_Lights_Reset() {
  g_lights = FrameLights{};
  g_lights.nextSlot = kVsLights;
  PublishVertexLights();
}

int32_t xk_Lights_Add(const xkM34& m, Lump* lump) {
  // The list starts zeroed, so an add before the first reset finds slot 0 and has to set the base
  // itself.
  if (!g_lights.nextSlot) g_lights.nextSlot = kVsLights;
  const Light* light =
      lump && lump->type == XK_LUMP_TYPE_LIGHT ? dynamic_cast<const Light*>(lump->object) : nullptr;
  if (!light || light->kind == XK_LIGHT_FLARE || light->kind < 0 || light->kind > XK_LIGHT_AMBIENT ||
      !(lump->flags & XK_LUMP_FLAG_ACTIVE) || g_lights.count >= kMaxFrameLights)
    return -1;
  const uint32_t i = g_lights.count++;
  uint8_t kind = kFramePoint;
  if (light->kind == XK_LIGHT_DIRECTIONAL) kind = kFrameDirectional;
  if (light->kind == XK_LIGHT_SPOT) kind = kFrameSpot;
  if (light->kind == XK_LIGHT_AMBIENT) kind = kFrameAmbient;
  g_lights.kinds[i] = uint8_t(kind | kFrameActive);
  // Publishing rebuilds the count and kinds from the list, so it has to come after both are
  // updated.
  PublishVertexLights();
  g_lights.flags |= 1;
  g_lights.lights[i] = light;
  g_lights.worldDirection[i] = {m.m[2][0], m.m[2][1], m.m[2][2], 1};
  g_lights.worldPosition[i] = {m.t.x, m.t.y, m.t.z, 1};

  // A range of 50 gives 0.02; a zero or negative range falls back to 0.001, the value for a range
  // of 1000.
  const float inverseRange = light->range > 0.0f ? 1.0f / light->range : 0.001f;
  const FloatColour lit = Light::LitColour(light);
  SetSlot(g_lights.nextSlot, lit.red, lit.green, lit.blue, inverseRange);
  xkV3 direction{m.m[2][0], m.m[2][1], m.m[2][2]};
  xk_V3_Normalise(&direction);
  float w = inverseRange;
  // For spots w is the cone scale: full angles of 60 and 90 degrees give 1 / (0.866 - 0.707),
  // about 6.3. Equal cones would divide by zero, so they get 0.
  if (light->kind == XK_LIGHT_SPOT) {
    const float inner = std::cos(light->innerCone * kDegreesToRadians * 0.5f);
    const float outer = std::cos(light->outerCone * kDegreesToRadians * 0.5f);
    w = inner != outer ? 1.0f / (inner - outer) : 0.0f;
  }
  g_lights.direction[i] = {direction.x, direction.y, direction.z, w};
  const float* a = light->attenuation;
  // With a = {1, 0.1, 0.01} and a range of 10 the distance terms sum to 1 + 1, so w is 0.5.
  const float weighted = a[1] * light->range + a[2] * light->range * light->range;
  const float attenuationW =
      light->range == 0.0f || (a[1] == 0.0f && a[2] == 0.0f) || weighted == 0.0f ? 0.0f : 1.0f / weighted;
  SetSlot(g_lights.nextSlot + 2, a[0], a[1], a[2], attenuationW);
  // Three registers per light keep this in step with kVsLights + 3 * i, which the gather computes
  // for itself.
  g_lights.nextSlot += 3;
  return int32_t(i);
}

void xk_Lights_SetViewAxis(const xkV3& axis) { g_viewAxis = axis; }

void xk_Lights_Gather(RenderMaterial* material, const xkM34& transform) {
  if (!g_lights.count) return;
  const xkV4& first = g_lights.worldDirection[0];
  xk_M34_InverseRotateVector(&g_lights.mainDirection, {first.x, first.y, first.z}, transform);
  // Such a material gets the first light as a direction whatever its kind, and the other light
  // registers stay as they were.
  if (material && (material->Flags2() & kFixedLightMaterial)) {
    const xkV3& d = g_lights.mainDirection;
    SetSlot(kVsLights + 1, d.x, d.y, d.z, 1);
    return;
  }
  xkV3 viewAxis;
  xk_M34_InverseRotateVector(&viewAxis, g_viewAxis, transform);
  for (uint32_t i = 0; i < g_lights.count; ++i) {
    const uint8_t kind = g_lights.kinds[i] & 7;
    const uint32_t slot = kVsLights + 3 * i;
    if (kind == kFramePoint) {
      const xkV4& p = g_lights.worldPosition[i];
      xkV3 local;
      xk_M34_InverseTransformPoint(&local, {p.x, p.y, p.z}, transform);
      SetSlot(slot + 1, local.x, local.y, local.z, p.w);
      // The factor keeps exact opposites from cancelling: (0, 0, -1) against a view axis of (0, 0,
      // 1) leaves -0.001 in z, which can still be normalised.
      xkV3 half{local.x * 1.001f + viewAxis.x, local.y * 1.001f + viewAxis.y, local.z * 1.001f + viewAxis.z};
      if (xk_V3_LengthSquared(half) == 0.0f) half = {1, 0, 0};
      else xk_V3_Normalise(&half);
      SetSlot(slot + 2, half.x, half.y, half.z, 0);
    } else if (kind == kFrameDirectional || kind == kFrameAmbient) {
      const xkV4& d = g_lights.worldDirection[i];
      xkV3 local;
      xk_M34_InverseRotateVector(&local, {d.x, d.y, d.z}, transform);
      SetSlot(slot + 1, local.x, local.y, local.z, d.w);
    }
  }
}

void xk_Lights_LoadMatrices(const void* lightRecord) {
  const auto* setup = static_cast<const LightSetup*>(lightRecord);
  if (!setup) return;
  uint32_t reg = kVsLightMatrices;
  for (uint32_t i = 0; i < setup->lightCount && i < kMaxFrameLights; ++i) {
    const LightProjection* light = setup->lights[i];
    // A skipped light takes no registers, so later matrices move down: two accepted lights with
    // one and two matrices fill offsets 0, 4 and 8.
    if (!light || !light->matrices || !(light->shadowsObject || (light->flags & 0x4))) continue;
    // The bound stops loading before a matrix would run into the bone registers.
    for (uint32_t k = 0; k < light->matrixCount && reg + 4 <= kVsBones; ++k, reg += 4)
      xk_SetVSConstantsCached(reg, &light->matrices[k].m[0][0], 4);
  }
}

}  // namespace XK
