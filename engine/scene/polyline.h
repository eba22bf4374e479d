#pragma once
// Polylines (XK::PolyLine), the lump object of a type-4 lump: an ordered list of points drawn as
// connected lines. The renderer draws captured polylines (and their marker models); this area
// keeps the node list. Built and changed on the main thread.

#include "engine/scene/lump_object.h"

#include <cstdint>

namespace XK {

struct PolyLineNode {
  PolyLineNode* next;
  int32_t value; // -1 when none is given
  xkV3 position;
};

// Draw flags read by the renderer: pairs of nodes as separate lines (else one strip), closed
// (the first node again at the end), node values as 0xAARRGGBB colours, a diamond at every
// node, arrows along the segments, and the first and last markers coloured green and red.
inline constexpr uint32_t XK_POLYLINE_PAIRS = 0x1;
inline constexpr uint32_t XK_POLYLINE_CLOSED = 0x2;
inline constexpr uint32_t XK_POLYLINE_VALUE_COLOURS = 0x4;
inline constexpr uint32_t XK_POLYLINE_DIAMONDS = 0x8;
inline constexpr uint32_t XK_POLYLINE_NODE_MARKERS = 0x10;
inline constexpr uint32_t XK_POLYLINE_END_MARKERS = 0x20;

class PolyLine : public LumpObject {
public:
  ~PolyLine() override;
  int Gather(GatherContext* context, Lump* lump) override;
  void Save(SaveStream*) override {}
  // Hands {lump, clip} to the capture's item list (the renderer's sink); 0.
  int Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) override;

  int32_t nodeCount = 0;
  PolyLineNode* firstNode = nullptr;
  PolyLineNode* lastNode = nullptr;
  uint32_t drawFlags = 0;
  float markerSize = 1.0f;  // scale of the marker models
};

PolyLine* xk_PolyLine_New();
void xk_PolyLine_AddNode(const xkV3& position, PolyLine* polyline, int32_t value);
void xk_PolyLine_AddNodeXYZ(PolyLine* polyline, float x, float y, float z, int32_t value);
void xk_PolyLine_Clear(PolyLine* polyline);
// A new polyline with the source's draw flags and nodes (one reference for the caller).
PolyLine* xk_PolyLine_Copy(const PolyLine* source);
// The gathered polyline list (through list links).
Lump** xk_PolyLine_GatheredList();
// The renderer installs where captured polylines go: its capture's item list.
using PolyLineCaptureSink = void (*)(SceneCaptureState* capture, Lump* lump, uint32_t clip);
void xk_PolyLine_SetCaptureSink(PolyLineCaptureSink sink);

} // namespace XK
