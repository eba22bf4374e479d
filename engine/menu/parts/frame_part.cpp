/*
 * Draws a framed box by laying up to two images over one shared grid. SetTileSize measures an
 * image and stores the cut fractions, and Render reuses them each time with the current box size,
 * so a resize needs no new measurement. The part holds its border and fill images until they are
 * replaced or it is destroyed.
 */
#include "engine/menu/parts/frame_part.h"

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"
#include "engine/menu/parts/frame_grid.h"
#include "engine/menu/parts/part_image.h"
#include "engine/render/draw2d/shapes.h"

namespace XK {

CLubeMenuItemPart* xk_Lube_CreateFrame(CLubeMenuItem&) { return new CLubeMIPFrame; }

CLubeMIPFrame::~CLubeMIPFrame()
{
    xk_LubePart_ReleaseImage(m_border);
    xk_LubePart_ReleaseImage(m_fill);
}

void CLubeMIPFrame::GetTypeInfo(PartTypeInfo& info)
{
    info.typeName = "frame";
    // Only the fill names the resource; a frame with just a border leaves resourceName untouched.
    if (m_fill)
        info.resourceName = xk_LubePart_ImageName(m_fill);
}

void CLubeMIPFrame::SetTileSize(float x, float y)
{
    m_tileSizeX = x;
    m_tileSizeY = y;
    xkImage* measure = m_border ? m_border : m_fill;
    // Has to come before the width and height are read, since the fractions are computed from them
    // at once and stored.
    xk_LubePart_AwaitSize(measure);
    xk_LubeFrame_Fractions(x, y, measure ? measure->width : 0, measure ? measure->height : 0, m_columnFractions,
                           m_rowFractions);
}

void CLubeMIPFrame::Render(const xkM23& world, std::uint32_t alpha)
{
    if (!m_fill && !m_border)
        return;
    LubeFrameGrid grid;
    xk_LubeFrame_BuildGrid(m_size.x, m_size.y, m_tileSizeX, m_tileSizeY, m_columnFractions, m_rowFractions, m_uv,
                           &grid);
    // Only the positions are transformed; the texture coordinates do not depend on where the part
    // stands.
    for (xkV2& point : grid.positions)
        xk_M23_TransformPointInPlace(&point, world);
    const std::uint32_t colour = xk_Lube_DrawColour(m_packedColour, alpha);
    // The fill goes first so that the border lands on top of it. Both use the same fractions, even
    // if their image sizes differ.
    for (xkImage* image : {m_fill, m_border}) {
        if (image)
            xk_Draw2D_Frame(4, grid.positions, grid.textureCoords, 4, colour, m_blendMode, image);
    }
}

}  // namespace XK
