#include "engine/menu/parts/poly_part.h"

#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPPoly;

const char* const Part::kLuaTypeName = "XK_LubeMIPPoly";

namespace {

// A box is built from the width and height until points 0 to 3 are all in use.
constexpr std::uint32_t kBuiltBoxBelow = 8;

constexpr auto kRows = xk_Lube_PartRows<Part, kPartRowsAll & ~kPartRowsNormalisedOrigin>(std::array<LuaMethodRow<Part>, 6>{{
    {"set_poly", &Part::ScriptSetPoly},
    {"set_numPoints", &Part::ScriptSetNumPoints},
    {"set_poly_width", &Part::ScriptSetPolyWidth},
    {"set_poly_height", &Part::ScriptSetPolyHeight},
    {"set_tri", &Part::ScriptSetTri},
    {"set_box", &Part::ScriptSetBox},
}});

}  // namespace

const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

CLubeMenuItemPart* xk_Lube_CreatePoly(CLubeMenuItem&) { return new CLubeMIPPoly; }

void Part::Render(const xkM23& world, std::uint32_t)
{
    const LubePolyCorners form = m_form.Choose(m_position, kBuiltBoxBelow);
    if (form.count > 0)
        xk_Lube_QueueOutline(world, form.corners, std::size_t(form.count), true, m_packedColour);
    else if (form.count == 0)
        xk_Lube_QueueOutline(world, m_form.points.data(), m_form.PointsInUse(), false, m_packedColour);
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

}  // namespace XK
