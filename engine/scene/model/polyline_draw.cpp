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

// Written straight into the acquired buffer, so its 16 bytes have to keep to the layout that
// kColouredLine names.
struct ColouredVertex {
  float x, y, z;
  uint32_t colour;
};

// Made on first use and set back to null by xk_Polyline_ReleaseMaterials, so a draw after that
// makes them again.
Material* g_lineMaterial = nullptr;
Lump* g_diamond = nullptr;
Lump* g_arrow = nullptr;

// The vertices acquired and not yet drawn or released.
struct PendingVertices {
  xkDynamicVB* buffer = nullptr;
  int32_t first = 0;
  int32_t count = 0;
  xkVertexFormat format = 0;
};
// At most one buffer is held here, because acquiring and drawing both go through
// xk_PolyLine_ReleaseVertices, which unlocks it and resets this record.
PendingVertices g_pending;

// Lines and markers show their own colours: unlit and unfogged.
constexpr uint32_t kNotForLines = XK_MATFLAG_LIT | XK_MATFLAG_FOG;

// A marker lump on first use, with its material in the marker colour taking the draw's colour.
Lump* MarkerLump(Lump** slot, const char* materialName, uint32_t colour, bool arrow) {
  // The other arguments count only until the slot is filled; if making the lump gave null, the
  // next call tries again.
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
  // Unpacks ARGB into red, green, blue and alpha from 0 to 1: 0xFF00FF00 becomes 0, 1, 0, 1.
  const float colour[4] = {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                           float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
  xk_Model_DrawAt(model, matrix, viewProjection, colour);
}

// Draws `primitives` primitives of the pending vertices with the line material and forgets them.
void DrawPending(GpuPrimitive type, uint32_t primitives) {
  // Copied first because the release clears g_pending. Releasing before the checks unlocks the
  // buffer ahead of the draw, and also when there turns out to be nothing to draw.
  const PendingVertices pending = g_pending;
  xk_PolyLine_ReleaseVertices();
  if (!pending.buffer || !primitives) return;
  MaterialDraw material(xk_PolyLine_Material(pending.format == kColouredLine), nullptr);
  DynamicDraw draw{pending.buffer, uint32_t(pending.first), primitives, type, xk_VertexFormat_Register(pending.format)};
  xk_Material_RunPasses(DrawObject{}, &material, &xk_CurrentWorldMatrix(), xk_DynamicVB_DrawPass, &draw, pending.format,
                        false);
}

// One batch of consecutive points (plus the line's first point when closed) as a strip or list.
void DrawLineBatch(const std::vector<const PolyLineNode*>& nodes, size_t start, size_t count, bool closed,
                   const PolyLine& line, const xkM34& world, const xkM44& viewProjection, PolylineDrawStats* stats) {
  const bool coloured = line.drawFlags & XK_POLYLINE_VALUE_COLOURS;
  const bool pairs = line.drawFlags & XK_POLYLINE_PAIRS;
  const size_t vertices = count + (closed ? 1 : 0);
  // Five points closed give 6 vertices: 5 segments as a strip, 3 as pairs. The caller passes a
  // count of at least 1, so the subtraction cannot wrap; a single open point gives 0 and returns
  // before a buffer is acquired.
  const uint32_t primitives = uint32_t(pairs ? vertices / 2 : vertices - 1);
  if (!primitives) return;
  void* data = xk_PolyLine_AcquireVertices(int32_t(vertices), coloured);
  if (!data) return;
  for (size_t i = 0; i < vertices; ++i) {
    const PolyLineNode* n = i < count ? nodes[start + i] : nodes[0];
    if (coloured) static_cast<ColouredVertex*>(data)[i] = {n->position.x, n->position.y, n->position.z,
                                                           uint32_t(n->value)};
    else static_cast<xkV3*>(data)[i] = n->position;
  }
  // The points are in the lump's own space, so its world matrix goes in here, before the draw,
  // which uses whatever constants are current.
  xk_SetTransformConstantsWith(&world, viewProjection);
  if (pairs) xk_PolyLine_DrawList(int32_t(vertices));
  else xk_PolyLine_DrawStrip(int32_t(vertices));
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
    // Only the point goes through the lump's matrix, so the lump's rotation and scale change
    // neither the marker's direction nor its size.
    m.t = WorldPoint(world, nodes[i]->position);
    uint32_t colour = 0xFFFF00FFu;
    // With end markers on, four points come out green, magenta, magenta, red.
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
  // Two points in the same place give no direction to normalise, so such an arrow points along z.
  if (xk_V3_LengthSquared(along) <= 0.0f) along = {0, 0, 1};
  xk_V3_Normalise(&along);
  xkM34 m;
  xk_M34_SetIdentity(&m);
  // The up hint must not be parallel to the segment, or no side axis can be found; within about 8
  // degrees of vertical (0.99 is the cosine) the x axis stands in for y.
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
  // Diamonds already show the ends in green and red, so the end arrows are left out when both
  // flags are set.
  const bool ends = (line.drawFlags & XK_POLYLINE_END_MARKERS) && !(line.drawFlags & XK_POLYLINE_DIAMONDS);
  const bool middles = line.drawFlags & XK_POLYLINE_NODE_MARKERS;
  // Needs at least one node, or the subtraction wraps; xk_DrawPolylineLump has already turned away
  // lines with fewer than two.
  const size_t last = nodes.size() - 1;
  for (size_t i = 0; i < last; ++i) {
    const xkV3 a = WorldPoint(world, nodes[i]->position), b = WorldPoint(world, nodes[i + 1]->position);
    // With both flags on, four points give a green arrow at the first point, a yellow one halfway
    // along the second segment and a red one at the last point. Two points give green and red on
    // the one segment and no middle arrow.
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

Material* xk_PolyLine_Material(bool vertexColours) {
  if (!g_lineMaterial) g_lineMaterial = new Material("PolyLineMat", 0xFFFFFFFFu);
  const uint32_t flags = (g_lineMaterial->flags & ~(kNotForLines | XK_MATFLAG_VERTEX_COLOUR)) |
                         (vertexColours ? XK_MATFLAG_VERTEX_COLOUR : 0);
  // Rebuilding passes is kept to real changes, so a run of lines of the same kind reuses them.
  if (flags != g_lineMaterial->flags) {
    g_lineMaterial->flags = flags;
    xk_Material_BuildPasses(g_lineMaterial);
  }
  return g_lineMaterial;
}

void* xk_PolyLine_AcquireVertices(int32_t count, bool coloured) {
  xk_PolyLine_ReleaseVertices();
  const xkVertexFormat format = coloured ? kColouredLine : kPlainLine;
  int32_t first = 0;
  xkDynamicVB* buffer = xk_DynamicVB_Acquire(format, count, &first);
  if (!buffer) return nullptr;
  // A buffer without a write pointer is unlocked here, since it never reaches g_pending and no
  // later release would find it.
  if (!buffer->data) {
    xk_DynamicVB_Unlock(buffer);
    return nullptr;
  }
  g_pending = {buffer, first, count, format};
  return buffer->data;
}

void xk_PolyLine_DrawStrip(int32_t count) {
  // Clamped to what was acquired: with 10 vertices held, asking for 50 draws 9 segments. With
  // nothing pending the count is 0 and so is the result. The sum is done before DrawPending clears
  // the record.
  DrawPending(GpuPrimitive::LineStrip, uint32_t(std::max(std::min(count, g_pending.count) - 1, 0)));
}

void xk_PolyLine_DrawList(int32_t count) {
  // An odd point at the end is dropped: 7 vertices make 3 lines.
  DrawPending(GpuPrimitive::LineList, uint32_t(std::max(std::min(count, g_pending.count) / 2, 0)));
}

void xk_PolyLine_ReleaseVertices() {
  if (g_pending.buffer) xk_DynamicVB_Unlock(g_pending.buffer);
  g_pending = {};
}

PolylineDrawStats xk_DrawPolylineLump(Lump* lump, const xkM44& viewProjection) {
  PolylineDrawStats stats{};
  const auto* line = lump ? dynamic_cast<const PolyLine*>(lump->object) : nullptr;
  if (!line || line->nodeCount < 2) return stats;
  std::vector<const PolyLineNode*> nodes;
  nodes.reserve(size_t(line->nodeCount));
  for (const PolyLineNode* n = line->firstNode; n; n = n->next) nodes.push_back(n);
  // Counted again from the list itself, because the batches and the markers index by this size and
  // not by nodeCount.
  if (nodes.size() < 2) return stats;
  const bool closed = line->drawFlags & XK_POLYLINE_CLOSED;
  // For example, 4500 points go out as batches of 2000, 2000 and 500.
  for (size_t start = 0; start < nodes.size(); start += kPolylineBatch)
    DrawLineBatch(nodes, start, std::min(nodes.size() - start, size_t(kPolylineBatch)), closed, *line, lump->world,
                  viewProjection, &stats);
  if (line->drawFlags & XK_POLYLINE_DIAMONDS) PlaceDiamonds(nodes, *line, lump->world, viewProjection, &stats);
  if (line->drawFlags & (XK_POLYLINE_NODE_MARKERS | XK_POLYLINE_END_MARKERS))
    PlaceArrows(nodes, *line, lump->world, viewProjection, &stats);
  return stats;
}

void xk_Polyline_ReleaseMaterials() {
  // A buffer still locked is handed back before the rest is freed; the pointers are then cleared,
  // so calling this twice does no harm.
  xk_PolyLine_ReleaseVertices();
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
