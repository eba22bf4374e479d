#pragma once
// Contact detection for the island being resolved: for each body of the island ring its world
// contacts (face cache refreshed first), the rows of its extra-contacts callback, and its
// object contacts, whose candidates come from a sweep and prune along X over the world list
// (sorted by X) and the bodies' pass stamps; bodies met join the island at once. Finally the
// joint-limit contacts of the island. The object search adds nothing once
// XK_CONTACT_ROWS_LIMIT rows are held. Main thread, inside the step.

namespace XK {

struct xkDynObject;
struct xkDynWorld;
struct xkConstraintRow;

// Proximity contacts push two bodies apart while their centres are closer than the sum of
// their radii, unless they separate faster than this along the line between them.
inline constexpr float XK_PROXIMITY_CLOSING = -0.25f;

// The island's contacts into `buffer` (XK_ROW_BUFFER_ROWS rows); returns their number.
int xk_PhysCore_DetectIsland(xkConstraintRow* buffer, xkDynWorld* world, xkDynObject* body);
// True when two bodies are kept from colliding: one's collision mask complement shares a bit
// with the other's collision group, either has XK_PHYS_NO_COLLISION, or one is joined to the
// other through its second joint.
bool xk_PhysCore_PairFiltered(const xkDynObject& a, const xkDynObject& b);
// The contacts between the parts of the body's own hierarchy, from `count` on; returns the new
// count.
int xk_PhysCore_HierarchyContacts(xkDynObject* body, xkConstraintRow* rows, int count);

}  // namespace XK
