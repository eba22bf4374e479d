// Polyline lines and markers.
#include "engine/scene/model/polyline_draw.h"

#include <algorithm>
#include <vector>

#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/render/draw_layer.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/render_tasks.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_material_draw.h"
#include "engine/scene/model/model_procedural.h"
#include "engine/scene/polyline.h"
#include "engine/startup/engine_hooks.h"

namespace XK {
namespace {

constexpr xkVertexFormat kColouredLine = 2052;  // position and colour
constexpr xkVertexFormat kPlainLine = 4;         // position only

struct ColouredVertex {
  float x, y, z;
  uint32_t colour;
};

Material* g_lineMaterial = nullptr;
Lump* g_diamond = nullptr;
Lump* g_arrow = nullptr;

// Lines and markers show their own colours: unlit and unfogged.
constexpr uint32_t kNotForLines = XK_MATFLAG_LIT | XK_MATFLAG_FOG;

Material* LineMaterial(bool vertexColours) {
  if (!g_lineMaterial) g_lineMaterial = new Material("PolyLineMat", 0xFFFFFFFFu);
  const uint32_t flags = (g_lineMaterial->flags & ~(kNotForLines | XK_MATFLAG_VERTEX_COLOUR)) |
                         (vertexColours ? XK_MATFLAG_VERTEX_COLOUR : 0);
  if (flags != g_lineMaterial->flags) {
    g_lineMaterial->flags = flags;
    xk_Material_BuildPasses(g_lineMaterial);
  }
  return g_lineMaterial;
}

// A marker lump on first use, with its material in the marker colour taking the draw's colour.
Lump* MarkerLump(Lump** slot, const char* materialName, uint32_t colour, bool arrow) {
  if (*slot) return *slot;
  auto* material = new Material(materialName, colour);
  material->flags = (material->flags & ~kNotForLines) | XK_MATFLAG_OBJECT_COLOUR;
  xk_Material_BuildPasses(material);
  *slot = arrow ? xk_PolyLine_CreateNodeLump(0.5f, 2.0f, material) : xk_PolyLine_CreateDiamondLump(1, 1, 1, material);
  material->Release();
  return *slot;
}

void DrawMarker(Lump* marker, const xkM34& matrix, const xkM44& viewProjection, uint32_t argb) {
  Model* model = marker ? marker->GetObjectAsModel() : nullptr;
  if (!model) return;
  const float colour[4] = {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                           float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
  xk_Model_DrawAt(model, matrix, viewProjection, colour);
}

// One batch of consecutive points (plus the line's first point when closed) as a strip or list.
void DrawLineBatch(const std::vector<const PolyLineNode*>& nodes, size_t start, size_t count, bool closed,
                   const PolyLine& line, const xkM34& world, const xkM44& viewProjection, PolylineDrawStats* stats) {
  const bool coloured = line.drawFlags & XK_POLYLINE_VALUE_COLOURS;
  const bool pairs = line.drawFlags & XK_POLYLINE_PAIRS;
  const size_t vertices = count + (closed ? 1 : 0);
  const uint32_t primitives = uint32_t(pairs ? vertices / 2 : vertices - 1);
  if (!primitives) return;
  const xkVertexFormat format = coloured ? kColouredLine : kPlainLine;
  int32_t first = 0;
  xkDynamicVB* buffer = xk_DynamicVB_Acquire(format, int32_t(vertices), &first);
  if (!buffer) return;
  if (buffer->data) {
    for (size_t i = 0; i < vertices; ++i) {
      const PolyLineNode* n = i < count ? nodes[start + i] : nodes[0];
      if (coloured) static_cast<ColouredVertex*>(buffer->data)[i] = {n->position.x, n->position.y, n->position.z,
                                                                     uint32_t(n->value)};
      else static_cast<xkV3*>(buffer->data)[i] = n->position;
    }
  }
  xk_DynamicVB_Unlock(buffer);
  xk_SetTransformConstantsWith(&world, viewProjection);
  MaterialDraw material(LineMaterial(coloured), nullptr);
  DynamicDraw draw{buffer, uint32_t(first), primitives, pairs ? GpuPrimitive::LineList : GpuPrimitive::LineStrip,
                   xk_VertexFormat_Register(format)};
  xk_Material_RunPasses(DrawObject{}, &material, &world, xk_DynamicVB_DrawPass, &draw, format, false);
  ++stats->lineDraws;
  stats->segments += int32_t(primitives);
}

xkV3 WorldPoint(const xkM34& world, const xkV3& p) {
  xkV3 out;
  xk_M34_TransformPoint(&out, p, world);
  return out;
}

void PlaceDiamonds(const std::vector<const PolyLineNode*>& nodes, const PolyLine& line, const xkM34& world,
                   const xkM44& viewProjection, PolylineDrawStats* stats) {
  Lump* marker = MarkerLump(&g_diamond, "PolyLineDiamondMat", 0xFFFF00FFu, false);
  const bool ends = line.drawFlags & XK_POLYLINE_END_MARKERS;
  for (size_t i = 0; i < nodes.size(); ++i) {
    xkM34 m;
    xk_M34_SetIdentity(&m);
    xk_M34_PreScale(&m, line.markerSize, line.markerSize, line.markerSize);
    m.t = WorldPoint(world, nodes[i]->position);
    uint32_t colour = 0xFFFF00FFu;
    if (ends && i + 1 == nodes.size()) colour = 0xFFFF0000u;
    if (ends && i == 0) colour = 0xFF00FF00u;
    DrawMarker(marker, m, viewProjection, colour);
    ++stats->diamonds;
  }
}

// An arrow at `at` along a to b: the node model (its tip on -y) turned to the segment.
void PlaceArrow(Lump* marker, const xkV3& at, const xkV3& a, const xkV3& b, float size, const xkM44& viewProjection,
                uint32_t colour, PolylineDrawStats* stats) {
  xkV3 along{b.x - a.x, b.y - a.y, b.z - a.z};
  if (xk_V3_LengthSquared(along) <= 0.0f) along = {0, 0, 1};
  xk_V3_Normalise(&along);
  xkM34 m;
  xk_M34_SetIdentity(&m);
  xk_M34_LookAlong(&m, std::abs(along.y) > 0.99f ? xkV3{1, 0, 0} : xkV3{0, 1, 0}, along, true);
  xk_M34_PreRotateX(&m, 90.0f);
  xk_M34_PreScale(&m, size, size, size);
  m.t = at;
  DrawMarker(marker, m, viewProjection, colour);
  ++stats->arrows;
}

void PlaceArrows(const std::vector<const PolyLineNode*>& nodes, const PolyLine& line, const xkM34& world,
                 const xkM44& viewProjection, PolylineDrawStats* stats) {
  Lump* marker = MarkerLump(&g_arrow, "PolyLineArrow", 0xFFFFFF00u, true);
  const bool ends = (line.drawFlags & XK_POLYLINE_END_MARKERS) && !(line.drawFlags & XK_POLYLINE_DIAMONDS);
  const bool middles = line.drawFlags & XK_POLYLINE_NODE_MARKERS;
  const size_t last = nodes.size() - 1;
  for (size_t i = 0; i < last; ++i) {
    const xkV3 a = WorldPoint(world, nodes[i]->position), b = WorldPoint(world, nodes[i + 1]->position);
    const bool first = ends && i == 0, final = ends && i + 1 == last;
    if (first) PlaceArrow(marker, a, a, b, line.markerSize, viewProjection, 0xFF00FF00u, stats);
    if (final) PlaceArrow(marker, b, a, b, line.markerSize, viewProjection, 0xFFFF0000u, stats);
    if (middles && !first && !final) {
      const xkV3 mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
      PlaceArrow(marker, mid, a, b, line.markerSize, viewProjection, 0xFFFFFF00u, stats);
    }
  }
}

}  // namespace

PolylineDrawStats xk_DrawPolylineLump(Lump* lump, const xkM44& viewProjection) {
  PolylineDrawStats stats{};
  const auto* line = lump ? dynamic_cast<const PolyLine*>(lump->object) : nullptr;
  if (!line || line->nodeCount < 2) return stats;
  std::vector<const PolyLineNode*> nodes;
  nodes.reserve(size_t(line->nodeCount));
  for (const PolyLineNode* n = line->firstNode; n; n = n->next) nodes.push_back(n);
  if (nodes.size() < 2) return stats;
  const bool closed = line->drawFlags & XK_POLYLINE_CLOSED;
  for (size_t start = 0; start < nodes.size(); start += kPolylineBatch)
    DrawLineBatch(nodes, start, std::min(nodes.size() - start, size_t(kPolylineBatch)), closed, *line, lump->world,
                  viewProjection, &stats);
  if (line->drawFlags & XK_POLYLINE_DIAMONDS) PlaceDiamonds(nodes, *line, lump->world, viewProjection, &stats);
  if (line->drawFlags & (XK_POLYLINE_NODE_MARKERS | XK_POLYLINE_END_MARKERS))
    PlaceArrows(nodes, *line, lump->world, viewProjection, &stats);
  return stats;
}

void xk_Polyline_ReleaseMaterials() {
  delete g_diamond;
  delete g_arrow;
  g_diamond = g_arrow = nullptr;
  ReferenceCount::Release(g_lineMaterial);
  g_lineMaterial = nullptr;
}

void xk_Polylines_InstallEngineHooks() {
  xk_RenderTask_SetPolylineDraw([](Lump* lump, const xkM44& viewProjection) { xk_DrawPolylineLump(lump, viewProjection); });
  xk_Engine_SetHook(EngineHook::PolylineMaterialRelease, [](const EngineSettings*) {
    xk_Polyline_ReleaseMaterials();
    return 0;
  });
}

}  // namespace XK
