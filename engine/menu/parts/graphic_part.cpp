/*
 * Shows one image as a transformed quad, with an optional mask and pixel shader. SetImage picks
 * the image and sizes the part to it; Render builds the quad from the box, crop, uv and flip
 * flags, moves its corners into the world and draws it. Data players enter through ExecuteOpcode,
 * which runs a method against their argument stream. The part holds the image and the mask until
 * each is replaced or the part is destroyed.
 */
#include "engine/menu/parts/graphic_part.h"

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"
#include "engine/menu/part_opcodes.h"
#include "engine/menu/parts/graphic_quad.h"
#include "engine/menu/parts/part_image.h"
#include "engine/menu/parts/part_skew.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/draw2d/shapes.h"

#include <strings.h>

namespace XK {

CLubeMenuItemPart* xk_Lube_CreateGraphic(CLubeMenuItem&) { return new CLubeMIPGraphic; }

CLubeMIPGraphic::~CLubeMIPGraphic()
{
    xk_LubePart_ReleaseImage(m_image);
    xk_LubePart_ReleaseImage(m_mask);
}

void CLubeMIPGraphic::ExecuteOpcode(int opcode, IStack& stream)
{
    // Built on the first call and shared by all graphic parts, so later opcodes cost no
    // rebuilding.
    static const LubeOpcodeIndex kIndex = xk_Lube_BuildOpcodeIndex<CLubeMIPGraphic>();
    xk_Lube_RunOpcode(*this, kIndex, opcode, stream);
}

void CLubeMIPGraphic::GetLocalTransform(xkM23& out, const xkM23& parent)
{
    // Replaces the usual local transform so that the two skew values take part in it.
    xk_LubePart_SkewedTransform(*this, m_skewX, m_skewY, out, parent);
}

void CLubeMIPGraphic::GetTypeInfo(PartTypeInfo& info)
{
    info.typeName = "graphic";
    if (m_image)
        info.resourceName = xk_LubePart_ImageName(m_image);
}

bool CLubeMIPGraphic::SetImage(const char* name)
{
    const char* current = xk_LubePart_ImageName(m_image);
    // Returns before SetSize, so naming the current image again keeps a size that was changed
    // since it was loaded.
    if (current && name && strcasecmp(current, name) == 0)
        return true;
    xkImage* old = m_image;
    m_image = xk_LubePart_LoadImage(name, false);
    if (m_image) {
        // The size must be known before the next line copies it into the part.
        xk_LubePart_AwaitSize(m_image);
        SetSize(float(m_image->width), float(m_image->height));
    }
    // Released only after the new image has been requested; when loading yields no image the old
    // one is still let go.
    xk_LubePart_ReleaseImage(old);
    return m_image != nullptr;
}

void CLubeMIPGraphic::Render(const xkM23& world, std::uint32_t alpha)
{
    // With this flag set the part draws nothing, though its other state stays intact.
    if (m_flags & kGraphicFolly)
        return;
    const LubeGraphicQuad quad = xk_LubeGraphic_BuildQuad(m_size.x, m_size.y, m_crop, m_uv, m_flags);
    // The transformed corners go into a separate array, leaving the quad as built.
    xkV2 points[4];
    for (int i = 0; i < 4; ++i)
        xk_M23_TransformPoint(&points[i], quad.corners[i], world);
    xk_Draw2D_SetPixelShader(m_pixelShader);
    xk_Draw2D_Image(m_image, points, quad.textureCoords, nullptr, xk_Lube_DrawColour(m_packedColour, alpha),
                    m_blendMode, m_mask);
    // The shader is drawing state, not an argument of the draw, so without this reset it would
    // carry over to whatever is drawn next.
    xk_Draw2D_SetPixelShader(0);
}

}  // namespace XK
