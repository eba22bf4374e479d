#pragma once
// Object-versus-world collision: the forms of a body's shape against the world faces held in
// its face cache. The body moves over the tick from its committed pose (the start) to its
// working pose (the end). Moving bodies are swept: form points, face edges and rounded features
// are timed against the faces and contacts carry the fraction of the tick at which they are
// met. A body that touched the world at the start of the tick (its touching flag) is first
// given the resting tests of each form, whose contacts (fraction 0) replace that form's sweep.
//
// Contacts go to the body's world list (contact_lists.h) in its start-local frame, of kinds
// 0 (a face edge against a form edge), 1 (a form point on a face, resting contacts), 2 (a face
// corner entering the form), 3 (a sphere, capsule end or rounded point on a face) and 4 (a
// sphere, capsule axis or rounded edge on a face edge). Each kept contact is handed to the step
// with its normal turned into the body's frame at the end pose and its inverse-inertia response;
// the step targets it from its bodies' speeds and its fraction.
//
// Forms that take part: AlignedCuboid, Polyhedron, WireFrame, Polygon, RoundedPolyhedron,
// Sphere and TicTac; any other kind with a candidate face is physics error 1. Forms may have at
// most XK_WORLD_FORM_POINTS points (more is physics error 1).
//
// The collision state is one process-wide record: not re-entrant, main thread.

#include <cstdint>

#include "engine/maths/collision/form.h"
#include "engine/physics/dynamics/solver/phys_solver.h"

struct xkDynFace;

namespace XK {

struct xkDynObject;

inline constexpr int XK_WORLD_FORM_POINTS = 256;

// The current form's points at the start and end poses (world), one mark per point, its
// edges and its swept box in the end-local frame.
struct xkWorldWorkArea {
  xkV3 start[XK_WORLD_FORM_POINTS];
  xkV3 end[XK_WORLD_FORM_POINTS];
  uint32_t marks[XK_WORLD_FORM_POINTS];
  int pointCount;
  int edgeCount;
  const xkPolyEdge* edges;
  xkBox sweptBox;
};

// The test in progress. The current face edge and the face of corner sweeps, which each
// contact records, are kept in xk_PhysWorld_ContactSource().
struct xkWorldCollision {
  xkDynObject* object;
  const xkForm* form;
  xkConstraintRow* list;  // the body's list: count contacts
  int count;
  xkM34 inverseWorking;
  xkM34 motion;  // start-local to end-local
  xkWorldWorkArea* work;
  bool resting;  // the current form's resting test found the body touching
  float level;   // set by xk_PhysWorld_MarkFacesBelowLevel
  bool allBelowLevel;
};
xkWorldCollision& xk_PhysWorld_State();

// Adds the body's world contacts to the buffer at index `count`; returns how many the step keeps
// (0 to XK_CONTACTS_PER_PAIR; none once the buffer holds more than XK_CONTACT_ROWS_LIMIT).
// Rewrites the body's touching flag.
int xk_PhysWorld_Collide(int count, xkDynObject* object, xkConstraintRow* buffer);
// Marks the cached faces lying wholly below the body's level (flag XK_PHYS_LEVEL and a level
// height); the level and whether every face lies below it are kept for the next collision.
void xk_PhysWorld_MarkFacesBelowLevel(xkDynObject* object, float levelHeight, const xkBox& hierarchyBox);
// Twice the kinetic energy per unit mass over the group ring of the object and its children.
float xk_Phys_GroupEnergyPerMass(xkDynObject* object);

// ---- The steps of a collision; they work on the collision state.

// The form's points at the start and end poses (world) with their marks cleared; false for a
// kind that takes no part (after physics error 1).
bool xk_PhysWorld_PrepareForm(const xkForm& form);
// Marks the cached faces that the form's swept box does not reach (DYNFACE_NOT_CANDIDATE) and
// returns the number of candidates.
int xk_PhysWorld_CullFaces(const xkForm& form);

// Handlers by form kind: resting tests and sweeps.
using xkWorldHandler = void (*)();
xkWorldHandler xk_PhysWorld_RestingHandler(xkFormKind kind);
xkWorldHandler xk_PhysWorld_SweepHandler(xkFormKind kind);

// The earliest hit of a point moving from start by `motion` on a candidate face (the earlier
// face keeps a tie); false without one.
struct xkWorldFaceHit {
  const xkDynFace* face;
  float fraction;
  xkV3 normal;  // the face's, towards the side the point came from
  xkV3 point;
};
bool xk_PhysWorld_NearestFaceHit(const xkV3& start, const xkV3& motion, xkWorldFaceHit* hit);

// Polyhedral forms.
void xk_PhysWorld_SweepPolyhedron();
void xk_PhysWorld_SweepVertices();
void xk_PhysWorld_SweepFaceEdges();
void xk_PhysWorld_FaceEdgeContacts(const xkDynFace& face, int edge);
void xk_PhysWorld_FaceVertexContact(const xkDynFace& face, const xkV3& corner);
void xk_PhysWorld_RestingEdges();

// Spheres.
void xk_PhysWorld_SweepSphere();
void xk_PhysWorld_SweepSphereFaces();
void xk_PhysWorld_SphereFaceEdges();
void xk_PhysWorld_SphereEdgeContact(const xkDynFace& face, int edge);
void xk_PhysWorld_RestingSphere();
// The sphere of world centre C, local centre L and radius r resting on the face.
void xk_PhysWorld_RestingSphereFace(const xkV3& centre, const xkV3& localCentre, float radius, const xkDynFace& face);
// A resting contact of the sphere (local centre) with the face point q (world).
void xk_PhysWorld_CornerContact(const xkV3& point, const xkV3& localCentre, const xkDynFace& face);

// Capsules (TicTac) and rounded polyhedra.
void xk_PhysWorld_SweepCapsule();
void xk_PhysWorld_RestingCapsule();
void xk_PhysWorld_SweepRounded();
void xk_PhysWorld_RoundedFaceEdge(const xkDynFace& face, int edge);
void xk_PhysWorld_RestingRounded();
// The face edge against the moving form edge (i0, i1) with the radius; a complete miss sets
// both corner marks. Returns false on a complete miss.
bool xk_PhysWorld_RoundedEdgeContact(const xkDynFace& face, int edge, int i0, int i1, float radius, uint8_t* mark0,
                                     uint8_t* mark1);

}  // namespace XK
