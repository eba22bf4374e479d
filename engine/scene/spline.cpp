// Hermite splines: segments from a shared pool, coefficients, adaptive arc length and the record.

#include "engine/scene/spline.h"

#include "engine/foundation/bits/bit_pack.h"
#include "engine/foundation/core/error.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"
#include "engine/scene/save_stream.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace XK {
namespace {

// The segment pool: freed segments wait on a free list for the next spline. The list is never
// destroyed (only emptied by xk_Spline_DestroyPool), so segments freed at exit stay reachable.
std::vector<SplineSegment*>& FreeSegments() {
  static auto* segments = new std::vector<SplineSegment*>;
  return *segments;
}
// Counts segments handed out to splines; those waiting in the pool are not included.
int g_liveSegments = 0;
// Head of a list threaded through the listLink of the gathered lumps.
Lump* g_gatheredSplines = nullptr;

// The whole range is depth 1 and each split halves it, so a piece at depth 14 covers 1/8192 of the
// range.
constexpr int kMaxLengthDepth = 14;
// An absolute length, applied to each piece rather than to the whole segment.
constexpr float kLengthTolerance = 0.01f;
constexpr size_t kPointBytes = 9 * 4;

// A reused segment is reset like a new one, so no old links or coefficients survive.
SplineSegment* NewSegment() {
  SplineSegment* segment;
  if (FreeSegments().empty()) {
    segment = new SplineSegment{};
  } else {
    segment = FreeSegments().back();
    FreeSegments().pop_back();
    *segment = SplineSegment{};
  }
  ++g_liveSegments;
  return segment;
}

// Only returns the segment to the pool; xk_Spline_DestroyPool frees the memory.
void FreeSegment(SplineSegment* segment) {
  --g_liveSegments;
  FreeSegments().push_back(segment);
}

xkV3 Sub(const xkV3& a, const xkV3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xkV3 Scaled(const xkV3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// The point and one third of the derivative at t.
void PointAndThird(const SplineSegment* segment, float t, xkV3* p, xkV3* d) {
  xk_Spline_Position(segment, p, t);
  xk_Spline_Derivative(segment, d, t);
  *d = Scaled(*d, 1.0f / 3.0f);
}

// Adaptive arc length. With a third of the derivative at both ends, the piece is a cubic Bezier
// whose control polygon has legs |da|*dt, |middle| and |db|*dt. The curve is never shorter than
// its chord nor longer than that polygon, so once the two nearly agree their mean is taken;
// otherwise the piece is split. A straight run of 3 with da = db = 1 gives polygon 1 + 1 + 1 and
// chord 3, so 3 is returned at once.
float PieceLength(const SplineSegment* segment, float ta, float tb, const xkV3& pa, const xkV3& da, const xkV3& pb,
                  const xkV3& db, float tolerance, int depth) {
  if (depth > kMaxLengthDepth) {
    return 0.0f;
  }
  const float dt = tb - ta;
  const xkV3 chordVector = Sub(pb, pa);
  const float chord = xk_V3_Length(chordVector);
  const xkV3 middle = Sub(Scaled({da.x + db.x, da.y + db.y, da.z + db.z}, dt), chordVector);
  const float polygon = (xk_V3_Length(da) + xk_V3_Length(db)) * dt + xk_V3_Length(middle);
  if (polygon - chord < tolerance) {
    return (polygon + chord) * 0.5f;
  }
  const float tm = (ta + tb) * 0.5f;
  xkV3 pm, dm;
  PointAndThird(segment, tm, &pm, &dm);
  // The end values are passed down, so each split evaluates only the new midpoint.
  return PieceLength(segment, ta, tm, pa, da, pm, dm, tolerance, depth + 1) +
         PieceLength(segment, tm, tb, pm, dm, pb, db, tolerance, depth + 1);
}

// The coefficients come first because the length is measured from them. The segment's next link
// must already be set.
void Refresh(SplineSegment* segment) {
  xk_Spline_UpdateCoefficients(segment);
  segment->length = xk_Spline_SegmentLength(segment, 0.0f, 1.0f, kLengthTolerance);
}

// Callers detect the failure through state.error. A partly built spline is released, which returns
// its segments to the pool.
LumpObject* Fail(SceneReadState& state, Spline* spline) {
  state.error = ERR_BAD_DATA;
  if (spline) {
    spline->Release();
  }
  return nullptr;
}

} // namespace

Spline::~Spline() {
  SplineSegment* segment = first;
  // The segments form a ring, so the walk starts on its own end condition; i == 0 lets the first
  // pass through.
  for (int32_t i = 0; segment && (i == 0 || segment != first); ++i) {
    SplineSegment* next = segment->next;
    FreeSegment(segment);
    segment = next;
  }
}

// Pushes the lump on the front, so the list runs in reverse order of gathering. Any earlier
// listLink of the lump is overwritten.
int Spline::Gather(GatherContext*, Lump* lump) {
  lump->listLink = g_gatheredSplines;
  g_gatheredSplines = lump;
  return 0;
}

// Gives the address of the head, so a caller can reset the list as well as walk it.
Lump** xk_Spline_GatheredList() { return &g_gatheredSplines; }

Spline* xk_Spline_New() { return new Spline; }

// Reads the next segment's point and in-tangent too, so it must run again whenever the following
// point changes.
void xk_Spline_UpdateCoefficients(SplineSegment* s) {
  const xkV3& p0 = s->point;
  const xkV3& p1 = s->next->point;
  const xkV3& t0 = s->outTangent;
  const xkV3& t1 = s->next->inTangent;
  auto combine = [&](float a, float b, float c, float d) {
    return xkV3{a * p0.x + b * p1.x + c * t0.x + d * t1.x, a * p0.y + b * p1.y + c * t0.y + d * t1.y,
                a * p0.z + b * p1.z + c * t0.z + d * t1.z};
  };
  // Cubic Hermite basis, highest power first. At t = 0 only the last row remains, giving p0; at t
  // = 1 the rows add up to p1.
  s->coefficients[0] = combine(2, -2, 1, 1);
  s->coefficients[1] = combine(-3, 3, -2, -1);
  s->coefficients[2] = combine(0, 0, 1, 0);
  s->coefficients[3] = combine(1, 0, 0, 0);
}

void xk_Spline_Position(const SplineSegment* s, xkV3* out, float t) {
  const xkV3* c = s->coefficients;
  *out = {((c[0].x * t + c[1].x) * t + c[2].x) * t + c[3].x, ((c[0].y * t + c[1].y) * t + c[2].y) * t + c[3].y,
          ((c[0].z * t + c[1].z) * t + c[2].z) * t + c[3].z};
}

void xk_Spline_Derivative(const SplineSegment* s, xkV3* out, float t) {
  const xkV3* c = s->coefficients;
  *out = {(3 * c[0].x * t + 2 * c[1].x) * t + c[2].x, (3 * c[0].y * t + 2 * c[1].y) * t + c[2].y,
          (3 * c[0].z * t + 2 * c[1].z) * t + c[2].z};
}

float xk_Spline_SegmentLength(const SplineSegment* segment, float t0, float t1, float tolerance) {
  xkV3 pa, da, pb, db;
  PointAndThird(segment, t0, &pa, &da);
  PointAndThird(segment, t1, &pb, &db);
  return PieceLength(segment, t0, t1, pa, da, pb, db, tolerance, 1);
}

// In the ring, the segment before the first is the last.
SplineSegment* xk_Spline_GetLastSegment(const Spline* spline) {
  return spline->first ? spline->first->previous : nullptr;
}

// The ring always holds a piece from the last point back to the first; an open spline leaves it
// out. A single open point therefore measures 0.
float xk_Spline_TotalLength(const Spline* spline) {
  if (!spline->first) {
    return 0.0f;
  }
  float total = 0.0f;
  const SplineSegment* segment = spline->first;
  do {
    total += segment->length;
    segment = segment->next;
  } while (segment != spline->first);
  return spline->closed ? total : total - spline->first->previous->length;
}

void xk_Spline_AddPoint(Spline* spline, const xkV3& point, const xkV3* inTangent, const xkV3* outTangent) {
  SplineSegment* segment = NewSegment();
  segment->point = point;
  const xkV3 zero{};
  // A missing tangent is copied from the other one; with neither given, both are zero.
  segment->inTangent = inTangent ? *inTangent : (outTangent ? *outTangent : zero);
  segment->outTangent = outTangent ? *outTangent : segment->inTangent;
  if (!spline->first) {
    segment->next = segment->previous = segment;
    spline->first = segment;
  } else {
    SplineSegment* last = spline->first->previous;
    segment->previous = last;
    segment->next = spline->first;
    last->next = segment;
    spline->first->previous = segment;
    // Not raised for the first point: an open spline of four points counts three segments.
    ++spline->segmentCount;
    // The old last segment now ends at the new point instead of the first, so it is recomputed.
    // The new one runs back to the first point.
    Refresh(last);
  }
  Refresh(segment);
  spline->totalLength = xk_Spline_TotalLength(spline);
}

// The closing piece already exists with its coefficients and length, so closing only counts it and
// adds its length.
void xk_Spline_Close(Spline* spline) {
  if (spline->closed || !spline->first) {
    return;
  }
  spline->closed = 1;
  ++spline->segmentCount;
  spline->totalLength += xk_Spline_GetLastSegment(spline)->length;
}

void Spline::Save(SaveStream* out) {
  out->WriteU32(XK_SPLINE_BEGIN_TAG);
  // Four points count three segments when open and four when closed; both write 4.
  const int32_t points = !first ? 0 : (closed ? segmentCount : segmentCount + 1);
  out->WriteI32(points);
  const SplineSegment* segment = first;
  for (int32_t i = 0; i < points; ++i, segment = segment->next) {
    out->WriteV3(segment->point);
    out->WriteV3(segment->inTangent);
    out->WriteV3(segment->outTangent);
  }
  out->WriteU32(closed ? 1 : 0); // also for an empty spline, so every record reads back
  out->WriteU32(XK_SPLINE_END_TAG);
}

LumpObject* xk_Spline_Read(SceneReadState& state, Lump*) {
  MemReader* cursor = state.cursor;
  xk_Mem_ReadInt(cursor); // begin tag, not checked
  const int32_t points = xk_Mem_ReadInt(cursor);
  const size_t left = size_t(cursor->end - cursor->at);
  // Eight bytes are held back for the closed flag and end tag: 80 bytes left allow (80 - 8) / 36 =
  // 2 points. The min keeps the subtraction from wrapping when fewer than eight remain.
  if (cursor->overrun || points < 0 || size_t(points) > (left - std::min<size_t>(left, 8)) / kPointBytes) {
    return Fail(state, nullptr);
  }
  Spline* spline = xk_Spline_New();
  for (int32_t i = 0; i < points; ++i) {
    xkV3 v[3];
    for (xkV3& value : v) {
      value.x = xk_Mem_ReadFloat(cursor);
      value.y = xk_Mem_ReadFloat(cursor);
      value.z = xk_Mem_ReadFloat(cursor);
    }
    // Same order as Save: point, in-tangent, out-tangent.
    xk_Spline_AddPoint(spline, v[0], &v[1], &v[2]);
  }
  const int32_t closed = xk_Mem_ReadInt(cursor);
  xk_Mem_ReadInt(cursor); // end tag, not checked
  // The points were checked up front, so only a missing flag or end tag can overrun here.
  if (cursor->overrun) {
    return Fail(state, spline);
  }
  if (closed) {
    xk_Spline_Close(spline);
  }
  return spline;
}

// Frees only pooled segments. Those still in a spline are untouched and join the emptied pool when
// that spline goes.
void xk_Spline_DestroyPool() {
  for (SplineSegment* segment : FreeSegments()) {
    delete segment;
  }
  FreeSegments().clear();
  FreeSegments().shrink_to_fit();
}

int xk_Spline_LiveSegments() { return g_liveSegments; }

} // namespace XK
