/*
 * Holds the image of a tile part and draws it as a grid of quads. SetImage swaps the image and
 * resizes the part to it; Render copies the part's fields into a LubeTileSource, builds the grid,
 * moves it into world space and submits it in one call. The grid is rebuilt on each drawing, so
 * changed fields show at the next Render.
 */
#include "engine/menu/parts/tile_part.h"

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"
#include "engine/menu/parts/part_image.h"
#include "engine/menu/parts/tile_grid.h"
#include "engine/render/draw2d/shapes.h"

#include <algorithm>

namespace XK {

// The caller receives a newly allocated part; the item is not used.
CLubeMenuItemPart* xk_Lube_CreateTile(CLubeMenuItem&) { return new CLubeMIPTile; }

CLubeMIPTile::~CLubeMIPTile() { xk_LubePart_ReleaseImage(m_image); }

void CLubeMIPTile::SetImage(const char* name)
{
    // The old image is released first because the next line overwrites the only pointer this part
    // keeps to it.
    xk_LubePart_ReleaseImage(m_image);
    m_image = xk_LubePart_LoadImage(name, true);
    if (!m_image)
        return;
    xk_LubePart_AwaitSize(m_image);
    SetSize(float(m_image->width), float(m_image->height));
}

void CLubeMIPTile::Render(const xkM23& world, std::uint32_t alpha)
{
    if (!m_image)
        return;
    LubeTileSource source;
    source.width = m_size.x;
    source.height = m_size.y;
    source.imageWidth = m_image->width;
    source.imageHeight = m_image->height;
    std::copy(m_tileUv, m_tileUv + 4, source.uv);
    source.alignment = m_tileAlignment;
    source.flags = m_flags;
    LubeTileGrid grid;
    // On false nothing is drawn and m_gridRows and m_gridColumns keep the counts of the last
    // successful build.
    if (!xk_LubeTile_BuildGrid(source, &grid))
        return;
    m_gridRows = grid.rows;
    m_gridColumns = grid.columns;
    // The grid is local to this call, so its points can be transformed in place.
    for (xkV2& point : grid.positions)
        xk_M23_TransformPointInPlace(&point, world);
    xk_Draw2D_Frame(grid.rows, grid.positions.data(), grid.textureCoords.data(), grid.columns,
                    xk_Lube_DrawColour(m_packedColour, alpha), m_blendMode, m_image);
}

}  // namespace XK
