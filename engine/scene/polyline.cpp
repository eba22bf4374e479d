// Polylines: the node list, copies and the gather and capture operations.

#include "engine/scene/polyline.h"

#include "engine/scene/lump.h"

namespace XK {
namespace {

// Head of a list threaded through each lump's listLink. Callers get its address, so they can reset
// it as well as walk it.
Lump* g_gatheredPolyLines = nullptr;
PolyLineCaptureSink g_sink = nullptr;

} // namespace

PolyLine::~PolyLine() { xk_PolyLine_Clear(this); }

// Pushes onto the front: lumps gathered as A, B, C are listed C, B, A. A lump must be pushed once
// per list, since pushing the head again would link it to itself.
int PolyLine::Gather(GatherContext*, Lump* lump) {
  lump->listLink = g_gatheredPolyLines;
  g_gatheredPolyLines = lump;
  return 0;
}

int PolyLine::Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) {
  // With no sink installed the polyline is simply not captured, and the result is the same.
  if (g_sink) {
    g_sink(capture, lump, clip);
  }
  return 0;
}

Lump** xk_PolyLine_GatheredList() { return &g_gatheredPolyLines; }

void xk_PolyLine_SetCaptureSink(PolyLineCaptureSink sink) { g_sink = sink; }

PolyLine* xk_PolyLine_New() { return new PolyLine; }

// Appends through lastNode without walking the list. The polyline owns the node until
// xk_PolyLine_Clear deletes it.
void xk_PolyLine_AddNode(const xkV3& position, PolyLine* polyline, int32_t value) {
  auto* node = new PolyLineNode{nullptr, value, position};
  if (polyline->lastNode) {
    polyline->lastNode->next = node;
  } else {
    polyline->firstNode = node;
  }
  polyline->lastNode = node;
  ++polyline->nodeCount;
}

void xk_PolyLine_AddNodeXYZ(PolyLine* polyline, float x, float y, float z, int32_t value) {
  xk_PolyLine_AddNode({x, y, z}, polyline, value);
}

void xk_PolyLine_Clear(PolyLine* polyline) {
  for (PolyLineNode* node = polyline->firstNode; node;) {
    PolyLineNode* next = node->next;
    delete node;
    node = next;
  }
  // Resetting the pointers lets the polyline be filled again and leaves the destructor's own clear
  // nothing to delete twice.
  polyline->firstNode = polyline->lastNode = nullptr;
  polyline->nodeCount = 0;
}

PolyLine* xk_PolyLine_Copy(const PolyLine* source) {
  PolyLine* copy = xk_PolyLine_New();
  copy->drawFlags = source->drawFlags;
  copy->markerSize = source->markerSize;
  // The copy gets nodes of its own, in the same order, so either polyline can be cleared alone.
  for (const PolyLineNode* node = source->firstNode; node; node = node->next) {
    xk_PolyLine_AddNode(node->position, copy, node->value);
  }
  return copy;
}

} // namespace XK
