#include "engine/menu/parts/poly_part.h"

#include "engine/menu/parts/part_rows.h"

namespace XK {

using Part = CLubeMIPPoly;

const char* const Part::kLuaTypeName = "XK_LubeMIPPoly";

namespace {

// A box is built from the width and height until points 0 to 3 are all in use.
constexpr std::uint32_t kBuiltBoxBelow = 8;

constexpr std::uint32_t kGroups = kPartRowsAll & ~kPartRowsNormalisedOrigin;
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(xk_Lube_PolyFormRows<Part>());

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

}  // namespace XK
