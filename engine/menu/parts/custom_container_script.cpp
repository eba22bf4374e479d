// The script face of the custom container: the methods of "XK_LubeMIPCustomContainer".
#include "engine/menu/parts/custom_container.h"

#include "engine/menu/menu_item.h"
#include "engine/menu/parts/part_rows.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPCustomContainer;

const char* const Part::kLuaTypeName = "XK_LubeMIPCustomContainer";

namespace {

constexpr std::uint32_t kGroups =
    kPartRowsAll & ~(kPartRowsColour | kPartRowsChannels | kPartRowsChannelGetters | kPartRowsColourChanging |
        kPartRowsAlpha);
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(std::array<LuaMethodRow<Part>, 3>{{
    {"set_centred", &Part::ScriptSetCentred},
    {"set_content", &Part::ScriptSetContent},
    {"get_content", &Part::ScriptGetContent},
}});

}  // namespace

const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

// The size setter, then the part pivots about its centre while still covering (0, 0) to the size
// in its parent: a timed size change centres on the size it starts from.
int Part::ScriptSetCentred(IStack& stream)
{
    ScriptSetSize(stream);
    const float halfWidth = m_size.x * 0.5f, halfHeight = m_size.y * 0.5f;
    SetOrigin(halfWidth, halfHeight);
    PlaceAt(halfWidth, halfHeight);
    return 0;
}

int Part::ScriptSetContent(IStack& stream)
{
    SetContent(dynamic_cast<ILubeContent*>(xk_Lube_PopObject(stream)));
    return 0;
}

int Part::ScriptGetContent(IStack& stream)
{
    if (m_content)
        m_content->PushToScript(stream);
    else
        stream.PushNil();
    return 1;
}

}  // namespace XK
