// Hulls of flat and degenerate clouds: a convex polygon, a segment or a single point.

#include "engine/maths/hull_local.h"
#include "engine/maths/maths_local.h"
#include "engine/maths/vector.h"

namespace XK {

namespace {

// True when the path b -> a -> c turns clockwise about n or goes straight.
bool xk_Hull2D_IsRightTurn(const xkV3& n, const xkV3& a, const xkV3& b, const xkV3& c) {
  xkV3 cross;
  xk_V3_Cross(&cross, Sub(c, a), Sub(a, b));
  return xk_V3_Dot(n, cross) >= 0.0f;
}

int xk_Polyhedron_BuildSegmentHull(xkPolyhedron* poly) {
  const int n = poly->vertexCount;
  xkV3* v = poly->vertices;
  int far = -1;
  for (int i = 1; i < n && far < 0; ++i)
    if (xk_V3_DistanceSquared(v[i], v[0]) > 1e-6f) far = i;
  poly->edgeCount = 0;
  poly->faceCount = 0;
  if (far < 0) {
    poly->vertexCount = n > 0 ? 1 : 0;
    return XK_HULL_POINT;
  }
  xkV3 e1 = v[0], e2 = v[far];
  for (int i = 1; i < n; ++i) {
    const xkV3 q = v[i];
    if (xk_V3_Dot(Sub(q, e1), Sub(q, e2)) < 0.0f) continue;  // strictly between the ends
    if (xk_V3_Dot(Sub(q, e1), Sub(e2, e1)) < 0.0f) e1 = q;
    else e2 = q;
  }
  v[0] = e1;
  v[1] = e2;
  poly->edges[0] = {0, 1};
  poly->vertexCount = 2;
  poly->edgeCount = 1;
  return XK_HULL_SEGMENT;
}

}  // namespace

bool xk_Points_AreCollinearFast(const xkV3& a, const xkV3& b, const xkV3& c) {
  xkV3 cross;
  xk_V3_Cross(&cross, Sub(c, a), Sub(a, b));
  return xk_V3_LengthSquared(cross) < 1e-10f;
}

int xk_Polyhedron_BuildFlatHull(xkPolyhedron* poly) {
  const int n = poly->vertexCount;
  const xkV3* v = poly->vertices;
  int k = 0;
  while (k + 2 < n && xk_Points_AreCollinearFast(v[k], v[k + 1], v[k + 2])) ++k;
  if (k + 2 >= n) return xk_Polyhedron_BuildSegmentHull(poly);

  xkV3 normal;
  xk_V3_Cross(&normal, Sub(v[k + 1], v[k]), Sub(v[k + 2], v[k]));
  xk_V3_Normalise(&normal);

  // The polygon as point indices, counter-clockwise about the normal.
  TempArray<int> corners(n), next(n), sees(n);
  TempArray<xkV3> points(n);
  if (!corners.ok() || !next.ok() || !sees.ok() || !points.ok()) {
    poly->vertexCount = poly->edgeCount = poly->faceCount = 0;
    return XK_HULL_FAILED;
  }
  int m = 3;
  corners[0] = k;
  corners[1] = k + 1;
  corners[2] = k + 2;
  if (xk_Hull2D_IsRightTurn(normal, v[k + 1], v[k], v[k + 2])) {
    corners[1] = k + 2;
    corners[2] = k + 1;
  }
  for (int i = 0; i < n; ++i) {
    if (i >= k && i <= k + 2) continue;
    // Edge j runs from corner j to corner j + 1; it sees the point when the point lies
    // on or to the right of it.
    int seen = 0;
    for (int j = 0; j < m; ++j) {
      sees[j] = xk_Hull2D_IsRightTurn(normal, v[corners[(j + 1) % m]], v[corners[j]], v[i]);
      seen += sees[j];
    }
    if (seen == 0 || seen == m) continue;
    int first = 0;
    while (!(sees[first] && !sees[(first + m - 1) % m])) ++first;
    // The run of seeing edges starts at corner first and ends at corner first + seen: the
    // corners strictly inside it go, the point goes between its ends.
    int count = 0;
    next[count++] = corners[first];
    next[count++] = i;
    for (int j = first + seen; j < first + m; ++j) next[count++] = corners[j % m];
    m = count;
    for (int j = 0; j < m; ++j) corners[j] = next[j];
  }

  if (m > xk_Polyhedron_EdgeCapacity(n)) {
    poly->vertexCount = poly->edgeCount = poly->faceCount = 0;
    return XK_HULL_FAILED;
  }
  for (int j = 0; j < m; ++j) points[j] = v[corners[j]];
  xkV3* out = poly->vertices;
  for (int j = 0; j < m; ++j) out[j] = points[j];
  const float top = xk_V3_Dot(normal, out[0]);
  poly->planes[0] = {normal, top};
  poly->planes[1] = {{-normal.x, -normal.y, -normal.z}, -top};
  for (int j = 0; j < m; ++j) {
    const int j1 = (j + 1) % m;
    poly->edges[j] = {static_cast<uint16_t>(j), static_cast<uint16_t>(j1)};
    xkV3 side;
    xk_V3_Cross(&side, Sub(out[j1], out[j]), normal);
    xk_V3_Normalise(&side);
    poly->planes[2 + j] = {side, xk_V3_Dot(side, out[j])};
  }
  poly->vertexCount = static_cast<int16_t>(m);
  poly->edgeCount = static_cast<int16_t>(m);
  poly->faceCount = static_cast<int16_t>(m + 2);
  return XK_HULL_FLAT;
}

}  // namespace XK
