#pragma once
// Sweeps that time the impact of a moving sphere, point, segment or rounded edge against a
// fixed point, segment or edge over one tick, knowing the bodies involved. A test runs in the
// frame of the fixed body (world space when it is the world); the moving body's points are
// carried into that frame by the caller. A hit fills a sweep record ready to become a contact:
// the world normal (the fixed body's start and end rotations interpolated at the time of
// impact) and the points on both bodies in their own frames.
//
// Edge sweeps answer XK_SWEEP_FIRST_END or XK_SWEEP_SECOND_END when the caller must test an end
// point of the segment instead (the closest approach falls beyond it, the two start within the
// radius, or they move parallel). Fractions and margins are those of narrow_sweeps.h; resting
// contacts have XK_FRACTION_RESTING. No state, no allocation; main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

struct xkDynObject;
struct xkConstraintRow;

enum : int { XK_SWEEP_FIRST_END = -1, XK_SWEEP_SECOND_END = -2 };

// The fixed body (null for the world) and the moving body of a sweep.
struct xkSweepBodies {
  xkDynObject* fixed;
  xkDynObject* moving;
};

// The outcome of a sweep. The normal points from the fixed thing towards the moving one (the
// direction the moving body is pushed).
struct xkSweepRecord {
  float fraction;      // XK_SWEEP_EMPTY before a sweep
  xkV3 pointFixed;     // on the fixed body, its frame (world space for the world)
  xkV3 normal;         // world
  xkV3 pointMoving;    // on the moving body, its frame
  xkV3 bodyNormal;     // the normal in the moving body's frame (start rotation)
};

// A direction of the body's frame in world space with its rotation interpolated at fraction t
// between the start and end poses, unit length (the world: the direction itself, unit length).
xkV3 xk_Phys_NormalAt(const xkDynObject* body, const xkV3& direction, float t);
// The reverse: a world direction in the body's frame with its rotation interpolated at fraction
// t, unit length.
xkV3 xk_Phys_NormalInto(const xkDynObject* body, const xkV3& direction, float t);
// A point of `from`'s frame in `to`'s frame, both at their start poses (null: the world).
xkV3 xk_Phys_CarryStart(const xkDynObject* from, const xkDynObject* to, const xkV3& point);

// A centre from start to end against a fixed centre with the combined radius: the fraction
// (XK_SWEEP_NONE without a hit) and the unit normal from the moving centre towards the fixed.
float xk_Phys_SweepSphereSphere(const xkV3& start, const xkV3& end, const xkV3& centre, float radius, xkV3* normal);
// The end centre within the margin outside the combined radius: fraction 1.
bool xk_Sphere_RestingContact(const xkV3& end, const xkV3& centre, float radius, xkV3* normal);

// A sphere of radius b from start over motion against the segment q + x a of radius
// segmentRadius: 1 with the record filled, 0, or an end to test.
int xk_Phys_SweepSphereSegment(const xkSweepBodies& bodies, const xkV3& start, const xkV3& motion, const xkV3& q,
                               const xkV3& a, float segmentRadius, float sphereRadius, xkSweepRecord* record);
// A point from start over motion against the edge q + x a, the radius growing from r to r plus
// the margin over the tick (a point that starts within r is timed at its exit): 1 or 0.
int xk_Phys_SweepPointSegment(const xkSweepBodies& bodies, const xkV3& start, const xkV3& motion, const xkV3& q,
                              const xkV3& a, float radius, xkSweepRecord* record);
// The moving body's sphere (world space) against the world segment v0-v1 and its ends.
int xk_Phys_SweepSphereEdge(xkDynObject* body, const xkV3& start, const xkV3& motion, const xkV3& v0,
                            const xkV3& v1, float radius, xkSweepRecord* record);
// The end centre within the margin of the segment (its projection inside it): fraction 1.05.
bool xk_Phys_SegmentRestingContact(xkDynObject* body, const xkV3& end, const xkV3& v0, const xkV3& v1,
                                   float radius, xkSweepRecord* record);

// The moving edge s0 + t m + x (e0 + t de) against the fixed edge p + y e1: the first time their
// lines cross within both edges, unless the record already holds an earlier fraction.
int xk_Phys_SweepMovingEdge(const xkSweepBodies& bodies, const xkV3& p, const xkV3& e1, const xkV3& s0, const xkV3& m,
                            const xkV3& e0, const xkV3& de, xkSweepRecord* record);
// The two edges within the margin of each other at the end of the tick (fraction 1; 1.1 for a
// world edge that cannot tell its side).
int xk_Phys_EdgeEdgeRest(const xkSweepBodies& bodies, const xkV3& p, const xkV3& e1, const xkV3& s0, const xkV3& m,
                         const xkV3& e0, const xkV3& de, xkSweepRecord* record);
// The quartic of two lines radius apart: n(t) = n0 + t n1 and f(t) = f0 + l t + r t^2. Writes
// its roots in [0, 1] and g(1); returns their number, its complement when the lines start
// closer than radius, or -1 when the edges stay parallel.
int xk_Phys_EdgeEdgeQuartic(const xkV3& n0, const xkV3& n1, float f0, float l, float r, float radius, float* roots,
                            float* g1);
// A rounded moving edge (radius b) against a rounded fixed edge (radius a), lines as for
// xk_Phys_SweepMovingEdge: 1, 0, or XK_SWEEP_FIRST_END when end points must be tested.
int xk_Phys_SweepEdgeEdge(const xkSweepBodies& bodies, const xkV3& v0, const xkV3& e1, const xkV3& s0, const xkV3& m,
                          const xkV3& e0, const xkV3& de, float a, float b, xkSweepRecord* record);
// A fixed point of radius a against a moving segment of radius b: 1, 0 or an end to test.
int xk_Phys_SweepSegmentSegment(const xkSweepBodies& bodies, const xkV3& p, const xkV3& s0, const xkV3& m,
                                const xkV3& e0, const xkV3& de, float a, float b, xkSweepRecord* record);
// Fixed points (those with a zero mark; marks may be null) against a moving segment with the
// radius grown by the margin over the tick. Each hit is added to `list`: to the pair's list as
// kind 5, or, when the fixed body is the world, to the moving body's world list as kind 2 (a
// nearer-end contact as kind 4). Returns the new count.
int xk_Phys_SweepSphereVertices(const xkSweepBodies& bodies, const xkV3* points, int pointCount, const uint8_t* marks,
                                const xkV3& s0, const xkV3& m, const xkV3& e0, const xkV3& de, float radius,
                                xkConstraintRow* list, int count);
// Adds the record as a contact: body A the moving body, body B the fixed one; to the world
// list of the moving body when the fixed body is the world, naming the face of the corner
// sweeps in progress. Returns the new count.
int xk_Phys_AddSweptContact(const xkSweepBodies& bodies, const xkSweepRecord& record, xkConstraintRow* list, int count,
                            int32_t kind);
// Adds a point contact found by the sweeps: body A the moving body, body B the fixed one (the
// world list, kind 4, without one).
int xk_Phys_AddVertexContact(const xkSweepBodies& bodies, const xkSweepRecord& record, xkConstraintRow* list,
                             int count);
// A moving point from start over motion against a fixed point with a radius: touching at the
// start is fraction 0, a start inside is no contact, else the first meeting or the resting test.
bool xk_Phys_SweepSpherePointContact(const xkSweepBodies& bodies, const xkV3& start, const xkV3& motion,
                                     const xkV3& point, float radius, xkSweepRecord* record);
bool xk_Phys_SpherePointRest(const xkV3& end, const xkV3& point, float radius);
// Fills the record for a point contact at `contact` (the moving point, fixed frame) against the
// fixed point: the normal from the fixed point towards the contact.
void xk_Phys_FillPointContact(const xkSweepBodies& bodies, const xkV3& contact, const xkV3& fixedPoint,
                              xkSweepRecord* record);

}  // namespace XK
