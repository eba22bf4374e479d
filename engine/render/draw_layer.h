#pragma once
// The draw layer: one mesh of a model with its material and transform becomes device calls.
// It binds the mesh's format and buffers, sets the transform, bone, light, clip-plane and
// colour constants, chooses culling, runs the material's passes and issues the indexed draws;
// it also holds the scene begin and end, viewport activation with its projection, the
// ambient colour and the full-screen quad.
//
// Main thread or a render task, under the render lock.

#include <cstdint>

#include "engine/maths/types.h"
#include "engine/render/light_cone.h"
#include "engine/render/vertex_format.h"
#include "platform/gpu/gpu_types.h"

namespace XK {

struct Viewport;
struct xkDynamicVB;
struct xkVertexBuffer;

// A mesh as the model owns it: a strip part and a list part over one vertex buffer.
struct xkMesh {
  uint32_t stripIndexCount, stripVertexCount, stripFirstVertex;
  GpuBuffer stripIndices;  // none: no strips
  uint32_t listIndexCount, listVertexCount, listFirstVertex, listFirstIndex;
  GpuBuffer listIndices;   // none: no lists
  GpuBuffer vertices;      // none: nothing to draw
  xkVertexFormat format;
  uint32_t declaration;    // registry index, 0 until the first draw
  uint32_t stride;
};

// Material flag bits the draw layer reads (first word unless named).
enum : uint32_t {
  kMaterialObjectColour = 0x1,
  kMaterialTwoSided = 0x40,
  kMaterialNoSort = 0x100,
  kMaterialNoDepthTest = 0x800,
  kMaterialDepthGreater = 0x1000,
  kMaterialShadowReceiver = 0x80000,
  kMaterialAlphaTest = 0x80000,  // the same bit: drawing one asks the world for the glow
  kMaterialLightCone = 0x2000,
  kMaterialTranslucent = 0x8000000,
  kMaterial2PositionConstant = 0x10,  // second word
};

// What the draw layer needs of a material: its flags and its passes.
class RenderMaterial {
 public:
  virtual ~RenderMaterial() = default;
  virtual uint32_t Flags() const = 0;
  virtual uint32_t Flags2() const = 0;
  virtual uint32_t PassCount() const = 0;
  // Sets the pass's states, programs and constants through the caches; false when the pass
  // does not apply to this format.
  virtual bool ApplyPass(uint32_t pass, xkVertexFormat format, bool skinned, const void* lightRecord) = 0;
  // A light-cone material's shape (kMaterialLightCone) and the fade its first colour layer takes
  // as alpha (a material that must rebuild its passes for it does so once).
  virtual LightConeShape LightCone() const { return {}; }
  virtual void SetLightConeAlpha(float) {}
  // A material drawn through an effect draws the mesh itself (xk_Mesh_DrawWithEffect) and says
  // true; the passes are then not run.
  virtual bool DrawWithEffect(xkMesh*, const xkM34*) { return false; }
};

// The drawn object as the lump object describes it.
struct DrawObject {
  uint32_t lumpFlags = 0;
  const float* bonePalette = nullptr;  // 2 registers (8 floats) per bone
  uint32_t boneCount = 0;
  const float* clipPlane = nullptr;    // clipped objects: 4 floats
  bool keepClipSide = false;
  const float* colour = nullptr;       // the object colour (4 floats), white when null
  const void* lightRecord = nullptr;   // the light set-up record of the object
};

// One mesh part of a model as a capture item carries it.
struct MeshPart {
  xkMesh* mesh;
  RenderMaterial* material;
  DrawObject object;
  bool doubleSided;
};

struct DrawCounters {
  uint64_t primitives;
  uint64_t vertices;
};
DrawCounters& xk_DrawLayer_Counters();
void xk_DrawLayer_ResetCounters();

struct DrawSwitches {
  bool skipStrips = false;
  bool skipLists = false;
  bool invertCulling = false;
};
DrawSwitches& xk_DrawLayer_Switches();

void xk_Render_BeginScene();
void xk_Render_EndScene();
bool xk_Render_InScene();

void xk_Mesh_DrawIndexed(xkMesh* mesh);
using PassCallback = void (*)(void* userData, uint32_t pass, const void* lightRecord);
void xk_Material_RunPasses(const DrawObject& object, RenderMaterial* material, const xkM34* transform,
                           PassCallback callback, void* userData, xkVertexFormat format, bool skinned);
// The material-pass set-up of a mesh draw under the name the particle code uses.
inline void xk_SetupMaterialDraw(const DrawObject& object, RenderMaterial* material, const xkM34* transform,
                                 PassCallback callback, void* userData, xkVertexFormat format, bool skinned) {
  xk_Material_RunPasses(object, material, transform, callback, userData, format, skinned);
}
void xk_DrawMeshWithMaterial(const DrawObject& object, xkMesh* mesh, RenderMaterial* material,
                             const xkM34* transform, bool doubleSided);
void xk_DrawMeshDepthTest(const DrawObject& object, const xkM34* transform, xkMesh* mesh);

// The object colour of the last material draw (4 floats), read by the material passes.
const float* xk_ObjectColour();

// c11-c14 = W x P and c8-c10 = W transposed; without W, P and the identity.
void xk_SetTransformConstantsWith(const xkM34* transform, const xkM44& viewProjection);
// The same, plus the world-view rows (c15-c17) of depth-only and captured draws.
void xk_SetViewTransformConstants(const xkM34* transform, const xkM44& viewProjection, const xkM34& view);
void xk_SetMeshTransformConstants(const xkM34* transform, const Viewport* viewport);
const xkM34& xk_CurrentWorldMatrix();
// Global slot 19: the world origin seen from the object's space.
void xk_SetMaterialPositionConstant(const xkM34& transform);
// Global slot 18 from 0xAARRGGBB.
void xk_SetAmbientColour(uint32_t argb);
uint32_t xk_AmbientColour();
// 0, or 30 when the device refuses the viewport.
int xk_ActivateHardwareViewport(const Viewport* viewport);
void xk_Viewport_ComputeProjection(xkM44* projection, Viewport* viewport);

// Geometry in a pooled dynamic buffer, drawn as a material pass callback.
struct DynamicDraw {
  xkDynamicVB* buffer;
  uint32_t firstVertex;
  uint32_t primitiveCount;
  GpuPrimitive type;
  uint32_t declaration;
};
void xk_DynamicVB_DrawPass(void* draw, uint32_t pass, const void* lightRecord);
// Two triangles from a static quad buffer: a four-vertex strip, or a six-vertex list; the
// device's answer (kGpuErrorNoDevice without quad or device).
int xk_DrawFullScreenQuad(xkVertexBuffer* quad, GpuPrimitive type = GpuPrimitive::TriangleStrip);

}  // namespace XK
