/*
 * Finds where a sphere touches the world's faces, either swept over a tick or resting at its
 * start. The sweep looks for the earliest face hit, then tries the edges, and lets the contact
 * count grow by at most one. The resting pass drops the centre on to each candidate face and sorts
 * the foot point into inside, side or corner. Both read the shared work area and put contacts, in
 * the sphere's own frame, into the shared collision state.
 */
#include <algorithm>
#include <cmath>

#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/world_coll_local.h"

namespace XK {

namespace {

// Compared with velocity times an unnormalised arm, so the speed it allows depends on the arm:
// with an arm of 0.5 it is 0.02.
constexpr float kLeaving = 0.01f;

const xkSphereForm& Sphere() { return *xk_Form_As<xkSphereForm>(xk_PhysWorld_State().form); }

xkV3 Unit(const xkV3& v) {
  xkV3 out = v;
  const float length = xk_V3_Length(v);
  if (length > 0.0f) xk_V3_Scale(&out, 1.0f / length);
  return out;
}

// The point of the line through a and b nearest p.
xkV3 OnLine(const xkV3& p, const xkV3& a, const xkV3& b) {
  xkV3 along, d, out;
  xk_V3_SubtractInto(&along, b, a);
  xk_V3_SubtractInto(&d, p, a);
  const float length = xk_V3_LengthSquared(along);
  xk_V3_AddScaledInto(&out, a, along, length > 0.0f ? xk_V3_Dot(d, along) / length : 0.0f);
  return out;
}

// The triangle's height over side ab: with legs 3 and 4, twice the area is 12 and the side of 5
// gives 2.4.
float Distance(float twiceArea, const xkV3& a, const xkV3& b) {
  const float length = std::sqrt(xk_V3_DistanceSquared(a, b));
  return length > 0.0f ? twiceArea / length : 0.0f;
}

}  // namespace

void xk_PhysWorld_SweepSphere() {
  xkWorldCollision& s = xk_PhysWorld_State();
  const int before = s.count;
  xk_PhysWorld_SweepSphereFaces();
  xk_PhysWorld_SphereFaceEdges();
  s.count = std::min(s.count, before + 1);
}

void xk_PhysWorld_SweepSphereFaces() {
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  const xkSphereForm& sphere = Sphere();
  const xkDynFace* hitFace = nullptr;
  float earliest = XK_SWEEP_NONE;
  xkV3 hitNormal{};
  for (int f = 0; f < xk_PhysWorld_FaceCount(); ++f) {
    const xkDynFace& face = xk_PhysWorld_Face(f);
    xkV3 point, normal;
    float fraction;
    xk_Phys_SweepSphereFace(work.start[0], work.end[0], sphere.radius, face, &point, &normal, &fraction);
    // The strict comparison keeps the first of several faces hit at the same fraction.
    if (fraction < 2.0f && fraction < earliest) {
      earliest = fraction;
      hitFace = &face;
      hitNormal = normal;
    }
  }
  if (hitFace) xk_PhysWorld_SphereFaceContact(earliest, hitNormal, sphere.centre, sphere.radius, *hitFace);
}

void xk_PhysWorld_SphereFaceEdges() {
  for (int f = 0; f < xk_PhysWorld_FaceCount(); ++f) {
    const xkDynFace& face = xk_PhysWorld_Face(f);
    if (!xk_PhysWorld_IsCandidate(face)) continue;
    xk_PhysWorld_ForEachTestedEdge(face, [&](int e) { xk_PhysWorld_SphereEdgeContact(face, e); });
  }
}

void xk_PhysWorld_SphereEdgeContact(const xkDynFace& face, int edge) {
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  const xkSphereForm& sphere = Sphere();
  xkV3 point, towards;
  const float f = xk_Phys_SweepSphereForm(work.start[0], xk_PhysWorld_EdgeStart(face, edge),
                                          xk_PhysWorld_EdgeEnd(face, edge), work.end[0], sphere.radius, &point,
                                          &towards, 0, 0);
  // The negated form rejects a NaN fraction as well as one past the end of the sweep.
  if (!(f <= 1.0f)) return;
  const xkV3 ns = xk_PhysWorld_StartDirection(towards), ne = xk_PhysWorld_EndDirection(towards);
  xkV3 blend, local, normal;
  // Blends the start and end directions by the hit fraction: 0.25 takes three quarters of the
  // start one. The blend of two differing unit directions is shorter than a unit, so it is
  // normalised before the radius is applied.
  xk_V3_ScaleInto(&blend, ns, 1.0f - f);
  xk_V3_AddScaled(&blend, ne, f);
  xk_V3_AddScaledInto(&local, sphere.centre, Unit(blend), sphere.radius);
  xk_V3_NegateInto(&normal, ns);
  xk_PhysWorld_Add(f, local, normal, 4, &face, nullptr);
}

void xk_PhysWorld_RestingSphere() {
  const xkSphereForm& sphere = Sphere();
  const xkV3 centre = xk_PhysWorld_Work().start[0];
  for (int f = 0; f < xk_PhysWorld_FaceCount(); ++f) {
    const xkDynFace& face = xk_PhysWorld_Face(f);
    if (xk_PhysWorld_IsCandidate(face)) xk_PhysWorld_RestingSphereFace(centre, sphere.centre, sphere.radius, face);
  }
}

void xk_PhysWorld_RestingSphereFace(const xkV3& centre, const xkV3& localCentre, float radius, const xkDynFace& face) {
  const xkV3& n = face.plane.n;
  const float s = xk_V3_Dot(n, centre) - face.plane.d;
  if (!(s > -radius && s < radius)) return;
  xkV3 p, e1, e2, d, cross;
  xk_V3_AddScaledInto(&p, centre, n, -s);
  const xkV3* c = face.corners;
  xk_V3_SubtractInto(&e1, c[1], c[0]);
  xk_V3_SubtractInto(&e2, c[2], c[0]);
  xk_V3_SubtractInto(&d, p, c[0]);
  const float d11 = xk_V3_Dot(e1, e1), d12 = xk_V3_Dot(e1, e2), d22 = xk_V3_Dot(e2, e2);
  // Equals the squared length of e1 x e2, which is zero for a triangle without area. With e1 =
  // (3,0,0) and e2 = (0,4,0) it is 144, and d = (1,1,0) gives v = 48/144 and u = 36/144.
  const float denominator = d11 * d22 - d12 * d12;
  if (!(denominator > 0.0f)) return;
  const float d1 = xk_V3_Dot(d, e1), d2 = xk_V3_Dot(d, e2);
  const float v = (d22 * d1 - d12 * d2) / denominator;  // weight of corner 1
  const float u = (d11 * d2 - d12 * d1) / denominator;  // weight of corner 2
  xkWorldCollision& state = xk_PhysWorld_State();
  if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f) {
    // Touching counts as resting even when the point moves away and no contact is added.
    state.resting = true;
    const xkV3 local = xk_PhysWorld_StartLocal(p);
    const xkV3 normal = xk_PhysWorld_StartDirection(n);
    if (xk_V3_Dot(xk_PhysWorld_LocalPointVelocity(local), normal) <= 0.0f) {
      xk_PhysWorld_Add(0.0f, local, normal, 1, &face, nullptr);
    }
    return;
  }
  xk_V3_Cross(&cross, e1, e2);
  const float twiceArea = xk_V3_Length(cross);
  const float hu = Distance(twiceArea, c[0], c[1]), hv = Distance(twiceArea, c[0], c[2]),
              hw = Distance(twiceArea, c[1], c[2]);
  // The plane cuts the sphere in a circle of this radius: radius 5 at distance 3 gives 4. Dividing
  // by a height turns it into a weight, so with hu = 8 the circle reaches side 0-1 while u is
  // above -0.5.
  const float rho = std::sqrt(radius * radius - s * s);
  if (!(u > -rho / hu && v > -rho / hv && u + v < 1.0f + rho / hw)) return;
  state.resting = true;
  const bool uOut = u < 0.0f, vOut = v < 0.0f, wOut = u + v > 1.0f;
  xkV3 q;
  // Two conditions at once pick a corner: u < 0 with u + v > 1 forces v > 1, hence corner 1. All
  // three cannot hold together.
  if (uOut && vOut) {
    q = c[0];
  } else if (uOut && wOut) {
    q = c[1];
  } else if (vOut && wOut) {
    q = c[2];
  } else if (uOut) {
    // Sides are numbered 0 for corners 0-1, 1 for 1-2 and 2 for 2-0. An untested side adds no
    // contact, though resting stays set.
    if (!xk_PhysWorld_EdgeTested(face, 0)) return;
    q = OnLine(p, c[0], c[1]);
  } else if (vOut) {
    if (!xk_PhysWorld_EdgeTested(face, 2)) return;
    q = OnLine(p, c[0], c[2]);
  } else {
    if (!xk_PhysWorld_EdgeTested(face, 1)) return;
    q = OnLine(p, c[1], c[2]);
  }
  xk_PhysWorld_CornerContact(q, localCentre, face);
}

void xk_PhysWorld_CornerContact(const xkV3& point, const xkV3& localCentre, const xkDynFace& face) {
  const xkV3 q = xk_PhysWorld_StartLocal(point);
  xkV3 d;
  xk_V3_SubtractInto(&d, localCentre, q);
  if (xk_V3_Dot(xk_PhysWorld_LocalPointVelocity(q), d) > kLeaving) return;
  // The normal runs from the touched point to the centre, not along the face's normal.
  const xkV3 normal = Unit(d);
  xk_PhysWorld_Add(0.0f, q, normal, 1, &face, nullptr);
}

}  // namespace XK
