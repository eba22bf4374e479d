// Table arguments of the part kinds' script methods: lists of numbers and of (x, y) pairs, and the
// points in use of a list whose count is kept apart from it.
#pragma once

#include "engine/maths/types.h"

#include <cstdint>
#include <vector>

class IStack;

namespace XK {

// The numbers of a table argument, up to its first nil; empty when the argument is not a table.
// The argument is taken off the stream either way.
std::vector<float> xk_LubePart_PopNumbers(IStack& stream);
// A table of numbers x1, y1, x2, y2, ... as a point list with room for one point per number: the
// first n / 2 points are filled from the pairs, the rest are (0, 0).
std::vector<xkV2> xk_LubePart_PopPairs(IStack& stream);

// Points in use of a list whose coordinate count is count: count / 2, never more than the list
// holds.
inline std::size_t xk_LubePart_PointsInUse(std::uint32_t count, const std::vector<xkV2>& points)
{
    return count / 2 < points.size() ? count / 2 : points.size();
}

}  // namespace XK
