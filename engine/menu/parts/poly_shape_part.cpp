/*
 * Turns a part's poly form into textured quads and strips. On each draw the form chooses its
 * corners, and their count picks the path: four make a box, three a triangle, and zero means the
 * points in use are drawn as they stand. The box path mixes in the inherited alpha, while strips
 * take the packed colour unchanged.
 */
#include "engine/menu/parts/poly_shape_part.h"

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"
#include "engine/render/draw2d/shapes.h"

namespace XK {

namespace {

// A box is built from the width and height only while no coordinate is in use.
constexpr std::uint32_t kBuiltBoxBelow = 1;
constexpr std::uint32_t kOutlineColour = 0xFF0000FF;

}  // namespace

CLubeMenuItemPart* xk_Lube_CreatePolyShape(CLubeMenuItem&) { return new CLubeMIPPolyShape; }

CLubeMIPPolyShape::~CLubeMIPPolyShape()
{
    if (m_image)
        xk_Image_Release(m_image);
}

void CLubeMIPPolyShape::Render(const xkM23& world, std::uint32_t alpha)
{
    const LubePolyCorners form = m_form.Choose(m_position, kBuiltBoxBelow);
    if (form.count == 4) {
        DrawBox(world, form, alpha);
    } else if (form.count == 3) {
        DrawStrip(world, form.corners, 3);
    } else if (form.count == 0) {
        DrawStrip(world, m_form.points.data(), m_form.PointsInUse());
    }
    // The outline does not wait for the fill, so a form short of texture coordinates still shows
    // its shape; chosen corners are closed, the points in use stay open.
    if (m_debugOutline && form.count > 0)
        xk_Lube_QueueOutline(world, form.corners, std::size_t(form.count), true, kOutlineColour);
    else if (m_debugOutline && form.count == 0)
        xk_Lube_QueueOutline(world, m_form.points.data(), m_form.PointsInUse(), false, kOutlineColour);
}

void CLubeMIPPolyShape::DrawBox(const xkM23& world, const LubePolyCorners& box, std::uint32_t alpha)
{
    if (m_textureCoords.size() < 4)
        return;
    // The quad takes its corners as a 2 x 2 grid: the perimeter's first, second, fourth, third.
    const int order[4] = {0, 1, 3, 2};
    xkV2 points[4];
    for (int i = 0; i < 4; ++i)
        xk_M23_TransformPoint(&points[i], box.corners[order[i]], world);
    // Multiplies two alphas of 0 to 255 and divides by 256: 128 and 255 give 32640 >> 8 = 127.
    const std::uint32_t colourAlpha = ((alpha & 0xFF) * (m_packedColour >> 24)) >> 8;
    const std::uint32_t colour = (m_packedColour & 0x00FFFFFF) | colourAlpha << 24;
    xk_Draw2D_Image(m_image, points, m_textureCoords.data(), m_textureCoords.data(), colour, m_blendMode, nullptr);
}

void CLubeMIPPolyShape::DrawStrip(const xkM23& world, const xkV2* points, std::size_t count)
{
    // Fewer than three points hold no triangle, and the one count passed on covers both arrays, so
    // each point needs a coordinate.
    if (count < 3 || m_textureCoords.size() < count)
        return;
    // A member buffer, so its storage is reused from one draw to the next.
    m_screenPoints.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        xk_M23_TransformPoint(&m_screenPoints[i], points[i], world);
    xk_Draw2D_Polygon(m_image, m_screenPoints.data(), m_textureCoords.data(), std::int32_t(count), m_packedColour,
                      m_blendMode);
}

}  // namespace XK
