/*
 * Maps the bar's points in use to the screen on each draw and passes them, with the stored bar
 * settings, to the 2D shape call. The part holds one use of its image and gives it back when
 * destroyed.
 */
#include "engine/menu/parts/bar_part.h"

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"
#include "engine/menu/parts/part_tables.h"
#include "engine/render/draw2d/shapes.h"

namespace XK {

CLubeMenuItemPart* xk_Lube_CreateBar(CLubeMenuItem&) { return new CLubeMIPBar; }

CLubeMIPBar::~CLubeMIPBar()
{
    if (m_image)
        xk_Image_Release(m_image);
}

void CLubeMIPBar::Render(const xkM23& world, std::uint32_t)
{
    const std::size_t count = xk_LubePart_PointsInUse(m_coordinateCount, m_points);
    if (count == 0)
        return;
    // Writing by index relies on m_screenPoints being as long as m_points. Code that resizes one
    // must resize the other.
    for (std::size_t i = 0; i < count; ++i)
        xk_M23_TransformPoint(&m_screenPoints[i], m_points[i], world);
    // The colour's own alpha counts; the alpha inherited from the parents does not.
    xk_Draw2D_Shape(m_screenPoints.data(), std::int32_t(count), m_barWidth, m_packedColour, m_blendMode, m_image,
                    m_startCap, m_fillWidth, m_endCap, m_fillAmount, m_skew, nullptr);
}

}  // namespace XK
