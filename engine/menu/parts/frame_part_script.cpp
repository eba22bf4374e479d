// The script face of the frame part: the methods of "XK_LubeMIPFrame".
#include "engine/menu/parts/frame_part.h"

#include "engine/menu/parts/part_image.h"
#include "engine/menu/parts/part_field_rows.h"
#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPFrame;

// The type name under which scripts know the part.
const char* const Part::kLuaTypeName = "XK_LubeMIPFrame";

namespace {

// Takes the shared groups of part methods with the rotation velocity bit cleared, so that group is
// left out of this type.
constexpr std::uint32_t kGroups = kPartRowsAll & ~kPartRowsRotVelocity;
// Joined at compile time from the shared groups, the frame's own rows and the blend mode rows.
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(
    std::array<LuaMethodRow<Part>, 6>{{
        {"set_border", &Part::ScriptSetBorder},
        {"set_fill", &Part::ScriptSetFill},
        {"set_tile_size", &Part::ScriptSetTileSize},
        {"get_tile_size", &Part::ScriptGetTileSize},
        {"set_tile_size_x", &Part::ScriptSetTileSizeX},
        {"set_tile_size_y", &Part::ScriptSetTileSizeY},
    }},
    xk_Lube_BlendModeRows<Part>(),
    std::array<LuaMethodRow<Part>, 1>{{
        {"set_uv", &Part::ScriptSetUv},
    }});

}  // namespace

// Points into a constant array that lasts for the whole program, so the pointer never dangles.
const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

int Part::SetFrameImage(IStack& stream, xkImage*& image)
{
    // The size is tested first so that an explicit nil is told apart from a call without
    // arguments. With nil the image stays, and a tile size given after it is not read.
    if (stream.Size() > 0 && stream.IsNil(1)) {
        stream.DropBottom(1);
        return 0;
    }
    const char* name = nullptr;
    stream.PopCString(name);
    // The parameter refers to m_border or m_fill itself, so the released pointer is replaced on
    // the next line before anything can use it.
    xk_LubePart_ReleaseImage(image);
    image = xk_LubePart_LoadImage(name, true);
    // Comes after the new image is stored, because SetTileSize measures whichever images the part
    // holds at that moment.
    PopTileSize(stream);
    return 0;
}

void Part::PopTileSize(IStack& stream)
{
    // Taken before the first pop, since popping lowers the count that decides whether a second
    // number follows.
    const int count = stream.Size();
    if (count != 1 && count != 2)
        return;
    float x = 0.0f;
    stream.PopScalar(x);
    // A single number serves both axes: 8 gives 8 x 8, while 8 and 12 give 8 x 12.
    float y = x;
    if (count == 2)
        stream.PopScalar(y);
    SetTileSize(x, y);
}

int Part::ScriptSetBorder(IStack& stream) { return SetFrameImage(stream, m_border); }

int Part::ScriptSetFill(IStack& stream) { return SetFrameImage(stream, m_fill); }

int Part::ScriptSetTileSize(IStack& stream)
{
    PopTileSize(stream);
    return 0;
}

int Part::ScriptGetTileSize(IStack& stream)
{
    stream.PushScalar(m_tileSizeX).PushScalar(m_tileSizeY);
    // The return value is the number of results pushed.
    return 2;
}

int Part::ScriptSetTileSizeX(IStack& stream)
{
    stream.PopScalar(m_tileSizeX);
    return 0;
}

int Part::ScriptSetTileSizeY(IStack& stream)
{
    stream.PopScalar(m_tileSizeY);
    return 0;
}

int Part::ScriptSetUv(IStack& stream)
{
    // Reads four floats straight into the rectangle, in the order u0, v0, u1, v1 that the grid
    // builder expects.
    xk_LubePart_PopFloats(stream, m_uv, 4);
    return 0;
}

}  // namespace XK
