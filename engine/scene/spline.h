#pragma once
// Splines (XK::Spline), the lump object of a type-2 lump: a cubic Hermite curve through points,
// each with an incoming and an outgoing tangent, optionally closed. Segment lengths are measured
// once, when points are added, with an adaptive arc-length estimate.
//
// Segments come from one process-wide pool; splines are built and gathered on the main thread or
// during loading (no lock).

#include "engine/scene/lump_object.h"

#include <cstdint>

namespace XK {

struct SplineSegment {
  xkV3 point;
  xkV3 inTangent;
  xkV3 outTangent;
  xkV3 coefficients[4]; // a, b, c, d: position(t) = a t^3 + b t^2 + c t + d
  SplineSegment* next;
  SplineSegment* previous;
  float length;         // arc length to the next point
};

inline constexpr uint32_t XK_SPLINE_BEGIN_TAG = 0x53504C42;
inline constexpr uint32_t XK_SPLINE_END_TAG = 0x53504C45;

class Spline : public LumpObject {
public:
  ~Spline() override;
  // Pushes the lump on the process-wide gathered spline list; 0.
  int Gather(GatherContext* context, Lump* lump) override;
  // Writes the record: begin tag, point count, points with tangents, closed word, end tag.
  void Save(SaveStream* writer) override;

  SplineSegment* first = nullptr;
  int32_t segmentCount = 0;
  uint8_t closed = 0;
  float totalLength = 0.0f;
};

Spline* xk_Spline_New();
// Appends a point; a missing tangent takes the other one.
void xk_Spline_AddPoint(Spline* spline, const xkV3& point, const xkV3* inTangent, const xkV3* outTangent);
void xk_Spline_Close(Spline* spline);
float xk_Spline_TotalLength(const Spline* spline);
SplineSegment* xk_Spline_GetLastSegment(const Spline* spline);
void xk_Spline_Position(const SplineSegment* segment, xkV3* out, float t);
void xk_Spline_Derivative(const SplineSegment* segment, xkV3* out, float t);
void xk_Spline_UpdateCoefficients(SplineSegment* segment);
// Adaptive arc length of a segment between t0 and t1 (recursion limited to 14 levels).
float xk_Spline_SegmentLength(const SplineSegment* segment, float t0, float t1, float tolerance);
// Reads a spline record; null with state.error set when truncated or when its count cannot fit.
LumpObject* xk_Spline_Read(SceneReadState& state, Lump* lump);
// Frees the segment pool (every spline must be gone).
void xk_Spline_DestroyPool();
// Segments handed out by the pool.
int xk_Spline_LiveSegments();
// The gathered spline list (through list links); the renderer empties it before a gather.
Lump** xk_Spline_GatheredList();

} // namespace XK
