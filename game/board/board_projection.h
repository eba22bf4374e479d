#pragma once
// Projection of a world point to the board viewport's pixels, the one formula behind the board's
// labels, counters and overlays: (cx, cy, cw) are the first, second and fourth components of
// (x, y, z, 1) times the world-to-clip matrix; screen x = w/2 · (1 + cx/cw), y = h/2 · (1 − cy/cw).
//
// A point on or behind the camera's plane (cw not above a small positive bound) has no place on
// the screen: dividing by its cw would mirror it into view or send it to infinity. Such a point
// is refused instead, so callers skip what they would have drawn there.

#include "engine/maths/types.h"

// True with the pixel position in *out; false (and *out zeroed) for a point the camera cannot see
// in front of it. Any thread; pure.
bool ProjectBoardPoint(const XK::xkM44& worldToClip, const XK::xkV3& point, float width, float height,
                       XK::xkV2* out);
