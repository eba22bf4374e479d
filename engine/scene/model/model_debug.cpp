// Debug lines and points of a model.
#include "engine/scene/model/model_debug.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/materials/shaders/builtin_pixel_shaders.h"
#include "engine/maths/vector.h"
#include "engine/render/draw_layer.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/fixed_programs.h"
#include "engine/render/scene_view.h"
#include "engine/render/state_cache.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"

namespace XK {
namespace {

// Turns a model's bounds, positions and normals into unlit line and point vertices and draws them
// at once. Each shape ends in Draw, which takes room in a pooled dynamic buffer, lets a callback
// write the vertices, then sets state, programs and colour and issues one draw; DrawLines splits
// the shapes whose line count grows with the model into batches. The shapes set no transform
// themselves, so the wanted matrix must be loaded first, as xk_Model_RenderDebug does from the
// lump.
constexpr xkVertexFormat kPlain = 0x4;
// Goes with ColouredVertex. Draw also compares against this value to choose the vertex program, so
// another format with its own colours would need its own case there.
constexpr xkVertexFormat kColoured = 0x804;

// Written straight into the locked buffer, so the member order has to stay position, then colour,
// as the program's inputs expect.
struct ColouredVertex {
  xkV3 position;
  uint32_t colour;
};

// Positions through c11-c14; the colour from global slot 20, or the vertex's own.
constexpr const char* kFlatProgramText =
    "float4 M0 : register(c11);\nfloat4 M1 : register(c12);\nfloat4 M2 : register(c13);\nfloat4 M3 : register(c14);\n"
    "float4 Flat : register(c20);\n"
    "struct VS_OUT\n{\n\tfloat4 Pos : POSITION;\n\tfloat4 Col : COLOR0;\n};\n"
    "VS_OUT vs_main( float3 Pos : POSITION )\n{\n\tVS_OUT Out;\n"
    "\tOut.Pos = Pos.x * M0 + Pos.y * M1 + Pos.z * M2 + M3;\n\tOut.Col = Flat;\n\treturn Out;\n}\n";
// This program does not read c20, so the colour passed to Draw has no effect on vertices in this
// format.
constexpr const char* kColouredProgramText =
    "float4 M0 : register(c11);\nfloat4 M1 : register(c12);\nfloat4 M2 : register(c13);\nfloat4 M3 : register(c14);\n"
    "struct VS_OUT\n{\n\tfloat4 Pos : POSITION;\n\tfloat4 Col : COLOR0;\n};\n"
    "VS_OUT vs_main( float3 Pos : POSITION, float4 Col : COLOR0 )\n{\n\tVS_OUT Out;\n"
    "\tOut.Pos = Pos.x * M0 + Pos.y * M1 + Pos.z * M2 + M3;\n\tOut.Col = Col;\n\treturn Out;\n}\n";

// Draws `count` vertices of a format through fill(out) as the primitive; 1 when drawn.
template <class Vertex, class Fill>
int32_t Draw(xkVertexFormat format, int32_t vertices, GpuPrimitive type, uint32_t primitives, uint32_t colour,
             Fill fill) {
  // Tested before a buffer is acquired, so an empty model costs neither buffer space nor a state
  // change.
  if (vertices <= 0 || !primitives) return 0;
  int32_t first = 0;
  xkDynamicVB* buffer = xk_DynamicVB_Acquire(format, vertices, &first);
  if (!buffer) return 0;
  if (buffer->data) fill(static_cast<Vertex*>(buffer->data));
  xk_DynamicVB_Unlock(buffer);
  // Set for each draw, so a display does not depend on the colour or states left by the one before
  // it.
  xk_RenderState_SetDebugLines(colour);
  xk_SetVertexShaderCached(xk_FixedProgram_Get(format == kColoured ? kColouredProgramText : kFlatProgramText, true));
  xk_SetBuiltInPixelShader(XK_PS_COLOUR);
  xk_DynamicVB_Draw(buffer, type, primitives, xk_CurrentPixelShader());
  return 1;
}

// Lines from `count` origins along their directions, in buffers of at most 1000 lines.
template <class Line>
int32_t DrawLines(int32_t count, uint32_t colour, Line line) {
  int32_t draws = 0;
  // 2500 lines go out as 1000, 1000 and 500, which is three draws. The callback gets the index
  // over the whole run (done + i), while its output pointer starts again at the front of each
  // buffer, two vertices to a line.
  for (int32_t done = 0; done < count; done += kDebugLinesPerBuffer) {
    const int32_t n = std::min(count - done, kDebugLinesPerBuffer);
    draws += Draw<xkV3>(kPlain, 2 * n, GpuPrimitive::LineList, uint32_t(n), colour, [&](xkV3* out) {
      for (int32_t i = 0; i < n; ++i) line(done + i, out + 2 * i);
    });
  }
  return draws;
}

xkV3 Along(const xkV3& from, const xkV3& direction, float length) {
  return {from.x + direction.x * length, from.y + direction.y * length, from.z + direction.z * length};
}

// Dereferences the geometry, so callers must have checked it for null.
const std::vector<xkV3>& Positions(const Model* model) { return model->geometry->positions[0]; }

}  // namespace

// The states stay in force after the draw; nothing here puts the earlier ones back.
void xk_RenderState_SetDebugLines(uint32_t colour) {
  xk_RenderState_Set(GpuRenderState::CullMode, uint32_t(GpuCull::None));
  xk_RenderState_Set(GpuRenderState::AlphaBlendEnable, 0);
  xk_RenderState_Set(GpuRenderState::AlphaTestEnable, 0);
  xk_SetDepthStates(1, 1, uint32_t(GpuCompare::LessEqual));
  // The colour is packed as alpha, red, green, blue from the top byte down, and the constant wants
  // red first: 0xFFFF00FF becomes {1, 0, 1, 1}.
  const float c[4] = {float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                      float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
  xk_SetGlobalVSConstant(kVsFlatColour, c);
}

int32_t xk_Model_DrawDebugBox(const xkBox& box, uint32_t colour) {
  const xkV3 size{box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
  // 8 corners with 3 ticks of 2 vertices each make the 48 vertices and 24 lines.
  return Draw<xkV3>(kPlain, 48, GpuPrimitive::LineList, 24, colour, [&](xkV3* out) {
    for (int corner = 0; corner < 8; ++corner) {
      // The corner number's bits choose the maximum on x, y and z. Corner 5 (binary 101) is max x,
      // min y, max z, so its ticks run towards -x, +y and -z.
      const bool hx = corner & 1, hy = corner & 2, hz = corner & 4;
      const xkV3 c{hx ? box.max.x : box.min.x, hy ? box.max.y : box.min.y, hz ? box.max.z : box.min.z};
      // Three ticks into the box, 0.3 of its size on each axis.
      const xkV3 ticks[3] = {{hx ? -0.3f * size.x : 0.3f * size.x, 0, 0},
                             {0, hy ? -0.3f * size.y : 0.3f * size.y, 0},
                             {0, 0, hz ? -0.3f * size.z : 0.3f * size.z}};
      for (int k = 0; k < 3; ++k) {
        *out++ = c;
        *out++ = {c.x + ticks[k].x, c.y + ticks[k].y, c.z + ticks[k].z};
      }
    }
  });
}

int32_t xk_Model_DrawDebugBounds(const Model* model) {
  return model ? xk_Model_DrawDebugBox(model->box, 0xFFFFFFFF) : 0;
}

int32_t xk_Model_DrawDebugMeshBounds(const Model* model) {
  if (!model || !model->geometry) return 0;
  int32_t draws = 0;
  for (const ModelMesh& mesh : model->geometry->meshes) draws += xk_Model_DrawDebugBox(mesh.box, 0xFFFFFFFF);
  return draws;
}

int32_t xk_Model_DrawDebugFaceNormals(const Model* model) {
  if (!model || !model->geometry) return 0;
  const std::vector<ModelFace>& faces = model->geometry->faces;
  const std::vector<xkV3>& p = Positions(model);
  // A tenth of the model's radius keeps the lines readable on small and large models alike.
  const float length = model->radius / 10.0f;
  return DrawLines(int32_t(faces.size()), kDebugFaceNormalColour, [&](int32_t f, xkV3* out) {
    const ModelFace& face = faces[size_t(f)];
    // A face with an index past the positions keeps three zero corners. Its line shrinks to a
    // point at the origin, but its two vertices are still written, because the line count was
    // fixed beforehand.
    xkV3 a{}, b{}, c{};
    if (face.index[0] < p.size() && face.index[1] < p.size() && face.index[2] < p.size())
      a = p[face.index[0]], b = p[face.index[1]], c = p[face.index[2]];
    const xkV3 centre{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
    xkV3 normal;
    // The direction comes from the order of the face's corners, not from a stored normal, so the
    // line shows the actual winding.
    xk_V3_Cross(&normal, {b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z});
    // A face without area has a zero cross product; it is left as it is to avoid dividing by a
    // zero length.
    if (xk_V3_LengthSquared(normal) > 0.0f) xk_V3_Normalise(&normal);
    out[0] = centre;
    out[1] = Along(centre, normal, length);
  });
}

int32_t xk_Model_DrawDebugVertexNormals(const Model* model) {
  if (!model || !model->geometry) return 0;
  const std::vector<xkV3>& p = Positions(model);
  const std::vector<xkV3>& n = model->geometry->normals[0];
  const float length = model->radius / 10.0f;
  // The smaller count keeps both arrays in range when they differ in length. Normals are used as
  // stored, so one that is not unit length shows as a longer or shorter line.
  return DrawLines(int32_t(std::min(p.size(), n.size())), kDebugVertexNormalColour, [&](int32_t i, xkV3* out) {
    out[0] = p[size_t(i)];
    out[1] = Along(p[size_t(i)], n[size_t(i)], length);
  });
}

int32_t xk_Model_DrawDebugMarker(const Model* model) {
  if (!model) return 0;
  return Draw<ColouredVertex>(kColoured, 12, GpuPrimitive::LineList, 6, 0xFFFFFFFF, [](ColouredVertex* out) {
    // Each axis twice its length: the positive half red, the negative half blue.
    for (int axis = 0; axis < 3; ++axis) {
      // For axis 1 the tip is {0, 2, 0}: a red line to +2 and a blue one to -2 on y, whatever the
      // model's size.
      xkV3 tip{};
      (&tip.x)[axis] = 2.0f;
      *out++ = {{0, 0, 0}, 0xFFFF0000};
      *out++ = {tip, 0xFFFF0000};
      *out++ = {{0, 0, 0}, 0xFF0000FF};
      *out++ = {{-tip.x, -tip.y, -tip.z}, 0xFF0000FF};
    }
  });
}

int32_t xk_Model_DrawDebugCircle(const xkV3& centre, float radius) {
  // 64 segments need 65 points: the last angle, 64 * 5.625 = 360 degrees, closes the strip on its
  // first point. z is constant, so the circle lies flat in the xy plane.
  return Draw<xkV3>(kPlain, 65, GpuPrimitive::LineStrip, 64, 0xFFFFFFFF, [&](xkV3* out) {
    for (int i = 0; i <= 64; ++i) {
      const float a = float(i) * 5.625f * 0.01745329252f;
      out[i] = {centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius, centre.z};
    }
  });
}

int32_t xk_Model_DrawDebugCircles(const Model* model) {
  if (!model) return 0;
  int32_t draws = xk_Model_DrawDebugCircle(model->centre, model->radius);
  // The model's own circle needs no geometry; only the circles of the meshes do.
  if (model->geometry)
    for (const ModelMesh& mesh : model->geometry->meshes) draws += xk_Model_DrawDebugCircle(mesh.centre, mesh.radius);
  return draws;
}

int32_t xk_Model_DrawDebugPoints(const Model* model) {
  if (!model || !model->geometry) return 0;
  const std::vector<xkV3>& p = Positions(model);
  const float size = 3.0f;
  uint32_t sizeWord;
  static_assert(sizeof sizeWord == sizeof size);
  // The render state takes a 32-bit word, so the float's bits are copied over unchanged rather
  // than converted to the integer 3.
  std::copy_n(reinterpret_cast<const char*>(&size), sizeof size, reinterpret_cast<char*>(&sizeWord));
  xk_RenderState_Set(GpuRenderState::PointSize, sizeWord);
  int32_t draws = 0;
  // Both passes use the same positions, so with the less-equal depth test the green points land
  // over the red ones.
  for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u})
    draws += Draw<xkV3>(kPlain, int32_t(p.size()), GpuPrimitive::PointList, uint32_t(p.size()), colour,
                        [&](xkV3* out) { std::copy(p.begin(), p.end(), out); });
  return draws;
}

void xk_Model_RenderDebug(Model* model, Lump* lump, const RenderView* view) {
  const uint16_t bits = lump ? lump->debugBits : 0;
  if (!bits || !model || !view) return;
  // Has to come before the displays, which all rely on this one transform. The bits are tested
  // independently, so several displays can be drawn for one lump.
  xk_SetTransformConstantsWith(&lump->world, view->viewProjection);
  if (bits & kModelDebugPoints) xk_Model_DrawDebugPoints(model);
  if (bits & kModelDebugMeshBounds) xk_Model_DrawDebugMeshBounds(model);
  if (bits & kModelDebugBounds) xk_Model_DrawDebugBounds(model);
  if (bits & kModelDebugVertexNormals) xk_Model_DrawDebugVertexNormals(model);
  if (bits & kModelDebugFaceNormals) xk_Model_DrawDebugFaceNormals(model);
  if (bits & kModelDebugCircles) xk_Model_DrawDebugCircles(model);
  if (bits & kModelDebugMarker) xk_Model_DrawDebugMarker(model);
}

void Model::RenderDebug(Lump* lump, RenderView* view) { xk_Model_RenderDebug(this, lump, view); }

}  // namespace XK
