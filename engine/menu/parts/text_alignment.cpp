/*
 * Turns an alignment value into an anchor point in the box and the layout flags that go with it.
 * Everything comes from one constant table indexed by the value, with a second set of flags for
 * scrolling text.
 */
#include "engine/menu/parts/text_alignment.h"

#include "engine/render/text/text_layout.h"

#include <cmath>

namespace XK {

namespace {

struct AlignmentRow {
    float across;  // the anchor as a fraction of the box
    float down;
    std::uint32_t flags;
    std::uint32_t scrollingFlags;
};

constexpr std::uint32_t kTopLeft = XK_TEXT_HEIGHT3 | XK_TEXT_TOP | XK_TEXT_LEFT;
constexpr std::uint32_t kTopRight = XK_TEXT_HEIGHT3 | XK_TEXT_TOP | XK_TEXT_RIGHT;
constexpr std::uint32_t kTopCentre = XK_TEXT_HEIGHT3 | XK_TEXT_TOP | XK_TEXT_CENTRE;

// The row order must match LubeTextAlignment, since the value is the index. Scrolling flags keep
// the row's horizontal side but hang the text from the top, because the window is counted from its
// first line.
constexpr AlignmentRow kRows[] = {
    {0.0f, 0.0f, kTopLeft, kTopLeft},                                                  // top_left
    {1.0f, 0.0f, kTopRight, kTopRight},                                                // top_right
    {0.0f, 1.0f, XK_TEXT_DESCENT | XK_TEXT_BOTTOM | XK_TEXT_LEFT, kTopLeft},          // bottom_left
    {1.0f, 1.0f, XK_TEXT_DESCENT | XK_TEXT_BOTTOM | XK_TEXT_RIGHT, kTopRight},        // bottom_right
    {0.5f, 0.5f, XK_TEXT_MIDDLE | XK_TEXT_CENTRE, kTopCentre},                        // centre
    {0.0f, 0.5f, XK_TEXT_MIDDLE | XK_TEXT_LEFT, kTopLeft},                            // left
    {1.0f, 0.5f, XK_TEXT_MIDDLE | XK_TEXT_RIGHT, kTopRight},                          // right
    {0.5f, 0.0f, kTopCentre | XK_TEXT_HEIGHT1, kTopCentre | XK_TEXT_HEIGHT1},         // top
    {0.5f, 1.0f, XK_TEXT_DESCENT | XK_TEXT_BOTTOM | XK_TEXT_CENTRE, kTopCentre},      // bottom
};

}  // namespace

LubeTextAnchor xk_LubeText_Anchor(int alignment, float width, float height, bool scrolling)
{
    // The test starts at 1 because 0 and every value out of range share row 0, which also keeps
    // the index inside the table.
    const AlignmentRow& row = kRows[alignment >= kTextTopRight && alignment <= kTextBottom ? alignment : kTextTopLeft];
    LubeTextAnchor anchor;
    // Adding a half before cutting rounds a positive size to the nearest unit: a centred text in a
    // width of 101 gives 50.5 + 0.5 = 51.
    anchor.x = std::trunc(width * row.across + 0.5f);
    anchor.y = std::trunc(height * row.down + 0.5f);
    anchor.flags = scrolling ? row.scrollingFlags : row.flags;
    return anchor;
}

}  // namespace XK
