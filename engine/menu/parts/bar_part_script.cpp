// The script face of the bar part: the methods of "XK_LubeMIPBar".
#include "engine/menu/parts/bar_part.h"

#include "engine/menu/parts/part_field_rows.h"
#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/menu/parts/part_tables.h"
#include "engine/menu/parts/shape_image.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPBar;

const char* const Part::kLuaTypeName = "XK_LubeMIPBar";

namespace {

// The bar takes every shared method group except the normalised origin.
constexpr std::uint32_t kGroups = kPartRowsAll & ~kPartRowsNormalisedOrigin;
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(
    std::array<LuaMethodRow<Part>, 8>{{
        {"set_image", &Part::ScriptSetImage},
        {"set_bar", &Part::ScriptSetBar},
        {"set_point", &Part::ScriptSetPoint},
        {"get_point", &Part::ScriptGetPoint},
        {"set_point_x", &Part::ScriptSetPointX},
        {"get_point_x", &Part::ScriptGetPoint},
        {"set_point_y", &Part::ScriptSetPointY},
        {"get_point_y", &Part::ScriptGetPoint},
    }},
    xk_Lube_BlendModeRows<Part>(),
    std::array<LuaMethodRow<Part>, 7>{{
        {"set_bar_width", xk_Lube_TransitionedSetter<Part, &Part::m_barWidth>},
        {"set_fill_width", &Part::ScriptSetFillWidth},
        {"set_fill_amount", xk_Lube_TransitionedSetter<Part, &Part::m_fillAmount>},
        {"set_numPoints", &Part::ScriptSetNumPoints},
        {"set_start_cap", &Part::ScriptSetStartCap},
        {"set_end_cap", &Part::ScriptSetEndCap},
        {"set_skew", xk_Lube_TransitionedSetter<Part, &Part::m_skew>},
    }});

}  // namespace

// The table has static storage, so the pointer to its rows stays valid for the whole run.
const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

int Part::ScriptSetImage(IStack& stream) { return xk_LubePart_ScriptSetShapeImage(*this, m_image, stream); }

int Part::ScriptSetBar(IStack& stream)
{
    // Replaces the whole list and gives the screen points the same length, which Render needs. The
    // coordinate count is left as it was, so a script giving four points also sets set_numPoints
    // to 8 to use them all.
    m_points = xk_LubePart_PopPairs(stream);
    m_screenPoints.assign(m_points.size(), xkV2{0.0f, 0.0f});
    return 0;
}

void Part::SetPointFields(IStack& stream, bool x, bool y)
{
    const std::vector<float> fields = xk_LubePart_PopNumbers(stream);
    // One number for the index plus one for each chosen coordinate: 3 for set_point, 2 for
    // set_point_x or set_point_y.
    const std::size_t needed = 1 + (x ? 1 : 0) + (y ? 1 : 0);
    // The index counts from 0 and is checked before the cast drops its fraction. With four points,
    // 3.9 reaches the last one, while 4 and -0.5 are refused. An empty list refuses index 0 as
    // well.
    if (fields.size() < needed || fields[0] < 0.0f || fields[0] >= float(m_points.size()))
        return;
    xkV2& point = m_points[std::size_t(fields[0])];
    if (x)
        point.x = fields[1];
    // The y value comes after x when both are given, otherwise right after the index: {2, 7.5}
    // from set_point_y puts 7.5 in the y of the third point.
    if (y)
        point.y = fields[x ? 2 : 1];
}

int Part::ScriptSetPoint(IStack& stream)
{
    SetPointFields(stream, true, true);
    return 0;
}

int Part::ScriptGetPoint(IStack&) { return 0; }

int Part::ScriptSetPointX(IStack& stream)
{
    SetPointFields(stream, true, false);
    return 0;
}

int Part::ScriptSetPointY(IStack& stream)
{
    SetPointFields(stream, false, true);
    return 0;
}

int Part::ScriptSetFillWidth(IStack& stream)
{
    // Stored at once as a whole number. Unlike the bar width and the fill amount, it has no timed
    // change.
    stream.PopS32(m_fillWidth);
    return 0;
}

int Part::ScriptSetNumPoints(IStack& stream)
{
    // Counts coordinates, not points, so 6 means three points. The value is kept as given, and the
    // limit to the list's length is applied at draw time.
    stream.PopU32(m_coordinateCount);
    return 0;
}

int Part::ScriptSetStartCap(IStack& stream)
{
    stream.PopS32(m_startCap);
    return 0;
}

int Part::ScriptSetEndCap(IStack& stream)
{
    stream.PopS32(m_endCap);
    return 0;
}

}  // namespace XK
