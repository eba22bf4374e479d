#pragma once
// Object-versus-object collision over one tick: the contacts between two bodies' forms, each
// moving in a straight line from its start pose (the committed dynamics matrix) to its end pose
// (the working matrix). Every form of the first body is tested against every form of the
// second by the pair routine of their two kinds; contacts go to the pair's list (at most
// XK_CONTACTS_PER_PAIR, sorted by time of impact, resting contacts at XK_FRACTION_RESTING).
// A pair with a body left unresolved (XK_PHYS_UNRESOLVED) is first tested for overlap at the
// start poses.
//
// Contacts: normal from body B towards body A (world), points in their own bodies' frames,
// kinds XK_CONTACT_VERTEX_FACE to XK_CONTACT_ROUND_FORM. Forms that take part: AlignedCuboid,
// Polyhedron, WireFrame, Polygon, Sphere, TicTac, RoundedPolyhedron, CrushableCuboid; a Null
// form is a fatal "Null form" report and a Cuboid or half-space an "Unsupported form" report.
//
// Bounds: XK_PAIR_BODY_VERTICES prepared vertices and XK_PAIR_FORMS forms per body,
// XK_PAIR_FORM_VERTICES vertices and XK_PAIR_FORM_EDGES edges per form; beyond them the pair
// is physics error 1 with a message and gives no contact.
//
// The current pair is one process-wide record: pair tests never run concurrently. Main thread.

#include <cstdint>

#include "engine/maths/collision/form.h"
#include "engine/maths/types.h"

namespace XK {

struct xkDynObject;
struct xkConstraintRow;

inline constexpr int XK_PAIR_BODY_VERTICES = 256;
inline constexpr int XK_PAIR_FORMS = 33;
inline constexpr int XK_PAIR_FORM_VERTICES = 192;
inline constexpr int XK_PAIR_FORM_EDGES = 256;
// Collision tolerance of the box pre-test.
inline constexpr float XK_PAIR_TOLERANCE = 0.015f;

enum : int32_t {
  XK_CONTACT_VERTEX_FACE = 5,
  XK_CONTACT_EDGE_EDGE = 6,
  XK_CONTACT_ROUND_ROUND = 7,
  XK_CONTACT_ROUND_FORM = 8,
};

// A form vertex with both bodies at their start poses, then at their end poses, in the other
// body's frame.
struct xkPreparedVertex {
  xkV3 start, end;
};

// The pair under test. Routines that swap the roles of the two forms swap the two sides.
struct xkPhysPair {
  xkDynObject* first;
  xkDynObject* second;
  const xkForm* firstForm;
  const xkForm* secondForm;
  int32_t firstFormNumber, secondFormNumber;
  xkM34 startRelative, endRelative;                // the second body's frame to the first's
  xkM34 startRelativeInverse, endRelativeInverse;  // the first body's frame to the second's
  xkConstraintRow* contacts;                       // the pair's list
  int contactCount;
  int capacity;                                    // rows left in the step's buffer
  bool overlapFound;
  xkV3 firstHint;   // first body's frame: from the second body towards the first
  xkV3 secondHint;  // second body's frame: from the first body towards the second
  const xkPolyEdge* firstEdges;
  int firstEdgeCount;
  const xkPolyEdge* secondEdges;
  int secondEdgeCount;
  uint8_t* firstOutcodes;   // the box pre-test's outcodes of the current forms' records
  uint8_t* secondOutcodes;
};
xkPhysPair& xk_PhysObject_CurrentPair();
// Exchanges the two sides of the current pair.
void xk_PhysObject_SwapPair();

// The contacts of the two bodies over the tick, appended to the buffer after `already`
// contacts; returns how many (0 to 4; 0 when more than XK_CONTACT_ROWS_LIMIT are there).
int xk_PhysObject_CollidePair(xkDynObject* body, xkDynObject* other, xkConstraintRow* buffer, int already);
// Adds a contact to the pair's list (points in their own bodies' frames, normal in world
// space): sorted by fraction, the latest of a full list dropped. A fraction of 2 or more, or not
// a number, is physics error 10. Returns the new count.
int xk_PhysObject_AddContact(xkConstraintRow* list, float fraction, const xkV3& pointA, const xkV3& pointB,
                             const xkV3& normal, int count, xkDynObject* bodyA, xkDynObject* bodyB, int32_t kind);
// Vertex `index` of a box kind (from the corner bits) or a polyhedral kind, in its own frame.
xkV3 xk_PhysObject_FormVertex(const xkForm& form, int index);
// Six-bit outcodes of each record against the box grown by `grow` (bit 0 both ends below the
// minimum x, 1 y, 2 z; bits 3-5 above the maximum); returns their AND.
uint8_t xk_PhysObject_Outcodes(const xkPreparedVertex* records, int count, const xkBox& box, float grow,
                               uint8_t* outcodes);
// The box pre-test of the current forms with their rounding radii: false when they cannot
// touch. Leaves the outcodes in the current pair.
bool xk_PhysObject_BoxPretest(const xkPreparedVertex* first, const xkPreparedVertex* second, int firstCount,
                              int secondCount, float firstRadius, float secondRadius);
// Keeps the contacts whose normal points away from the body's joint anchor; returns how many.
int xk_PhysObject_ParentContactFilter(const xkDynObject* body, xkConstraintRow* contacts, int count);
// True when the body can move neither way (locked or held by its world joint).
bool xk_PhysObject_IsImmovable(const xkDynObject& body);

}  // namespace XK
