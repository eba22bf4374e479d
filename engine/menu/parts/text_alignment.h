// Where a text part (and a line edit) anchors its text inside its box, and the layout flags it
// lays the text out with, for each value of the script table "text_alignment" (0 top_left to
// 8 bottom).
#pragma once

#include <cstdint>

namespace XK {

// Values of the script table "text_alignment".
enum LubeTextAlignment : int {
    kTextTopLeft = 0,
    kTextTopRight = 1,
    kTextBottomLeft = 2,
    kTextBottomRight = 3,
    kTextCentre = 4,
    kTextLeft = 5,
    kTextRight = 6,
    kTextTop = 7,
    kTextBottom = 8,
};

struct LubeTextAnchor {
    float x = 0.0f;  // in the part's own units, truncated toward zero
    float y = 0.0f;
    std::uint32_t flags = 0;  // XK_TEXT_* layout flags
};

// The anchor in a box width x height and the flags of an alignment; a value outside 1-8 counts as
// top_left. A scrolling text keeps the anchor but is laid out from the top.
LubeTextAnchor xk_LubeText_Anchor(int alignment, float width, float height, bool scrolling);

}  // namespace XK
