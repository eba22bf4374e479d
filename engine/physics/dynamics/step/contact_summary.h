#pragma once
// Contact summaries: the contacts of one tick gathered per pair of objects and direction, with
// up to XK_SUMMARY_POINTS points a side and their weighted mean, for the substances' impact
// callbacks and a summary hook. At most XK_CONTACT_SUMMARIES summaries a tick; further
// contacts and points are dropped. Main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {
class Lump;
struct xkConstraintRow;
inline constexpr int XK_CONTACT_SUMMARIES = 200;
inline constexpr int XK_SUMMARY_POINTS = 10;
}  // namespace XK

// Points and normals are in each object's own frame (the world's for a world contact).
struct xkContactSummary {
  float weight;  // the sum of the contacts' impulses
  int32_t count;
  XK::Lump* objectA;
  XK::xkV3 normalA;
  XK::xkV3 pointsA[XK::XK_SUMMARY_POINTS];
  XK::xkV3 sumA;  // impulse-weighted point sum, the mean once finished
  uint32_t formsA[XK::XK_SUMMARY_POINTS];
  XK::Lump* objectB;  // null against the world
  XK::xkV3 normalB;
  XK::xkV3 pointsB[XK::XK_SUMMARY_POINTS];
  XK::xkV3 sumB;
  uint32_t formsB[XK::XK_SUMMARY_POINTS];
  int32_t kinds[XK::XK_SUMMARY_POINTS];
  const void* faces[XK::XK_SUMMARY_POINTS];
};

namespace XK {

using xkContactFilter = void (*)(const xkConstraintRow* rows, int count);
using xkSummaryHook = void (*)(int count, xkContactSummary* summaries);

// The physics step's contact callback: gathers the solved rows (their impulses in the depth
// field, in lump terms: see xkConstraintRow) of objects with mechanics flag 0x1000.
void xk_Mechanics_GatherContacts(const xkConstraintRow* rows, int count);
// End of tick: means, the summary hook, the substances' impact callbacks; then empties the table.
void xk_Mechanics_FinishSummaries();
int xk_Mechanics_SummaryCount();
const xkContactSummary* xk_Mechanics_Summary(int index);
void xk_Mechanics_SetContactFilter(xkContactFilter filter);
void xk_Mechanics_SetSummaryHook(xkSummaryHook hook);

}  // namespace XK
