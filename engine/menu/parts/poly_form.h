// What the poly line and poly shape parts share: the point list with its coordinate count, the
// triangle and box flags, the size of the built forms, the choice of form, and the line commands
// their outlines are drawn with.
//
// Points are in the part's own space; the built box and triangle are laid out from the part's
// position. A form never reads a point beyond the list: a triangle or box through points whose
// list is too short is not drawn. Main thread of the menu system.
#pragma once

#include "engine/maths/types.h"
#include "engine/script/lua_class.h"

#include <array>
#include <cstdint>
#include <vector>

class IStack;

namespace XK {

class CLubeMenuItemPart;

// Corners of the form to draw: 3 for a triangle, 4 for a box (in perimeter order), 0 for the
// kind's polyline or polygon through the points in use, -1 for nothing.
struct LubePolyCorners {
    int count = -1;
    xkV2 corners[4];
};

struct LubePolyForm {
    std::uint32_t coordinateCount = 0;
    std::uint8_t triangle = 0;
    std::uint8_t box = 0;
    float width = 0.0f;   // transitionable
    float height = 0.0f;  // transitionable
    std::vector<xkV2> points;

    // The form to draw (the triangle flag first). A box is built from the width and height while
    // the coordinate count is below builtBoxBelow, else it runs through points 0 to 3.
    LubePolyCorners Choose(xkV2 position, std::uint32_t builtBoxBelow) const;
    // Points of the polyline or polygon.
    std::size_t PointsInUse() const;

    // The script setters both kinds share, each given the part that owns the form (whose
    // transitions run the width and height).
    void ScriptSetPoly(CLubeMenuItemPart& part, IStack& stream);
    void ScriptSetNumPoints(CLubeMenuItemPart& part, IStack& stream);
    void ScriptSetWidth(CLubeMenuItemPart& part, IStack& stream);
    void ScriptSetHeight(CLubeMenuItemPart& part, IStack& stream);
    void ScriptSetTri(CLubeMenuItemPart& part, IStack& stream);
    void ScriptSetBox(CLubeMenuItemPart& part, IStack& stream);
};

// The script rows of the form's setters, in their order, for a kind whose OnForm calls a setter
// on its form.
template <class Kind>
constexpr std::array<LuaMethodRow<Kind>, 6> xk_Lube_PolyFormRows()
{
    return {{
        {"set_poly", &Kind::template OnForm<&LubePolyForm::ScriptSetPoly>},
        {"set_numPoints", &Kind::template OnForm<&LubePolyForm::ScriptSetNumPoints>},
        {"set_poly_width", &Kind::template OnForm<&LubePolyForm::ScriptSetWidth>},
        {"set_poly_height", &Kind::template OnForm<&LubePolyForm::ScriptSetHeight>},
        {"set_tri", &Kind::template OnForm<&LubePolyForm::ScriptSetTri>},
        {"set_box", &Kind::template OnForm<&LubePolyForm::ScriptSetBox>},
    }};
}

// Queues a line from a to b, both in the part's space, mapped by the world transform and centred:
// no image, blend preset 0, translucent.
void xk_Lube_QueueLine(const xkM23& world, xkV2 a, xkV2 b, std::uint32_t colour);
// Lines between consecutive points, and from the last back to the first when closed.
void xk_Lube_QueueOutline(const xkM23& world, const xkV2* points, std::size_t count, bool closed,
                          std::uint32_t colour);

}  // namespace XK
