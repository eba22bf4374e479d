/*
 * Decides which outline a poly part shows and queues it as line commands. Script setters fill the
 * point list, its coordinate count, the flags and the size independently of one another. Choose
 * reads them together at draw time, so the setters may be called in any order.
 */
#include "engine/menu/parts/poly_form.h"

#include "engine/maths/matrix23.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/menu/parts/part_tables.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/script/stack.h"

namespace XK {

namespace {

// The first count points as the form's corners; none when the list in use is shorter.
LubePolyCorners Through(const LubePolyForm& form, int count)
{
    LubePolyCorners out;
    // Returns with count still -1, which callers take as nothing to draw.
    if (form.PointsInUse() < std::size_t(count))
        return out;
    out.count = count;
    for (int i = 0; i < count; ++i)
        out.corners[i] = form.points[std::size_t(i)];
    return out;
}

}  // namespace

std::size_t LubePolyForm::PointsInUse() const { return xk_LubePart_PointsInUse(coordinateCount, points); }

LubePolyCorners LubePolyForm::Choose(xkV2 p, std::uint32_t builtBoxBelow) const
{
    LubePolyCorners out;
    if (triangle) {
        // A single coordinate is enough to leave the built triangle, but Through needs three
        // points in use: a count of 2 gives one point and draws nothing, 6 gives three.
        if (coordinateCount > 0)
            return Through(*this, 3);
        out.count = 3;
        out.corners[0] = p;
        out.corners[1] = {p.x + width, p.y};
        // With p (10, 50), width 20 and height 30 the apex is (20, 20). Height is subtracted here
        // but added for the box, whose far corner would be (30, 80).
        out.corners[2] = {p.x + width / 2.0f, p.y - height};
        return out;
    }
    if (box) {
        if (coordinateCount >= builtBoxBelow)
            return Through(*this, 4);
        out.count = 4;
        out.corners[0] = p;
        out.corners[1] = {p.x + width, p.y};
        out.corners[2] = {p.x + width, p.y + height};
        out.corners[3] = {p.x, p.y + height};
        return out;
    }
    out.count = 0;
    return out;
}

// Replaces the points but not coordinateCount, so set_numPoints decides how many are used.
void LubePolyForm::ScriptSetPoly(CLubeMenuItemPart&, IStack& stream) { points = xk_LubePart_PopPairs(stream); }

void LubePolyForm::ScriptSetNumPoints(CLubeMenuItemPart&, IStack& stream) { stream.PopU32(coordinateCount); }

void LubePolyForm::ScriptSetWidth(CLubeMenuItemPart& part, IStack& stream)
{
    xk_LubePart_PopTransitioned(part, stream, &width);
}

void LubePolyForm::ScriptSetHeight(CLubeMenuItemPart& part, IStack& stream)
{
    xk_LubePart_PopTransitioned(part, stream, &height);
}

void LubePolyForm::ScriptSetTri(CLubeMenuItemPart&, IStack& stream)
{
    bool value = false;
    stream.PopBool(value);
    triangle = value ? 1 : 0;
}

void LubePolyForm::ScriptSetBox(CLubeMenuItemPart&, IStack& stream)
{
    bool value = false;
    stream.PopBool(value);
    box = value ? 1 : 0;
}

// The points are taken by value, so transforming them in place leaves the caller's list unchanged.
// If no command can be allocated, the line is dropped.
void xk_Lube_QueueLine(const xkM23& world, xkV2 a, xkV2 b, std::uint32_t colour)
{
    DrawCommand* command = xk_DrawList_AllocCommand();
    if (!command)
        return;
    xk_M23_TransformPointInPlace(&a, world);
    xk_M23_TransformPointInPlace(&b, world);
    xk_Draw2D_ToCentred(a.x, a.y);
    xk_Draw2D_ToCentred(b.x, b.y);
    command->kind = XK_DRAW_LINE;
    command->blendMode = 0;
    command->translucent = 1;
    // Both x values come first, then both y values.
    command->data.line = {a.x, b.x, a.y, b.y, colour};
}

void xk_Lube_QueueOutline(const xkM23& world, const xkV2* points, std::size_t count, bool closed,
                          std::uint32_t colour)
{
    // Written as i + 1 < count because count - 1 would wrap for an empty list.
    for (std::size_t i = 0; i + 1 < count; ++i)
        xk_Lube_QueueLine(world, points[i], points[i + 1], colour);
    // Two points are already joined by one line, so closing starts at three; a box's 4 corners
    // give 4 lines.
    if (closed && count > 2)
        xk_Lube_QueueLine(world, points[count - 1], points[0], colour);
}

}  // namespace XK
