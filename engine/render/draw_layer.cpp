/*
 * Turns a mesh, a material and a transform into cached state changes, shader constants and device
 * draws. A caller first loads a transform through one of the transform functions, which also keep
 * the matrix in g_world; the mesh draws fall back on it when given none. A material draw then sets
 * bones, culling, lights, clip plane and object colour, and runs the material's passes, with a
 * callback that issues the geometry, so meshes and dynamic buffers can share one pass loop. The
 * shader-state word outlives a draw, so the helpers also clear a bit when an object lacks the
 * feature.
 */
#include "engine/render/draw_layer.h"

#include "engine/foundation/system/render_lock.h"
#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/render/display.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/frame_lights.h"
#include "engine/render/render_device.h"
#include "engine/render/shader_state.h"
#include "engine/render/state_cache.h"
#include "engine/render/viewport.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/world.h"

namespace XK {
namespace {

constexpr int kErrorViewport = 30;
constexpr float kWhite[4] = {1, 1, 1, 1};

// The totals grow until they are reset. Indexed mesh draws add to them; the dynamic-buffer and
// full-screen draws below do not.
DrawCounters g_counters{};
DrawSwitches g_switches;
bool g_inScene = false;
// World matrix of the last transform upload, identity until the first. Draws without a transform
// of their own use it, so it has to agree with the constants already loaded.
xkM34 g_world = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}};
uint32_t g_ambient = 0;

// Laid out for row vectors: the axes fill rows 0 to 2 and the translation fills row 3.
xkM44 ToM44(const xkM34& m) {
  return {{{m.m[0][0], m.m[0][1], m.m[0][2], 0},
           {m.m[1][0], m.m[1][1], m.m[1][2], 0},
           {m.m[2][0], m.m[2][1], m.m[2][2], 0},
           {m.t.x, m.t.y, m.t.z, 1}}};
}

// The world matrix as three rows of (axis components, translation): transposed 3 x 4.
void Transposed(const xkM34& w, float out[12]) {
  // Row r gathers component r of the three axes and of the translation, so one dot product with
  // (x, y, z, 1) gives one output coordinate. A pure move by (5, 0, 0) makes row 0 equal to 1, 0,
  // 0, 5.
  const float t[3] = {w.t.x, w.t.y, w.t.z};
  for (int r = 0; r < 3; ++r) {
    out[r * 4 + 0] = w.m[0][r];
    out[r * 4 + 1] = w.m[1][r];
    out[r * 4 + 2] = w.m[2][r];
    out[r * 4 + 3] = t[r];
  }
}

void SetCulling(const DrawObject& object, bool noCulling) {
  uint32_t cull = uint32_t(GpuCull::None);
  if (!noCulling) {
    // Mirroring reverses the winding and invertCulling reverses the choice again, so only their
    // equality matters: both off or both on culls counter-clockwise, exactly one on culls
    // clockwise.
    const bool mirrored = (object.lumpFlags & XK_LUMP_FLAG_MIRRORED) != 0;
    cull = mirrored == g_switches.invertCulling ? uint32_t(GpuCull::CounterClockwise) : uint32_t(GpuCull::Clockwise);
  }
  xk_RenderState_Set(GpuRenderState::CullMode, cull);
}

// The bone palette to c74 onward; true when the draw is skinned.
bool SetSkinning(const DrawObject& object) {
  // Clearing the bit keeps a rigid object from inheriting it from a skinned one. Success does not
  // set it here: the depth draw sets it itself, and the material draw hands the result to
  // ApplyPass.
  if (!object.bonePalette || !object.boneCount) {
    xk_ShaderStateWord() &= uint16_t(~kShaderStateSkinned);
    return false;
  }
  // Two registers per bone, so 20 bones fill c74 to c113.
  xk_SetVSConstantsCached(kVsBones, object.bonePalette, object.boneCount * 2);
  return true;
}

void SetClipPlane(const DrawObject& object) {
  if (!object.clipPlane) {
    xk_ShaderStateWord() &= uint16_t(~kShaderStateClipPlane);
    return;
  }
  // Negating all four numbers leaves the plane in place and swaps its positive side: (0, 1, 0, -2)
  // becomes (0, -1, 0, 2).
  const float s = object.keepClipSide ? 1.0f : -1.0f;
  const float plane[4] = {object.clipPlane[0] * s, object.clipPlane[1] * s, object.clipPlane[2] * s,
                          object.clipPlane[3] * s};
  xk_SetGlobalVSConstant(kVsClipPlane, plane);
  xk_ShaderStateWord() |= kShaderStateClipPlane;
}

void DrawMeshPass(void* mesh, uint32_t, const void*) { xk_Mesh_DrawIndexed(static_cast<xkMesh*>(mesh)); }

// A copy, so it does not depend on the lifetime of the object's own colour; the next material draw
// overwrites it.
float g_objectColour[4] = {1, 1, 1, 1};

}  // namespace

DrawCounters& xk_DrawLayer_Counters() { return g_counters; }
void xk_DrawLayer_ResetCounters() { g_counters = {}; }
DrawSwitches& xk_DrawLayer_Switches() { return g_switches; }

// Only marks the scene as open and makes no device call. The mark is a flag, not a count, so one
// end closes it however many begins came before.
void xk_Render_BeginScene() {
  RenderLockScope lock;
  g_inScene = true;
}

void xk_Render_EndScene() {
  RenderLockScope lock;
  g_inScene = false;
}

bool xk_Render_InScene() { return g_inScene; }

void xk_Mesh_DrawIndexed(xkMesh* mesh) {
  IGpuDevice* device = xk_Render_Device();
  if (!mesh || !mesh->vertices.id || !device) return;
  // The index is kept in the mesh, so the lookup by format runs only while it is 0. Code that
  // changes the format later must set it back to 0.
  if (!mesh->declaration) {
    mesh->declaration = xk_VertexFormat_Select(mesh->format);
  } else {
    xk_SetVertexDeclarationCached(mesh->declaration);
  }
  // A strip of n indices gives n - 2 triangles; the test for 3 keeps the unsigned subtraction from
  // wrapping. The first vertex goes into the stream offset, so indices count from there: first
  // vertex 100 with stride 32 starts at byte 3200.
  if (!g_switches.skipStrips && mesh->stripIndices.id && mesh->stripIndexCount >= 3) {
    device->SetIndices(mesh->stripIndices);
    device->SetStreamSource(0, mesh->vertices, mesh->stripFirstVertex * mesh->stride, mesh->stride);
    device->DrawIndexedPrimitive(GpuPrimitive::TriangleStrip, 0, 0, mesh->stripIndexCount - 2);
    g_counters.primitives += mesh->stripIndexCount - 2;
    g_counters.vertices += mesh->stripVertexCount;
  }
  if (!g_switches.skipLists && mesh->listIndices.id && mesh->listIndexCount >= 3) {
    device->SetIndices(mesh->listIndices);
    device->SetStreamSource(0, mesh->vertices, mesh->listFirstVertex * mesh->stride, mesh->stride);
    device->DrawIndexedPrimitive(GpuPrimitive::TriangleList, 0, mesh->listFirstIndex, mesh->listIndexCount / 3);
    g_counters.primitives += mesh->listIndexCount / 3;
    g_counters.vertices += mesh->listVertexCount;
  }
}

// The material must not be null. A pass that ApplyPass refuses is skipped without ending the loop,
// so the callback may run fewer times than PassCount.
void xk_Material_RunPasses(const DrawObject& object, RenderMaterial* material, const xkM34* transform,
                           PassCallback callback, void* userData, xkVertexFormat format, bool skinned) {
  if (transform && (material->Flags2() & kMaterial2PositionConstant)) xk_SetMaterialPositionConstant(*transform);
  xk_Lights_LoadMatrices(object.lightRecord);
  xk_ShaderStateWord() &= uint16_t(~kShaderStateNoMaterialTint);
  if (material->Flags() & kMaterialShadowReceiver) xk_ShadowReceiverByte() = 1;
  for (uint32_t pass = 0; pass < material->PassCount(); ++pass) {
    if (!material->ApplyPass(pass, format, skinned, object.lightRecord)) continue;
    callback(userData, pass, object.lightRecord);
    // Stage bases are reset after the draw so that those of one pass do not carry over into the
    // next.
    xk_StageBases() = {};
  }
}

// Loads no world or projection constants itself, so they must be in place. The transform given
// here serves the effect, the light gathering and the position constant.
void xk_DrawMeshWithMaterial(const DrawObject& object, xkMesh* mesh, RenderMaterial* material,
                             const xkM34* transform, bool doubleSided) {
  // A mesh drawn by its effect ends the call before this function touches any state.
  if (!mesh || !material || material->DrawWithEffect(mesh, transform)) return;
  const bool skinned = SetSkinning(object);
  SetCulling(object, doubleSided || (material->Flags() & kMaterialTwoSided));
  xk_Lights_Gather(material, transform ? *transform : g_world);
  SetClipPlane(object);
  const float* colour = (material->Flags() & kMaterialObjectColour) && object.colour ? object.colour : kWhite;
  // Has to be filled before the passes run, because they read it through xk_ObjectColour.
  for (int i = 0; i < 4; ++i) g_objectColour[i] = colour[i];
  if (World* world = xk_World_Current(); world && (material->Flags() & kMaterialAlphaTest)) world->screenEffect = 1;
  xk_Material_RunPasses(object, material, transform, DrawMeshPass, mesh, mesh->format, skinned);
}

const float* xk_ObjectColour() { return g_objectColour; }

// Needs no material. The depth test stays on with the less comparison after the call, and g_world
// is read but not changed.
void xk_DrawMeshDepthTest(const DrawObject& object, const xkM34* transform, xkMesh* mesh) {
  xk_RenderState_Set(GpuRenderState::ZEnable, 1);
  xk_RenderState_Set(GpuRenderState::ZFunc, uint32_t(GpuCompare::Less));
  float rows[12];
  Transposed(transform ? *transform : g_world, rows);
  xk_SetVSConstantsCached(kVsDepthWorld, rows, 3);
  if (SetSkinning(object)) xk_ShaderStateWord() |= kShaderStateSkinned;
  SetCulling(object, false);
  SetClipPlane(object);
  xk_Mesh_DrawIndexed(mesh);
}

// A null transform means an identity world, so the view-projection is used without a multiply.
// Both branches write g_world, because the rows below and later draws read it.
void xk_SetTransformConstantsWith(const xkM34* transform, const xkM44& viewProjection) {
  xkM44 wvp = viewProjection;
  if (transform) {
    xk_M34_MulM44ToM44(&wvp, *transform, viewProjection);
    g_world = *transform;
  } else {
    xk_M34_SetIdentity(&g_world);
  }
  xk_SetVSConstantsCached(kVsWorldViewProjection, &wvp.m[0][0], 4);
  float rows[12];
  Transposed(g_world, rows);
  xk_SetVSConstantsCached(kVsWorld, rows, 3);
}

void xk_SetViewTransformConstants(const xkM34* transform, const xkM44& viewProjection, const xkM34& view) {
  // Must come before the multiply: it stores the new world, or the identity, in g_world.
  xk_SetTransformConstantsWith(transform, viewProjection);
  xkM34 worldView;
  xk_M34_Mul(&worldView, g_world, view);
  float rows[12];
  Transposed(worldView, rows);
  xk_SetVSConstantsCached(kVsDepthWorld, rows, 3);
}

void xk_SetMeshTransformConstants(const xkM34* transform, const Viewport* viewport) {
  xkM44 viewProjection;
  xk_M34_MulM44ToM44(&viewProjection, viewport->viewMatrix, viewport->projection);
  xk_SetTransformConstantsWith(transform, viewProjection);
}

const xkM34& xk_CurrentWorldMatrix() { return g_world; }

// For a transform that only moves by (5, 0, 0) the constant is (-5, 0, 0).
void xk_SetMaterialPositionConstant(const xkM34& transform) {
  xkV3 origin;
  xk_M34_InverseTransformPoint(&origin, {0, 0, 0}, transform);
  const float value[4] = {origin.x, origin.y, origin.z, 0};
  xk_SetGlobalVSConstant(kVsWorldOrigin, value);
}

void xk_SetAmbientColour(uint32_t argb) {
  // Alpha is the top byte but goes last: 0xFF804020 becomes about (0.50, 0.25, 0.13, 1).
  const float value[4] = {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                          float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
  g_ambient = argb;
  xk_SetGlobalVSConstant(kVsAmbient, value);
}

uint32_t xk_AmbientColour() { return g_ambient; }

int xk_ActivateHardwareViewport(const Viewport* viewport) {
  // The shadow-map override wins over the render-target one, and either replaces the whole
  // rectangle. The rectangle is recorded and the constants are loaded even when the device refuses
  // it; the failure only shows in the result.
  const RenderOverrides& o = xk_RenderOverrides();
  GpuViewport rect{uint32_t(viewport->x), uint32_t(viewport->y), uint32_t(viewport->width),
                   uint32_t(viewport->height), 0.0f, 1.0f};
  if (o.shadowMapViewport) rect = {0, 0, o.shadowMapSize, o.shadowMapSize, 0.0f, 1.0f};
  else if (o.renderTargetViewport) rect = {0, 0, o.targetWidth, o.targetHeight, 0.0f, 1.0f};
  xk_Display().currentViewport = rect;
  IGpuDevice* device = xk_Render_Device();
  const int result = device ? device->SetViewport(rect) : kGpuErrorNoDevice;
  const float screen[4] = {2.0f / float(rect.width), 2.0f / float(rect.height), -0.5f, 1.0f};
  xk_SetGlobalVSConstant(kVsScreen, screen);
  xkM44 camera = ToM44(*xk_M34_GetIdentity());
  if (viewport->camera) camera = ToM44(viewport->camera->world);
  xk_SetVSConstantsCached(kVsCamera, &camera.m[0][0], 4);
  return result == kGpuOk ? 0 : kErrorViewport;
}

void xk_Viewport_ComputeProjection(xkM44* p, Viewport* viewport) {
  // Without a viewport camera, or when its object is not a Camera, the projection stays the
  // identity.
  const Camera* camera = viewport->camera ? dynamic_cast<const Camera*>(viewport->camera->object) : nullptr;
  *p = ToM44(*xk_M34_GetIdentity());
  if (!camera) return;
  xk_Viewport_RefreshSidePlanes(viewport, false);
  const float n = viewport->nearClip;
  *p = xkM44{};
  if (camera->flags & XK_CAMERA_PERSPECTIVE) {
    // The vertex's z becomes w, and depth after the divide is (z - n) * q / z, which is 0 at the
    // near plane. With n = 1 and q = 1.25, z = 5 gives 1.
    const float q = viewport->depthScale;
    p->m[0][0] = viewport->cotFieldOfView;
    p->m[1][1] = viewport->aspect * viewport->cotFieldOfView;
    p->m[2][2] = q;
    p->m[2][3] = 1;
    p->m[3][2] = -n * q;
  } else {
    // Here w stays 1 and depth is linear, (z - n) * q. A width of 20 maps x = 10 to 1.
    const float q = viewport->invDepthRange;
    p->m[0][0] = 2.0f / camera->orthoWidth;
    p->m[1][1] = 2.0f / camera->orthoHeight;
    p->m[2][2] = q;
    p->m[3][2] = -n * q;
    p->m[3][3] = 1;
    // The sides of an orthographic view are parallel, so opposite planes share a normal.
    viewport->sidePlanes[0] = viewport->sidePlanes[2] = {1, 0, 0};
    viewport->sidePlanes[1] = viewport->sidePlanes[3] = {0, 1, 0};
  }
}

void xk_DynamicVB_DrawPass(void* draw, uint32_t, const void*) {
  auto* d = static_cast<DynamicDraw*>(draw);
  IGpuDevice* device = xk_Render_Device();
  if (!d || !d->buffer || !d->buffer->buffer.id || !device) return;
  // The buffer may arrive still locked: the first pass unlocks it and later passes find the count
  // at 0. This stands before the primitive test so that an empty draw gives up its lock too.
  if (d->buffer->lockCount > 0) xk_DynamicVB_Unlock(d->buffer);
  if (!d->primitiveCount) return;
  xk_SetVertexDeclarationCached(d->declaration);
  device->SetStreamSource(0, d->buffer->buffer, d->firstVertex * uint32_t(d->buffer->stride),
                          uint32_t(d->buffer->stride));
  device->DrawPrimitive(d->type, 0, d->primitiveCount);
}

// Sets only the stream and the declaration; shaders and render states must be set beforehand.
int xk_DrawFullScreenQuad(xkVertexBuffer* quad, GpuPrimitive type) {
  IGpuDevice* device = xk_Render_Device();
  if (!quad || !device) return kGpuErrorNoDevice;
  device->SetStreamSource(0, quad->buffer, 0, uint32_t(quad->stride));
  xk_SetVertexDeclarationCached(uint32_t(quad->declaration));
  return device->DrawPrimitive(type, 0, 2);
}

}  // namespace XK
