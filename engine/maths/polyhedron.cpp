// The shared edge-face table and the mass properties derived from a shape's volume and
// bounds.

#include <cmath>

#include "engine/maths/hull_local.h"
#include "engine/maths/plane.h"
#include "engine/maths/vector.h"

namespace XK {

namespace {

xkEdgeFaces gSharedEdgeFaces[XK_SHARED_EDGE_FACES];

// The thinnest shell a body is given, as a fraction of its solid mass.
constexpr float kMinimumShell = 0.01f;

}  // namespace

const xkEdgeFaces* xk_Polyhedron_SharedEdgeFaces() { return gSharedEdgeFaces; }

int xk_Polyhedron_EdgeFaceTable(const xkPolyhedron& poly) {
  const int vertices = poly.vertexCount, faces = poly.faceCount;
  if (poly.edgeCount > XK_SHARED_EDGE_FACES) return 1;
  // Which vertex lies on which face plane.
  TempArray<uint8_t> on(static_cast<size_t>(vertices) * faces);
  if (!on.ok()) return 1;
  for (int v = 0; v < vertices; ++v)
    for (int f = 0; f < faces; ++f)
      on[v * faces + f] = std::fabs(xk_Plane_Distance(poly.planes[f], poly.vertices[v])) < 0.00001f;
  for (int e = 0; e < poly.edgeCount; ++e) {
    const int a = poly.edges[e].a, b = poly.edges[e].b;
    int found = 0;
    uint16_t pair[2];
    for (int f = 0; f < faces && found < 2; ++f)
      if (on[a * faces + f] && on[b * faces + f]) pair[found++] = static_cast<uint16_t>(f);
    if (found < 2) return 1;
    gSharedEdgeFaces[e] = {pair[0], pair[1]};
  }
  return 0;
}

float xk_ShellMass(float volume, float density, float fill) {
  const float f = fill < 0.5f ? fill : 1.0f - fill;
  const float shell = 2.0f * f;
  return std::fmax(kMinimumShell, shell) * volume * density;
}

void xk_Shape_MomentsOfInertia(const xkBox& bounds, const xkV3& centreOfMass, xkV3* out, const xkV3* fill,
                               float mass) {
  const float dx = bounds.max.x - bounds.min.x, dy = bounds.max.y - bounds.min.y, dz = bounds.max.z - bounds.min.z;
  const float m = mass;
  // Solid box moments, moved to the centre of mass (offsets limited to a sixth of the extent).
  float ix = m / 12.0f * (dz * dz + dy * dy);
  float iy = m / 12.0f * (dz * dz + dx * dx);
  float iz = m / 12.0f * (dy * dy + dx * dx);
  const float ox = std::fmin(std::fabs(centreOfMass.x - (bounds.min.x + bounds.max.x) * 0.5f), dx / 6.0f);
  const float oy = std::fmin(std::fabs(centreOfMass.y - (bounds.min.y + bounds.max.y) * 0.5f), dy / 6.0f);
  const float oz = std::fmin(std::fabs(centreOfMass.z - (bounds.min.z + bounds.max.z) * 0.5f), dz / 6.0f);
  ix -= m * (oz * oz + oy * oy);
  iy -= m * (oz * oz + ox * ox);
  iz -= m * (oy * oy + ox * ox);
  if (fill) {
    // Blend with the moments of a thin shell of the same bounds.
    const float sigma = m / (2.0f * (dz * dy + dy * dx + dx * dz));
    const float sx = sigma * ((dx / 6.0f) * (dy * dy * dy + dz * dz * dz + 3.0f * dz * dy * dy + 3.0f * dy * dz * dz) +
                              (dz * dy * dy * dy + dy * dz * dz * dz) / 12.0f);
    const float sy = sigma * ((dy / 6.0f) * (dz * dz * dz + dx * dx * dx + 3.0f * dx * dz * dz + 3.0f * dz * dx * dx) +
                              (dz * dx * dx * dx + dx * dz * dz * dz) / 12.0f);
    const float sz = sigma * ((dz / 6.0f) * (dx * dx * dx + dy * dy * dy + 3.0f * dy * dx * dx + 3.0f * dx * dy * dy) +
                              (dy * dx * dx * dx + dx * dy * dy * dy) / 12.0f);
    const float kx = 2.0f * (1.0f - fill->z) * (1.0f - fill->y);
    const float ky = 2.0f * (1.0f - fill->z) * (1.0f - fill->z);
    const float kz = 2.0f * (1.0f - fill->y) * (1.0f - fill->z);
    auto blend = [](float k, float solid, float shell) { return k >= 1.0f ? (k - 1.0f) * shell + (2.0f - k) * solid : k * solid; };
    ix = blend(kx, ix, sx);
    iy = blend(ky, iy, sy);
    iz = blend(kz, iz, sz);
  }
  *out = {ix, iy, iz};
}

}  // namespace XK
