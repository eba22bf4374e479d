// Ribbons along polylines: an image laid across the ribbon with a start cap, a stretched middle
// column and an end cap along it, mitred at the joints.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/core/error.h"
#include "engine/images/image.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/draw2d/shapes_local.h"

namespace XK {
namespace {

xkV2 Sub(xkV2 a, xkV2 b) { return {a.x - b.x, a.y - b.y}; }
xkV2 Add(xkV2 a, xkV2 b) { return {a.x + b.x, a.y + b.y}; }
xkV2 Scale(xkV2 a, float s) { return {a.x * s, a.y * s}; }
xkV2 Lerp(xkV2 a, xkV2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
float Length(xkV2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
float Dot(xkV2 a, xkV2 b) { return a.x * b.x + a.y * b.y; }

// Unit direction of segment i -> i + 1 (a zero-length segment points along x).
xkV2 Direction(const xkV2* points, int32_t i) {
  const xkV2 d = Sub(points[i + 1], points[i]);
  const float length = Length(d);
  return length > 0.0f ? Scale(d, 1.0f / length) : xkV2{1.0f, 0.0f};
}

// The direction turned by a quarter turn, plus k times the direction itself, so a skew slants the
// cross-section along the path. For d = (1, 0) and k = 0.5 it gives (0.5, -1); the result is not
// brought back to unit length.
xkV2 SkewedNormal(xkV2 d, float k) { return {d.y + k * d.x, k * d.y - d.x}; }

// Where the sections of the texture fall along the path.
struct Sections {
  float b, e, g, s;  // cap and middle columns, pixels per texel
  float startEnd, endStart, drawn;
  // Set when the two caps do not fit into the drawn length together: each then gets half of it and
  // the middle drops out.
  bool squeezed;

  // Position along the texture (pixels) of a path point at distance distance.
  float At(float distance) const {
    if (distance < startEnd) return distance;
    // One fixed position for the whole stretch between the caps, so a single place in the texture
    // is drawn out along it: 11 for b = 8, e = 4, s = 1.
    if (distance < endStart) return (b + e - 1.0f) * s;
    // A squeezed end cap is measured back from its far end, so its tip survives and its inner
    // columns are cut.
    if (distance < drawn) return squeezed ? (b + e + g) * s - (drawn - distance) : (b + e) * s + (distance - endStart);
    return (b + e + g) * s;
  }
  float First() const {
    if (0.0f < startEnd) return 0.5f;
    if (0.0f < endStart) return (b + e - 0.5f) * s;
    return At(0.0f);
  }
};

// Appends left and right vertices in pairs to a run already taken. The colour is read back from
// vertex 0, which xk_Draw2D_TakeRun filled in, so the run must come from there.
struct RibbonWriter {
  DrawVertex* vertices;
  int32_t capacity;
  int32_t count;
  float uScale, vTop, vBottom;
  bool Put(xkV2 left, xkV2 right, float p) {
    // A pair is refused as a whole, which keeps count even and the two edges in step.
    if (count + 2 > capacity) return false;
    vertices[count++] = {left.x, left.y, 0.0f, vertices[0].colour, p * uScale, vTop};
    vertices[count++] = {right.x, right.y, 0.0f, vertices[0].colour, p * uScale, vBottom};
    return true;
  }
};

}  // namespace

// Offset from point i to the left edge; the right edge uses its negation. End points take the
// normal of their one segment. Inner points slide the incoming normal along the incoming direction
// by the tangent of half the turn, which is the mitre: going right and then down without skew, t
// is 1 and the offset is (1, -1) times the half width.
xkV2 xk_Draw2D_PolylineJoins(const xkV2* points, int32_t count, int32_t i, float halfWidth, float skew) {
  if (count < 2) return {0.0f, 0.0f};
  if (i == 0) return Scale(SkewedNormal(Direction(points, 0), skew), halfWidth);
  if (i == count - 1) return Scale(SkewedNormal(Direction(points, count - 2), skew), halfWidth);
  const xkV2 dIn = Direction(points, i - 1);
  const xkV2 nIn = SkewedNormal(dIn, skew), nOut = SkewedNormal(Direction(points, i), skew);
  // Rounding, or a skew that lengthens the normals, can take the product outside -1 to 1, where
  // acos has no result.
  const float dot = std::min(Dot(nIn, nOut), 1.0f);
  float t = std::tan(std::acos(std::max(dot, -1.0f)) / 2.0f);
  // acos loses the side of the turn; the outgoing normal leaning against the incoming direction
  // brings the sign back.
  if (Dot(nOut, dIn) < 0.0f) t = -t;
  return Scale(Add(nIn, Scale(dIn, t)), halfWidth);
}

int xk_Draw2D_Shape(const xkV2* points, int32_t count, float width, uint32_t colour, int32_t blendMode,
                    xkImage* image, int32_t startCap, int32_t middle, int32_t endCap, float fill, float skew,
                    xkV2* endCentre) {
  if (!points || count < 1 || !image || middle < 1) return xk_SetLastError(kDraw2DErrorShape);
  std::vector<xkV2> scratch;
  float imageW = float(image->width), imageH = float(image->height);
  float b = float(startCap), e = float(middle), g = float(endCap);
  if (xk_Draw2D_ScaleX() != 1.0f || xk_Draw2D_ScaleY() != 1.0f) {
    // The caller's points are const, so the transformed ones go into a copy that has to live until
    // the end of the call.
    scratch.assign(points, points + count);
    for (xkV2& p : scratch) xk_Draw2D_ToCentred(p.x, p.y);
    points = scratch.data();
    float unused = 0.0f;
    xk_Draw2D_ScaleRotate(width, unused);
    xk_Draw2D_ScaleRotate(imageW, imageH);
    b = std::trunc(b * xk_Draw2D_ScaleX());
    e = std::trunc(e * xk_Draw2D_ScaleX());
    g = std::trunc(g * xk_Draw2D_ScaleX());
  }
  if (width == 0.0f) width = imageH;
  Sections sec{b, e, g, imageH != 0.0f ? width / imageH : 0.0f, 0.0f, 0.0f, 0.0f, false};
  float total = 0.0f;
  for (int32_t i = 0; i + 1 < count; ++i) total += Length(Sub(points[i + 1], points[i]));
  sec.drawn = total * fill * sec.s;
  // One past the end of the path, so without an end cap this boundary is not reached and the
  // middle runs on.
  sec.endStart = total + 1.0f;
  if (b > 0.0f) {
    sec.squeezed = g > 0.0f && sec.drawn < (b + g) * sec.s;
    sec.startEnd = sec.squeezed ? sec.drawn / 2.0f : std::min(sec.drawn, b * sec.s);
    if (sec.squeezed) sec.endStart = sec.startEnd;
  }
  // With an end cap alone this can be negative: a cap of 10 pixels over a drawn length of 6 gives
  // -4, and First then starts 4 pixels into the cap.
  if (g > 0.0f && !sec.squeezed) sec.endStart = sec.drawn - g * sec.s;
  if (endCentre) *endCentre = points[0];
  // Leaves before a command is taken; endCentre already holds the first point by now.
  if (!(sec.drawn > 0.0f)) return 0;

  // One pair for each point and one for each cap's inner boundary. The cut at the drawn length
  // needs no room of its own, because it replaces the end pair of the segment it stops in.
  const int32_t capacity = 2 * count + (b > 0.0f ? 2 : 0) + (g > 0.0f ? 2 : 0);
  DrawVertex* v = nullptr;
  DrawCommand* c = xk_Draw2D_TakeRun(capacity, image, blendMode, colour, &v);
  if (!c) return xk_SetLastError(ERR_OUT_OF_MEMORY);
  RibbonWriter out{v, capacity, 0, 1.0f / (imageW * sec.s), 0.5f / imageH, 1.0f - 0.5f / imageH};
  const float half = width / 2.0f;
  xkV2 offset = xk_Draw2D_PolylineJoins(points, count, 0, half, skew);
  xkV2 startL = Add(points[0], offset), startR = Sub(points[0], offset);
  out.Put(startL, startR, sec.First());
  float distance = 0.0f;
  bool stopped = false;
  for (int32_t i = 1; i < count && !stopped; ++i) {
    const float length = Length(Sub(points[i], points[i - 1]));
    const float after = distance + length;
    offset = xk_Draw2D_PolylineJoins(points, count, i, half, skew);
    const xkV2 endL = Add(points[i], offset), endR = Sub(points[i], offset);
    const float boundaries[3] = {sec.startEnd, sec.endStart, sec.drawn};
    for (int k = 0; k < 3 && !stopped; ++k) {
      const float at = boundaries[k];
      // Strict on both sides: a boundary on a joint is served by the joint's own pair, and a
      // zero-length segment cannot contain one, so the division by length below is never by zero.
      // When squeezed, the first two boundaries coincide and write two pairs at one place, where
      // the texture jumps from the start cap to the end cap.
      if (!(at > distance && at < after)) continue;
      const float t = std::floor(at - distance) / length;
      const float p = k == 0   ? distance + std::floor(at - distance)
                      : k == 1 ? (sec.squeezed ? (b + e + g) * sec.s - (sec.drawn - at) : (b + e) * sec.s)
                               : sec.At(sec.drawn);
      out.Put(Lerp(startL, endL, t), Lerp(startR, endR, t), p);
      stopped = k == 2;
    }
    if (stopped) break;
    out.Put(endL, endR, sec.At(after));
    stopped = after >= sec.drawn;
    startL = endL;
    startR = endR;
    distance = after;
  }
  c->data.run.vertexCount = out.count;
  c->data.run.primitiveCount = std::max(out.count / 2 * 2 - 2, 0);
  // The first pair always fits the capacity, so there is a last pair to take the midpoint of.
  if (endCentre) {
    const DrawVertex& l = v[out.count - 2];
    const DrawVertex& r = v[out.count - 1];
    *endCentre = {(l.x + r.x) / 2.0f, (l.y + r.y) / 2.0f};
  }
  return 0;
}

}  // namespace XK
