// The script face of the poly shape part: the methods of "XK_LubeMIPPolyShape".
#include "engine/menu/parts/poly_shape_part.h"

#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/menu/parts/part_tables.h"
#include "engine/menu/parts/shape_image.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPPolyShape;

const char* const Part::kLuaTypeName = "XK_LubeMIPPolyShape";

namespace {

constexpr auto kRows = xk_Lube_PartRows<Part, kPartRowsAll & ~kPartRowsNormalisedOrigin>(std::array<LuaMethodRow<Part>, 11>{{
    {"set_image", &Part::ScriptSetImage},
    {"set_blend_mode", &Part::ScriptSetBlendMode},
    {"get_blend_mode", &Part::ScriptGetBlendMode},
    {"set_poly", &Part::ScriptSetPoly},
    {"set_numPoints", &Part::ScriptSetNumPoints},
    {"set_poly_width", &Part::ScriptSetPolyWidth},
    {"set_poly_height", &Part::ScriptSetPolyHeight},
    {"set_tri", &Part::ScriptSetTri},
    {"set_box", &Part::ScriptSetBox},
    {"set_uv", &Part::ScriptSetUv},
    {"set_debug_poly", &Part::ScriptSetDebugPoly},
}});

}  // namespace

const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

int Part::ScriptSetImage(IStack& stream) { return xk_LubePart_ScriptSetShapeImage(*this, m_image, stream); }

int Part::ScriptSetBlendMode(IStack& stream)
{
    xk_LubePart_PopBlendMode(stream, m_blendMode);
    return 0;
}

int Part::ScriptGetBlendMode(IStack& stream)
{
    stream.PushS32(m_blendMode);
    return 1;
}

int Part::ScriptSetPoly(IStack& stream)
{
    m_form.ScriptSetPoly(stream);
    return 0;
}

int Part::ScriptSetNumPoints(IStack& stream)
{
    m_form.ScriptSetNumPoints(stream);
    return 0;
}

int Part::ScriptSetPolyWidth(IStack& stream)
{
    xk_LubePart_PopTransitioned(*this, stream, &m_form.width);
    return 0;
}

int Part::ScriptSetPolyHeight(IStack& stream)
{
    xk_LubePart_PopTransitioned(*this, stream, &m_form.height);
    return 0;
}

int Part::ScriptSetTri(IStack& stream)
{
    m_form.ScriptSetTri(stream);
    return 0;
}

int Part::ScriptSetBox(IStack& stream)
{
    m_form.ScriptSetBox(stream);
    return 0;
}

int Part::ScriptSetUv(IStack& stream)
{
    m_textureCoords = xk_LubePart_PopPairs(stream);
    return 0;
}

int Part::ScriptSetDebugPoly(IStack& stream)
{
    bool value = false;
    stream.PopBool(value);
    m_debugOutline = value ? 1 : 0;
    return 0;
}

}  // namespace XK
