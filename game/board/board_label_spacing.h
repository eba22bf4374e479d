#pragma once
// Keeps the troop labels on the screen apart. Each country's label stands at its anchor (its
// troop marker projected); where countries lie close the badges of neighbours would cover each
// other's digits, so overlapping labels are pushed apart along the line between their middles,
// each by at most `mostShift` from its anchor (a label stays on or beside its own country) and
// never further out of the screen than its anchor lies.
//
// The placement is a function of the anchors alone, worked from scratch each frame in a fixed
// number of rounds: the same anchors give the same places (a resting camera shows no jitter),
// and anchors that move smoothly move the labels smoothly. Labels that do not overlap keep their
// anchors exactly.
//
// Pure, allocates nothing; any thread.

#include <cstddef>

#include "engine/maths/types.h"

// One label: where its country puts it, where it is drawn (written by the separation) and half
// its badge's width in pixels. Two labels overlap while their middles lie closer than the sum of
// their halves along both axes.
struct CLabelPlace {
  XK::xkV2 anchor;
  XK::xkV2 at;
  float half;
};

struct CLabelSpacing {
  // The farthest a label moves from its anchor, in pixels.
  float mostShift = 0.0f;
  // The screen, in pixels (0: no bounds).
  float width = 0.0f;
  float height = 0.0f;
};

// Sets every label's `at` from the anchors. Labels with identical anchors part sideways, the
// earlier one to the left.
void xk_Board_SeparateLabels(CLabelPlace* labels, size_t count, const CLabelSpacing& spacing);

// Sizes every label to the room its neighbours leave before they are parted: a label's half is
// at most half the distance from its anchor to the nearest other anchor (along the longer axis:
// badges are square), less `gap`, so neighbouring badges of the fitted size stand side by side
// without overlapping. A half never grows, and never shrinks below `leastHalf` (the smallest
// badge whose digits read); only labels at that least size are left for the parting to move.
void xk_Board_FitLabels(CLabelPlace* labels, size_t count, float leastHalf, float gap);

// How far the label at `index` may grow around its place towards the half `wanted` (a selected or
// pulsing badge drawn larger over the rest) while keeping `gap` clear of every other label as it
// stands: never less than its own half.
float xk_Board_RoomToGrow(const CLabelPlace* labels, size_t count, size_t index, float wanted, float gap);
