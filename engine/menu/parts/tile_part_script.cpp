// The script face of the tile part: the methods of "XK_LubeMIPTile".
#include "engine/menu/parts/tile_part.h"

#include "engine/menu/parts/part_field_rows.h"
#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/menu/parts/tile_grid.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPTile;

const char* const Part::kLuaTypeName = "XK_LubeMIPTile";

namespace {

// Starts from all shared row groups and masks out three, so a script does not get those methods on
// a tile part.
constexpr std::uint32_t kGroups =
    kPartRowsAll & ~(kPartRowsNormalisedOrigin | kPartRowsScale | kPartRowsChannelGetters);
// The part's own five rows are joined with the shared groups and the blend mode rows. Both flip
// setters work on m_flags, each with its own bit.
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(
    std::array<LuaMethodRow<Part>, 5>{{
        {"set_image", &Part::ScriptSetImage},
        {"set_tile_uv", &Part::ScriptSetTileUv},
        {"set_tile_alignment", &Part::ScriptSetTileAlignment},
        {"set_flip_x", xk_Lube_FlagSetter<Part, &Part::m_flags, kTileFlipX>},
        {"set_flip_y", xk_Lube_FlagSetter<Part, &Part::m_flags, kTileFlipY>},
    }},
    xk_Lube_BlendModeRows<Part>());

}  // namespace

// Points into kRows, which has static storage, so the pointer stays valid for the whole run.
const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

int Part::ScriptSetImage(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    SetImage(name);
    return 0;
}

int Part::ScriptSetTileUv(IStack& stream)
{
    // The four floats go straight into m_tileUv, in the order u0, v0, u1, v1 that the grid builder
    // reads.
    xk_LubePart_PopFloats(stream, m_tileUv, 4);
    return 0;
}

int Part::ScriptSetTileAlignment(IStack& stream)
{
    // Stored without a range check: xk_LubeTile_BuildGrid treats a value outside its enum, such as
    // 9, as kTileNone.
    stream.PopS32(m_tileAlignment);
    return 0;
}

}  // namespace XK
