// The script face of the poly shape part: the methods of "XK_LubeMIPPolyShape".
#include "engine/menu/parts/poly_shape_part.h"

#include "engine/menu/parts/part_field_rows.h"
#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/part_tables.h"
#include "engine/menu/parts/shape_image.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPPolyShape;

// Binds the poly shape to scripts: the shared part rows are joined at compile time with those for
// image, blend mode, form, texture coordinates and debug outline, and the setters here move stack
// values into the part's fields.
const char* const Part::kLuaTypeName = "XK_LubeMIPPolyShape";

namespace {

// Takes the shared groups without the normalised origin rows.
constexpr std::uint32_t kGroups = kPartRowsAll & ~kPartRowsNormalisedOrigin;
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(
    std::array<LuaMethodRow<Part>, 1>{{
        {"set_image", &Part::ScriptSetImage},
    }},
    xk_Lube_BlendModeRows<Part>(),
    xk_Lube_PolyFormRows<Part>(),
    std::array<LuaMethodRow<Part>, 2>{{
        {"set_uv", &Part::ScriptSetUv},
        {"set_debug_poly", &Part::ScriptSetDebugPoly},
    }});

}  // namespace

const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

int Part::ScriptSetImage(IStack& stream) { return xk_LubePart_ScriptSetShapeImage(*this, m_image, stream); }

int Part::ScriptSetUv(IStack& stream)
{
    // Replaces the whole list, so no old coordinates stay behind a shorter one; the draw methods
    // check that there are enough.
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
