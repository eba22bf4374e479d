#pragma once
// Contact lists: where collision puts the contacts of one body (against the world) or of one
// pair of bodies. A list is a run of at most XK_CONTACTS_PER_PAIR rows in the step's contact
// buffer, sorted by ascending fraction of the tick (0 to 1 swept, 1.05 resting at the end of the
// tick, 10 to 11.2 a face corner embedded in the form). A slot being appended is marked with
// XK_APPENDING_WORLD or XK_APPENDING_PAIR and never stays in a list.
//
// Row fields as collision fills them: armA / armB the contact point less the body's centre of
// mass in that body's frame, directionA / directionB the unit normal in that body's frame
// (pointing into body A, out of body B), face the world face met (or null), word0 the number of
// body A's form in its shape and word1 the feature (world lists: the face edge being tested;
// pairs: the number of body B's form). Main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

struct xkDynObject;
struct xkConstraintRow;

inline constexpr float XK_APPENDING_WORLD = 200.0f;
inline constexpr float XK_APPENDING_PAIR = 2.0f;
inline constexpr float XK_FRACTION_RESTING = 1.05f;

// Codes of the maths-error report.
enum : int { XK_MATHS_ERROR_WORLD = 1, XK_MATHS_ERROR_PAIR = 2 };

// What a world contact records besides its geometry: the body's form being tested (its number
// in the shape), the face edge being tested, and the face that the corner sweeps of a face
// name in their contacts. Object-versus-world collision keeps it current.
struct xkWorldContactSource {
  int32_t form;
  int32_t faceEdge;
  const void* cornerFace;
};
xkWorldContactSource& xk_PhysWorld_ContactSource();

// Makes room in a list of *count contacts for one at `fraction`: a list of fewer than
// XK_CONTACTS_PER_PAIR first grows by a slot marked `appending`; the rows from the first with a
// larger fraction move one place back (a full list loses its last). Returns the slot, or -1
// when no listed fraction is larger: then *appendingLast tells whether the appended slot was
// last (a fraction of `appending` or more, or not a number), and that slot is taken away again.
int xk_PhysContact_MakeSlot(xkConstraintRow* list, int* count, float fraction, float appending, bool* appendingLast);

// Adds a world contact to the body's list (count 0 to 4 contacts at `list`): dropped when a
// joint to the world or a locked translation holds it, merged with a listed contact at nearly
// the same point, else inserted by fraction. point and normal are in the body's frame; extra
// (optional) goes to the point B field. Returns the new count.
int xk_PhysWorld_AddContact(xkConstraintRow* list, float fraction, const xkV3& point, const xkV3& normal, int count,
                            xkDynObject* body, int32_t kind, const void* face, const xkV3* extra);
// The leading group of a world list that the step keeps: the contacts that agree with the
// first in kind (or come within 0.1 of its fraction) and in normal (cosine above 0.95).
int xk_PhysWorld_TrimContacts(const xkConstraintRow* list, int count);
// Once per run: three log lines naming the error code, the bodies' lumps ("world" without body
// B), the fraction and the kind.
void xk_Phys_ReportMathsError(int code, const xkDynObject* other, const xkDynObject* body, int32_t kind, float fraction);

}  // namespace XK
